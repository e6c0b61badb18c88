/*
 * Carries out the user's and the queue runner's changes to downloads and queues under the manager
 * lock. StartLocked resets an item's run fields and spawns RunWorker. A stop only sets the cancel
 * flag, withdraws a waiting probe and closes requests. Removal and StopEverything cancel under the
 * lock, release it to join threads, then lock again to finish. The workerRunning and
 * restartPending flags link StartLocked to the tick, which performs a pending restart once the old
 * worker has gone.
 */
#include "manager/control.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "manager/worker_entry.h"
#include "model/hosts.h"
#include "model/list_file.h"
#include "model/probe_pool.h"

namespace vonu {
namespace {

void SetState(DownloadItem& item, DownloadState s) { item.state = s; }

// The system time as one 64-bit FILETIME count, built from its two 32-bit halves.
int64_t NowFileTime() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// Cancels the run without waiting for it; a probe still waiting in the pool is taken out of
// its queue. Caller holds the manager lock.
void CancelLocked(DownloadItem& item) {
    item.cancel.exchange(true);
    // Clearing restartPending means a stop also cancels a restart requested while the previous
    // worker was still ending.
    item.restartPending = false;
    (void)WithdrawProbe(item);
    CloseRequestsLocked(item);
}

// Waits for the item's worker (never the calling thread itself) and for a probe of it that
// runs on the pool (cancelled: its requests are closed). Manager lock not held.
void JoinThreads(DownloadItem& item) {
    // Joining the current thread would throw std::system_error, hence the thread id check.
    if (item.worker.joinable() && item.worker.get_id() != std::this_thread::get_id()) item.worker.join();
    WaitForProbe(item);
}

}  // namespace

void StartLocked(DownloadManager& m, const std::shared_ptr<DownloadItem>& item) {
    DownloadItem& d = *item;
    if (d.state == DownloadState::Complete) return;
    if (d.workerRunning) {
        // Still running. After a stop it is on its way out: run again once it has gone.
        if (d.cancel) {
            d.restartPending = true;
            SetState(d, DownloadState::Downloading);
            m.listDirty = true;
        }
        return;
    }
    // The previous worker has cleared its flag, its last act: this only waits for it to return.
    if (d.worker.joinable()) d.worker.join();
    // Cancel is cleared before workerRunning is set and before the thread exists, so the new
    // thread never starts out already cancelled.
    d.cancel.exchange(false);
    d.restartPending = false;
    SetState(d, DownloadState::Downloading);
    d.lastError.clear();
    d.lastStart = NowFileTime();
    d.speed = 0;
    d.bytesAtStart = d.DownloadedBytes();
    d.startTick = GetTickCount();
    d.speedWindow.clear();
    d.freshAddressSince = 0;
    d.workerRunning.exchange(true);
    m.listDirty = true;
    m.listSaveNow = true;
    try {
        d.worker = std::thread(RunWorker, item, std::ref(m));
    } catch (const std::system_error& e) {
        // Without this the item would look running forever and could never start again.
        d.workerRunning.exchange(false);
        SetState(d, DownloadState::Error);
        d.runQueueId = 0;
        d.lastError = L"Cannot start the download: the system refused a new thread (" +
                      std::to_wstring(e.code().value()) + L").";
    }
}

void StartDownload(DownloadManager& m, int32_t id) {
    std::lock_guard guard(m.lock);
    if (auto item = m.FindLocked(id)) {
        // A runQueueId of 0 marks a start by hand. RunQueue does not count it toward any queue's
        // limit, and StopQueueLocked leaves it running.
        item->runQueueId = 0;
        StartLocked(m, item);
    }
}

void StopLocked(DownloadManager& m, DownloadItem& item) {
    CancelLocked(item);
    item.runQueueId = 0;
    item.freshAddressSince = 0;  // ends a wait for a fresh address
    if (item.state == DownloadState::Downloading || item.state == DownloadState::Queued)
        SetState(item, DownloadState::Stopped);
    m.listDirty = true;
}

void StopDownload(DownloadManager& m, int32_t id) {
    std::lock_guard guard(m.lock);
    if (auto item = m.FindLocked(id)) StopLocked(m, *item);
}

void StopAll(DownloadManager& m) {
    std::lock_guard guard(m.lock);
    // Queues stop running, so the next tick starts no Queued item. Queued items themselves stay
    // Queued, because only items with a running worker or Downloading state are stopped here.
    for (DownloadQueue& q : m.queues) q.running = false;
    for (const auto& item : m.downloads)
        if (item->state == DownloadState::Downloading || item->workerRunning) StopLocked(m, *item);
    m.listDirty = true;
}

void RemoveDownload(DownloadManager& m, int32_t id, bool deleteFinishedFile) {
    std::shared_ptr<DownloadItem> item;
    {
        std::lock_guard guard(m.lock);
        item = m.FindLocked(id);
        if (!item) return;
        CancelLocked(*item);
    }
    JoinThreads(*item);
    std::wstring path;
    // The state is read after the join, so a run that completed just before the cancel still
    // counts as Complete for deleteFinishedFile.
    DownloadState state;
    {
        std::lock_guard guard(m.lock);
        auto it = std::find(m.downloads.begin(), m.downloads.end(), item);
        if (it != m.downloads.end()) m.downloads.erase(it);
        path = item->path;
        state = item->state;
        m.listDirty = true;
    }
    // An item without a path has no files; ".vonu" alone would name a file in the current folder.
    if (path.empty()) return;
    DeleteFileW((path + kTempSuffix).c_str());
    if (deleteFinishedFile && state == DownloadState::Complete) DeleteFileW(path.c_str());
}

void MoveToQueue(DownloadManager& m, int32_t id, int32_t queueId) {
    std::lock_guard guard(m.lock);
    auto item = m.FindLocked(id);
    if (!item || item->state == DownloadState::Complete || !m.FindQueueLocked(queueId)) return;
    item->queueId = queueId;
    if (item->state == DownloadState::Stopped || item->state == DownloadState::Error)
        SetState(*item, DownloadState::Queued);
    m.listDirty = true;
}

void RemoveFromQueue(DownloadManager& m, int32_t id) {
    std::lock_guard guard(m.lock);
    auto item = m.FindLocked(id);
    if (!item) return;
    item->queueId = 0;
    // A Downloading item taken out of its queue keeps running. Its runQueueId is left unchanged,
    // so that queue still counts it as active and its stop still reaches it.
    if (item->state == DownloadState::Queued) SetState(*item, DownloadState::Stopped);
    m.listDirty = true;
}

void SetProperties(DownloadManager& m, int32_t id, const std::wstring& path, const std::wstring& category,
                   const std::wstring& description) {
    std::lock_guard guard(m.lock);
    auto item = m.FindLocked(id);
    if (!item) return;
    item->path = path;
    item->fileName = PathFindFileNameW(path.c_str());
    item->category = category;
    item->description = description;
    item->userPath = true;
    m.listDirty = true;
}

void ChangeAddress(DownloadManager& m, int32_t id, const std::wstring& address, const std::wstring& description) {
    std::lock_guard guard(m.lock);
    auto item = m.FindLocked(id);
    if (!item) return;
    item->description = description;
    // The description is stored whatever the address check decides. The cookie belongs to the old
    // address and is cleared with it.
    if (!item->workerRunning && item->state != DownloadState::Downloading &&
        item->state != DownloadState::Complete && !address.empty() && address != item->url &&
        IsWebAddress(address)) {
        item->url = address;
        item->cookie.clear();
        item->parts.clear();
        item->lastError.clear();
    }
    m.listDirty = true;
}

bool SetUserChecksum(DownloadManager& m, int32_t id, const ExpectedDigest& digest) {
    std::lock_guard guard(m.lock);
    auto item = m.FindLocked(id);
    if (!item || item->state == DownloadState::Complete) return false;
    // ChecksumText of a None digest is empty, which clears both the checksum and its source.
    item->checksum = ChecksumText(digest);
    item->checksumFrom = item->checksum.empty() ? std::wstring() : std::wstring(kChecksumFromUser);
    item->verified = false;
    m.listDirty = true;
    return true;
}

void StartQueue(DownloadManager& m, int32_t queueId) {
    std::lock_guard guard(m.lock);
    if (DownloadQueue* q = m.FindQueueLocked(queueId)) {
        q->running = true;
        m.listDirty = true;
    }
}

void StopQueueLocked(DownloadManager& m, DownloadQueue& queue) {
    queue.running = false;
    const int32_t id = queue.id;
    for (const auto& item : m.downloads) {
        if (item->runQueueId != id || item->state != DownloadState::Downloading) continue;
        StopLocked(m, *item);
        // StopLocked made the item Stopped with runQueueId 0. Setting Queued right after puts it
        // back among the queue's waiting items for RunQueue to start later.
        SetState(*item, DownloadState::Queued);  // it waits for the queue's next run
    }
    m.listDirty = true;
}

void StopQueue(DownloadManager& m, int32_t queueId) {
    std::lock_guard guard(m.lock);
    if (DownloadQueue* q = m.FindQueueLocked(queueId)) StopQueueLocked(m, *q);
}

int32_t AddQueue(DownloadManager& m, const std::wstring& name) {
    std::lock_guard guard(m.lock);
    DownloadQueue q;
    q.id = m.nextQueueId++;
    q.name = name;
    q.maxActive = static_cast<int32_t>(m.MaxActive);
    m.queues.push_back(q);
    m.listDirty = true;
    return q.id;
}

void RemoveQueue(DownloadManager& m, int32_t queueId) {
    if (queueId == 1) return;
    std::lock_guard guard(m.lock);
    DownloadQueue* q = m.FindQueueLocked(queueId);
    if (!q) return;
    // The queue's running downloads go back to Queued before their queueId moves to 1, so they
    // wait in queue 1 instead of running on.
    StopQueueLocked(m, *q);
    for (const auto& item : m.downloads)
        if (item->queueId == queueId) item->queueId = 1;
    std::erase_if(m.queues, [&](const DownloadQueue& x) { return x.id == queueId; });
    m.listDirty = true;
}

WriteResult StopEverything(DownloadManager& m, const std::wstring& dataFolder) {
    std::vector<std::shared_ptr<DownloadItem>> items;
    {
        std::lock_guard guard(m.lock);
        for (DownloadQueue& q : m.queues) q.running = false;
        for (const auto& item : m.downloads) {
            CancelLocked(*item);
            if (item->state == DownloadState::Downloading) SetState(*item, DownloadState::Stopped);
        }
        // The copy lets the joins below run without the lock on items that stay alive even if the
        // list changes.
        items = m.downloads;
    }
    for (const auto& item : items) JoinThreads(*item);
    // The probe pool is stopped only after each item's probe has been waited for.
    StopProbePool();
    {
        std::lock_guard guard(m.lock);
        // Checked again once every thread has ended, so no item is saved as Downloading, whatever
        // the workers set while they finished.
        for (const auto& item : m.downloads)
            if (item->state == DownloadState::Downloading) SetState(*item, DownloadState::Stopped);
    }
    return SaveList(m, dataFolder, true);
}

}  // namespace vonu
