// The FTP pieces one at a time against the real loopback FTP server (pyftpdlib): splitting
// addresses, logins, the probe, error sentences, and single segments written into a
// temporary file at their offsets, with the server's own log of every command.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ftp_address.h"
#include "engine/ftp_path.h"
#include "engine/ftp_probe.h"
#include "engine/ftp_segment.h"
#include "engine/ftp_session.h"
#include "engine/http_request.h"
#include "engine/probe.h"
#include "engine/transfer.h"
#include "tests/engine/ftp_test_support.h"
#include "tests/support/test_servers.h"

namespace vonu {
namespace {

using namespace vonu::test;

constexpr int64_t kMiB = 1048576;
constexpr int64_t k20MiB = 20 * kMiB;

// A port of 127.0.0.1 that nobody listens on: one the system gave out and got back.
int ClosedPort() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    closesocket(s);
    return port;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The served names beyond ASCII, and their bytes as UTF-8 and as Latin-1 (the ANSI code page
// of the test prefix, 1252, agrees with Latin-1 on "é").
const std::wstring kCafe = L"caf\u00e9 menu.bin";
const std::wstring kArabic = L"\u0645\u0644\u0641.bin";
const std::string kCafeUtf8 = "caf\xC3\xA9 menu.bin";
const std::string kCafeLatin1 = "caf\xE9 menu.bin";
const std::string kArabicUtf8 = "\xD9\x85\xD9\x84\xD9\x81.bin";

// The commands of `s` that begin with `verb` + " ".
std::vector<std::string> CommandsOf(const FtpSessionLog& s, const std::string& verb) {
    std::vector<std::string> out;
    for (const std::string& c : s.commands)
        if (c.rfind(verb + " ", 0) == 0) out.push_back(c);
    return out;
}

// ---- Splitting addresses --------------------------------------------------------------

class FtpAddressTest : public FtpServerTest {};

TEST_F(FtpAddressTest, PartsLoginsAndDefaults) {
    AddLogin(L"https://files.example.org/any/path", L"saved", L"saved-pw");
    struct Case {
        const wchar_t* address;
        const wchar_t* host;
        const wchar_t* path;
        const wchar_t* user;
        const wchar_t* password;
        WORD port;
    } cases[] = {
        {L"ftp://example.com/file.iso", L"example.com", L"/file.iso", L"anonymous", L"vonu@", 21},
        {L"FTP://example.com:2121/pub/a%20b%2Bc.bin", L"example.com", L"/pub/a b+c.bin", L"anonymous",
         L"vonu@", 2121},
        {L"ftp://bob:s%40cret@example.com/x", L"example.com", L"/x", L"bob", L"s@cret", 21},
        // A site login for the host is used when the address names no user...
        {L"ftp://dl.files.example.org/f.zip", L"dl.files.example.org", L"/f.zip", L"saved", L"saved-pw", 21},
        // ...and a user in the address wins over it.
        {L"ftp://own:pw@files.example.org/f.zip", L"files.example.org", L"/f.zip", L"own", L"pw", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.address));
        FtpAddress a;
        ASSERT_TRUE(ParseFtpAddress(Manager(), c.address, a));
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.path, c.path);
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.password, c.password);
        EXPECT_EQ(a.port, c.port);
    }
}

TEST_F(FtpAddressTest, AddressesWithoutHostOrPathOrWithCommandsInsideAreInvalid) {
    const std::wstring longPath = L"ftp://example.com/" + std::wstring(2100, L'a');
    const std::wstring longHost = L"ftp://" + std::wstring(300, L'h') + L".com/f";
    for (const std::wstring& address :
         {std::wstring(L"ftp://example.com"), std::wstring(L"ftp://example.com/"),
          std::wstring(L"ftp:///file.iso"), std::wstring(L"ftp://"), std::wstring(L""),
          std::wstring(L"http://example.com/file.iso"), std::wstring(L"not an address"),
          // A decoded line break would end the RETR line and send a command of its own.
          std::wstring(L"ftp://example.com/a%0D%0ADELE%20b"), std::wstring(L"ftp://u%0Ax:p@example.com/f"),
          longPath, longHost}) {
        SCOPED_TRACE(WideToUtf8(address));
        FtpAddress a;
        EXPECT_FALSE(ParseFtpAddress(Manager(), address, a));
    }
}

TEST(FtpSizeReply, OnlyA213ReplyGivesASize) {
    EXPECT_EQ(SizeFromReply(L"213 20971520"), 20971520);
    EXPECT_EQ(SizeFromReply(L"213 0"), 0);
    EXPECT_EQ(SizeFromReply(L"213-Status\r\n213 77"), 77);
    EXPECT_EQ(SizeFromReply(L"550 Not a file."), -1);
    EXPECT_EQ(SizeFromReply(L"213 "), -1);
    EXPECT_EQ(SizeFromReply(L"213 99999999999999999999999"), -1);
    EXPECT_EQ(SizeFromReply(L""), -1);
}

// ---- The probe ------------------------------------------------------------------------

class FtpProbe : public FtpServerTest {
protected:
    bool Probe(const std::wstring& url, std::wstring& error) {
        {
            std::lock_guard guard(Manager().lock);
            item->url = url;
        }
        return ProbeFtp(Manager(), *item, error);
    }
};

TEST_F(FtpProbe, SizeResumabilityAndNameOfFiles) {
    struct Case {
        int port;
        const wchar_t* name;
        int64_t size;
        bool resumable;
    } cases[] = {
        {FtpServer().port, L"20mib.bin", k20MiB, true},
        {FtpServer().port, L"small.bin", 1000, true},
        {FtpServer().port, L"empty.bin", 0, false},  // nothing to resume
        {FtpServer().noRestPort, L"20mib.bin", k20MiB, false},
        // Names beyond ASCII, written into the address as they are (not escaped).
        {FtpServer().port, kCafe.c_str(), 4 * kMiB, true},
        {FtpServer().port, kArabic.c_str(), 4 * kMiB, true},
        {FtpServer().latin1Port, kCafe.c_str(), 4 * kMiB, true},  // found under its Latin-1 name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name) + " on port " + std::to_string(c.port));
        item = std::make_shared<DownloadItem>();
        std::wstring error;
        ASSERT_TRUE(Probe(FtpUrl(c.port, tag, c.name), error)) << WideToUtf8(error);
        std::lock_guard guard(Manager().lock);
        EXPECT_EQ(item->size, c.size);
        EXPECT_EQ(item->resumable, c.resumable);
        EXPECT_TRUE(item->probed);
        EXPECT_EQ(item->fileName, c.name);
        EXPECT_EQ(item->path, dir.path() + L"\\" + c.name) << "General's folder is BaseDir";
        EXPECT_TRUE(item->openRequests.empty()) << "the probe released its connection";
    }
    // The library's size answer is a stub under Wine, so the server's SIZE reply was asked.
    bool askedSize = false;
    for (const FtpSessionLog& s : FtpSessionsWithTag(tag))
        askedSize = askedSize || Contains(s.commands, "SIZE /t/" + WideToUtf8(tag) + "/20mib.bin");
    if (UnderWine()) {
        EXPECT_TRUE(askedSize);
    }
}

TEST_F(FtpProbe, AnonymousLoginUsesThePasswordVonuAndASiteLoginIsUsedForItsHost) {
    std::wstring error;
    ASSERT_TRUE(Probe(Url(L"small.bin"), error)) << WideToUtf8(error);
    auto sessions = FtpSessionsWithTag(tag);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].commands.at(0), "USER anonymous");
    EXPECT_EQ(sessions[0].commands.at(1), "PASS vonu@");

    tag += L"login";
    AddLogin(L"127.0.0.1", L"user", L"secret");
    ASSERT_TRUE(Probe(Url(L"small.bin"), error)) << WideToUtf8(error);
    sessions = FtpSessionsWithTag(tag);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].commands.at(0), "USER user");
    EXPECT_EQ(sessions[0].commands.at(1), "PASS secret");
}

TEST_F(FtpProbe, FailuresGiveTheirSentences) {
    struct Case {
        std::wstring url;
        std::string expected;  // the sentence, or its start when it ends in "..."
    } cases[] = {
        {Url(L"20mib.bin", L"user:wrong"), "The site did not accept the saved user name and password"},
        {Url(L"missing.bin"), "FTP server: 550 ..."},
        {L"ftp://127.0.0.1:" + std::to_wstring(FtpServer().port), "Invalid address"},
        {L"ftp:///20mib.bin", "Invalid address"},
        {FtpUrl(ClosedPort(), tag, L"20mib.bin"), "Cannot connect to the server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.url));
        item = std::make_shared<DownloadItem>();
        std::wstring error;
        EXPECT_FALSE(Probe(c.url, error));
        const std::string text = WideToUtf8(error);
        if (c.expected.ends_with("..."))
            EXPECT_EQ(text.substr(0, c.expected.size() - 3), c.expected.substr(0, c.expected.size() - 3))
                << text;
        else
            EXPECT_EQ(text, c.expected);
        std::lock_guard guard(Manager().lock);
        EXPECT_FALSE(item->probed);
        EXPECT_TRUE(item->openRequests.empty());
    }
}

// ---- Naming the file to the server ----------------------------------------------------

class FtpPathTest : public FtpServerTest {};

TEST_F(FtpPathTest, SizeNamesTheFileInUtf8AndAskAnOldServerOnceMoreInTheAnsiCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases assume the ANSI code page 1252";
    struct Case {
        const char* what;
        int port;
        std::wstring name;
        bool ok;
        std::string result;              // the reply, or the error sentence
        std::vector<std::string> names;  // the names the SIZE commands carried, in order
    } cases[] = {
        {"UTF-8 server, accented", FtpServer().port, kCafe, true, "213 4194304", {kCafeUtf8}},
        {"UTF-8 server, Arabic", FtpServer().port, kArabic, true, "213 4194304", {kArabicUtf8}},
        // The server accepted UTF-8, so a 550 means the file is missing: no second try. The
        // reply quotes the UTF-8 name, and the sentence shows it as the user wrote it.
        {"UTF-8 server, missing",
         FtpServer().port,
         L"nicht da " + kArabic,
         false,
         "FTP server: 550 /nicht da " + WideToUtf8(kArabic) + " is not retrievable.",
         {"nicht da " + kArabicUtf8}},
        {"old server, accented",
         FtpServer().latin1Port,
         kCafe,
         true,
         "213 4194304",
         {kCafeUtf8, kCafeLatin1}},
        // Arabic has no form in code page 1252: only the UTF-8 name can be asked.
        {"old server, Arabic", FtpServer().latin1Port, kArabic, false, "FTP server: 550 ...", {kArabicUtf8}},
        {"old server, missing",
         FtpServer().latin1Port,
         L"nicht d\u00e0.bin",
         false,
         "FTP server: 550 ...",
         {"nicht d\xC3\xA0.bin", "nicht d\xE0.bin"}},
        {"ASCII name, old server", FtpServer().latin1Port, L"small.bin", true, "213 1000", {"small.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tag += L"p";
        FtpAddress address;
        ASSERT_TRUE(ParseFtpAddress(Manager(), FtpUrl(c.port, tag, c.name), address));
        RequestRecord record;
        std::wstring error, reply;
        ASSERT_TRUE(ConnectFtp(Manager(), *item, address, record, error)) << WideToUtf8(error);
        FtpPath path = StartFtpPath(record.connection, address.path);
        (void)FtpCommandReply(record.connection, "TYPE I", reply, error);  // SIZE needs binary
        const bool ok = FtpPathCommand(record.connection, path, "SIZE", reply, error);
        ReleaseRequest(record);
        EXPECT_EQ(ok, c.ok);
        const std::string text = WideToUtf8(ok ? reply : error);
        if (c.result.ends_with("..."))
            EXPECT_EQ(text.substr(0, c.result.size() - 3), c.result.substr(0, c.result.size() - 3)) << text;
        else
            EXPECT_EQ(text, c.result);
        const std::vector<FtpSessionLog> sessions = FtpSessionsWithTag(tag);
        ASSERT_EQ(sessions.size(), 1u);
        const std::vector<std::string>& commands = sessions[0].commands;
        ASSERT_GE(commands.size(), 3u);
        EXPECT_EQ(commands[2], "OPTS UTF8 ON") << "asked right after the login";
        std::vector<std::string> expected;
        for (const std::string& name : c.names) expected.push_back("SIZE /t/" + WideToUtf8(tag) + "/" + name);
        EXPECT_EQ(CommandsOf(sessions[0], "SIZE"), expected);
    }
}

TEST_F(FtpProbe, ProbeDownloadRunsTheFtpBranchAndKeepsItsErrorOnTheItem) {
    {
        std::lock_guard guard(Manager().lock);
        item->url = Url(L"missing.bin");
    }
    EXPECT_FALSE(ProbeDownload(Manager(), *item));
    {
        std::lock_guard guard(Manager().lock);
        EXPECT_EQ(item->lastError.substr(0, 16), L"FTP server: 550 ") << WideToUtf8(item->lastError);
        EXPECT_FALSE(item->probing.load());
        item->url = Url(L"4mib.bin");
    }
    EXPECT_TRUE(ProbeDownload(Manager(), *item));
    std::lock_guard guard(Manager().lock);
    EXPECT_EQ(item->size, 4 * kMiB);
    EXPECT_TRUE(item->resumable);
    EXPECT_EQ(item->lastError, L"");
    EXPECT_FALSE(item->probing.load());
}

// ---- Single segments ------------------------------------------------------------------

class FtpSegment : public FtpServerTest {
protected:
    // An item for the file with these segments and a temporary file of `size` zero bytes.
    void Prepare(const std::wstring& url, int64_t size, bool resumable, std::vector<Segment> segments) {
        temp = dir.File(L"download.bin.vonu");
        WriteBytes(temp, std::string(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0'));
        std::lock_guard guard(Manager().lock);
        item->url = url;
        item->size = size;
        item->resumable = resumable;
        item->segments = std::move(segments);
        item->segmentBusy.assign(item->segments.size(), 1);
    }
    // One attempt at segment i, in a run of its own over `temp`.
    bool Download(int i, std::wstring& error) {
        WorkerRun worker(Manager(), item);
        TransferRun run(worker, temp);
        const bool ok = DownloadFtpSegment(run, i, error);
        if (run.serverFileChanged.load()) fileChanged.exchange(true);
        return ok;
    }
    Segment SegmentAt(size_t i) {
        std::lock_guard guard(Manager().lock);
        return item->segments[i];
    }
    std::wstring temp;
    std::atomic<bool> fileChanged{false};  // some Download() found another file on the server
};

TEST_F(FtpSegment, SegmentsAtTheirOffsetsOverParallelConnectionsAreByteIdenticalWithOneRestEach) {
    const std::string expected = PatternBytes(k20MiB);
    const int64_t resumedAt = 5 * kMiB + 12345;  // a segment that had downloaded some bytes
    Prepare(Url(L"20mib.bin"), k20MiB, true,
            {{0, 5 * kMiB - 1, 0},
             {5 * kMiB, 10 * kMiB - 1, resumedAt},
             {10 * kMiB, 15 * kMiB - 1, 10 * kMiB},
             {15 * kMiB, k20MiB - 1, 15 * kMiB}});
    // The bytes a resumed segment had before: they are not fetched again.
    {
        std::string file = ReadBytes(temp);
        std::copy(expected.begin() + 5 * kMiB, expected.begin() + resumedAt, file.begin() + 5 * kMiB);
        WriteBytes(temp, file);
    }
    std::vector<std::thread> threads;
    std::vector<std::wstring> errors(4);
    std::vector<int> results(4, -1);
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { results[i] = Download(i, errors[i]) ? 1 : 0; });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], 1) << WideToUtf8(errors[i]);
        const Segment s = SegmentAt(static_cast<size_t>(i));
        EXPECT_EQ(s.next, s.end + 1) << "finished exactly at its end";
    }
    EXPECT_TRUE(ReadBytes(temp) == expected) << "byte-identical with the server's file";
    std::vector<int64_t> rests = RestOffsets(tag);
    std::sort(rests.begin(), rests.end());
    EXPECT_EQ(rests, (std::vector<int64_t>{resumedAt, 10 * kMiB, 15 * kMiB}))
        << "one REST per segment that does not start at 0, none for the first";
    for (const FtpSessionLog& s : FtpSessionsWithTag(tag)) {
        // Binary before REST: servers refuse REST in ASCII mode.
        auto rest = std::find_if(s.commands.begin(), s.commands.end(),
                                 [](const std::string& c) { return c.rfind("REST ", 0) == 0; });
        if (rest == s.commands.end()) continue;
        EXPECT_NE(std::find(s.commands.begin(), rest, "TYPE I"), rest);
        EXPECT_NE(std::find_if(rest, s.commands.end(),
                               [](const std::string& c) { return c.rfind("RETR ", 0) == 0; }),
                  s.commands.end());
    }
    std::lock_guard guard(Manager().lock);
    EXPECT_TRUE(item->openRequests.empty());
}

TEST_F(FtpSegment, NonResumableItemStartsAtByteZeroWithoutRest) {
    const std::string expected = PatternBytes(4 * kMiB);
    // A saved next position means nothing without REST: the attempt starts over.
    Prepare(FtpUrl(FtpServer().noRestPort, tag, L"4mib.bin"), 4 * kMiB, false, {{0, 4 * kMiB - 1, 3 * kMiB}});
    std::wstring error;
    ASSERT_TRUE(Download(0, error)) << WideToUtf8(error);
    EXPECT_TRUE(ReadBytes(temp) == expected);
    EXPECT_TRUE(RestOffsets(tag).empty());
    EXPECT_EQ(SegmentAt(0).next, 4 * kMiB);
}

TEST_F(FtpSegment, EndsOfDataAndRefusals) {
    struct Case {
        const char* what;
        std::wstring url;
        bool resumable;
        Segment segment;
        bool ok;
        std::string error;  // or its start, ending in "..."
        int64_t next;       // the segment's next position afterwards
        bool endReached;
    } cases[] = {
        {"open segment ends with the data", Url(L"small.bin"), false, {0, -1, 0}, true, "", 1000, true},
        // (Not resumable: a resumable item would first see the other size and stop there.)
        {"data ends before the segment's end",
         Url(L"small.bin"),
         false,
         {0, 1999, 0},
         false,
         "The server closed the connection early",
         1000,
         false},
        {"a finished segment needs no connection",
         Url(L"missing.bin"),
         true,
         {0, 99, 100},
         true,
         "",
         100,
         false},
        {"missing file", Url(L"missing.bin"), true, {0, 99, 0}, false, "FTP server: 550 ...", 0, false},
        {"REST refused mid-file",
         FtpUrl(FtpServer().noRestPort, tag, L"small.bin"),
         true,
         {0, 999, 500},
         false,
         "FTP server: 502 REST is not supported by this server.",
         500,
         false},
        {"wrong password",
         Url(L"small.bin", L"user:wrong"),
         true,
         {0, 999, 0},
         false,
         "The site did not accept the saved user name and password",
         0,
         false},
        {"no path",
         L"ftp://127.0.0.1:" + std::to_wstring(FtpServer().port),
         true,
         {0, 999, 0},
         false,
         "Invalid address",
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item = std::make_shared<DownloadItem>();
        Prepare(c.url, c.segment.end + 1, c.resumable, {c.segment});
        std::wstring error;
        EXPECT_EQ(Download(0, error), c.ok);
        const std::string text = WideToUtf8(error);
        if (c.error.ends_with("..."))
            EXPECT_EQ(text.substr(0, c.error.size() - 3), c.error.substr(0, c.error.size() - 3)) << text;
        else
            EXPECT_EQ(text, c.error);
        EXPECT_EQ(SegmentAt(0).next, c.next);
        std::lock_guard guard(Manager().lock);
        EXPECT_EQ(item->endReached, c.endReached);
        EXPECT_TRUE(item->openRequests.empty());
    }
}

TEST_F(FtpSegment, OldServerGetsTheRestAgainBeforeTheAnsiRetr) {
    // Size unknown, so no SIZE comes first: the refused UTF-8 RETR is what finds the old
    // server out, and a refused RETR has used up the REST before it.
    const int64_t at = 3 * kMiB + 7;
    Prepare(FtpUrl(FtpServer().latin1Port, tag, L"caf%C3%A9%20menu.bin"), 4 * kMiB, true,
            {{0, 4 * kMiB - 1, at}});
    {
        std::lock_guard guard(Manager().lock);
        item->size = -1;
    }
    std::wstring error;
    ASSERT_TRUE(Download(0, error)) << WideToUtf8(error);
    const std::string got = ReadBytes(temp);
    EXPECT_TRUE(got.substr(static_cast<size_t>(at)) == PatternBytes(4 * kMiB).substr(static_cast<size_t>(at)))
        << "the Latin-1 name fetched the rest of the file from the REST offset";
    const std::vector<FtpSessionLog> sessions = FtpSessionsWithTag(tag);
    ASSERT_EQ(sessions.size(), 1u);
    const std::string prefix = "/t/" + WideToUtf8(tag) + "/";
    const std::vector<std::string> expected = {"REST " + std::to_string(at), "RETR " + prefix + kCafeUtf8,
                                               "REST " + std::to_string(at), "RETR " + prefix + kCafeLatin1};
    std::vector<std::string> transfer;
    for (const std::string& c : sessions[0].commands)
        if (c.rfind("REST ", 0) == 0 || c.rfind("RETR ", 0) == 0) transfer.push_back(c);
    EXPECT_EQ(transfer, expected);
}

TEST_F(FtpSegment, AnotherSizeOnTheServerMeansAnotherFileAndEndsTheRun) {
    // The item was probed when the file had 2 MiB; the server's file now has 4 MiB.
    Prepare(Url(L"4mib.bin"), 2 * kMiB, true, {{0, 2 * kMiB - 1, kMiB}});
    std::wstring error;
    EXPECT_FALSE(Download(0, error));
    EXPECT_EQ(error, kServerFileChanged);
    EXPECT_TRUE(fileChanged.load()) << "the whole run ends, no retries";
    EXPECT_EQ(SegmentAt(0).next, kMiB) << "not a byte of the other file was written";
    EXPECT_TRUE(ReadBytes(temp) == std::string(2 * kMiB, '\0'));
    EXPECT_TRUE(RestOffsets(tag).empty()) << "asked before any transfer";
}

TEST_F(FtpSegment, StopDuringTheTransferEndsItWithCancelled) {
    // The slow server sends 256 KB/s, so the 20 MiB segment would need over a minute. (Under
    // Wine closing the file handle does not end a read blocked in InternetReadFile; it
    // returns with the next piece of data, and the loop sees the cancel flag: about 0.2 s.)
    Prepare(FtpUrl(FtpServer().slowPort, tag, L"20mib.bin"), k20MiB, true, {{0, k20MiB - 1, 0}});
    std::wstring error;
    std::atomic<int> result{-1};
    std::thread connection([&] { result = Download(0, error) ? 1 : 0; });
    const bool moving = WaitUntilTrue(20000, [&] { return SegmentAt(0).next >= 256 * 1024; });
    EXPECT_TRUE(moving) << "the transfer got going";
    item->cancel.exchange(true);
    CloseOpenRequests(Manager(), *item);
    const bool ended = WaitUntilTrue(10000, [&] { return result.load() >= 0; });
    EXPECT_TRUE(ended) << "the stop ended the transfer well before the file did";
    connection.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(error, L"Cancelled");
    const int64_t kept = SegmentAt(0).next;
    EXPECT_LT(kept, k20MiB);
    EXPECT_TRUE(ReadBytes(temp).substr(0, static_cast<size_t>(kept)) == PatternBytes(kept))
        << "every byte counted as done is on the disk";
    std::lock_guard guard(Manager().lock);
    EXPECT_TRUE(item->openRequests.empty());
}

TEST_F(FtpSegment, StoppedItemGivesCancelledAndKeepsNothingOpen) {
    Prepare(Url(L"small.bin"), 1000, true, {{0, 999, 0}});
    item->cancel.exchange(true);
    std::wstring error;
    EXPECT_FALSE(Download(0, error));
    EXPECT_EQ(error, L"Cancelled");
    EXPECT_EQ(SegmentAt(0).next, 0);
    std::lock_guard guard(Manager().lock);
    EXPECT_TRUE(item->openRequests.empty());
}

}  // namespace
}  // namespace vonu
