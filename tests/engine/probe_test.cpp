// AddDownload and ProbeDownload against the loopback servers: what the probe learns from
// 206, 200 and "*" answers, names from headers and addresses, and failures on the item; and
// the probe pool: many added downloads are probed a few at a time (and within a server's
// limit), each one once, and a stopped, removed or exit-ended waiting probe never runs.
#include "engine/probe.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/naming.h"
#include "manager/control.h"
#include "model/categories.h"
#include "model/probe_pool.h"
#include "model/text_encoding.h"
#include "tests/engine/http_test_support.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

using test::FaultUrl;
using test::NginxUrl;

class ProbeTest : public test::HttpServersTest {
protected:
    void SetUp() override {
        HttpServersTest::SetUp();
        std::lock_guard guard(Manager().categoryLock);
        Manager().categories = BuiltInCategories();
        Manager().BaseDir = base.path();
        Manager().MaxConn = 5;
    }
    void TearDown() override {
        std::vector<std::shared_ptr<DownloadItem>> items;
        {
            std::lock_guard guard(Manager().lock);
            items = Manager().downloads;
        }
        for (auto& i : items) WaitForProbe(*i);
        HttpServersTest::TearDown();
    }
    // Adds, waits for its probe to end, and returns the item.
    std::shared_ptr<DownloadItem> AddAndProbe(const std::wstring& address, DownloadOptions options = {}) {
        int32_t id = AddDownload(address, options);
        std::shared_ptr<DownloadItem> added;
        {
            std::lock_guard guard(Manager().lock);
            added = Manager().FindLocked(id);
        }
        EXPECT_TRUE(added);
        if (added) WaitForProbe(*added);
        EXPECT_FALSE(added->probing.load());
        return added;
    }
    // The listed item of that id (null when it is gone).
    static std::shared_ptr<DownloadItem> Item(int32_t id) {
        std::lock_guard guard(Manager().lock);
        return Manager().FindLocked(id);
    }
    // Adds `count` downloads of the fault server's /seg file counted in `group`, each answer
    // held back `lateMs`; their ids.
    std::vector<int32_t> AddMany(int count, const std::wstring& group, int lateMs) {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(AddDownload(FaultUrl(L"/seg?size=1000&late=" + std::to_wstring(lateMs) + L"&group=" +
                                               group + L"&n=" + std::to_wstring(i)),
                                      {}));
        return ids;
    }
    static void SetServerLimit(int32_t limit) {
        std::lock_guard guard(Manager().categoryLock);
        Manager().serverLimits.clear();
        if (limit > 0) Manager().serverLimits.push_back(ServerLimit{L"127.0.0.1", limit});
    }
    test::TempFolder base;
};

TEST_F(ProbeTest, RangedAnswerGivesSizeResumableNameAndPath) {
    auto d = AddAndProbe(NginxUrl(L"/files/4mib.bin"));
    EXPECT_TRUE(d->probed);
    EXPECT_EQ(d->size, 4 << 20);
    EXPECT_TRUE(d->resumable);
    EXPECT_EQ(d->fileName, L"4mib.bin");
    EXPECT_EQ(d->category, L"General");
    EXPECT_EQ(d->path, base.File(L"4mib.bin"));
    EXPECT_EQ(d->connections, 5);
    EXPECT_EQ(d->state, DownloadState::Stopped);
    EXPECT_GT(d->added, 0);
    EXPECT_TRUE(d->lastError.empty());
}

TEST_F(ProbeTest, TheProbeAsksForTheFirstByteWithTheItemsHeaders) {
    DownloadOptions options;
    options.referrer = L"http://pages.example/";
    options.cookie = L"k=v";
    options.userAgent = L"Browser/1";
    auto d = AddAndProbe(FaultUrl(L"/file?size=12345&tag=" + tag), options);
    EXPECT_EQ(d->size, 12345);
    EXPECT_TRUE(d->resumable);
    auto log = test::RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Header("range"), "bytes=0-0");
    EXPECT_EQ(log[0].Header("referer"), "http://pages.example/");
    EXPECT_EQ(log[0].Header("cookie"), "k=v");
    EXPECT_EQ(log[0].Header("user-agent"), "Browser/1");
}

TEST_F(ProbeTest, SizesFromTheKindsOfAnswer) {
    struct Case {
        std::wstring path;
        int64_t size;
        bool resumable;
    };
    const Case cases[] = {
        {L"/ignore-range?size=500", 500, false},                        // 200 to a range request
        {L"/star", -1, false},                                           // 206 bytes 0-0/*
        {L"/headers?status=206&cr=bytes%200-0/", -1, false},             // nothing after "/"
        {L"/headers?status=206&cr=garbage", -1, false},                  // no "/" at all
        {L"/headers?status=206&cr=bytes%200-0/x12", -1, false},          // not a digit
        {L"/headers?status=206&cr=bytes%200-0/99999999999999999999999", -1, false},  // overflow
        {L"/headers?status=206&cr=bytes%200-0/77%20extra", 77, true},
        {L"/headers?status=200&size=16", 16, false},
        {L"/headers?status=200&size=16&cl=99999", 99999, false},  // more than the body: as told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        auto d = AddAndProbe(FaultUrl(c.path + (c.path.find(L'?') == std::wstring::npos ? L"?" : L"&") +
                                      L"tag=" + tag));
        EXPECT_TRUE(d->probed) << WideToUtf8(d->lastError);
        EXPECT_EQ(d->size, c.size);
        EXPECT_EQ(d->resumable, c.resumable);
    }
}

TEST_F(ProbeTest, ContentDispositionNamesAreMadeSafe) {
    struct Case {
        std::wstring disposition;  // already percent-encoded for the query
        std::wstring name;
        std::wstring category;
    };
    const Case cases[] = {
        {L"attachment;%20filename=%22..%2F..%2Fevil%01.exe%22", L".._.._evil_.exe", L"Programs"},
        {L"attachment;%20filename*=UTF-8''%25D9%2585%25D9%2584%25D9%2581.pdf", L"\u0645\u0644\u0641.pdf",
         L"Documents"},
        {L"attachment;%20filename=%22CON.zip%22", L"_CON.zip", L"Compressed"},
        {L"attachment;%20filename=%22..%22", L"download", L"General"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        auto d = AddAndProbe(FaultUrl(L"/headers?cd=" + c.disposition + L"&tag=" + tag));
        ASSERT_TRUE(d->probed) << WideToUtf8(d->lastError);
        EXPECT_EQ(d->fileName, c.name);
        EXPECT_EQ(d->category, c.category);
        std::wstring folder = c.category == L"General" ? base.path() : base.File(c.category);
        EXPECT_EQ(d->path, folder + L"\\" + c.name);
    }
    // A name of 10,000 characters is cut to 200 (Wine cuts long header lines itself, and so
    // may have dropped the extension already).
    auto d = AddAndProbe(FaultUrl(L"/headers?cd=attachment;%20filename=" + std::wstring(10000, L'x') +
                                  L".mp3&tag=" + tag));
    ASSERT_TRUE(d->probed) << WideToUtf8(d->lastError);
    EXPECT_EQ(d->fileName.size(), 200u);
    EXPECT_EQ(d->fileName.substr(0, 196), std::wstring(196, L'x'));
    if (!test::UnderWine()) {
        EXPECT_TRUE(d->fileName.ends_with(L".mp3"));
    }
}

TEST_F(ProbeTest, NamesFromTheFinalAddressOrFromAddingTime) {
    // Named from where the redirect led.
    auto d = AddAndProbe(NginxUrl(L"/moved"));
    EXPECT_EQ(d->fileName, L"small.bin");
    // No name in the address and a poor one from the server: the name given at adding stays.
    DownloadOptions options;
    options.fileName = L"chosen.iso";
    d = AddAndProbe(FaultUrl(L"/file/?size=10&tag=" + tag), options);
    EXPECT_EQ(d->fileName, L"chosen.iso");
    EXPECT_EQ(d->category, L"Compressed");
    // Nothing anywhere: "download".
    d = AddAndProbe(FaultUrl(L"/file/?size=10&tag=" + tag));
    EXPECT_EQ(d->fileName, L"download");
    EXPECT_EQ(d->path, base.File(L"download"));
}

TEST_F(ProbeTest, TwoDownloadsOfOneFileGetTwoPaths) {
    test::WriteBytes(base.File(L"small.bin"), "old");
    auto a = AddAndProbe(NginxUrl(L"/files/small.bin"));
    auto b = AddAndProbe(NginxUrl(L"/files/small.bin"));
    EXPECT_EQ(a->path, base.File(L"small (2).bin"));
    EXPECT_EQ(b->path, base.File(L"small (3).bin"));
}

TEST_F(ProbeTest, APlaylistTypeMakesAVideoDownload) {
    auto d = AddAndProbe(FaultUrl(L"/headers?ct=application/vnd.apple.mpegurl&tag=" + tag));
    EXPECT_TRUE(d->video);
    EXPECT_FALSE(d->probed);
}

TEST_F(ProbeTest, FailuresLandOnTheItemUnlessCancelled) {
    auto d = AddAndProbe(FaultUrl(L"/status/404?tag=" + tag));
    EXPECT_FALSE(d->probed);
    EXPECT_EQ(d->lastError, L"HTTP 404: file not found on the server");
    EXPECT_EQ(d->fileName, L"404") << "the name from adding time stays";

    d = AddAndProbe(FaultUrl(L"/auth/basic?tag=" + tag));
    EXPECT_EQ(d->lastError, L"This site needs a user name and password. Add them in Options, Site logins.");
    AddLogin(L"127.0.0.1", L"user", L"secret");
    d->lastError.clear();
    EXPECT_TRUE(ProbeDownload(Manager(), *d));
    EXPECT_TRUE(d->probed);
    EXPECT_TRUE(d->lastError.empty());

    // A probe that fails after the user stopped the download leaves no error.
    auto stopped = std::make_shared<DownloadItem>();
    stopped->url = FaultUrl(L"/status/500?tag=" + tag);
    stopped->cancel = true;
    EXPECT_FALSE(ProbeDownload(Manager(), *stopped));
    EXPECT_TRUE(stopped->lastError.empty());
    EXPECT_FALSE(stopped->probing.load());
}

// Thirty-two downloads added at once: each is probed once, never more than the pool's eight
// at a time, or than the server's own limit when it has one, and not one after the other.
TEST_F(ProbeTest, ManyAddedDownloadsAreProbedAFewAtATime) {
    struct Case {
        const char* name;
        int32_t serverLimit;
        int64_t most;
    };
    for (const Case& c : {Case{"the pool's bound", 0, kMaxProbes}, Case{"a server limit of 2", 2, 2}}) {
        SCOPED_TRACE(c.name);
        SetServerLimit(c.serverLimit);
        const std::wstring group = tag + L"-limit" + std::to_wstring(c.serverLimit);
        const std::vector<int32_t> ids = AddMany(32, group, 250);
        for (int32_t id : ids) {
            const auto d = Item(id);
            ASSERT_TRUE(d);
            WaitForProbe(*d);
            std::lock_guard guard(Manager().lock);
            EXPECT_TRUE(d->probed && d->size == 1000) << id << ": " << WideToUtf8(d->lastError);
        }
        const test::FaultCounts counts = test::FaultStats(group);
        EXPECT_EQ(counts.requests, 32) << "every download gets its probe, once";
        EXPECT_LE(counts.maxActive, c.most);
        EXPECT_GE(counts.maxActive, 2) << "the probes overlap";
        EXPECT_LE(ProbePoolNow().peakThreads, kMaxProbes);
    }
    SetServerLimit(0);
}

// While the pool is busy, the downloads added after wait ("Waiting" in the list); stopping or
// removing one takes it out of the queue, and it is never probed. An exit empties the queue
// and joins the pool's threads; the pool probes again afterwards.
TEST_F(ProbeTest, AWaitingProbeThatIsStoppedRemovedOrEndedNeverRuns) {
    const std::wstring busy = tag + L"-busy", waiting = tag + L"-waiting";
    const std::vector<int32_t> running = AddMany(kMaxProbes, busy, 2000);
    std::vector<int32_t> later = AddMany(6, waiting, 0);
    int64_t taken = 0;  // waiting ones the pool took before the test could stop them
    for (size_t i = 0; i < later.size(); ++i) {
        const auto d = Item(later[i]);
        ASSERT_TRUE(d);
        const std::optional<DownloadSnapshot> shown = Manager().SnapshotOne(later[i]);
        ASSERT_TRUE(shown);
        if (!shown->probeWaiting) {
            ++taken;
            continue;
        }
        EXPECT_TRUE(shown->probing);
        if (i % 2)
            StopDownload(Manager(), later[i]);
        else
            RemoveDownload(Manager(), later[i], false);
        EXPECT_FALSE(d->probeWaiting.load());
        EXPECT_FALSE(d->probing.load()) << "out of the queue at once";
    }
    EXPECT_EQ(taken, 0) << "the test was too slow: the busy probes had ended";
    for (int32_t id : running) WaitForProbe(*Item(id));
    ASSERT_TRUE(test::WaitUntilTrue(5000, [] {
        const ProbePoolCounts now = ProbePoolNow();
        return now.waiting == 0 && now.running == 0;
    }));
    EXPECT_EQ(test::FaultStats(waiting).requests, taken);
    EXPECT_EQ(test::FaultStats(busy).requests, kMaxProbes);

    // Exit: the probes that run are cancelled, those that wait are dropped, the threads end.
    const std::wstring ended = tag + L"-ended";
    const std::vector<int32_t> busyAgain = AddMany(kMaxProbes, busy, 1000);
    const std::vector<int32_t> dropped = AddMany(6, ended, 0);
    test::TempFolder data;
    EXPECT_TRUE(StopEverything(Manager(), data.path()).ok);
    const ProbePoolCounts after = ProbePoolNow();
    EXPECT_EQ(after.waiting, 0u);
    EXPECT_EQ(after.running, 0);
    EXPECT_EQ(after.threads, 0);
    for (int32_t id : dropped) {
        const auto d = Item(id);
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->probeWaiting.load() || d->probing.load()) << id;
    }
    EXPECT_EQ(test::FaultStats(ended).requests, 0);

    auto again = AddAndProbe(FaultUrl(L"/file?size=77&tag=" + tag));
    EXPECT_EQ(again->size, 77) << "the pool takes probes again after an exit";
}

TEST_F(ProbeTest, AUserPathIsKept) {
    auto d = std::make_shared<DownloadItem>();
    d->url = NginxUrl(L"/files/4mib.bin");
    d->fileName = L"mine.dat";
    d->path = L"C:\\somewhere\\mine.dat";
    d->category = L"Video";
    d->userPath = true;
    ASSERT_TRUE(ProbeDownload(Manager(), *d));
    EXPECT_EQ(d->size, 4 << 20);
    EXPECT_EQ(d->fileName, L"mine.dat");
    EXPECT_EQ(d->path, L"C:\\somewhere\\mine.dat");
    EXPECT_EQ(d->category, L"Video");
}

}  // namespace
}  // namespace vonu
