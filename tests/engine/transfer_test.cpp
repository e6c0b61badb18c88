// Whole downloads against the loopback servers, the way the program runs them: AddDownload
// with its probe, start, the real worker and connections, the manager tick every 50 ms, and
// finishing. Every finished file is compared with the server's bytes by SHA-256.
#include "engine/transfer.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <map>
#include <set>
#include <thread>

#include "app/version_repair.h"
#include "engine/expired_address.h"
#include "engine/file_digest.h"
#include "engine/finish.h"
#include "engine/http_request.h"
#include "engine/probe.h"
#include "engine/segments.h"
#include "engine/temp_file.h"
#include "manager/control.h"
#include "manager/fresh_address_resume.h"
#include "manager/tick.h"
#include "manager/worker_entry.h"
#include "model/checksum.h"
#include "model/list_file.h"
#include "model/data_folder.h"
#include "model/text_encoding.h"
#include "tests/support/download_driver.h"
#include "tests/engine/http_test_support.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

using namespace vonu::test;

std::string Sha256(const std::string& bytes) {
    BCRYPT_ALG_HANDLE alg = nullptr;
    unsigned char digest[32] = {};
    if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0) {
        BCryptHash(alg, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                   static_cast<ULONG>(bytes.size()), digest, sizeof digest);
        BCryptCloseAlgorithmProvider(alg, 0);
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

class Transfer : public HttpServersTest {
protected:
    ScopedRetryPolicies quickRetries{QuickRetries()};
    void SetUp() override {
        HttpServersTest::SetUp();
        SetTransferWorker(RunTransfer);
        SetRequestCloser(CloseOpenRequestsLocked);
        DownloadManager& m = Manager();
        m.BaseDir = dir.path();
        m.MaxConn = 8;
        m.ScanOn = false;
        m.MaxPerServer = 0;
    }
    void TearDown() override {
        (void)StopEverything(Manager(), dir.path());
        SetTransferWorker(nullptr);
        SetRequestCloser(nullptr);
        {
            std::lock_guard guard(Manager().categoryLock);
            Manager().serverLimits.clear();
        }
        HttpServersTest::TearDown();
    }

    // Adds the download and waits for its probe.
    std::shared_ptr<DownloadItem> Add(const std::wstring& url, int32_t connections = 8,
                                      const DownloadOptions& options = {}) {
        const auto d = test::AddAndProbe(url, connections, options);
        EXPECT_FALSE(d->probing.load()) << "the probe ends";
        return d;
    }
    // Ticks every 50 ms until the item's run has ended (or `until` holds); true unless time ran out.
    bool Run(const std::shared_ptr<DownloadItem>& d, const std::function<bool()>& until = nullptr,
             DWORD ms = 90000) {
        return test::RunUntilEnded(d, until, ms);
    }
    DownloadSnapshot Snap(const std::shared_ptr<DownloadItem>& d) {
        std::lock_guard guard(Manager().lock);
        return MakeSnapshot(*d);
    }
    std::wstring PathOf(const std::shared_ptr<DownloadItem>& d) {
        std::lock_guard guard(Manager().lock);
        return d->path;
    }
    void ExpectComplete(const std::shared_ptr<DownloadItem>& d, const std::string& expected) {
        std::lock_guard guard(Manager().lock);
        EXPECT_EQ(d->state, DownloadState::Complete) << WideToUtf8(d->lastError);
        EXPECT_EQ(d->size, static_cast<int64_t>(expected.size()));
        EXPECT_EQ(Sha256(ReadBytes(d->path)), Sha256(expected)) << "the finished file is byte-identical";
        EXPECT_FALSE(FileExists(d->path + L".vonu")) << "the temporary file became the finished one";
        EXPECT_NE(std::find(Manager().completed.begin(), Manager().completed.end(), d->id), Manager().completed.end());
    }
    // The segments of a finished run tile the file: sorted, each written up to its end and
    // not a byte beyond it, so no byte was fetched or counted twice.
    void ExpectSegmentsTile(const std::shared_ptr<DownloadItem>& d, int64_t size) {
        std::lock_guard guard(Manager().lock);
        std::vector<Segment> segs = d->segments;
        std::sort(segs.begin(), segs.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
        int64_t at = 0;
        for (const Segment& s : segs) {
            EXPECT_EQ(s.start, at);
            EXPECT_EQ(s.next, s.end + 1) << "segment at " << s.start;
            at = s.end + 1;
        }
        EXPECT_EQ(at, size);
        EXPECT_EQ(d->DownloadedBytes(), size);
    }
    std::wstring Seg(const std::wstring& query) { return FaultUrl(L"/seg?" + query + L"&tag=" + tag); }
    // The Range header's first byte of each request of this test but the probe's ("bytes=0-0").
    std::vector<int64_t> RangeStarts() {
        std::vector<int64_t> starts;
        for (const auto& r : RequestsWithTag(tag)) {
            const std::string range = r.Header("range");
            if (range == "bytes=0-0") continue;
            starts.push_back(range.empty() ? -1 : std::atoll(range.c_str() + 6));
        }
        return starts;
    }

    TempFolder dir;
};

TEST_F(Transfer, ResumableFileOverEightConnectionsOfNginx) {
    const std::string bytes = PatternBytes(64 * kMiB, 0);
    const std::wstring folder = Servers().files + L"\\" + tag;
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteBytes(folder + L"\\big.bin", bytes);
    auto d = Add(NginxUrl(L"/files/" + tag + L"/big.bin"), 8);
    EXPECT_TRUE(Snap(d).resumable);
    StartDownload(Manager(), d->id);
    int mostConnections = 0;
    ASSERT_TRUE(Run(d, [&] {
        int busy = 0;
        for (uint8_t b : d->segmentBusy) busy += b;
        mostConnections = std::max(mostConnections, busy);
        return d->state != DownloadState::Downloading && !d->workerRunning;
    }));
    ExpectComplete(d, bytes);
    ExpectSegmentsTile(d, 64 * kMiB);
    EXPECT_GE(Snap(d).segments.size(), 8u);
    EXPECT_GE(mostConnections, 2) << "several connections worked at once";
    EXPECT_LE(mostConnections, 8);
    RemoveTree(folder);
}

TEST_F(Transfer, NonResumableFileRunsOnOneConnectionFromByteZero) {
    const int64_t size = 3 * kMiB + 5;
    auto d = Add(FaultUrl(L"/ignore-range?size=" + std::to_wstring(size) + L"&tag=" + tag), 8);
    EXPECT_FALSE(Snap(d).resumable);
    EXPECT_EQ(Snap(d).size, size);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, PatternBytes(size));
    EXPECT_EQ(RangeStarts(), std::vector<int64_t>{-1}) << "one request, without a Range header";
}

TEST_F(Transfer, UnknownSizeStreamCompletesWhenTheBodyEndsAndLearnsItsSize) {
    const int64_t size = 300001;
    auto d = Add(FaultUrl(L"/chunked?size=" + std::to_wstring(size) + L"&tag=" + tag), 8);
    EXPECT_EQ(Snap(d).size, -1);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, PatternBytes(size));
}

TEST_F(Transfer, ConnectionCutMidBodyIsRetriedFromWhereItStopped) {
    const int64_t size = 4 * kMiB;
    auto d = Add(Seg(L"size=4194304&cut=300000&cuts=1"), 1);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, PatternBytes(size));
    const auto starts = RangeStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1] % 65536, 300000 % 65536) << "the retry asks for the bytes after the ones kept";
    EXPECT_GE(starts[1], 65536);
}

TEST_F(Transfer, LaterRangeAnsweredWith200FailsWithTheResumeSentenceAfterTheRetries) {
    // The first answer is cut after 300,000 bytes; from then on the server answers every range
    // with 200 and the whole file, which is not the bytes a range from there asks for.
    auto d = Add(Seg(L"size=3145728&seed=2&cut=300000&cuts=1&ignore_after=2"), 1);
    ASSERT_TRUE(Snap(d).resumable);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    const DownloadSnapshot s = Snap(d);
    EXPECT_EQ(s.state, DownloadState::Error);
    EXPECT_EQ(s.lastError, L"The server stopped accepting resume requests (HTTP 200)");
    const auto starts = RangeStarts();
    ASSERT_EQ(starts.size(), 1u + 4u) << "the cut answer, then the four retries its progress earned";
    EXPECT_EQ(starts[0], 0);
    for (size_t k = 1; k < starts.size(); ++k) EXPECT_GT(starts[k], 0);
    ASSERT_TRUE(FileExists(PathOf(d) + L".vonu")) << "a failed run keeps its file for a later try";
    ASSERT_EQ(s.segments.size(), 1u);
    const auto kept = static_cast<size_t>(s.segments[0].next);
    EXPECT_EQ(ReadBytes(PathOf(d) + L".vonu").substr(0, kept), PatternBytes(3 * kMiB, 2).substr(0, kept));
}

TEST_F(Transfer, RangeFromByteZeroAnsweredWith200GoesOnWithoutRanges) {
    // The server answers the probe's range with 206 and every later one with 200 and the
    // whole file. The answer to the range from byte 0 is the file from its first byte: the
    // run takes it on one connection, as for a server without ranges, and the other
    // connections end without writing.
    for (int32_t connections : {1, 8}) {
        SCOPED_TRACE(connections);
        tag = UniqueTag();
        const int64_t size = 6 * kMiB;
        auto d = Add(Seg(L"size=6291456&seed=15&ignore_after=1"), connections);
        ASSERT_TRUE(Snap(d).resumable);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ExpectComplete(d, PatternBytes(size, 15));
        ExpectSegmentsTile(d, size);
        const DownloadSnapshot s = Snap(d);
        EXPECT_FALSE(s.resumable) << "later runs start at byte 0 without a range";
        EXPECT_EQ(s.segments.size(), 1u);
        const auto starts = RangeStarts();
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(std::count(starts.begin(), starts.end(), 0), 1) << "one answer from byte 0 carried the file";
        std::lock_guard guard(Manager().lock);
        std::erase(Manager().downloads, d);
    }
}

TEST_F(Transfer, RangeAnswersForOtherBytesAreNeverWritten) {
    // Servers, proxies and caches that answer a range with another part of the file: the
    // download fails with its own sentence and no byte of such an answer reaches the file.
    // A shorter but honest answer is fine: the segment asks again for the rest.
    struct Case {
        const wchar_t* fault;
        bool completes;
    } const cases[] = {
        {L"from_zero=1", false},
        {L"shift=1000", false},
        {L"max_len=300000", true},
    };
    const int64_t size = 3 * kMiB;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.fault));
        tag = UniqueTag();
        auto d = Add(Seg(L"size=3145728&seed=7&" + std::wstring(c.fault)), 8);
        ASSERT_TRUE(Snap(d).resumable);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        const std::string expected = PatternBytes(size, 7);
        if (c.completes) {
            ExpectComplete(d, expected);
            ExpectSegmentsTile(d, size);
            EXPECT_GT(RangeStarts().size(), 10u) << "the rest of each segment was asked for again";
            continue;
        }
        const DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.state, DownloadState::Error);
        EXPECT_EQ(s.lastError, kWrongRangeAnswer);
        EXPECT_FALSE(FileExists(s.path)) << "nothing was called finished";
        const std::string file = ReadBytes(s.path + L".vonu");
        ASSERT_EQ(file.size(), expected.size());
        for (const Segment& seg : s.segments) {
            const auto done = static_cast<size_t>(seg.next - seg.start);
            const auto left = static_cast<size_t>(seg.end + 1 - seg.next);
            EXPECT_EQ(file.compare(static_cast<size_t>(seg.start), done, expected, static_cast<size_t>(seg.start), done), 0)
                << "what a segment counts as done is the server's bytes, at " << seg.start;
            EXPECT_EQ(file.compare(static_cast<size_t>(seg.next), left, std::string(left, '\0')), 0)
                << "nothing else was written, from " << seg.next;
        }
    }
}

TEST_F(Transfer, CompressedOrSelfContradictingAnswersAreNeverWritten) {
    // Nothing asks for a content coding, yet servers and proxies send gzip, br or deflate
    // anyway (a proxy that compresses each slice keeps the slice's Content-Range), and some
    // 206 answers name one length in Content-Length and another in Content-Range. Such an
    // answer fails its attempt before a byte of it is written; when only some answers are
    // like that, the retries get the file.
    struct Case {
        const wchar_t* url;  // after the fault server's address, before the tag
        const wchar_t* error;  // nullptr: completes
    } const cases[] = {
        {L"/seg?size=3145728&seed=13&coding=gzip", kCompressedAnswer},
        {L"/seg?size=3145728&seed=13&coding=br", kCompressedAnswer},
        {L"/seg?size=3145728&seed=13&coding=deflate", kCompressedAnswer},
        {L"/ignore-range?size=3145728&coding=gzip", kCompressedAnswer},
        {L"/seg?size=3145728&seed=13&cl_delta=1", kAnswerLengthsDisagree},
        {L"/seg?size=3145728&seed=13&cl_delta=-1000", kAnswerLengthsDisagree},
        {L"/seg?size=8388608&seed=13&coding=gzip&coded_every=3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.url));
        tag = UniqueTag();
        auto d = Add(FaultUrl(std::wstring(c.url) + L"&tag=" + tag), 8);
        const bool ranges = std::wstring(c.url).rfind(L"/seg", 0) == 0;
        EXPECT_EQ(Snap(d).resumable, ranges);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        if (!c.error) {
            ExpectComplete(d, PatternBytes(8 * kMiB, 13));
            ExpectSegmentsTile(d, 8 * kMiB);
            continue;
        }
        const DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.state, DownloadState::Error);
        EXPECT_EQ(s.lastError, c.error);
        EXPECT_EQ(s.downloaded, 0);
        EXPECT_FALSE(FileExists(s.path)) << "nothing was called finished";
        const std::string file = ReadBytes(s.path + L".vonu");
        EXPECT_EQ(file.find_first_not_of('\0'), std::string::npos) << "not a byte of any answer was written";
        EXPECT_GE(RangeStarts().size(), 5u) << "the attempts were retried";
    }
}

TEST_F(Transfer, HeadersThatNeverEndAreRetriedAndAStopEndsTheWait) {
    // The first request after the probe gets a status line and then a header byte every
    // 200 ms, never the end of the headers. The headers deadline (1 s here) fails that
    // attempt and the retry gets the file; a stop while it waits ends the run as Stopped.
    // (Under Wine the closed request returns when the server gives up, after 3 s.)
    ScopedHeadersDeadline deadline(1000);
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while waiting" : "left to its deadline");
        tag = UniqueTag();
        auto d = Add(Seg(L"size=3145728&seed=16&slow_headers=1&pause=200&for=3"), 1);
        StartDownload(Manager(), d->id);
        if (stop) {
            Sleep(500);
            StopDownload(Manager(), d->id);
        }
        ASSERT_TRUE(Run(d, nullptr, 30000)) << "never a hang";
        if (stop) {
            const DownloadSnapshot s = Snap(d);
            EXPECT_EQ(s.state, DownloadState::Stopped);
            EXPECT_EQ(s.lastError, L"");
            EXPECT_EQ(s.downloaded, 0);
        } else {
            ExpectComplete(d, PatternBytes(3 * kMiB, 16));
            EXPECT_EQ(RangeStarts(), (std::vector<int64_t>{0, 0})) << "the attempt that timed out, then its retry";
        }
        std::lock_guard guard(Manager().lock);
        std::erase(Manager().downloads, d);
    }
}

TEST_F(Transfer, LinkThatCutsEveryConnectionAfter3MBStillCompletes) {
    // Each attempt moves its segment on by 3,000,000 bytes; a 16 MiB segment needs six, more
    // than four retries in a row, and finishes because every attempt made progress.
    const int64_t size = 64 * kMiB, cut = 3000000;
    auto d = Add(Seg(L"size=67108864&seed=8&cut=3000000&cuts=100000"), 4);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d, nullptr, 180000));
    ExpectComplete(d, PatternBytes(size, 8));
    ExpectSegmentsTile(d, size);
    // Every request starts where a segment begins or where an earlier answer was cut off.
    std::set<int64_t> segmentStarts;
    for (const Segment& seg : Snap(d).segments) segmentStarts.insert(seg.start);
    std::map<int64_t, int> attempts;  // request start -> how many attempts its chain has had
    int longest = 0;
    for (int64_t start : RangeStarts()) {
        const auto before = attempts.find(start - cut);
        EXPECT_TRUE(before != attempts.end() || segmentStarts.count(start) > 0) << "a request for byte " << start;
        attempts[start] = before != attempts.end() ? before->second + 1 : 1;
        longest = std::max(longest, attempts[start]);
    }
    // No connection is idle before the first segment finishes, so nobody splits that one:
    // it took all six of its attempts, one more than a first try and four retries.
    EXPECT_GE(longest, 6);
}

TEST_F(Transfer, DamagedSavedProgressStartsOverAndFinishesByteIdentical) {
    // A list.ini whose Segs line is cut, or names ranges past the size or overlapping ones:
    // the resumed download must not trust it (holes would stay zeros, a range past the end
    // would get 416 for ever) and must still end with the server's file.
    const int64_t size = 8 * kMiB;
    struct Case {
        const char* name;
        std::function<std::wstring(const std::wstring& text, size_t segs, size_t lineEnd)> damage;
    } const cases[] = {
        {"cut inside Segs", [](const std::wstring& t, size_t segs, size_t end) { return t.substr(0, segs + (end - segs) / 2); }},
        {"a range past the size",
         [](const std::wstring& t, size_t, size_t end) { return t.substr(0, end) + L"8388608,16777215,9000000;" + t.substr(end); }},
        {"overlapping ranges",
         [](const std::wstring& t, size_t, size_t end) { return t.substr(0, end) + L"0,1048575,1048576;" + t.substr(end); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag = UniqueTag();
        auto d = Add(Seg(L"size=8388608&seed=9&rate=2000000"), 4);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d, [&] { return d->DownloadedBytes() >= 2 * kMiB; }));
        StopDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ASSERT_TRUE(SaveList(Manager(), dir.path(), true).ok);
        const int32_t id = d->id;
        {
            std::lock_guard guard(Manager().lock);
            if (d->worker.joinable()) d->worker.join();
            Manager().downloads.clear();
        }
        d.reset();
        const std::wstring text = Utf16FileText(ListPath(dir.path()));
        const size_t segs = text.find(L"Segs=");
        ASSERT_NE(segs, std::wstring::npos);
        const size_t lineEnd = text.find(L"\r\n", segs);
        WriteUtf16File(ListPath(dir.path()), c.damage(text, segs + 5, lineEnd));
        ASSERT_TRUE(LoadList(Manager(), dir.path()).ok);
        {
            std::lock_guard guard(Manager().lock);
            d = Manager().FindLocked(id);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->DownloadedBytes(), 0) << "the saved progress was dropped";
        }
        StartDownload(Manager(), id);
        ASSERT_TRUE(Run(d));
        ExpectComplete(d, PatternBytes(size, 9));
        ExpectSegmentsTile(d, size);
        std::lock_guard guard(Manager().lock);
        std::erase(Manager().downloads, d);
    }
}

TEST_F(Transfer, FinishRefusesAFileWhoseBytesAreNotAllThere) {
    // The last guard before the rename: segments that claim every byte but do not cover the
    // file, or a temporary file of another length, keep the file temporary, in Error.
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        int64_t tempLength;
        bool whole;
    } const cases[] = {
        {"a gap between finished segments", {{0, 499, 500}, {600, 999, 1000}}, 1000, false},
        {"overlapping finished segments", {{0, 599, 600}, {500, 999, 1000}}, 1000, false},
        {"a temporary file cut short", {{0, 999, 1000}}, 900, false},
        {"whole", {{500, 999, 1000}, {0, 499, 500}}, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool whole = c.whole;
        auto d = std::make_shared<DownloadItem>();
        d->id = 900;
        d->url = NginxUrl(L"/files/small.bin");
        d->path = dir.File(L"a.bin");
        d->fileName = L"a.bin";
        d->size = 1000;
        d->resumable = true;
        d->segments = c.segments;
        d->state = DownloadState::Downloading;
        const std::wstring temp = d->path + L".vonu";
        WriteBytes(temp, PatternBytes(static_cast<int64_t>(c.tempLength)));
        FinishDownload(Manager(), *d, temp);
        EXPECT_EQ(d->state, whole ? DownloadState::Complete : DownloadState::Error);
        EXPECT_EQ(FileExists(temp), !whole);
        EXPECT_EQ(FileExists(d->path), whole);
        if (!whole) {
            EXPECT_EQ(d->lastError, kFileIncomplete);
        }
        DeleteFileW(temp.c_str());
        DeleteFileW(d->path.c_str());
    }
}

TEST_F(Transfer, StopAndResumeKeepsEveryFinishedByte) {
    for (bool restartProgram : {false, true}) {
        SCOPED_TRACE(restartProgram ? "after a restart of the program" : "in the same program");
        tag = UniqueTag();
        const int64_t size = 8 * kMiB;
        auto d = Add(Seg(L"size=8388608&seed=3&rate=2000000"), 4);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d, [&] { return d->DownloadedBytes() >= 2 * kMiB; }));
        StopDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        DownloadSnapshot stopped = Snap(d);
        EXPECT_EQ(stopped.state, DownloadState::Stopped);
        EXPECT_EQ(stopped.lastError, L"");
        ASSERT_TRUE(FileExists(PathOf(d) + L".vonu"));
        const int64_t kept = d->DownloadedBytes();
        EXPECT_GE(kept, 2 * kMiB);
        EXPECT_LT(kept, size);

        int32_t id = d->id;
        if (restartProgram) {
            ASSERT_TRUE(SaveList(Manager(), dir.path(), true).ok);
            {
                std::lock_guard guard(Manager().lock);
                if (d->worker.joinable()) d->worker.join();
                Manager().downloads.clear();
            }
            d.reset();
            ASSERT_TRUE(LoadList(Manager(), dir.path()).ok);
            std::lock_guard guard(Manager().lock);
            d = Manager().FindLocked(id);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->DownloadedBytes(), kept);
        }
        const size_t before = RangeStarts().size();
        StartDownload(Manager(), id);
        ASSERT_TRUE(Run(d));
        ExpectComplete(d, PatternBytes(size, 3));
        const auto starts = RangeStarts();
        EXPECT_EQ(std::count(starts.begin() + static_cast<long>(before), starts.end(), 0), 0)
            << "the resumed run asks for no byte it already had from the start";
        // This server names no validator: nothing to send as If-Range and nothing to ask
        // before resuming, as before validators were kept.
        EXPECT_TRUE(Snap(d).validator.empty());
        int byteZeroAlone = 0;
        for (const auto& request : RequestsWithTag(tag)) {
            bool found = true;
            request.Header("if-range", &found);
            EXPECT_FALSE(found);
            byteZeroAlone += request.Header("range") == "bytes=0-0";
        }
        EXPECT_EQ(byteZeroAlone, 1) << "the probe, and no question before the resume";
        std::lock_guard guard(Manager().lock);
        std::erase(Manager().downloads, d);
    }
}

TEST_F(Transfer, PerServerLimitOfTwoHoldsAcrossDownloads) {
    {
        std::lock_guard guard(Manager().categoryLock);
        Manager().serverLimits.push_back(ServerLimit{L"127.0.0.1", 2});
    }
    const std::wstring group = tag;
    auto a = Add(FaultUrl(L"/seg?size=6291456&seed=1&rate=4000000&group=" + group + L"&tag=" + tag + L"a"), 4);
    auto b = Add(FaultUrl(L"/seg?size=6291456&seed=2&rate=4000000&group=" + group + L"&tag=" + tag + L"b"), 4);
    const int64_t probes = FaultStats(group).requests;
    StartDownload(Manager(), a->id);
    StartDownload(Manager(), b->id);
    ASSERT_TRUE(Run(a));
    ASSERT_TRUE(Run(b));
    ExpectComplete(a, PatternBytes(6 * kMiB, 1));
    ExpectComplete(b, PatternBytes(6 * kMiB, 2));
    const FaultCounts counts = FaultStats(group);
    EXPECT_EQ(counts.maxActive, 2) << "never more than two at once, and the two were used";
    EXPECT_GT(counts.requests, probes + 2);
}

TEST_F(Transfer, FastConnectionsSplitTheSlowOnesSegment) {
    const int64_t size = 16 * kMiB;
    // The response for the range at byte 0 is slow; every other one is fast.
    auto d = Add(Seg(L"size=16777216&seed=5&slow_below=1&slow_rate=1500000"), 2);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, PatternBytes(size, 5));
    ExpectSegmentsTile(d, size);
    const DownloadSnapshot s = Snap(d);
    EXPECT_GT(s.segments.size(), 3u) << "the idle connection took halves of the slow segment";
    for (int64_t start : RangeStarts()) EXPECT_TRUE(start >= 0);
    EXPECT_LT(s.segments[0].end, 4 * kMiB) << "the slow connection stopped at its new end";
}

TEST_F(Transfer, ChangedFileOnTheServerFailsAtOnceAndTheNextStartBeginsFresh) {
    auto d = Add(Seg(L"size=4194304&seed=1&change_after=1&size2=5242880&seed2=9"), 4);
    ASSERT_EQ(Snap(d).size, 4 * kMiB);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    DownloadSnapshot s = Snap(d);
    EXPECT_EQ(s.state, DownloadState::Error);
    EXPECT_EQ(s.lastError, L"The file on the server has changed. Start the download again.");
    EXPECT_TRUE(s.segments.empty());
    EXPECT_LE(RangeStarts().size(), 4u) << "no retries: asking again cannot bring the old file back";
    EXPECT_FALSE(FileExists(PathOf(d) + L".vonu"));

    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, PatternBytes(5 * kMiB, 9));
}

TEST_F(Transfer, SameSizeFileSwappedWhileStoppedIsNeverJoinedToTheFirst) {
    // One connection stops after 1 MiB of the first file. From request `swapAt` on (1: the
    // probe, 2: the first run's range, 3: the resumed run's question, 4: its range) the server
    // has another file of the same size. The validator kept from the first answer finds it:
    // at the resumed run's question, or through If-Range on the range that follows it; the
    // run ends with the changed-file sentence, and the next start gets the new file whole.
    struct Case {
        const wchar_t* validators;
        int swapAt;
        bool etag;  // the kept validator is the ETag (else the Last-Modified date)
    } const cases[] = {
        {L"etag=1", 3, true},
        {L"lastmod=1", 3, false},
        {L"weak_etag=1&lastmod=1", 3, false},  // a weak ETag never stands for the bytes
        {L"etag=1&ignore_if_range=1", 3, true},  // the question finds it; the ranges could not
        {L"etag=1", 4, true},                    // the question saw the old file; If-Range did not
        {L"lastmod=1", 4, false},
    };
    const int64_t size = 4 * kMiB;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << WideToUtf8(c.validators) << " swapped at " << c.swapAt);
        tag = UniqueTag();
        auto d = Add(Seg(L"size=4194304&seed=21&rate=2000000&size2=4194304&seed2=22&change_after=" +
                         std::to_wstring(c.swapAt - 1) + L"&" + c.validators),
                     1);
        const std::wstring validator = Snap(d).validator;
        if (c.etag) {
            EXPECT_EQ(validator, L"\"4194304-21\"");
        } else {
            EXPECT_TRUE(validator.ends_with(L" GMT")) << WideToUtf8(validator);
        }
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d, [&] { return d->DownloadedBytes() >= kMiB; }));
        StopDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ASSERT_EQ(Snap(d).state, DownloadState::Stopped);
        ASSERT_LT(d->DownloadedBytes(), size);

        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.state, DownloadState::Error);
        EXPECT_EQ(s.lastError, kServerFileChanged);
        EXPECT_TRUE(s.segments.empty());
        EXPECT_TRUE(s.validator.empty()) << "the next start asks the server afresh";
        EXPECT_FALSE(FileExists(s.path)) << "never finished with the first part of one file and the rest of another";
        EXPECT_FALSE(FileExists(s.path + L".vonu"));
        const auto requests = RequestsWithTag(tag);
        ASSERT_GE(requests.size(), 3u);
        for (size_t k = 1; k < requests.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(requests[k].Header("if-range"), WideToUtf8(validator)) << "every request after the probe";
        }
        EXPECT_EQ(requests.size(), c.swapAt == 3 ? 3u : 4u) << "the probe, the first range, the question, its range";

        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ExpectComplete(d, PatternBytes(size, 22));
        if (c.etag) {
            EXPECT_EQ(Snap(d).validator, L"\"4194304-22\"");
        }
        std::lock_guard guard(Manager().lock);
        std::erase(Manager().downloads, d);
    }
}

TEST_F(Transfer, ExpiredAddressKeepsEveryByteAndAFreshAddressResumesTheRest) {
    // One connection stops after 1 MiB. From the request after that run on, the address has
    // expired (the probe is request 1, the first run's range request 2): it is refused, or sent
    // on to an HTML sign-in page with an ETag of its own. The resumed run ends at once with the
    // expired-address sentence and keeps every byte (a sign-in page is never "another file");
    // the same file under a fresh address then fetches only the missing bytes.
    struct Case {
        const wchar_t* expired;
        const wchar_t* validators;
    } const cases[] = {
        {L"403", L"etag=1"},  {L"403", L""},     {L"401", L"lastmod=1"}, {L"404", L""},
        {L"410", L"etag=1"},  {L"html", L"etag=1"}, {L"html", L""},
    };
    const int64_t size = 4 * kMiB;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expired=" << WideToUtf8(c.expired) << " " << WideToUtf8(c.validators));
        tag = UniqueTag();
        const std::wstring file = L"size=4194304&seed=31&rate=2000000&" + std::wstring(c.validators);
        auto d = Add(Seg(file + L"&expire_after=2&expired=" + c.expired), 1);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d, [&] { return d->DownloadedBytes() >= kMiB; }));
        StopDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ASSERT_EQ(Snap(d).state, DownloadState::Stopped);
        const int64_t kept = d->DownloadedBytes();
        ASSERT_LT(kept, size);

        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.state, DownloadState::Error);
        EXPECT_EQ(s.lastError, kAddressExpired);
        EXPECT_EQ(d->DownloadedBytes(), kept) << "every byte kept";
        EXPECT_FALSE(s.segments.empty());
        EXPECT_TRUE(FileExists(s.path + L".vonu"));
        EXPECT_FALSE(FileExists(s.path));
        int segRequests = 0;
        for (const auto& r : RequestsWithTag(tag)) segRequests += r.target.starts_with("/seg");
        EXPECT_EQ(segRequests, 3) << "no retries: the expired address answers no better a second time";

        // A fresh address whose probe finds another file (one byte longer, or with another
        // ETag where one is named) changes neither download.
        const std::wstring expiredUrl = s.url;
        const bool etag = std::wstring(c.validators) == L"etag=1";
        auto other = Add(Seg(etag ? L"size=4194304&seed=32&etag=1" : L"size=4194305&seed=31&" + std::wstring(c.validators)), 1);
        EXPECT_EQ(ResumeWithFreshAddress(Manager(), d->id, other->id), kFreshAddressMismatch);
        EXPECT_EQ(Snap(d).url, expiredUrl);
        EXPECT_EQ(Snap(d).lastError, kAddressExpired);
        EXPECT_TRUE(Manager().SnapshotOne(other->id)) << "the new address stays in the list as it was";

        // The same file under another address that has not expired: added and probed as any
        // address, it resumes the waiting download and leaves the list.
        tag = UniqueTag();
        auto fresh = Add(Seg(file), 1);
        ASSERT_EQ(ResumeWithFreshAddress(Manager(), d->id, fresh->id), L"");
        EXPECT_FALSE(Manager().SnapshotOne(fresh->id));
        EXPECT_EQ(Snap(d).url, Seg(file));
        EXPECT_EQ(d->DownloadedBytes(), kept);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ExpectComplete(d, PatternBytes(size, 31));
        for (int64_t start : RangeStarts()) EXPECT_GE(start, kept) << "only the missing bytes are fetched";
        RemoveDownload(Manager(), other->id, false);
        std::lock_guard guard(Manager().lock);
        std::erase(Manager().downloads, d);
    }
}

TEST_F(Transfer, RefusalBeforeAnyByteIsAnOrdinaryError) {
    // The probe sees the file, but the first run is refused: nothing was ever fetched from the
    // address, so nothing says it expired.
    auto d = Add(Seg(L"size=1048576&seed=5&expire_after=1&expired=403"), 1);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    DownloadSnapshot s = Snap(d);
    EXPECT_EQ(s.state, DownloadState::Error);
    EXPECT_EQ(s.lastError, L"HTTP 403: access denied");
}

TEST_F(Transfer, FileTooLargeForTheDiskFailsBeforeAnyTransfer) {
    auto d = Add(FaultUrl(L"/headers?status=206&size=1&cr=bytes%200-0/1125899906842624&tag=" + tag), 8);
    ASSERT_EQ(Snap(d).size, 1125899906842624LL);
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d, nullptr, 20000));
    const DownloadSnapshot s = Snap(d);
    EXPECT_EQ(s.state, DownloadState::Error);
    EXPECT_EQ(s.lastError.rfind(L"Cannot create the file: ", 0), 0u) << WideToUtf8(s.lastError);
    EXPECT_GT(s.lastError.size(), std::wstring(L"Cannot create the file: ").size());
    EXPECT_EQ(RequestsWithTag(tag).size(), 1u) << "only the probe reached the server";
    EXPECT_FALSE(FileExists(PathOf(d) + L".vonu"));
}

TEST_F(Transfer, FinishedFileTakesAFreeNameWhenTheTargetAppeared) {
    auto d = Add(NginxUrl(L"/files/small.bin"), 8);
    const std::wstring first = PathOf(d);
    WriteBytes(first, "someone else's file");
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, PatternBytes(1000));
    EXPECT_EQ(PathOf(d), dir.File(L"small (2).bin"));
    EXPECT_EQ(Snap(d).fileName, L"small (2).bin");
    EXPECT_EQ(ReadBytes(first), "someone else's file");
}

TEST_F(Transfer, ZoneMarkNamesWhereTheFileCameFromWithoutUserInformation) {
    struct Case {
        std::wstring url, referrer, mark;
    } const cases[] = {
        {L"http://user:pw@127.0.0.1:" + std::to_wstring(Servers().http) + L"/files/small.bin",
         L"https://ref.test/page?x=1",
         L"[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://ref.test/page?x=1\r\nHostUrl=http://127.0.0.1:" +
             std::to_wstring(Servers().http) + L"/files/small.bin\r\n"},
        {NginxUrl(L"/files/one.bin"), L"",
         L"[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=" + NginxUrl(L"/files/one.bin") + L"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.url));
        DownloadOptions options;
        options.referrer = c.referrer;
        auto d = Add(c.url, 8, options);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        EXPECT_EQ(Snap(d).state, DownloadState::Complete) << WideToUtf8(Snap(d).lastError);
        EXPECT_EQ(ReadBytes(PathOf(d) + L":Zone.Identifier"), WideToUtf8(c.mark));
    }
}

TEST_F(Transfer, AntivirusExitCodeMeansAThreatOnlyFromMpCmdRun) {
    struct Case {
        const wchar_t* exe;
        const wchar_t* exitCode;
        const wchar_t* args;
        DownloadState state;
    } const cases[] = {
        {L"MpCmdRun.exe", L"2", L"-Scan -ScanType 3 -File \"[file]\"", DownloadState::Error},
        {L"mpcmdrun.EXE", L"0", L"-Scan -ScanType 3 -File \"[file]\"", DownloadState::Complete},
        {L"OtherScanner.exe", L"2", L"/check", DownloadState::Complete},
    };
    TempFolder scanners;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.exe));
        const std::wstring exe = scanners.File(c.exe);
        ASSERT_TRUE(CopyFileW((ProgramFolder() + L"\\scanner_standin.exe").c_str(), exe.c_str(), FALSE));
        SetEnvironmentVariableW(L"VONU_STANDIN_EXIT", c.exitCode);
        Manager().ScanOn = true;
        Manager().ScanExe = exe;
        Manager().ScanArgs = c.args;
        auto d = Add(NginxUrl(L"/files/small.bin"), 8);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        const DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.state, c.state);
        if (c.state == DownloadState::Error) {
            EXPECT_EQ(s.lastError, L"The antivirus program found a threat in this file");
        }
        EXPECT_TRUE(FileExists(s.path)) << "the checked file stays in place either way";
        const std::string args = ReadBytes(exe + L".args");
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / 2),
                  ScanCommandLine(exe, c.args, s.path));
    }
    SetEnvironmentVariableW(L"VONU_STANDIN_EXIT", nullptr);
}

// The expected checksum is checked against the finished file before it takes its name. The
// digests of the server's 4 MiB file are written out here as sha256sum and md5sum gave them.
TEST_F(Transfer, FinishedFileIsCheckedAgainstItsExpectedChecksum) {
    const std::wstring sha256 = L"sha256:00aa8878661fba81fd6ed477a1da3822f8eef6d4d387f1dd5030ece828cd1f06";
    const std::wstring md5 = L"md5:2af83d5e80dbb7fa246d4fd685821c6e";
    const std::wstring wrong = L"sha256:00aa8878661fba81fd6ed477a1da3822f8eef6d4d387f1dd5030ece828cd1f07";
    const std::string bytes = PatternBytes(4 * kMiB);
    struct Case {
        std::wstring checksum;
        bool verified;
    } const cases[] = {{sha256, true}, {md5, true}, {L"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.checksum));
        auto d = Add(NginxUrl(L"/files/4mib.bin"), 4);
        {
            std::lock_guard guard(Manager().lock);
            d->checksum = c.checksum;
            d->checksumFrom = kChecksumFromUser;
        }
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        ExpectComplete(d, bytes);
        EXPECT_EQ(Snap(d).verified, c.verified);
        EXPECT_FALSE(Snap(d).verifying);
        RemoveDownload(Manager(), d->id, true);
    }

    // A mismatch: never Complete, nothing takes the file's name, the bytes stay under the
    // temporary name, and the next start fetches the file anew.
    auto d = Add(NginxUrl(L"/files/4mib.bin"), 4);
    {
        std::lock_guard guard(Manager().lock);
        d->checksum = wrong;
        d->checksumFrom = kChecksumFromUser;
    }
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    const DownloadSnapshot failed = Snap(d);
    EXPECT_EQ(failed.state, DownloadState::Error);
    EXPECT_EQ(failed.lastError, L"The file does not match its published checksum");
    EXPECT_FALSE(failed.verified);
    EXPECT_TRUE(failed.segments.empty()) << "the next start fetches the file anew";
    EXPECT_FALSE(FileExists(failed.path));
    EXPECT_TRUE(ReadBytes(failed.path + L".vonu") == bytes) << "the bytes are kept";
    EXPECT_TRUE(std::find(Manager().completed.begin(), Manager().completed.end(), d->id) == Manager().completed.end());

    {
        std::lock_guard guard(Manager().lock);
        d->checksum = sha256;
    }
    StartDownload(Manager(), d->id);
    ASSERT_TRUE(Run(d));
    ExpectComplete(d, bytes);
    EXPECT_TRUE(Snap(d).verified);
}

// The user may change the expected checksum in the file's properties while the finished file
// is being hashed: the value the download holds when the check ends is the one that counts,
// hashed again when it names another algorithm, never "Verified" against a value nobody
// checked. Stop (the progress window's Pause or Cancel) ends the check: the file keeps its
// temporary name and its finished segments, so the next start checks it again. A 256 MiB file
// of zeros (sparse, made at once) keeps the check busy long enough for the change to land
// during it; finishing runs as the worker runs it.
TEST_F(Transfer, ChecksumChangedDuringTheCheckIsTheOneThatCounts) {
    const int64_t size = int64_t{256} << 20;
    const auto makeZeros = [&](const std::wstring& path) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER at{};
        at.QuadPart = size;
        const bool sized = SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && SetEndOfFile(f);
        CloseHandle(f);
        return sized;
    };
    const std::wstring sample = dir.File(L"zeros-sample.bin");
    ASSERT_TRUE(makeZeros(sample));
    const std::atomic<bool> never{false};
    const FileDigestResult zeros = DigestOfFile(sample, DigestAlgorithm::Sha256, never, nullptr);
    ASSERT_TRUE(zeros.ok);
    const ExpectedDigest right{DigestAlgorithm::Sha256, zeros.digest};
    ExpectedDigest wrong = right;
    wrong.bytes[0] ^= 1;
    const ExpectedDigest none{};
    const std::wstring wrongMd5 = L"md5:00000000000000000000000000000000";

    struct Case {
        const char* name;
        std::wstring before;    // when the check starts
        ExpectedDigest during;  // what the user stores while it runs
        DownloadState state;
        bool verified;
        bool stop = false;  // the user stops the download instead
    } const cases[] = {
        {"another algorithm: hashed again", wrongMd5, right, DownloadState::Complete, true},
        {"taken away: Complete, not verified", ChecksumText(right), none, DownloadState::Complete, false},
        {"same algorithm, other value: a mismatch", ChecksumText(right), wrong, DownloadState::Error, false},
        {"stopped: checked again at the next start", ChecksumText(right), right, DownloadState::Stopped, false,
         true},
    };
    DownloadManager& m = Manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring target = dir.File(L"zeros.bin");
        ASSERT_TRUE(makeZeros(target + L".vonu"));
        auto item = std::make_shared<DownloadItem>();
        {
            std::lock_guard guard(m.lock);
            item->id = m.nextDownloadId++;
            item->url = L"http://127.0.0.1/zeros.bin";
            item->path = target;
            item->fileName = L"zeros.bin";
            item->size = size;
            item->probed = true;
            item->segments = {Segment{0, size - 1, size}};
            item->state = DownloadState::Downloading;
            item->checksum = c.before;
            item->checksumFrom = kChecksumFromUser;
            m.downloads.push_back(item);
        }
        std::thread finishing([&] { FinishDownload(m, *item, target + L".vonu"); });
        const bool caught = WaitUntilTrue(20000, [&] {
            std::lock_guard guard(m.lock);
            return item->verifying;
        });
        EXPECT_TRUE(caught) << "the check started";
        if (caught && c.stop) StopDownload(m, item->id);
        if (caught && !c.stop) {
            EXPECT_TRUE(SetUserChecksum(m, item->id, c.during));
        }
        finishing.join();
        const DownloadSnapshot s = Snap(item);
        EXPECT_EQ(s.state, c.state) << WideToUtf8(s.lastError);
        EXPECT_EQ(s.verified, c.verified);
        EXPECT_EQ(s.checksum, ChecksumText(c.during));
        EXPECT_FALSE(s.verifying);
        if (c.stop) {
            EXPECT_FALSE(FileExists(target));
            EXPECT_TRUE(FileExists(target + L".vonu")) << "the file keeps its temporary name";
            EXPECT_EQ(s.segments, (std::vector<Segment>{Segment{0, size - 1, size}}))
                << "and its finished segments";
        } else if (c.state == DownloadState::Error) {
            EXPECT_EQ(s.lastError, L"The file does not match its published checksum");
            EXPECT_FALSE(FileExists(target)) << "nothing takes the file's name";
        } else {
            EXPECT_TRUE(FileExists(target));
        }
        RemoveDownload(m, item->id, true);
        EXPECT_FALSE(FileExists(target));
    }
}

// A digest the server names at the probe becomes the expected checksum when the user gave
// none: nginx's Repr-Digest of small.bin (sha256sum gives 59425e44...) verifies the file; a
// wrong one in the fault server's Repr-Digest or Digest makes the mismatch Error; a value
// the user gives stands over the server's.
TEST_F(Transfer, DigestTheServerNamesIsCheckedUnlessTheUserGaveOne) {
    const std::wstring small = L"sha256:59425e4412e296fc74736673ce067027f384203f59c0d2c3e6be7b13347b3ffc";
    // SHA-256 of "abc": not small.bin's.
    const std::wstring abc = L"ungWv48Bz%2BpBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0%3D";
    const std::wstring abcHex = L"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Case {
        const char* name;
        std::wstring url;
        std::wstring user;      // typed by the user after the probe; empty: none
        std::wstring expected;  // the download's checksum after the probe
        bool verified;
    } const cases[] = {
        {"nginx Repr-Digest", NginxUrl(L"/digest/small.bin"), L"", small, true},
        {"wrong Repr-Digest", FaultUrl(L"/file?size=1000&rd=sha-256%3D:" + abc + L":&tag=" + tag), L"", abcHex, false},
        {"wrong Digest", FaultUrl(L"/file?size=1000&dg=SHA-256%3D" + abc + L"&tag=" + tag), L"", abcHex, false},
        {"the user's value stands", FaultUrl(L"/file?size=1000&rd=sha-256%3D:" + abc + L":&tag=" + tag), small,
         abcHex, true},
        {"no digest named", NginxUrl(L"/files/small.bin"), L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Add(c.url, 2);
        EXPECT_EQ(Snap(d).checksum, c.expected);
        EXPECT_EQ(Snap(d).checksumFrom, c.expected.empty() ? L"" : L"server");
        if (!c.user.empty()) {
            std::lock_guard guard(Manager().lock);
            d->checksum = c.user;
            d->checksumFrom = kChecksumFromUser;
        }
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        const DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.verified, c.verified);
        if (c.verified || c.expected.empty()) {
            ExpectComplete(d, PatternBytes(1000));
        } else {
            EXPECT_EQ(s.state, DownloadState::Error);
            EXPECT_EQ(s.lastError, L"The file does not match its published checksum");
        }
        RemoveDownload(Manager(), d->id, true);
    }
}

// Checksum files beside the file on nginx, written here with the value sha256sum and md5sum
// give for small.bin's bytes: each form is found and checked; a wrong one is the mismatch
// Error; a list naming the file twice with two values, a redirect of the checksum file to
// another host and the switched-off setting give no expected value.
TEST_F(Transfer, ChecksumFilePublishedBesideTheFileIsFoundAndChecked) {
    const std::string sha256 = "59425e4412e296fc74736673ce067027f384203f59c0d2c3e6be7b13347b3ffc";
    const std::string md5 = "4b2f37fc49a134b17c7275fd04a1b7ac";
    const std::string other = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::wstring folder = Servers().files + L"\\" + tag;
    struct Case {
        const char* name;
        std::wstring file;
        std::vector<std::pair<std::wstring, std::string>> siblings;
        std::wstring from;  // the checksum file found; empty: none
        DownloadState state;
        bool verified;
        bool switchedOff = false;
        std::wstring conflict = {};  // the checksum file that named it twice; empty: none
    } const cases[] = {
        {"NAME.sha256", L"a.bin", {{L"a.bin.sha256", sha256 + "  a.bin\n"}}, L"a.bin.sha256", DownloadState::Complete, true},
        {"NAME.md5, bare", L"b.bin", {{L"b.bin.md5", md5 + "\r\n"}}, L"b.bin.md5", DownloadState::Complete, true},
        {"SHA256SUMS, BSD form", L"c.bin",
         {{L"SHA256SUMS", "SHA256 (a.bin) = " + other + "\nSHA256 (c.bin) = " + sha256 + "\n"}}, L"SHA256SUMS",
         DownloadState::Complete, true},
        {"sha256sums.txt, binary mark", L"d.bin", {{L"sha256sums.txt", sha256 + " *d.bin\n"}}, L"sha256sums.txt",
         DownloadState::Complete, true},
        {"a wrong value", L"e.bin", {{L"e.bin.sha256", other + "\n"}}, L"e.bin.sha256", DownloadState::Error, false},
        {"named twice with two values", L"f.bin", {{L"SHA256SUMS", sha256 + "  f.bin\n" + other + "  f.bin\n"}}, L"",
         DownloadState::Complete, false, false, L"SHA256SUMS"},
        {"switched off", L"g.bin", {{L"g.bin.sha256", sha256 + "\n"}}, L"", DownloadState::Complete, false, true},
    };
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder + L"\\" + c.file, PatternBytes(1000));
        for (const auto& [name, text] : c.siblings) WriteBytes(folder + L"\\" + name, text);
        Manager().ChecksumFiles = !c.switchedOff;
        const std::wstring url = NginxUrl(L"/files/" + tag + L"/" + c.file);
        auto d = Add(url, 2);
        const DownloadSnapshot probed = Snap(d);
        const std::wstring base = url.substr(0, url.rfind(L'/') + 1);
        EXPECT_EQ(probed.checksumFrom, c.from.empty() ? L"" : base + c.from);
        EXPECT_EQ(probed.checksumConflict, c.conflict.empty() ? L"" : base + c.conflict);
        StartDownload(Manager(), d->id);
        ASSERT_TRUE(Run(d));
        const DownloadSnapshot s = Snap(d);
        EXPECT_EQ(s.state, c.state) << WideToUtf8(s.lastError);
        EXPECT_EQ(s.verified, c.verified);
        if (c.state == DownloadState::Complete) ExpectComplete(d, PatternBytes(1000));
        else EXPECT_EQ(s.lastError, L"The file does not match its published checksum");
        RemoveDownload(Manager(), d->id, true);
    }
    Manager().ChecksumFiles = true;
    RemoveTree(folder);

    auto d = Add(NginxUrl(L"/xhost/small.bin"), 2);
    EXPECT_TRUE(Snap(d).checksum.empty()) << "the checksum file's redirect to another host is not followed";
}

TEST(ScanCommand, FileGoesWhereTheArgumentsSayOrAfterThem) {
    EXPECT_EQ(ScanCommandLine(L"C:\\av\\MpCmdRun.exe", L"-Scan -File \"[file]\" -x [file]", L"D:\\a b.zip"),
              L"\"C:\\av\\MpCmdRun.exe\" -Scan -File \"D:\\a b.zip\" -x [file]");
    EXPECT_EQ(ScanCommandLine(L"C:\\av\\scan.exe", L"/quick", L"D:\\a b.zip"),
              L"\"C:\\av\\scan.exe\" /quick \"D:\\a b.zip\"");
    EXPECT_TRUE(ScanFoundThreat(L"C:\\x\\MPCMDRUN.exe", 2));
    EXPECT_FALSE(ScanFoundThreat(L"C:\\x\\MpCmdRun.exe", 1));
    EXPECT_FALSE(ScanFoundThreat(L"C:\\x\\MpCmdRun.exe.bak", 2));
    EXPECT_FALSE(ScanFoundThreat(L"C:\\x\\scan.exe", 2));
}

}  // namespace
}  // namespace vonu
