/*
 * Tests the download manager's control functions: start, stop, queues, properties, address
 * changes, user checksums, removal and shutdown. SetTransferWorker installs TestWorker, which only
 * waits for cancellation, so every run and its end can be observed through the counters in g_log.
 * SetUp resets g_log because it lives across tests. No manager tick runs here, so ReapAndRestart
 * does the tick's work of joining workers that have ended and starting pending restarts. Tests
 * take m.lock before reading fields that the worker threads or control functions write. TearDown
 * calls StopEverything so that every worker is joined before the items are destroyed.
 */
#include "manager/control.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "manager/worker_entry.h"
#include "model/data_folder.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

using test::TempFolder;

// A worker of the tests' own that keeps the run's contract (manager/worker_entry.h): it
// runs until cancelled, polling every 5 ms, may take its time to end, then sets Stopped
// unless a restart is pending and clears its running flag last. It counts the runs and
// how many run at once.
struct WorkerLog {
    // The number of TestWorker runs currently between their start and their end.
    std::atomic<int> running{0};
    // The highest value running has reached, which proves two runs of one item never overlap.
    std::atomic<int> maxRunning{0};
    // The total number of runs started since SetUp.
    std::atomic<int> runs{0};
    // How long each run sleeps after cancellation, which widens the window in which a stop and a
    // new start can cross.
    std::atomic<int> endingDelayMs{0};
} g_log;

void TestWorker(std::shared_ptr<DownloadItem> item, DownloadManager& m) {
    const int now = ++g_log.running;
    // Raises maxRunning to this run's count. A failed compare-exchange reloads seen with the
    // current maximum, and the loop ends once the maximum is at least now.
    int seen = g_log.maxRunning;
    while (now > seen && !g_log.maxRunning.compare_exchange_weak(seen, now)) {
    }
    ++g_log.runs;
    while (!item->cancel) Sleep(5);
    Sleep(g_log.endingDelayMs);  // closing files and joining connections takes a moment
    {
        // Runs under the manager's lock and only replaces Downloading when no restart is pending.
        // This keeps it from overwriting a Stopped already set by a stop, or a Downloading that a
        // pending restart will continue.
        std::lock_guard guard(m.lock);
        if (item->state == DownloadState::Downloading && !item->restartPending)
            item->state = DownloadState::Stopped;
        m.listDirty = true;
    }
    --g_log.running;
    // Cleared last, after the counters, because ReapAndRestart takes a cleared flag as leave to
    // join this thread and start the next run. Clearing it earlier would let a new run count
    // itself while this one still counts as running.
    item->workerRunning.exchange(false);
}

bool WaitFor(const std::function<bool()>& condition, DWORD ms = 5000) {
    // Polls every 2 ms and returns false after ms milliseconds, so ASSERT_TRUE fails instead of
    // the test hanging.
    const ULONGLONG end = GetTickCount64() + ms;
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        Sleep(2);
    }
    return true;
}

// The manager tick's steps that concern a run's end: join a worker that has cleared its
// flag, and start an item whose restart is pending once its worker is gone.
void ReapAndRestart(DownloadManager& m) {
    // Holds the lock as StartDownload-free starts do in this file, such as StartByQueue. Each
    // ended worker is joined before StartLocked runs, so the item's thread object is no longer
    // joinable when a restart begins.
    std::lock_guard guard(m.lock);
    for (const auto& item : m.downloads) {
        if (!item->workerRunning && item->worker.joinable()) item->worker.join();
        if (item->restartPending && !item->workerRunning) StartLocked(m, item);
    }
}

class Control : public ::testing::Test {
protected:
    void SetUp() override {
        // g_log is global and keeps the previous test's values, so it is zeroed here. Queues 1 and
        // 2 each allow 3 active items, and nextQueueId 3 is the id AddQueue hands out first.
        g_log.running = g_log.maxRunning = g_log.runs = g_log.endingDelayMs = 0;
        SetTransferWorker(TestWorker);
        m.queues = {{1, L"Default queue", 3}, {2, L"Second", 3}};
        m.nextQueueId = 3;
    }
    void TearDown() override {
        (void)StopEverything(m, dir.path());  // every thread joined before the items go
        SetTransferWorker(nullptr);
    }

    std::shared_ptr<DownloadItem> Add(int32_t id, DownloadState state, int32_t queue = 0) {
        // Pushes the item straight into the list without the lock or any control function. A queue
        // of 0 means none, which is the value the tests expect after an item leaves a queue.
        auto d = std::make_shared<DownloadItem>();
        d->id = id;
        d->url = L"http://127.0.0.1/file" + std::to_wstring(id);
        d->state = state;
        d->queueId = queue;
        m.downloads.push_back(d);
        return d;
    }
    DownloadState StateOf(int32_t id) {
        std::lock_guard guard(m.lock);
        return m.FindLocked(id)->state;
    }
    // As the queue runner starts an item.
    void StartByQueue(const std::shared_ptr<DownloadItem>& d, int32_t queue) {
        std::lock_guard guard(m.lock);
        // runQueueId is set after the start, because a start by hand leaves it 0, as the first
        // test checks.
        StartLocked(m, d);
        d->runQueueId = queue;
    }

    TempFolder dir;
    DownloadManager m;
};

TEST_F(Control, StartSetsUpTheRunAndStopEndsIt) {
    // A start from Error clears lastError, records bytesAtStart from the segments' 400 downloaded
    // bytes, resets runQueueId and marks the list changed. A stop sets Stopped at once, and the
    // ending worker leaves it Stopped. Starting a Complete item or an unknown id starts no run, so
    // runs stays 1.
    auto d = Add(1, DownloadState::Error);
    d->lastError = L"old failure";
    d->segments = {{0, 999, 400}};
    d->runQueueId = 2;
    StartDownload(m, 1);
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(d->state, DownloadState::Downloading);
        EXPECT_TRUE(d->lastError.empty());
        EXPECT_GT(d->lastStart, 0);
        EXPECT_EQ(d->bytesAtStart, 400);
        EXPECT_EQ(d->runQueueId, 0) << "started by hand";
        EXPECT_TRUE(d->workerRunning);
        EXPECT_TRUE(m.listDirty);
    }
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 1; }));
    StopDownload(m, 1);
    EXPECT_EQ(StateOf(1), DownloadState::Stopped);
    ASSERT_TRUE(WaitFor([&] { return !d->workerRunning; }));
    EXPECT_EQ(StateOf(1), DownloadState::Stopped);

    auto done = Add(2, DownloadState::Complete);
    StartDownload(m, 2);
    EXPECT_EQ(StateOf(2), DownloadState::Complete);
    EXPECT_FALSE(done->workerRunning);
    StartDownload(m, 99);  // unknown ids are ignored
    EXPECT_EQ(g_log.runs, 1);
}

TEST_F(Control, StopThenStartWhileTheWorkerEndsGivesOneRunAfterTheOther) {
    // With a 150 ms ending delay the old worker is still running when the second start comes, so
    // that start only sets restartPending and Downloading. The new run begins once ReapAndRestart
    // sees the flag cleared. maxRunning of 1 shows there was no overlap, and cancel is cleared for
    // the new run.
    g_log.endingDelayMs = 150;
    auto d = Add(1, DownloadState::Stopped);
    StartDownload(m, 1);
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 1; }));
    StopDownload(m, 1);
    StartDownload(m, 1);
    {
        std::lock_guard guard(m.lock);
        EXPECT_TRUE(d->workerRunning) << "the old worker is still ending";
        EXPECT_TRUE(d->restartPending);
        EXPECT_EQ(d->state, DownloadState::Downloading);
    }
    ASSERT_TRUE(WaitFor([&] {
        ReapAndRestart(m);
        return g_log.runs == 2;
    }));
    EXPECT_EQ(g_log.maxRunning, 1) << "never two runs at once";
    EXPECT_EQ(StateOf(1), DownloadState::Downloading);
    EXPECT_FALSE(d->restartPending);
    EXPECT_FALSE(d->cancel) << "the new run starts uncancelled";
}

TEST_F(Control, StopThenStartAgainAndAgainNeverOverlaps) {
    // Fifteen rounds of start, stop and start, with sleeps of 0, 10 and 20 ms against a 20 ms
    // ending delay, meet a worker at different points of its end. The wait ends when a run is
    // active and no restart is pending.
    g_log.endingDelayMs = 20;
    auto d = Add(1, DownloadState::Stopped);
    for (int i = 0; i < 15; ++i) {
        StartDownload(m, 1);
        Sleep(i % 3 * 10);
        StopDownload(m, 1);
        StartDownload(m, 1);
        ReapAndRestart(m);
    }
    ASSERT_TRUE(WaitFor([&] {
        ReapAndRestart(m);
        std::lock_guard guard(m.lock);
        return !d->restartPending && d->workerRunning;
    }));
    EXPECT_EQ(g_log.maxRunning, 1);
    EXPECT_EQ(StateOf(1), DownloadState::Downloading);
}

TEST_F(Control, StopAllStopsQueuesAndEveryRun) {
    // StopAll stops queue 2 and sets its running items to Stopped. Item 3, still Queued and never
    // started, stays Queued.
    auto a = Add(1, DownloadState::Queued, 2);
    auto b = Add(2, DownloadState::Queued, 2);
    auto c = Add(3, DownloadState::Queued, 2);
    StartQueue(m, 2);
    EXPECT_TRUE(m.IsQueueRunning(2));
    StartByQueue(a, 2);
    StartByQueue(b, 2);
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 2; }));
    StopAll(m);
    EXPECT_FALSE(m.IsQueueRunning(2));
    EXPECT_EQ(StateOf(1), DownloadState::Stopped);
    EXPECT_EQ(StateOf(2), DownloadState::Stopped);
    EXPECT_EQ(StateOf(3), DownloadState::Queued) << "a waiting item keeps waiting";
    ASSERT_TRUE(WaitFor([&] { return !a->workerRunning && !b->workerRunning; }));
    EXPECT_EQ(StateOf(1), DownloadState::Stopped);
}

TEST_F(Control, StopQueueRequeuesOnlyWhatItStarted) {
    // StopQueue sets the items it started itself (runQueueId 2) back to Queued and leaves item 5,
    // started by hand, running and uncancelled. The ending workers keep Queued because TestWorker
    // only replaces Downloading.
    auto d3 = Add(3, DownloadState::Queued, 2);
    auto d4 = Add(4, DownloadState::Queued, 2);
    auto d5 = Add(5, DownloadState::Queued, 2);
    StartQueue(m, 2);
    StartByQueue(d3, 2);
    StartByQueue(d4, 2);
    StartDownload(m, 5);
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 3; }));
    StopQueue(m, 2);
    EXPECT_FALSE(m.IsQueueRunning(2));
    EXPECT_EQ(StateOf(3), DownloadState::Queued);
    EXPECT_EQ(StateOf(4), DownloadState::Queued);
    EXPECT_EQ(StateOf(5), DownloadState::Downloading);
    ASSERT_TRUE(WaitFor([&] { return !d3->workerRunning && !d4->workerRunning; }));
    EXPECT_EQ(StateOf(3), DownloadState::Queued) << "the ending worker leaves it waiting";
    EXPECT_TRUE(d5->workerRunning);
    EXPECT_FALSE(d5->cancel);
}

TEST_F(Control, QueuedItemStoppedByHandLeavesTheLine) {
    // A Queued item with no worker goes straight to Stopped when stopped by hand.
    Add(1, DownloadState::Queued, 2);
    StopDownload(m, 1);
    EXPECT_EQ(StateOf(1), DownloadState::Stopped);
}

TEST_F(Control, AddAndRemoveQueues) {
    // New queues take ids from nextQueueId in turn, copy the manager's MaxActive and start not
    // running with no start or stop time. Removing queue 2 moves its items to queue 1, sends its
    // running item back to Queued, keeps the other items' states and leaves queue 3's item alone.
    m.MaxActive = 5;
    const int32_t q = AddQueue(m, L"Night");
    EXPECT_EQ(q, 3);
    EXPECT_EQ(AddQueue(m, L"Day"), 4);
    auto queues = m.CopyQueues();
    ASSERT_EQ(queues.size(), 4u);
    EXPECT_EQ(queues[2].name, L"Night");
    EXPECT_EQ(queues[2].maxActive, 5);
    EXPECT_FALSE(queues[2].running || queues[2].startOn || queues[2].stopOn);

    auto a = Add(1, DownloadState::Queued, 2);
    Add(2, DownloadState::Queued, 2);
    Add(3, DownloadState::Stopped, 2);
    Add(4, DownloadState::Queued, 3);
    StartQueue(m, 2);
    StartByQueue(a, 2);
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 1; }));
    RemoveQueue(m, 2);
    queues = m.CopyQueues();
    ASSERT_EQ(queues.size(), 3u);
    EXPECT_EQ(queues[0].id, 1);
    EXPECT_EQ(queues[1].id, 3);
    EXPECT_EQ(queues[2].id, 4);
    std::lock_guard guard(m.lock);
    EXPECT_EQ(m.downloads[0]->queueId, 1);
    EXPECT_EQ(m.downloads[0]->state, DownloadState::Queued) << "the running one went back to waiting";
    EXPECT_EQ(m.downloads[1]->queueId, 1);
    EXPECT_EQ(m.downloads[1]->state, DownloadState::Queued);
    EXPECT_EQ(m.downloads[2]->queueId, 1);
    EXPECT_EQ(m.downloads[2]->state, DownloadState::Stopped);
    EXPECT_EQ(m.downloads[3]->queueId, 3);
}

TEST_F(Control, DefaultQueueCannotBeRemoved) {
    // Queue 1 is never removed and an unknown id is ignored, so both queues and the item's state
    // stay as they were.
    Add(1, DownloadState::Queued, 1);
    RemoveQueue(m, 1);
    RemoveQueue(m, 42);
    EXPECT_EQ(m.CopyQueues().size(), 2u);
    EXPECT_EQ(StateOf(1), DownloadState::Queued);
}

TEST_F(Control, MoveToQueueAndRemoveFromQueue) {
    // Moving an Error item to a queue makes it Queued there. An unknown queue id changes nothing,
    // and a Complete item is not moved. A running item keeps Downloading and changes only its
    // queueId. RemoveFromQueue sets a Queued item to Stopped with queue 0, while a running item
    // keeps running. The unique_lock is released around the RemoveFromQueue calls and taken again
    // afterwards.
    Add(1, DownloadState::Error);
    Add(2, DownloadState::Stopped);
    Add(3, DownloadState::Complete);
    auto running = Add(4, DownloadState::Stopped);
    StartDownload(m, 4);
    MoveToQueue(m, 1, 2);
    MoveToQueue(m, 2, 7);  // no such queue
    MoveToQueue(m, 3, 2);
    MoveToQueue(m, 4, 2);
    std::unique_lock guard(m.lock);
    EXPECT_EQ(m.downloads[0]->state, DownloadState::Queued);
    EXPECT_EQ(m.downloads[0]->queueId, 2);
    EXPECT_EQ(m.downloads[1]->state, DownloadState::Stopped);
    EXPECT_EQ(m.downloads[1]->queueId, 0);
    EXPECT_EQ(m.downloads[2]->state, DownloadState::Complete);
    EXPECT_EQ(m.downloads[2]->queueId, 0) << "a Complete item is never moved";
    EXPECT_EQ(running->state, DownloadState::Downloading);
    EXPECT_EQ(running->queueId, 2);
    guard.unlock();

    RemoveFromQueue(m, 1);
    RemoveFromQueue(m, 4);
    guard.lock();
    EXPECT_EQ(m.downloads[0]->state, DownloadState::Stopped);
    EXPECT_EQ(m.downloads[0]->queueId, 0);
    EXPECT_EQ(running->state, DownloadState::Downloading);
    EXPECT_EQ(running->queueId, 0);
}

TEST_F(Control, SetPropertiesAndChangeAddress) {
    // SetProperties splits the full path so that only the name goes into fileName, and it sets
    // userPath. ChangeAddress turns down the ftp address but still stores the description. The
    // upper-case HTTPS address is taken, and it clears the cookie, the parts and lastError while
    // keeping the segments. While the item is running, only the description changes.
    auto d = Add(1, DownloadState::Error);
    d->cookie = L"a=b";
    d->lastError = L"HTTP 404: file not found on the server";
    d->segments = {{0, 99, 40}};
    d->parts.resize(3);
    SetProperties(m, 1, L"D:\\Files\\report final.pdf", L"Documents", L"the report");
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(d->fileName, L"report final.pdf");
        EXPECT_EQ(d->category, L"Documents");
        EXPECT_EQ(d->description, L"the report");
        EXPECT_TRUE(d->userPath);
    }

    const std::wstring original = d->url;
    ChangeAddress(m, 1, L"ftp://mirror/file", L"ftp refused");
    EXPECT_EQ(d->url, original);
    EXPECT_EQ(d->description, L"ftp refused");
    ChangeAddress(m, 1, L"HTTPS://mirror.example/file", L"moved");
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(d->url, L"HTTPS://mirror.example/file");
        EXPECT_TRUE(d->cookie.empty());
        EXPECT_TRUE(d->parts.empty());
        EXPECT_TRUE(d->lastError.empty());
        EXPECT_EQ(d->segments, (std::vector<Segment>{{0, 99, 40}})) << "it resumes where it stopped";
    }
    StartDownload(m, 1);
    ChangeAddress(m, 1, L"http://elsewhere/file", L"while running");
    std::lock_guard guard(m.lock);
    EXPECT_EQ(d->url, L"HTTPS://mirror.example/file");
    EXPECT_EQ(d->description, L"while running");
}

// The user's checksum replaces one the server or a checksum file gave, even during a run (the
// check reads it at the end); taking it away leaves none; a Complete file keeps what it was
// checked with.
TEST_F(Control, UserChecksumIsStoredAsTheUsersUntilTheFileIsComplete) {
    auto d = Add(1, DownloadState::Error);
    d->checksum = L"md5:900150983cd24fb0d6963f7d28e17f72";
    d->checksumFrom = L"https://example.org/pub/file.md5";
    d->verified = true;  // from a check of another value
    // ParseChecksum accepts the hyphenated, upper-case form, and the value stored below is the
    // lower-case canonical text.
    const ExpectedDigest abc =
        ParseChecksum(L"SHA256: BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD").digest;
    // Storing the user's value sets the source to "you" and clears verified, which belonged to the
    // old value.
    EXPECT_TRUE(SetUserChecksum(m, 1, abc));
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(d->checksum, L"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(d->checksumFrom, L"you");
        EXPECT_FALSE(d->verified);
        EXPECT_TRUE(m.listDirty);
    }
    StartDownload(m, 1);
    // An empty digest clears both the value and its source, and it still succeeds while the item
    // is running.
    EXPECT_TRUE(SetUserChecksum(m, 1, ExpectedDigest{}));
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(d->checksum, L"");
        EXPECT_EQ(d->checksumFrom, L"") << "no value, no source";
    }
    StopDownload(m, 1);

    auto done = Add(2, DownloadState::Complete);
    done->checksum = L"md5:900150983cd24fb0d6963f7d28e17f72";
    done->checksumFrom = L"server";
    done->verified = true;
    // A Complete item refuses the new value and keeps its checksum, source and verified flag.
    EXPECT_FALSE(SetUserChecksum(m, 2, abc));
    EXPECT_FALSE(SetUserChecksum(m, 99, abc)) << "an unknown id";
    std::lock_guard guard(m.lock);
    EXPECT_EQ(done->checksum, L"md5:900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(done->checksumFrom, L"server");
    EXPECT_TRUE(done->verified);
}

TEST_F(Control, RemoveDeletesTheFinishedFileOnlyForCompleteItems) {
    // With deletion asked for, a Complete item loses both its file and its .vonu file, while an
    // unfinished item loses only the .vonu file. Removing a running item returns only after its
    // worker is joined. A Complete item with no path is removed without touching any file.
    const std::wstring doneFile = dir.File(L"done.zip"), partFile = dir.File(L"part.zip");
    for (const std::wstring& f : {doneFile, doneFile + L".vonu", partFile, partFile + L".vonu"})
        test::WriteBytes(f, "data");
    auto done = Add(1, DownloadState::Complete);
    done->path = doneFile;
    auto part = Add(2, DownloadState::Stopped);
    part->path = partFile;
    auto running = Add(3, DownloadState::Stopped);
    Add(4, DownloadState::Complete);  // no path at all

    RemoveDownload(m, 1, true);
    EXPECT_FALSE(test::FileExists(doneFile));
    EXPECT_FALSE(test::FileExists(doneFile + L".vonu"));
    RemoveDownload(m, 2, true);
    EXPECT_TRUE(test::FileExists(partFile)) << "an unfinished download never deletes a file at its path";
    EXPECT_FALSE(test::FileExists(partFile + L".vonu"));

    StartDownload(m, 3);
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 1; }));
    RemoveDownload(m, 3, false);
    EXPECT_FALSE(running->workerRunning) << "removal waits for the worker";
    EXPECT_FALSE(running->worker.joinable());
    RemoveDownload(m, 4, true);
    std::lock_guard guard(m.lock);
    EXPECT_TRUE(m.downloads.empty());
    EXPECT_TRUE(m.listDirty);
}

TEST_F(Control, StopEverythingJoinsAllAndSavesTheList) {
    // StopEverything cancels and joins every worker, including the one its queue started, and
    // leaves both items Stopped. It also stops the queue and writes the list file although
    // listDirty was cleared just before.
    g_log.endingDelayMs = 50;
    auto a = Add(1, DownloadState::Stopped);
    auto b = Add(2, DownloadState::Queued, 2);
    Add(3, DownloadState::Complete);
    StartQueue(m, 2);
    StartDownload(m, 1);
    StartByQueue(b, 2);
    ASSERT_TRUE(WaitFor([] { return g_log.runs == 2; }));
    {
        std::lock_guard guard(m.lock);
        m.listDirty = false;
    }
    ASSERT_TRUE(StopEverything(m, dir.path()).ok);
    EXPECT_EQ(g_log.running, 0);
    EXPECT_FALSE(a->worker.joinable());
    EXPECT_FALSE(b->worker.joinable());
    EXPECT_EQ(a->state, DownloadState::Stopped);
    EXPECT_EQ(b->state, DownloadState::Stopped);
    EXPECT_FALSE(m.IsQueueRunning(2));
    EXPECT_TRUE(test::FileExists(ListPath(dir.path()))) << "saved even though nothing was marked changed";
}

TEST(ControlWithoutEngine, RunEndsWithAClearError) {
    // With no worker installed a start still runs a thread, which ends the item in Error with a
    // fixed message. StopEverything then joins that thread before the item goes.
    SetTransferWorker(nullptr);
    TempFolder dir;
    DownloadManager m;
    auto d = std::make_shared<DownloadItem>();
    d->id = 1;
    d->url = L"http://127.0.0.1/x";
    m.downloads.push_back(d);
    StartDownload(m, 1);
    ASSERT_TRUE(WaitFor([&] { return !d->workerRunning; }));
    {
        std::lock_guard guard(m.lock);
        EXPECT_EQ(d->state, DownloadState::Error);
        EXPECT_EQ(d->lastError, L"Downloading is not available in this build.");
    }
    (void)StopEverything(m, dir.path());
}

}  // namespace
}  // namespace vonu
