/*
 * Provides the process-wide DownloadManager and the copies other threads take of it. Each public
 * method takes the manager lock for one short step. Snapshots copy an item's record and its live
 * run values into a DownloadSnapshot. The Take methods empty a hand-off list and return what it
 * held, and CopyQueues returns the queues with their fired-date stamps reset. FindLocked and
 * FindQueueLocked expect the caller to hold the lock already.
 */
#include "model/download_manager.h"

#include <algorithm>
#include <utility>

namespace vonu {

// A video item counts the bytes of its parts already on disk; any other item sums next - start
// over its segments, e.g. 0..99 with next 40 and 100..199 with next 150 give 40 + 50 = 90.
int64_t DownloadItem::DownloadedBytes() const {
    if (video) return videoBytes;
    int64_t sum = 0;
    for (const Segment& s : segments) sum += s.Done();
    return sum;
}

DownloadManager& Manager() {
    static DownloadManager manager;  // constructed once, thread-safe; destroyed at exit
    return manager;
}

void FillSnapshot(const DownloadItem& item, DownloadSnapshot& s) {
    // Only the record part is assigned through the base, so each live field below is set one by
    // one.
    static_cast<DownloadRecord&>(s) = item.Record();  // reuses the target's string storage
    s.downloaded = item.DownloadedBytes();
    s.probing = item.probing.load();
    s.probeWaiting = item.probeWaiting.load();
    s.speed = item.speed;
    // Cleared first because SnapshotAllInto passes a snapshot that still holds the indexes of the
    // previous refresh.
    s.busySegments.clear();
    // Bounded by both vectors, so no index past the last segment is added; indexes come out
    // ascending.
    for (size_t i = 0; i < item.segmentBusy.size() && i < item.segments.size(); ++i)
        if (item.segmentBusy[i]) s.busySegments.push_back(static_cast<int32_t>(i));
    s.scanning = item.scanning;
    s.verifying = item.verifying;
    s.verifiedBytes = item.verifiedBytes;
    s.awaitingAddress = item.freshAddressSince != 0;
    s.checksumConflict = item.checksumConflict;
    s.partsDone = static_cast<int32_t>(
        std::count_if(item.partDone.begin(), item.partDone.end(), [](uint8_t d) { return d != 0; }));
}

DownloadSnapshot MakeSnapshot(const DownloadItem& item) {
    DownloadSnapshot s;
    FillSnapshot(item, s);
    return s;
}

std::vector<DownloadSnapshot> DownloadManager::SnapshotAll() {
    std::lock_guard guard(lock);
    std::vector<DownloadSnapshot> all;
    all.reserve(downloads.size());
    for (const auto& item : downloads) all.push_back(MakeSnapshot(*item));
    return all;
}

void DownloadManager::SnapshotAllInto(std::vector<DownloadSnapshot>& all) {
    std::lock_guard guard(lock);
    // Resizing keeps the existing snapshots in place so FillSnapshot can reuse their strings;
    // extra ones are dropped when the list shrank.
    all.resize(downloads.size());
    for (size_t i = 0; i < downloads.size(); ++i) FillSnapshot(*downloads[i], all[i]);
}

std::optional<DownloadSnapshot> DownloadManager::SnapshotOne(int32_t id) {
    std::lock_guard guard(lock);
    if (auto item = FindLocked(id)) return MakeSnapshot(*item);
    return std::nullopt;
}

std::vector<DownloadQueue> DownloadManager::CopyQueues() {
    std::lock_guard guard(lock);
    std::vector<DownloadQueue> copy = queues;
    // The copy goes out with both stamps at -1, as if no start or stop had fired yet.
    for (DownloadQueue& q : copy) q.lastStartStamp = q.lastStopStamp = -1;
    return copy;
}

bool DownloadManager::IsQueueRunning(int32_t id) {
    std::lock_guard guard(lock);
    const DownloadQueue* q = FindQueueLocked(id);
    return q && q->running;
}

std::vector<int32_t> DownloadManager::TakeCompleted() {
    std::lock_guard guard(lock);
    // The list is emptied under the same lock, so each id is handed to one caller only.
    return std::exchange(completed, {});
}

std::vector<QueueFinishedEvent> DownloadManager::TakeFinishedQueues() {
    std::lock_guard guard(lock);
    return std::exchange(finishedQueues, {});
}

std::shared_ptr<DownloadItem> DownloadManager::FindLocked(int32_t id) const {
    // Newest first: the downloads just added (a batch moves each into its queue at once) are
    // at the end. Ids are unique, so the order does not change the result.
    for (auto it = downloads.rbegin(); it != downloads.rend(); ++it)
        if ((*it)->id == id) return *it;
    return nullptr;
}

DownloadQueue* DownloadManager::FindQueueLocked(int32_t id) {
    for (DownloadQueue& q : queues)
        if (q.id == id) return &q;
    return nullptr;
}

}  // namespace vonu
