#include "model/probe_pool.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "model/hosts.h"

namespace vonu {
namespace {

constexpr std::chrono::milliseconds kWaitStep{100};
constexpr ULONGLONG kIdleEndMs = 2000;

struct Entry {
    std::shared_ptr<DownloadItem> item;
    DownloadManager* manager = nullptr;
    ProbeFunction probe = nullptr;
    std::wstring host;
    int32_t limit = 0;  // probes at once to the host; 0: no limit
};

struct Slot {
    std::thread thread;
    bool done = false;
};

struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::list<Entry> queue;
    std::unordered_map<const DownloadItem*, std::list<Entry>::iterator> index;
    std::unordered_map<std::wstring, int> runningPerHost;
    std::list<Slot> slots;
    int threads = 0;  // alive
    int running = 0;
    int peakRunning = 0, peakThreads = 0;
    int holds = 0;            // live ProbePoolHolds
    uint64_t generation = 0;  // counts queueings and probe ends: what can make an entry eligible
    bool stopping = false;
};

// Never destroyed: idle threads may still wait on it while the process ends.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

void ClearFlags(DownloadItem& item) {
    item.probeWaiting.exchange(false);
    item.probing.exchange(false);
}

// The first waiting entry whose server has room for one more probe. Pool lock held.
std::list<Entry>::iterator NextEligibleLocked(Pool& p) {
    for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
        if (it->limit <= 0) return it;
        const auto running = p.runningPerHost.find(it->host);
        if (running == p.runningPerHost.end() || running->second < it->limit) return it;
    }
    return p.queue.end();
}

void RunProbes(Pool& p, Slot* slot) {
    // Background work: the window's thread goes first while thousands of probes run.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    std::unique_lock lk(p.lock);
    ULONGLONG idleSince = GetTickCount64();
    // A queue whose every entry waits for a full server is scanned again only after a change,
    // not at every wake-up: ten thousand entries for one server with a limit of 2 are common.
    uint64_t scanned = ~uint64_t{0};
    while (!p.stopping) {
        if (p.holds > 0) {
            p.wake.wait_for(lk, kWaitStep);
            idleSince = GetTickCount64();
            continue;
        }
        const auto it = scanned == p.generation ? p.queue.end() : NextEligibleLocked(p);
        if (it == p.queue.end()) {
            scanned = p.generation;
            if (p.queue.empty() && GetTickCount64() - idleSince >= kIdleEndMs) break;
            p.wake.wait_for(lk, kWaitStep);
            continue;
        }
        Entry e = std::move(*it);
        p.index.erase(e.item.get());
        p.queue.erase(it);
        e.item->probeWaiting.exchange(false);
        ++p.running;
        ++p.runningPerHost[e.host];
        p.peakRunning = std::max(p.peakRunning, p.running);
        lk.unlock();
        if (e.item->cancel.load())
            ClearFlags(*e.item);
        else
            e.probe(*e.manager, *e.item);
        e.item.reset();
        lk.lock();
        --p.running;
        ++p.generation;
        if (--p.runningPerHost[e.host] <= 0) p.runningPerHost.erase(e.host);
        p.wake.notify_all();  // a server may have room again
        idleSince = GetTickCount64();
    }
    slot->done = true;
    --p.threads;
}

// Joins the threads that have ended. Pool lock held: an ended thread no longer takes it.
void ReapLocked(Pool& p) {
    for (auto it = p.slots.begin(); it != p.slots.end();) {
        if (!it->done) {
            ++it;
            continue;
        }
        if (it->thread.joinable()) it->thread.join();
        it = p.slots.erase(it);
    }
}

// One more thread while there is more waiting work than threads to take it.
void GrowLocked(Pool& p) {
    ReapLocked(p);
    if (p.threads >= kMaxProbes || static_cast<size_t>(p.threads) >= p.queue.size() + p.running) return;
    Slot& slot = p.slots.emplace_back();
    try {
        slot.thread = std::thread(RunProbes, std::ref(p), &slot);
        ++p.threads;
        p.peakThreads = std::max(p.peakThreads, p.threads);
    } catch (const std::system_error&) {
        // No thread now: the waiting items wait for a running thread or the next queueing.
        p.slots.pop_back();
    }
}

}  // namespace

void QueueProbe(DownloadManager& m, std::shared_ptr<DownloadItem> item, ProbeFunction probe) {
    Entry e;
    e.manager = &m;
    e.probe = probe;
    {
        std::lock_guard guard(m.lock);
        e.host = HostOfAddress(item->url);
    }
    e.limit = LimitForHost(m, e.host);
    item->probing.exchange(true);
    item->probeWaiting.exchange(true);
    e.item = std::move(item);
    Pool& p = ThePool();
    std::lock_guard guard(p.lock);
    if (p.stopping || p.index.count(e.item.get())) {
        if (p.stopping) ClearFlags(*e.item);
        return;
    }
    const DownloadItem* key = e.item.get();
    p.queue.push_back(std::move(e));
    ++p.generation;
    p.index.emplace(key, std::prev(p.queue.end()));
    GrowLocked(p);
    if (p.threads == 0) {
        // The system refused the pool's only thread: no probe now; a start probes it.
        ClearFlags(*p.queue.back().item);
        p.index.erase(key);
        p.queue.pop_back();
        return;
    }
    // Under a hold the threads wait anyway, and the hold's end wakes them all: a batch of
    // 10,000 would otherwise wake a thread 10,000 times for nothing.
    if (p.holds == 0) p.wake.notify_one();
}

bool WithdrawProbe(DownloadItem& item) {
    Pool& p = ThePool();
    std::lock_guard guard(p.lock);
    const auto found = p.index.find(&item);
    if (found == p.index.end()) return false;
    p.queue.erase(found->second);
    p.index.erase(found);
    ClearFlags(item);
    return true;
}

void StopProbePool() {
    Pool& p = ThePool();
    std::list<Slot> slots;
    {
        std::lock_guard guard(p.lock);
        p.stopping = true;
        for (Entry& e : p.queue) ClearFlags(*e.item);
        p.queue.clear();
        p.index.clear();
        p.wake.notify_all();
    }
    // The slots stay in the list while their threads end (each marks its own slot).
    for (;;) {
        std::thread next;
        {
            std::lock_guard guard(p.lock);
            auto it = std::find_if(p.slots.begin(), p.slots.end(),
                                   [](const Slot& s) { return s.thread.joinable(); });
            if (it == p.slots.end()) break;
            next = std::move(it->thread);
        }
        next.join();
    }
    std::lock_guard guard(p.lock);
    p.slots.clear();
    p.threads = 0;
    p.stopping = false;
}

ProbePoolHold::ProbePoolHold() {
    Pool& p = ThePool();
    std::lock_guard guard(p.lock);
    ++p.holds;
}

ProbePoolHold::~ProbePoolHold() {
    Pool& p = ThePool();
    std::lock_guard guard(p.lock);
    --p.holds;
    ++p.generation;
    p.wake.notify_all();
}

ProbePoolCounts ProbePoolNow() {
    Pool& p = ThePool();
    std::lock_guard guard(p.lock);
    return {p.queue.size(), p.running, p.threads, p.peakRunning, p.peakThreads};
}

void WaitForProbe(const DownloadItem& item) {
    while (item.probeWaiting.load() || item.probing.load()) Sleep(10);
}

}  // namespace vonu
