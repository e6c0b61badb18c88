// The command line against the real Vonu.exe, run as a user's script runs it: with no
// program running (it starts one hidden in the notification area) and with one running;
// each option, refused addresses with their sentences on standard error and exit code 1, and
// a list file. What the program took is read back from the list it saves at exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine/file_digest.h"
#include "model/checksum.h"
#include "model/data_folder.h"
#include "model/download_manager.h"
#include "model/list_file.h"
#include "model/text_encoding.h"
#include "tests/browser/running_vonu.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/remote_dialogs.h"
#include "tests/support/sample_list.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_servers.h"
#include "ui/resource.h"

namespace vonu {
namespace {

using namespace test;

// exitCode starts at 999, so a process that failed to start, or did not end within the wait, reads
// as neither success (0) nor refusal (1).
struct CommandRun {
    DWORD exitCode = 999;
    // Standard output shares this pipe, so anything the program prints to either stream ends up
    // here.
    std::string errors;  // standard error, UTF-8
};

// Vonu.exe with these arguments and its standard error on a pipe, as a script runs it.
CommandRun RunVonuCommand(const std::wstring& arguments) {
    CommandRun run;
    // The handles are created inheritable because CreateProcessW is called with inheritance on,
    // and the child gets the write end as its standard handles.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    // Only the write end goes to the child. The read end stays with this process alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = writeEnd;
    si.hStdOutput = writeEnd;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + VonuExePath() + L"\" " + arguments;
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent drops its copy of the write end straight away, so only the child and whatever it
    // starts hold the pipe. This also runs when the start failed.
    CloseHandle(writeEnd);
    if (started) {
        // Waited for before reading: under Wine the program it starts holds the pipe open
        // until that program ends, so the pipe's end never comes while Vonu runs.
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &run.exitCode);
        char buffer[4096];
        DWORD available = 0, got = 0;
        // PeekNamedPipe reports the bytes already waiting, and the loop ends when none are left.
        // It therefore never blocks on a pipe that the started program still holds open.
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available &&
               ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got)
            run.errors.append(buffer, got);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

class CommandLineGuiTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test reads the list saved by an instance it exits itself, so no instance may
        // already be running.
        ASSERT_TRUE(MainWindows().empty()) << "another Vonu is running in the test prefix";
        ASSERT_TRUE(Servers().ok) << Narrow(Servers().error);
        // The data folder gets the sample list plus settings: English, ShowProgress and
        // ShowComplete off, and BaseDir set to this test's own temporary folder.
        SeedVonuData(SampleListText(), L"Language=en\r\nShowProgress=0\r\nShowComplete=0\r\nBaseDir=" +
                                           base_.path() + L"\r\n");
    }
    void TearDown() override {
        // Exiting here means the next test's SetUp finds no main window, even when the test body
        // failed before exiting.
        EXPECT_TRUE(ExitRunningVonu());
        ClearVonuData();
    }
    void StartRunning() {
        vonu_ = StartVonu(L"");
        ASSERT_TRUE(vonu_.started());
        VonuWindow v;
        // The main window of the started process is kept for later use.
        ASSERT_TRUE(WaitForVonuWindow(vonu_.id(), 7, &v));
        window_ = v.main;
    }
    // The list the program saved as it exited.
    std::vector<DownloadRecord> ListAfterExit() {
        // The program must exit first, so that the list on disk is the one it wrote at exit.
        EXPECT_TRUE(ExitRunningVonu());
        DownloadManager m;
        (void)LoadList(m, DataFolder());
        std::vector<DownloadRecord> out;
        for (const auto& item : m.downloads) out.push_back(item->Record());
        return out;
    }
    // Returns the first record whose address matches exactly, or nullptr. The pointer is valid
    // only while the list passed in lives.
    static const DownloadRecord* Find(const std::vector<DownloadRecord>& list, const std::wstring& url) {
        for (const DownloadRecord& r : list)
            if (r.url == url) return &r;
        return nullptr;
    }

    TempFolder base_;
    Process vonu_;
    HWND window_ = nullptr;
};

TEST_F(CommandLineGuiTest, NotRunningItStartsHiddenAndTakesTheAddresses) {
    // The "cl" query differs in each test, so addresses added by one test never match another's.
    const std::wstring a = NginxUrl(L"/files/small.bin?cl=1"), b = NginxUrl(L"/files/one.bin?cl=1");
    // The queue option is quoted as one argument because its name holds a space, and options are
    // read only as whole arguments.
    const CommandRun run = RunVonuCommand(L"/later \"/queue=Night queue\" " + a + L" " + b);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    EXPECT_EQ(run.errors, "");
    // No instance was running, so the window found belongs to the one the command started.
    HWND main = WaitForMainWindow(0, 5000);
    ASSERT_NE(main, nullptr) << "the command line started the program";
    EXPECT_FALSE(IsWindowVisible(main)) << "started with /tray, it stays in the notification area";
    const std::vector<DownloadRecord> list = ListAfterExit();
    // The sample list holds 7 downloads: 7 plus the two added gives 9. The refusal test's 7 + 1 =
    // 8 agrees.
    EXPECT_EQ(list.size(), 9u);
    for (const std::wstring& url : {a, b}) {
        const DownloadRecord* r = Find(list, url);
        ASSERT_NE(r, nullptr) << Narrow(url);
        EXPECT_EQ(r->state, DownloadState::Queued);
        // Queue 2 is "Night queue". Plain /later lands in queue 1, as the next test shows.
        EXPECT_EQ(r->queueId, 2) << "the queue named on the command line";
    }
}

TEST_F(CommandLineGuiTest, RunningEachOptionReachesTheDownload) {
    StartRunning();
    TempFolder target;
    // Started at once into the chosen folder, under the chosen name, checked against a checksum.
    const std::wstring started = NginxUrl(L"/files/small.bin?cl=2");
    // The expected digest comes from the same file the server sends, read from its files folder.
    const auto md5 = DigestOfBytes(DigestAlgorithm::Md5, ReadBytes(Servers().files + L"\\small.bin"));
    ASSERT_TRUE(md5);
    const std::wstring checksum = L"md5:" + HexText(*md5);
    const CommandRun run = RunVonuCommand(L"/start \"/folder=" + target.path() + L"\" /name=chosen.bin " +
                                          L"/checksum=" + checksum + L" " + started);
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    // The file has to appear under the chosen name in the chosen folder within 20 s.
    EXPECT_TRUE(WaitUntil(20000, [&] { return FileExists(target.File(L"chosen.bin")); }));
    // Without /start or /later: the New Download dialog, as for a browser's hand-over.
    const std::wstring asked = NginxUrl(L"/files/one.bin?cl=2");
    // The command exits with 0 at once, and the dialog then opens in the running instance.
    EXPECT_EQ(RunVonuCommand(asked).exitCode, 0u);
    HWND dialog = WaitForProcessDialog(vonu_.id(), L"New Download", 15000);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ItemText(dialog, IDC_ND_URL), asked);
    ClickItem(dialog, IDCANCEL);
    EXPECT_TRUE(WaitDialogGone(dialog));
    // /later alone: the default queue.
    const std::wstring later = NginxUrl(L"/files/4mib.bin?cl=2");
    // With no /queue, the address goes to the default queue, which has id 1.
    EXPECT_EQ(RunVonuCommand(L"/later " + later).exitCode, 0u);

    const std::vector<DownloadRecord> list = ListAfterExit();
    const DownloadRecord* s = Find(list, started);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->path, target.File(L"chosen.bin"));
    EXPECT_TRUE(s->userPath) << "a name given on the command line is kept";
    EXPECT_EQ(s->checksum, checksum);
    EXPECT_EQ(s->state, DownloadState::Complete);
    EXPECT_TRUE(s->verified) << "the checksum given reached the download";
    EXPECT_EQ(Find(list, asked), nullptr) << "cancelled in its dialog";
    const DownloadRecord* l = Find(list, later);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->state, DownloadState::Queued);
    EXPECT_EQ(l->queueId, 1);
}

TEST_F(CommandLineGuiTest, RefusalsSayWhyOnStandardErrorAndExitWithOne) {
    StartRunning();
    const std::wstring good = NginxUrl(L"/files/small.bin?cl=3");
    struct Case {
        std::wstring arguments;
        std::string sentence;
        bool goodAdded;
    } const cases[] = {
        {L"/later xhttp://h/a.zip " + good, "\"xhttp://h/a.zip\" is not a download address (http, https or ftp).", true},
        {L"/later /queue=Nowhere " + good, "there is no queue named \"Nowhere\"", false},
        {L"/start /later " + good, "/start and /later cannot be used together.", false},
        {L"/later /name=x.bin " + good + L" " + good + L"&2", "/name= can be used with one address only.", false},
        {L"/later /checksum=abc " + good, "checksum", false},
        {L"/later", "No download address was given.", false},
    };
    // Every case is run against the one running instance. Each must exit with 1 even when a good
    // address beside the refused one was taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        const CommandRun run = RunVonuCommand(c.arguments);
        EXPECT_EQ(run.exitCode, 1u);
        // The checksum case checks only for the word "checksum" in the output.
        EXPECT_NE(run.errors.find(c.sentence), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("\r\n"), std::string::npos) << "one sentence a line";
    }
    const std::vector<DownloadRecord> list = ListAfterExit();
    // Only the first case takes the good address. The others refuse the whole line, so it appears
    // once and the list holds 7 + 1 = 8.
    EXPECT_NE(Find(list, good), nullptr) << "the good address beside a refused one is taken";
    EXPECT_EQ(Find(list, good + L"&2"), nullptr);
    EXPECT_EQ(list.size(), 8u);
}

TEST_F(CommandLineGuiTest, AListFileFollowsTheLinkImportRules) {
    StartRunning();
    TempFolder folder;
    const std::wstring a = NginxUrl(L"/files/small.bin?cl=4"), b = NginxUrl(L"/files/one.bin?cl=4");
    // UTF-8 with a byte-order mark, an address twice, text around them, one in quotes.
    WriteBytes(folder.File(L"list.txt"), "\xEF\xBB\xBF" + Narrow(a) + "\r\nsee \"" + Narrow(b) + "\", then\n" +
                                             Narrow(a) + "\nnot an address: www.example.com\n");
    // The path is quoted whole so the option stays a single argument.
    const CommandRun run = RunVonuCommand(L"/later \"/input=" + folder.File(L"list.txt") + L"\"");
    EXPECT_EQ(run.exitCode, 0u) << run.errors;
    const CommandRun missing = RunVonuCommand(L"/later \"/input=" + folder.File(L"none.txt") + L"\"");
    EXPECT_EQ(missing.exitCode, 1u);
    EXPECT_NE(missing.errors.find("cannot be read"), std::string::npos) << missing.errors;
    const std::vector<DownloadRecord> list = ListAfterExit();
    EXPECT_EQ(list.size(), 9u) << "each address once";
    EXPECT_NE(Find(list, a), nullptr);
    EXPECT_NE(Find(list, b), nullptr);
}

}  // namespace
}  // namespace vonu
