// vonu-get.exe's interface, run as a script would run it: its one line on stdout, its exit
// status, the file in the chosen folder, and a stopped download resumed by a second run.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/version_repair.h"
#include "model/text_encoding.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_servers.h"

namespace vonu {
namespace {

using namespace vonu::test;

struct RunResult {
    DWORD exitCode = 9999;
    std::string out;  // stdout
};

// Runs vonu-get.exe; with killAfterMs, ends it with TerminateProcess after that long, as a
// crash or a power cut would (exit code 9998), unless it ended by itself before.
RunResult RunVonuGet(const std::wstring& arguments, const TempFolder& scratch, DWORD killAfterMs = 0) {
    RunResult result;
    // A new file per run: a child's inherited handle may outlive its exit for a moment.
    static int runs = 0;
    const std::wstring outPath = scratch.File(L"stdout-" + std::to_wstring(++runs) + L".txt");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out;
    si.hStdError = nul;
    std::wstring line = L"\"" + ProgramFolder() + L"\\vonu-get.exe\" " + arguments;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        if (killAfterMs && WaitForSingleObject(pi.hProcess, killAfterMs) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 9998);
            WaitForSingleObject(pi.hProcess, 10000);
        }
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &result.exitCode);
        else TerminateProcess(pi.hProcess, 9999);  // a hung run fails the test, never the suite
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(nul);
    result.out = ReadBytes(outPath);
    return result;
}

class VonuGet : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Servers().ok) << WideToUtf8(Servers().error); }
    std::wstring Folder() { return dir.File(L"out"); }
    TempFolder dir, scratch;
    std::wstring tag = UniqueTag();
};

TEST_F(VonuGet, DownloadsIntoTheFolderAndPrintsOneLine) {
    const std::wstring url = FaultUrl(L"/seg?size=3145728&seed=4&tag=" + tag);
    const RunResult r = RunVonuGet(L"-c 3 -o \"" + Folder() + L"\" \"" + url + L"\"", scratch);
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_EQ(r.out, "Complete\t" + WideToUtf8(Folder()) + "\\seg\t3145728\n");
    EXPECT_EQ(ReadBytes(Folder() + L"\\seg"), PatternBytes(3145728, 4));
    EXPECT_TRUE(FileExists(Folder() + L"\\.vonu-data\\list.ini"));
}

TEST_F(VonuGet, StopsAfterTheBytesAndASecondRunResumes) {
    const std::wstring url = FaultUrl(L"/seg?size=6291456&seed=6&rate=1500000&tag=" + tag);
    const std::wstring args = L"-c 2 -o \"" + Folder() + L"\" ";
    RunResult r = RunVonuGet(args + L"--stop-after-bytes 1000000 \"" + url + L"\"", scratch);
    EXPECT_EQ(r.exitCode, 2u) << r.out;
    ASSERT_EQ(r.out.rfind("Stopped\t", 0), 0u) << r.out;
    const long long stopped = std::atoll(r.out.c_str() + 8);
    EXPECT_GE(stopped, 1000000);
    EXPECT_LT(stopped, 6291456);
    EXPECT_TRUE(FileExists(Folder() + L"\\seg.vonu"));

    r = RunVonuGet(args + L"\"" + url + L"\"", scratch);
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_EQ(ReadBytes(Folder() + L"\\seg"), PatternBytes(6291456, 6));
    int fromZero = 0;
    for (const auto& request : RequestsWithTag(tag)) fromZero += request.Header("range").rfind("bytes=0-", 0) == 0;
    EXPECT_EQ(fromZero, 2) << "the probe and the first run's first segment; the second run resumes";
    EXPECT_FALSE(FileExists(Folder() + L"\\seg (2)")) << "the saved download was resumed, not added again";
}

TEST_F(VonuGet, KilledRunsResumeTheSameDownloadAndFinishByteIdentical) {
    // Killed at several moments of a 64 MiB download (the first one before the first timed
    // save of the list), each next run takes up the saved download and its temporary file;
    // the last one finishes it. No second copy, no temporary file is left behind.
    const std::wstring url = FaultUrl(L"/seg?size=67108864&seed=11&rate=1000000&tag=" + tag);
    const std::wstring args = L"-c 4 -o \"" + Folder() + L"\" \"" + url + L"\"";
    for (DWORD killAfter : {1500u, 3000u, 4500u}) {
        SCOPED_TRACE(killAfter);
        const RunResult r = RunVonuGet(args, scratch, killAfter);
        ASSERT_EQ(r.exitCode, 9998u) << "killed while it ran: " << r.out;
    }
    const RunResult r = RunVonuGet(args, scratch);
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_EQ(r.out, "Complete\t" + WideToUtf8(Folder()) + "\\seg\t67108864\n");
    EXPECT_TRUE(ReadBytes(Folder() + L"\\seg") == PatternBytes(67108864, 11)) << "byte-identical";
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((Folder() + L"\\*").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        // Wine keeps the zone mark's stream as a file of that literal name.
        const std::wstring name = found.cFileName;
        if (name[0] != L'.' && name.find(L':') == std::wstring::npos) names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    EXPECT_EQ(names, std::vector<std::wstring>{L"seg"}) << "one file: no \"seg (2)\", no seg.vonu";
}

TEST_F(VonuGet, ShortAnswersAndCutConnectionsStillEndWithTheServersFile) {
    // With the program's own retry pauses: a server that answers every range with at most
    // 500,000 bytes, a link that cuts the one connection after every 1,000,000 bytes
    // (seven attempts, more than four retries in a row, each one moving the segment on), and
    // a server that answers the probe's range with 206 but the download's "bytes=0-" with
    // 200 and the whole file.
    struct Case {
        const wchar_t* fault;
    } const cases[] = {{L"max_len=500000"}, {L"cut=1000000&cuts=1000"}, {L"ignore_after=1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.fault));
        tag = UniqueTag();
        const std::wstring folder = Folder() + L"-" + tag;
        const std::wstring url = FaultUrl(L"/seg?size=6291456&seed=12&" + std::wstring(c.fault) + L"&tag=" + tag);
        const RunResult r = RunVonuGet(L"-c 1 -o \"" + folder + L"\" \"" + url + L"\"", scratch);
        EXPECT_EQ(r.exitCode, 0u) << r.out;
        EXPECT_TRUE(ReadBytes(folder + L"\\seg") == PatternBytes(6291456, 12)) << "byte-identical";
    }
}

TEST_F(VonuGet, CompressedAnswersAreRetriedNeverStored) {
    // Every third answer comes gzip-coded with the slice's Content-Range, as from a proxy that
    // compresses regardless: those attempts fail and their retries bring the file's bytes.
    const std::wstring url = FaultUrl(L"/seg?size=8388608&seed=14&coding=gzip&coded_every=3&tag=" + tag);
    const RunResult r = RunVonuGet(L"-c 4 -o \"" + Folder() + L"\" \"" + url + L"\"", scratch);
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_TRUE(ReadBytes(Folder() + L"\\seg") == PatternBytes(8388608, 14)) << "byte-identical";
    EXPECT_GE(RequestsWithTag(tag).size(), 6u) << "the probe, four segments and at least one retry";
}

TEST_F(VonuGet, RedirectWithARawUtf8LocationEndsInTheNamedFile) {
    const RunResult r = RunVonuGet(L"-o \"" + Folder() + L"\" \"" + NginxUrl(L"/utf8-redirect") + L"\"", scratch);
    const std::wstring path = Folder() + L"\\my file \u00e9 \u20ac.bin";
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_EQ(r.out, "Complete\t" + WideToUtf8(path) + "\t1000\n");
    EXPECT_EQ(ReadBytes(path), PatternBytes(1000));
}

// A checksum given on the command line: a match says so at the end of the Complete line, a
// mismatch is the Error line and no finished file, and a value that is not a checksum is
// refused before anything is fetched. The digests are those sha256sum and sha1sum give for
// nginx's small.bin.
TEST_F(VonuGet, ChecksumIsCheckedAndPrintedInTheLastLine) {
    const std::wstring url = NginxUrl(L"/files/small.bin");
    struct Case {
        std::wstring checksum;
        std::string line;  // after "Complete\tpath\t1000" when it starts with a tab
    } const cases[] = {
        {L"59425E4412E296FC74736673CE067027F384203F59C0D2C3E6BE7B13347B3FFC", "\t1000\tVerified SHA-256\n"},
        {L"\"sha1: 33f233c97a803d84a0db9f3dbc05b63ff2045d92\"", "\t1000\tVerified SHA-1\n"},
        {L"59425e4412e296fc74736673ce067027f384203f59c0d2c3e6be7b13347b3ffd",
         "Error\tThe file does not match its published checksum\n"},
        {L"md5:59425e4412e296fc74736673ce067027f384203f59c0d2c3e6be7b13347b3ffc", "Error\tThe checksum's length does not match the algorithm its prefix names.\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.checksum));
        const std::wstring folder = Folder() + std::to_wstring(++n);
        const RunResult r = RunVonuGet(L"-o \"" + folder + L"\" --checksum " + c.checksum + L" \"" + url + L"\"", scratch);
        if (c.line[0] == '\t') {
            EXPECT_EQ(r.exitCode, 0u);
            EXPECT_EQ(r.out, "Complete\t" + WideToUtf8(folder) + "\\small.bin" + c.line);
            EXPECT_EQ(ReadBytes(folder + L"\\small.bin"), PatternBytes(1000));
        } else {
            EXPECT_EQ(r.exitCode, 1u);
            EXPECT_EQ(r.out, c.line);
            EXPECT_FALSE(FileExists(folder + L"\\small.bin"));
        }
    }
}

TEST_F(VonuGet, UnreadableListLeavesNoOrphanedTemporaryFile) {
    // A stopped download's list is lost (random bytes, or empty): the next run adds the
    // address again, meets the temporary file that no download of the list owns and takes
    // its name over, from byte 0, instead of a second copy "seg (2)" beside the orphan.
    struct Case {
        const char* name;
        std::string list;
    } const cases[] = {{"random bytes", std::string("\x13\x9c\xf7\x02garbage\xff\x00\x81", 15)}, {"empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tag = UniqueTag();
        const std::wstring folder = Folder() + L"-" + tag;
        const std::wstring url = FaultUrl(L"/seg?size=4194304&seed=17&rate=2000000&tag=" + tag);
        const std::wstring args = L"-c 2 -o \"" + folder + L"\" ";
        RunResult r = RunVonuGet(args + L"--stop-after-bytes 500000 \"" + url + L"\"", scratch);
        ASSERT_EQ(r.out.rfind("Stopped\t", 0), 0u) << r.out;
        ASSERT_TRUE(FileExists(folder + L"\\seg.vonu"));
        WriteBytes(folder + L"\\.vonu-data\\list.ini", c.list);

        r = RunVonuGet(args + L"\"" + url + L"\"", scratch);
        EXPECT_EQ(r.exitCode, 0u) << r.out;
        EXPECT_EQ(r.out, "Complete\t" + WideToUtf8(folder) + "\\seg\t4194304\n");
        EXPECT_TRUE(ReadBytes(folder + L"\\seg") == PatternBytes(4194304, 17)) << "byte-identical";
        EXPECT_FALSE(FileExists(folder + L"\\seg.vonu")) << "the orphan became the finished file";
        EXPECT_FALSE(FileExists(folder + L"\\seg (2)"));
    }
}

TEST_F(VonuGet, FileSwappedBetweenStopAndResumeFailsOnceThenComesWhole) {
    // The first run stops after 500,000 bytes; then the server has another file of the same
    // size and another ETag. The second run finds that out before it fetches a byte, the
    // third gets the new file whole.
    const std::wstring url =
        FaultUrl(L"/seg?size=4194304&seed=23&rate=2000000&etag=1&change_after=2&size2=4194304&seed2=24&tag=" + tag);
    const std::wstring args = L"-c 1 -o \"" + Folder() + L"\" ";
    RunResult r = RunVonuGet(args + L"--stop-after-bytes 500000 \"" + url + L"\"", scratch);
    ASSERT_EQ(r.out.rfind("Stopped\t", 0), 0u) << r.out;
    r = RunVonuGet(args + L"\"" + url + L"\"", scratch);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.out, "Error\tThe file on the server has changed. Start the download again.\n");
    EXPECT_FALSE(FileExists(Folder() + L"\\seg"));
    r = RunVonuGet(args + L"\"" + url + L"\"", scratch);
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_TRUE(ReadBytes(Folder() + L"\\seg") == PatternBytes(4194304, 24)) << "byte-identical, the new file";
}

TEST_F(VonuGet, FailuresPrintTheSentenceAndExitWithOne) {
    struct Case {
        std::wstring args;
        std::string out;
    } const cases[] = {
        {L"\"" + FaultUrl(L"/status/404?tag=" + tag) + L"\"", "Error\tHTTP 404: file not found on the server\n"},
        {L"-c 99 http://127.0.0.1:1/x", "Error\tThe number of connections must be from 1 to 32.\n"},
        {L"gopher://127.0.0.1/x", "Error\tOnly http://, https:// and ftp:// addresses can be downloaded.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.args));
        const RunResult r = RunVonuGet(L"-o \"" + Folder() + L"\" " + c.args, scratch);
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
}  // namespace vonu
