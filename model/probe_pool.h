// The probes of added downloads run through one process-wide pool: at most kMaxProbes at a
// time on at most kMaxProbes threads of its own, first in first out, and never more at once
// to one server than that server's connection limit (LimitForHost) when it has one. A batch
// of ten thousand addresses so costs eight threads, not ten thousand.
//
// Threads and locks: any thread may queue or withdraw. The pool's lock comes after the
// manager lock (StopLocked withdraws under it) and before the category lock; it is held
// only for queue steps, never while a probe runs. A waiting item has its probing and
// probe-waiting flags set; the pool clears probe-waiting when a probe takes the item, and
// the probe clears probing when it ends. Withdrawing a waiting item (a stop, a removal, a
// worker that probes for itself) clears both; a cancelled item the pool takes is passed
// over. Idle pool threads end after two seconds; StopProbePool empties the queue and joins
// them. Every wait in the pool checks its stop flag at least every 100 ms; a running probe
// ends once its download is cancelled and its requests closed (the caller does that first).
#pragma once

#include <cstddef>
#include <memory>

#include "model/download_item.h"

namespace vonu {

struct DownloadManager;

inline constexpr int kMaxProbes = 8;

// Runs on a pool thread with no lock held; it ends by clearing the item's probing flag.
using ProbeFunction = void (*)(DownloadManager& m, DownloadItem& item);

// Sets the item's probing and probe-waiting flags and queues it. Takes the category lock
// (for the server's limit) and the pool's lock: call it without the manager lock.
void QueueProbe(DownloadManager& m, std::shared_ptr<DownloadItem> item, ProbeFunction probe);

// True when the item was waiting: it is out of the queue and both flags are clear. False when
// it was not waiting (its probe may be running: its probing flag tells).
bool WithdrawProbe(DownloadItem& item);

// At exit (after every download is cancelled): the queue is emptied (their flags cleared)
// and every pool thread joined. The pool takes probes again afterwards.
void StopProbePool();

// While one lives, the pool starts no new probe (those that run go on): a batch adds all its
// downloads first, on the window's thread, without probes competing for the processor and
// the manager lock, and they are probed after. Any thread; keep it for the adding only.
class ProbePoolHold {
public:
    ProbePoolHold();
    ~ProbePoolHold();
    ProbePoolHold(const ProbePoolHold&) = delete;
    ProbePoolHold& operator=(const ProbePoolHold&) = delete;
};

struct ProbePoolCounts {
    size_t waiting = 0;
    int running = 0, threads = 0;
    int peakRunning = 0, peakThreads = 0;  // the most at once since the start
};
ProbePoolCounts ProbePoolNow();

// Polls every 10 ms until the item's probe neither waits nor runs. For callers that drive a
// download outside the window (tests, the console driver); no cancellation.
void WaitForProbe(const DownloadItem& item);

}  // namespace vonu
