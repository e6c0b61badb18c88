/*
 * Each tick runs under the manager lock. It reaps finished workers, performs pending restarts and
 * updates speeds, then lets each queue apply its schedule and start Queued downloads up to its
 * limit. A queue with nothing waiting and nothing active stops and records a finished event.
 */
#include "manager/tick.h"

#include <mutex>

#include "manager/control.h"

namespace vonu {

void AddSpeedSample(DownloadItem& item, uint32_t now, int64_t bytes) {
    auto& window = item.speedWindow;
    window.push_back(SpeedSample{now, bytes});
    // At least two samples always stay, so there is a span. Older ones go once they are more than
    // kSpeedWindowMs behind now.
    while (window.size() > 2 && static_cast<uint32_t>(now - window.front().tick) > kSpeedWindowMs)
        window.pop_front();
    const uint32_t span = window.back().tick - window.front().tick;  // wraps with the tick count
    // Below kMinSpeedSpanMs the previous speed stands. Example: 0 bytes at tick 1000 and 500000 at
    // tick 3000 give 500000 * 1000 / 2000 = 250000 bytes per second, and a negative difference
    // shows as 0.
    if (span >= kMinSpeedSpanMs) {
        const double speed = static_cast<double>(window.back().bytes - window.front().bytes) * 1000.0 / span;
        item.speed = speed > 0 ? speed : 0;
    }
}

namespace {

void ReapAndMeasure(DownloadManager& m, uint32_t now) {
    // Start may add nothing to the list, so walking it by index is safe.
    for (size_t i = 0; i < m.downloads.size(); ++i) {
        const std::shared_ptr<DownloadItem> item = m.downloads[i];
        // A cleared flag is a thread's very last act: this join only waits for it to return.
        if (!item->workerRunning && item->worker.joinable()) item->worker.join();
        if (item->restartPending && !item->workerRunning) StartLocked(m, item);
        if (item->state == DownloadState::Downloading) {
            m.listDirty = true;
            AddSpeedSample(*item, now, item->DownloadedBytes());
        } else {
            item->speed = 0;
            item->speedWindow.clear();
        }
    }
}

void RunQueue(DownloadManager& m, DownloadQueue& q, int minute, int32_t stamp, int weekday) {
    // days is a bitmask indexed by SYSTEMTIME's wDayOfWeek, where bit 0 is Sunday; 0 means a
    // one-time schedule that matches any day.
    const bool dayMatches = q.days == 0 || (q.days & (1u << weekday)) != 0;
    // stamp is the date, so a start fires at most once a day even when several ticks fall in the
    // same minute.
    if (q.startOn && dayMatches && minute == q.startMinute && stamp != q.lastStartStamp) {
        q.lastStartStamp = stamp;
        q.running = true;
        if (q.days == 0) q.startOn = false;  // a one-time schedule fires once
        m.listDirty = true;
    }
    if (q.stopOn && dayMatches && minute == q.stopMinute && stamp != q.lastStopStamp) {
        q.lastStopStamp = stamp;
        StopQueueLocked(m, q);
        if (q.days == 0) q.stopOn = false;
        m.listDirty = true;
    }
    if (!q.running) return;

    int32_t active = 0;
    for (const auto& item : m.downloads)
        if (item->runQueueId == q.id && item->state == DownloadState::Downloading) ++active;
    bool waiting = false;
    for (size_t i = 0; i < m.downloads.size(); ++i) {
        const std::shared_ptr<DownloadItem> item = m.downloads[i];
        if (item->state != DownloadState::Queued || item->queueId != q.id) continue;
        waiting = true;
        // Queued items start in list order until the limit is reached. The rest still count as
        // waiting, which keeps the queue running.
        if (active < q.maxActive) {
            StartLocked(m, item);
            item->runQueueId = q.id;
            ++active;
        }
    }
    if (waiting || active > 0) return;
    q.running = false;
    m.finishedQueues.push_back(QueueFinishedEvent{q.id, q.after, q.name});
}

}  // namespace

void TickAt(DownloadManager& m, uint32_t now, const SYSTEMTIME& localTime) {
    std::lock_guard guard(m.lock);
    ReapAndMeasure(m, now);
    const int minute = localTime.wHour * 60 + localTime.wMinute;
    const int32_t stamp = DateStamp(localTime.wYear, localTime.wMonth, localTime.wDay);
    // Queues are not added or removed by anything the runner calls.
    for (DownloadQueue& q : m.queues) RunQueue(m, q, minute, stamp, localTime.wDayOfWeek);
}

void Tick(DownloadManager& m) {
    const uint32_t now = GetTickCount();
    SYSTEMTIME local;
    GetLocalTime(&local);
    TickAt(m, now, local);
}

}  // namespace vonu
