// The add-from-address flow in the real Vonu.exe, driven from a second process as a user
// would drive it: an address typed into the address dialog becomes a download whose New
// Download dialog shows what the probe learnt, Download Now fetches the file, a duplicate
// address offers its three ways, bad addresses and paths are refused with their messages
// and nothing is added or lost, Save for Later asks for a queue when there are two, and
// what the user chose or typed before the probe reports is kept.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "l10n/display_format.h"
#include "l10n/language.h"
#include "l10n/localization.h"
#include "ui/resource.h"
#include "model/data_folder.h"
#include "model/text_encoding.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/remote_dialogs.h"
#include "tests/support/sample_list.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_servers.h"
#include "tests/support/window_helpers.h"

namespace vonu {
namespace {

using namespace test;

constexpr wchar_t kTwoQueues[] =
    L"[Q1]\r\nName=Default queue\r\nMaxActive=3\r\n\r\n"
    L"[Q2]\r\nName=Night queue\r\nMaxActive=2\r\n\r\n";
constexpr wchar_t kAddressMessage[] = L"Enter an address that starts with http://, https:// or ftp://";

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

class NewDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MainWindows().empty()) << "another Vonu is running in the test prefix";
        ASSERT_TRUE(Servers().ok) << Narrow(Servers().error);
    }
    void TearDown() override {
        Stop();
        ClearVonuData();
    }

    // Vonu on this list, saving new files under the test's folder, without progress and
    // completion windows unless `windows` is set.
    void Start(const std::wstring& listText, int rows, const std::wstring& language = L"en",
               bool windows = false) {
        const std::wstring shown = windows ? L"1" : L"0";
        // The clipboard watcher off: these tests set the clipboard for the address dialog.
        SeedVonuData(listText, L"Language=" + language + L"\r\nShowProgress=" + shown + L"\r\nShowComplete=" +
                                   shown + L"\r\nBaseDir=" + base_.path() + L"\r\nClipboard=0\r\n");
        vonu_ = StartVonu(L"");
        ASSERT_TRUE(vonu_.started());
        VonuWindow v;
        const bool up = WaitForVonuWindow(vonu_.id(), rows, &v);
        window_ = v.main, list_ = v.list, tree_ = v.tree, status_ = v.status;
        ASSERT_TRUE(up);
    }
    void Stop() {
        if (!vonu_.started()) return;
        // A failed test may leave a dialog open: close the process's dialogs first.
        for (int i = 0; i < 5; ++i) {
            HWND open = AnyDialog();
            if (!open) break;
            PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
            WaitDialogGone(open, 3000);
        }
        EXPECT_TRUE(ExitVonu(vonu_, window_));
        vonu_ = Process();
        window_ = nullptr;
    }
    HWND AnyDialog() {
        const std::vector<HWND> open = TopWindows(vonu_.id(), L"#32770");
        return open.empty() ? nullptr : open.front();
    }

    HWND Dialog(const std::wstring& title) { return WaitForProcessDialog(vonu_.id(), title); }
    std::wstring Answer(int button) { return AnswerMessageBox(vonu_.id(), L"Vonu", button); }
    HWND OpenAddressDialog() {
        PostMessageW(window_, WM_COMMAND, ID_TASKS_ADD_DOWNLOAD, 0);
        return Dialog(L"Add a download link");
    }
    // Types the address into a fresh address dialog and presses OK.
    void EnterAddress(const std::wstring& address) {
        HWND dialog = OpenAddressDialog();
        ASSERT_NE(dialog, nullptr) << "the address dialog opens";
        SetItemText(dialog, IDC_ADDRESS_EDIT, address);
        ClickItem(dialog, IDOK);
        ASSERT_TRUE(WaitDialogGone(dialog));
    }
    bool WaitForInfo(HWND dialog, const std::wstring& line, DWORD ms = 15000) {
        return WaitUntil(ms, [&] { return ItemText(dialog, IDC_ND_SIZE) == line; });
    }
    void Press(HWND dialog, int id) {
        ClickItem(dialog, id);
        EXPECT_TRUE(WaitDialogGone(dialog)) << "the dialog closes";
    }

    int RowOf(const std::wstring& fileName) {
        for (int r = 0; r < ListViewRowCount(list_); ++r)
            if (ListViewText(list_, r, 0) == fileName) return r;
        return -1;
    }
    std::wstring StatusOf(const std::wstring& fileName) {
        const int row = RowOf(fileName);
        return row < 0 ? L"(no row)" : ListViewText(list_, row, 2);
    }
    std::vector<std::wstring> FilesUnderQueue(const std::wstring& queue) {
        HTREEITEM queues = TreeRoots(tree_).at(3);
        for (HTREEITEM c : TreeChildren(tree_, queues))
            if (TreeItemText(tree_, c) == queue) TreeSelect(tree_, c);
        Sleep(600);  // the list follows the node on its next refresh
        std::vector<std::wstring> files;
        for (int r = 0; r < ListViewRowCount(list_); ++r) files.push_back(ListViewText(list_, r, 0));
        TreeSelect(tree_, TreeRoots(tree_).at(0));
        return files;
    }

    TempFolder base_;
    Process vonu_;
    HWND window_ = nullptr, list_ = nullptr, tree_ = nullptr, status_ = nullptr;
};

// From a typed address to the finished file, then the same address again through each of
// the duplicate dialog's ways.
TEST_F(NewDownloadTest, TypedAddressBecomesAFinishedFileAndDuplicatesOfferTheirChoices) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0));
    const std::wstring url = NginxUrl(L"/files/4mib.bin");
    const std::wstring target = base_.File(L"4mib.bin");
    const std::string bytes = PatternBytes(4 * 1048576);

    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    // Opened by the user: no delay, the buttons work at once and Download Now has the focus.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_ND_LATER)));
    EXPECT_EQ(FocusedControl(dialog), GetDlgItem(dialog, IDOK));
    EXPECT_EQ(ItemText(dialog, IDC_ND_URL), url);
    EXPECT_TRUE(WaitForInfo(dialog, L"4.00 MB")) << Narrow(ItemText(dialog, IDC_ND_SIZE));
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), target);
    EXPECT_EQ(ItemText(dialog, IDC_ND_CATEGORY), L"General");
    EXPECT_EQ(ListViewRowCount(list_), 1) << "the new download is in the list while the dialog is open";
    Press(dialog, IDOK);
    ASSERT_TRUE(WaitUntil(60000, [&] { return StatusOf(L"4mib.bin") == L"Complete"; }))
        << Narrow(StatusOf(L"4mib.bin"));
    EXPECT_EQ(ReadBytes(target), bytes);

    // Complete: the first choice is preselected; "Show the existing download" opens its properties.
    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    HWND duplicate = Dialog(L"This link is already in the list");
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(ItemText(duplicate, IDC_DUP_TEXT),
              L"You already downloaded \"4mib.bin\" from this link. What do you want to do?");
    EXPECT_EQ(ItemText(duplicate, IDC_DUP_EXISTING), L"Show the existing download");
    EXPECT_TRUE(ItemChecked(duplicate, IDC_DUP_NEW_NAME));
    ClickItem(duplicate, IDC_DUP_EXISTING);
    Press(duplicate, IDOK);
    HWND properties = Dialog(L"4mib.bin properties");
    ASSERT_NE(properties, nullptr) << "the file properties open";
    EXPECT_EQ(ItemText(properties, IDC_PR_NAME), L"4mib.bin");
    EXPECT_EQ(ItemText(properties, IDC_PR_STATUS), L"Complete");
    EXPECT_EQ(ItemText(properties, IDC_PR_SIZE), L"4.00 MB  (4194304 bytes)");
    EXPECT_EQ(ItemText(properties, IDC_PR_PATH), target);
    EXPECT_EQ(ItemText(properties, IDC_PR_ADDRESS), url);
    EXPECT_EQ(ItemText(properties, IDC_PR_REFERER), L"None");
    EXPECT_EQ(ItemText(properties, IDC_PR_DATES).rfind(L"Added ", 0), 0u);
    EXPECT_NE(ItemText(properties, IDC_PR_DATES).find(L"    Last try "), std::wstring::npos);
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(properties, IDC_PR_ADDRESS), GWL_STYLE) & ES_READONLY)
        << "a complete download's address cannot change";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(properties, IDC_PR_OPEN)));
    EXPECT_EQ(LOWORD(SendMessageW(properties, DM_GETDEFID, 0, 0)), IDC_PR_OPEN)
        << "Open is the default button";
    Press(properties, IDCANCEL);
    EXPECT_EQ(ListViewRowCount(list_), 1);

    // "Add it again under a new file name": a new download with a free name; Cancel removes it.
    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    duplicate = Dialog(L"This link is already in the list");
    ASSERT_NE(duplicate, nullptr);
    Press(duplicate, IDOK);
    dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitForInfo(dialog, L"4.00 MB"));
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), base_.File(L"4mib (2).bin"));
    EXPECT_TRUE(WaitUntil(3000, [&] { return ListViewRowCount(list_) == 2; }));
    Press(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil(3000, [&] { return ListViewRowCount(list_) == 1; }))
        << "Cancel removes the new download";
    EXPECT_EQ(ReadBytes(target), bytes) << "the finished file is untouched";

    // "Download it again and replace the existing file": the old download and its file go, the
    // new one takes the same path and downloads again.
    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    duplicate = Dialog(L"This link is already in the list");
    ASSERT_NE(duplicate, nullptr);
    ClickItem(duplicate, IDC_DUP_REPLACE);
    Press(duplicate, IDOK);
    dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(FileExists(target)) << "the existing file was deleted";
    EXPECT_TRUE(WaitForInfo(dialog, L"4.00 MB"));
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), target);
    Press(dialog, IDOK);
    ASSERT_TRUE(WaitUntil(60000, [&] { return StatusOf(L"4mib.bin") == L"Complete"; }));
    EXPECT_EQ(ListViewRowCount(list_), 1);
    EXPECT_EQ(ReadBytes(target), bytes);
}

// The whole way a user takes: the typed address, the probed size, Download Now, the progress
// window while the file arrives, then the completion window in its place.
TEST_F(NewDownloadTest, DownloadNowShowsProgressThenCompletion) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0, L"en", true));
    const std::wstring url = NginxUrl(L"/slow/4mib.bin");  // 64 KB/s per connection: about 8 s
    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitForInfo(dialog, L"4.00 MB")) << Narrow(ItemText(dialog, IDC_ND_SIZE));
    Press(dialog, IDOK);

    HWND progress = WaitForTopWindow(vonu_.id(), L"#32770", L"% 4mib.bin", 10000);
    ASSERT_NE(progress, nullptr) << "the progress window opens with Download Now";
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_ADDRESS), url);
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_SIZE), L"4.00 MB");
    EXPECT_TRUE(WaitUntil(15000, [&] {
        return ItemText(progress, IDC_PROGRESS_STATUS) == L"Downloading..." &&
               ControlText(progress).rfind(L"0% ", 0) != 0;
    })) << "progress shows: " << Narrow(ControlText(progress)) << " / "
        << Narrow(ItemText(progress, IDC_PROGRESS_STATUS));
    EXPECT_GE(ListViewRowCount(GetDlgItem(progress, IDC_PROGRESS_CONNECTIONS)), 2) << "one row per connection";

    HWND done = WaitForTopWindow(vonu_.id(), L"#32770", L"Download complete  4mib.bin", 60000);
    ASSERT_NE(done, nullptr) << "the completion window opens";
    EXPECT_FALSE(IsWindow(progress) && IsWindowVisible(progress)) << "the progress window closed";
    EXPECT_EQ(ItemText(done, IDC_COMPLETE_PATH), base_.File(L"4mib.bin"));
    EXPECT_EQ(ItemText(done, IDC_COMPLETE_SIZE), L"4.00 MB");
    EXPECT_EQ(ReadBytes(base_.File(L"4mib.bin")), PatternBytes(4 * 1048576));
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusOf(L"4mib.bin") == L"Complete"; }));
    Press(done, IDCANCEL);
}

// Refused addresses and paths: the message, the dialog stays with the user's text, and the
// list holds nothing more (or only the one download that is being edited).
void SetClipboardText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// The address dialog takes one address from the clipboard, trimmed and selected whole.
TEST_F(NewDownloadTest, AddressDialogPrefillsOneAddressFromTheClipboard) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0));
    struct Case {
        std::wstring clipboard, prefill;
    };
    const Case cases[] = {
        {L"  HTTPS://example.org/files/a.zip \r\n", L"HTTPS://example.org/files/a.zip"},
        {L"https://example.org/a.zip\r\nhttps://example.org/b.zip", L""},
        {L"https://example.org/my file.zip", L""},
        {L"example.org/a.zip", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.clipboard));
        ASSERT_NO_FATAL_FAILURE(SetClipboardText(c.clipboard));
        HWND address = OpenAddressDialog();
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(ItemText(address, IDC_ADDRESS_EDIT), c.prefill);
        const auto selection =
            static_cast<DWORD>(SendMessageW(GetDlgItem(address, IDC_ADDRESS_EDIT), EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(selection), 0);
        EXPECT_EQ(HIWORD(selection), c.prefill.size()) << "the whole text is selected";
        EXPECT_EQ(FocusedControl(address), GetDlgItem(address, IDC_ADDRESS_EDIT));
        Press(address, IDCANCEL);
    }
    EXPECT_EQ(ListViewRowCount(list_), 0) << "a cancelled address dialog adds nothing";
}

TEST_F(NewDownloadTest, BadAddressesAndPathsAreRefusedAndNothingIsAddedOrLost) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0));
    HWND address = OpenAddressDialog();
    ASSERT_NE(address, nullptr);
    const std::wstring port = std::to_wstring(Servers().http);
    const std::vector<std::wstring> refused = {L"",
                                               L"   ",
                                               L"ftp:x",
                                               L"127.0.0.1:" + port + L"/files/small.bin",
                                               L"www.example.com/file.zip",
                                               L"mailto:someone@example.com"};
    for (const std::wstring& text : refused) {
        SCOPED_TRACE(Narrow(text));
        SetItemText(address, IDC_ADDRESS_EDIT, text);
        ClickItem(address, IDOK);
        EXPECT_EQ(Answer(IDOK), kAddressMessage);
        EXPECT_TRUE(IsWindowVisible(address)) << "the address dialog stays";
        EXPECT_TRUE(WaitUntil(3000, [&] {
            return FocusedControl(address) == GetDlgItem(address, IDC_ADDRESS_EDIT);
        })) << "the focus is back in the edit box";
        EXPECT_EQ(ListViewRowCount(list_), 0);
    }
    // A scheme in capitals is an address; the text is trimmed.
    const std::wstring capital = L"HTTP://127.0.0.1:" + port + L"/files/small.bin";
    SetItemText(address, IDC_ADDRESS_EDIT, L"  " + capital + L" \t");
    ClickItem(address, IDOK);
    ASSERT_TRUE(WaitDialogGone(address));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ItemText(dialog, IDC_ND_URL), capital);
    EXPECT_TRUE(
        WaitUntil(15000, [&] { return ItemText(dialog, IDC_ND_SIZE) != L"Getting file information..."; }));

    WriteBytes(base_.File(L"plain.txt"), "keep me");
    struct Case {
        std::wstring path;
        std::wstring message;  // exact, or the start of it when `prefix`
        bool prefix;
    };
    const std::wstring cannot = L"Cannot create the file: ";
    std::vector<Case> cases = {
        {L"C:\\", L"Choose where to save the file", false},
        {L"small.bin", L"Choose where to save the file", false},
        {L"  " + base_.path() + L"\\  ", L"Choose where to save the file", false},
        {base_.File(L"plain.txt") + L"\\inside\\small.bin", cannot, true},
        {base_.File(L"sub") + L"\\a<b.bin", cannot, true},
        {base_.File(L"sub") + L"\\a|b.bin", cannot, true},
        {base_.File(L"sub") + L"\\what?.bin", cannot, true},
        {base_.File(L"sub") + L"\\star*.bin", cannot, true},
        {base_.File(L"sub") + L"\\quote\".bin", cannot, true},
        {base_.File(L"sub") + L"\\colon:.bin", cannot, true},
        {base_.File(L"sub") + L"\\ctrl\x07.bin", cannot, true},
    };
    for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
        const std::wstring root = std::wstring(1, letter) + L":\\";
        if (GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) {
            cases.push_back({root + L"folder\\small.bin", cannot, true});
            break;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.path));
        SetItemText(dialog, IDC_ND_PATH, c.path);
        ClickItem(dialog, IDOK);
        const std::wstring message = Answer(IDOK);
        if (c.prefix) {
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << Narrow(message);
            EXPECT_GT(message.size(), c.message.size()) << "the reason follows";
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays";
        EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), c.path) << "with the user's text";
        EXPECT_EQ(ListViewRowCount(list_), 1);
    }
    EXPECT_FALSE(FileExists(base_.File(L"sub"))) << "a refused path makes no folder";
    EXPECT_EQ(ReadBytes(base_.File(L"plain.txt")), "keep me");

    // An existing file: the free name is offered; Cancel returns to the dialog, OK takes it.
    WriteBytes(base_.File(L"exists.bin"), "old");
    SetItemText(dialog, IDC_ND_PATH, base_.File(L"exists.bin"));
    ClickItem(dialog, IDC_ND_LATER);
    EXPECT_EQ(Answer(IDCANCEL),
              L"A file with this name already exists.\nThe new file will be saved as:\nexists (2).bin");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), base_.File(L"exists.bin"));
    ClickItem(dialog, IDC_ND_LATER);
    EXPECT_EQ(Answer(IDOK).rfind(L"A file with this name already exists.", 0), 0u);
    ASSERT_TRUE(WaitDialogGone(dialog)) << "OK takes the free name and closes; one queue: no chooser";
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusOf(L"exists (2).bin") == L"Queued"; }))
        << Narrow(StatusOf(L"exists (2).bin"));
    EXPECT_EQ(FilesUnderQueue(L"Default queue"), std::vector<std::wstring>{L"exists (2).bin"});
    EXPECT_EQ(ReadBytes(base_.File(L"exists.bin")), "old") << "the existing file is never overwritten";
}

// The probe answers after 3 s: what the user picks or types before then is kept. Save for
// Later with two queues asks which one; a cancelled chooser means the default queue. An
// unfinished duplicate offers to resume the existing download.
TEST_F(NewDownloadTest, ChoicesMadeBeforeTheProbeReportsAreKeptAndTwoQueuesAsk) {
    const std::wstring slow = NginxUrl(L"/slow/20mib.bin");
    const std::wstring list =
        L"[D1]\r\nUrl=" + slow + L"\r\nFile=slow.bin\r\nPath=" + base_.File(L"slow.bin") +
        L"\r\nCat=General\r\nUserPath=1\r\nSize=-1\r\nState=2\r\nConn=1\r\nQueue=0\r\n\r\n" + kTwoQueues;
    ASSERT_NO_FATAL_FAILURE(Start(list, 1));

    // A category picked while the probe runs: the probe's name lands in that category's folder.
    const std::wstring late = L"&late=3000&tag=" + UniqueTag();
    ASSERT_NO_FATAL_FAILURE(
        EnterAddress(FaultUrl(L"/file?size=5000&cd=attachment%3B%20filename%3D%22song.mp3%22" + late)));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ItemText(dialog, IDC_ND_SIZE), L"Getting file information...");
    SelectComboEntry(dialog, IDC_ND_CATEGORY, 2);
    EXPECT_TRUE(WaitUntil(3000, [&] {
        return ItemText(dialog, IDC_ND_PATH) == base_.File(L"Documents\\file");
    })) << Narrow(ItemText(dialog, IDC_ND_PATH));
    EXPECT_EQ(ItemText(dialog, IDC_ND_CATEGORY), L"Documents");
    EXPECT_TRUE(WaitForInfo(dialog, L"4.88 KB")) << Narrow(ItemText(dialog, IDC_ND_SIZE));
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), base_.File(L"Documents\\song.mp3")) << "not Music";
    EXPECT_EQ(ItemText(dialog, IDC_ND_CATEGORY), L"Documents");
    ClickItem(dialog, IDC_ND_LATER);
    HWND chooser = Dialog(L"Save for later");
    ASSERT_NE(chooser, nullptr) << "two queues: the chooser asks";
    EXPECT_EQ(ItemText(chooser, IDC_QC_QUEUE), L"Default queue") << "the first queue is selected";
    SelectComboEntry(chooser, IDC_QC_QUEUE, 1);
    Press(chooser, IDOK);
    EXPECT_TRUE(WaitDialogGone(dialog));
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusOf(L"song.mp3") == L"Queued"; }));
    EXPECT_EQ(FilesUnderQueue(L"Night queue"), std::vector<std::wstring>{L"song.mp3"});

    // A path typed while the probe runs stays; the probe's name is not applied.
    ASSERT_NO_FATAL_FAILURE(
        EnterAddress(FaultUrl(L"/file?size=6000&cd=attachment%3B%20filename%3D%22movie.mp4%22" + late)));
    dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    const std::wstring typed = base_.File(L"mine\\typed.bin");
    SetItemText(dialog, IDC_ND_PATH, typed);
    EXPECT_TRUE(WaitForInfo(dialog, L"5.86 KB"));
    Sleep(600);  // two more timer steps
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), typed);
    // The path of another download in the list (no file on disk yet) is taken as well: two
    // downloads must not finish into one file.
    SetItemText(dialog, IDC_ND_PATH, base_.File(L"slow.bin"));
    ClickItem(dialog, IDC_ND_LATER);
    EXPECT_EQ(Answer(IDCANCEL),
              L"A file with this name already exists.\nThe new file will be saved as:\nslow (2).bin");
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), base_.File(L"slow.bin"));
    SetItemText(dialog, IDC_ND_PATH, typed);
    ClickItem(dialog, IDC_ND_LATER);
    chooser = Dialog(L"Save for later");
    ASSERT_NE(chooser, nullptr);
    Press(chooser, IDCANCEL);
    EXPECT_TRUE(WaitDialogGone(dialog));
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusOf(L"typed.bin") == L"Queued"; }));
    EXPECT_EQ(FilesUnderQueue(L"Default queue"), std::vector<std::wstring>{L"typed.bin"})
        << "a cancelled chooser means the default queue";

    // An unfinished duplicate: "Resume the existing download" is preselected and starts it.
    ASSERT_NO_FATAL_FAILURE(EnterAddress(slow));
    HWND duplicate = Dialog(L"This link is already in the list");
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(
        ItemText(duplicate, IDC_DUP_TEXT),
        L"\"slow.bin\" from this link is already in the list and not finished. What do you want to do?");
    EXPECT_EQ(ItemText(duplicate, IDC_DUP_EXISTING), L"Resume the existing download");
    EXPECT_TRUE(ItemChecked(duplicate, IDC_DUP_EXISTING));
    Press(duplicate, IDOK);
    EXPECT_TRUE(WaitUntil(10000, [&] {
        return StatusBarText(status_, 0).find(L" 1 downloading,") != std::wstring::npos;
    })) << Narrow(StatusBarText(status_, 0));
    EXPECT_EQ(ListViewRowCount(list_), 3) << "nothing new was added";
    PostMessageW(window_, WM_COMMAND, ID_DOWNLOADS_STOP_ALL, 0);
}

// While New Download is open no second address dialog opens; Exit meanwhile (the setup
// program posts it, the tray menu offers it) ends the program cleanly, and the download
// nobody confirmed is not in the saved list.
TEST_F(NewDownloadTest, ExitWhileTheDialogIsOpenSavesNoUnconfirmedDownload) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0));
    ASSERT_NO_FATAL_FAILURE(EnterAddress(NginxUrl(L"/files/small.bin")));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil(3000, [&] { return ListViewRowCount(list_) == 1; }));
    // The tray menu's "Add new download" reaches the disabled window too: one dialog at a time.
    PostMessageW(window_, WM_COMMAND, ID_TASKS_ADD_DOWNLOAD, 0);
    EXPECT_EQ(WaitForProcessDialog(vonu_.id(), L"Add a download link", 1500), nullptr);
    PostMessageW(window_, WM_COMMAND, ID_APP_EXIT, 0);
    DWORD code = 1;
    ASSERT_TRUE(vonu_.WaitExit(15000, &code));
    EXPECT_EQ(code, 0u);
    vonu_ = Process();
    window_ = nullptr;
    const std::string saved = ReadBytes(DataFolder() + L"\\list.ini");
    const std::wstring text =
        saved.size() >= 2
            ? std::wstring(reinterpret_cast<const wchar_t*>(saved.data() + 2), (saved.size() - 2) / 2)
            : std::wstring();
    EXPECT_NE(text.find(L"[Q1]"), std::wstring::npos) << "the list was saved";
    EXPECT_EQ(text.find(L"small.bin"), std::wstring::npos) << Narrow(text);
}

// With the main window hidden in the notification area (its tray menu's "Add new download"),
// New Download opens topmost; a duplicate brings the main window back first.
TEST_F(NewDownloadTest, HiddenMainWindowPutsTheDialogsInFront) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0));
    const std::wstring url = NginxUrl(L"/files/small.bin");
    ShowWindow(window_, SW_HIDE);
    ASSERT_TRUE(WaitUntil(3000, [&] { return !IsWindowVisible(window_); }));
    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowVisible(window_)) << "New Download alone comes forward";
    Press(dialog, IDOK);
    ASSERT_TRUE(WaitUntil(15000, [&] { return StatusOf(L"small.bin") == L"Complete"; }));

    ASSERT_NO_FATAL_FAILURE(EnterAddress(url));
    HWND duplicate = Dialog(L"This link is already in the list");
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(IsWindowVisible(window_)) << "the main window is brought forward for the duplicate";
    Press(duplicate, IDCANCEL);
    EXPECT_EQ(ListViewRowCount(list_), 1);
}

// "..." opens the save-file dialog in the path's folder; the chosen file replaces the path
// and counts as the user's, so the probe's later name is not applied.
TEST_F(NewDownloadTest, FileChosenWithTheSaveDialogIsKept) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0));
    ASSERT_NO_FATAL_FAILURE(EnterAddress(FaultUrl(
        L"/file?size=5000&late=3000&cd=attachment%3B%20filename%3D%22late.zip%22&tag=" + UniqueTag())));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    ClickItem(dialog, IDC_ND_BROWSE);
    HWND picker = nullptr;
    ASSERT_TRUE(WaitUntil(10000, [&] {
        HWND open = AnyDialog();
        if (open && open != dialog) picker = open;
        return picker != nullptr;
    })) << "the save-file dialog opens";
    HWND name = nullptr;
    for (int id : {0x47c, 0x480}) {  // the file name box: cmb13 (a combo box's edit) or edt1
        if (HWND item = GetDlgItem(picker, id)) {
            name = WindowClass(item) == L"ComboBox" ? FindWindowExW(item, nullptr, L"Edit", nullptr) : item;
            if (name) break;
        }
    }
    ASSERT_NE(name, nullptr) << "no file name box in " << Narrow(WindowText(picker));
    const std::wstring chosen = base_.File(L"chosen.bin");
    DWORD_PTR result = 0;
    SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &result);
    PostMessageW(picker, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitDialogGone(picker));
    EXPECT_TRUE(WaitUntil(3000, [&] { return ItemText(dialog, IDC_ND_PATH) == chosen; }))
        << Narrow(ItemText(dialog, IDC_ND_PATH));
    EXPECT_TRUE(WaitForInfo(dialog, L"4.88 KB"));
    Sleep(600);  // two more timer steps
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), chosen) << "the probe's late.zip is not applied";
    Press(dialog, IDOK);
    EXPECT_TRUE(WaitUntil(15000, [&] { return StatusOf(L"chosen.bin") == L"Complete"; }))
        << Narrow(StatusOf(L"chosen.bin"));
    EXPECT_EQ(ReadBytes(chosen), PatternBytes(5000));
}

// Properties from the list (Enter, then a double click): a stopped download's address may be
// changed, and OK stores it and the description.
TEST_F(NewDownloadTest, PropertiesOfAStoppedDownloadChangeItsAddress) {
    const std::wstring old = NginxUrl(L"/files/small.bin");
    const std::wstring list =
        L"[D1]\r\nUrl=" + old + L"\r\nFile=small.bin\r\nPath=" + base_.File(L"small.bin") +
        L"\r\nCat=General\r\nReferer=https://example.org/page\r\nSize=1000\r\nState=2\r\n"
        L"Added=134405910000000000\r\nConn=1\r\nSegs=0,999,250;\r\n\r\n";
    ASSERT_NO_FATAL_FAILURE(Start(list, 1));
    ListViewSelect(list_, {0});
    PostMessageW(list_, WM_KEYDOWN, VK_RETURN, 1);  // Enter in the list
    PostMessageW(list_, WM_KEYUP, VK_RETURN, 0xC0000001);
    HWND properties = Dialog(L"small.bin properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(ItemText(properties, IDC_PR_STATUS), L"Stopped, can be resumed  (25.0% done)");
    EXPECT_EQ(ItemText(properties, IDC_PR_SIZE), L"1000 Bytes");
    EXPECT_EQ(ItemText(properties, IDC_PR_REFERER), L"https://example.org/page");
    EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(properties, IDC_PR_ADDRESS), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(properties, IDC_PR_OPEN)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(properties, IDC_PR_OPEN_WITH)));
    EXPECT_EQ(FocusedControl(properties), GetDlgItem(properties, IDOK));
    // An address the download cannot take is refused with the user's text kept.
    for (const wchar_t* refused : {L"ftp://127.0.0.1/small.bin", L"127.0.0.1/small.bin", L""}) {
        SCOPED_TRACE(Narrow(refused));
        SetItemText(properties, IDC_PR_ADDRESS, refused);
        ClickItem(properties, IDOK);
        EXPECT_EQ(Answer(IDOK), L"Enter an address that starts with http:// or https://");
        EXPECT_TRUE(IsWindowVisible(properties)) << "the dialog stays open";
        EXPECT_EQ(ItemText(properties, IDC_PR_ADDRESS), refused);
    }
    const std::wstring moved = NginxUrl(L"/files/4mib.bin");
    SetItemText(properties, IDC_PR_ADDRESS, L" " + moved + L" ");
    SetItemText(properties, IDC_PR_DESCRIPTION, L"Moved to the bigger file");
    Press(properties, IDOK);
    EXPECT_TRUE(WaitUntil(3000, [&] { return ListViewText(list_, 0, 6) == L"Moved to the bigger file"; }));

    ListViewSelect(list_, {0});
    // A double click on the row: just below the header, near the left edge.
    RECT header{}, frame{};
    GetWindowRect(ChildOfClass(list_, L"SysHeader32"), &header);
    GetWindowRect(list_, &frame);
    const LPARAM row = MAKELPARAM(30, header.bottom - frame.top + 6);
    PostMessageW(list_, WM_LBUTTONDOWN, MK_LBUTTON, row);
    PostMessageW(list_, WM_LBUTTONUP, 0, row);
    PostMessageW(list_, WM_LBUTTONDBLCLK, MK_LBUTTON, row);
    PostMessageW(list_, WM_LBUTTONUP, 0, row);
    properties = Dialog(L"small.bin properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(ItemText(properties, IDC_PR_ADDRESS), moved) << "trimmed and stored";
    Press(properties, IDCANCEL);
}

// The SHA-256 of the servers' 4 MiB pattern file, as sha256sum gives it.
constexpr wchar_t k4MibSha256[] = L"00aa8878661fba81fd6ed477a1da3822f8eef6d4d387f1dd5030ece828cd1f06";
constexpr wchar_t kChecksumLength[] =
    L"A checksum has 32 (MD5), 40 (SHA-1), 64 (SHA-256) or 128 (SHA-512) hexadecimal digits.";

std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// A checksum typed in New Download: texts that are not one are refused with their sentence;
// a wrong value lets the file arrive and ends in the mismatch Error (progress window, list,
// the bytes kept, no completion window); the right one, typed in the file's properties,
// makes the next start fetch the file anew and show "Verified (SHA-256)" with its source in
// the completion window and the list.
TEST_F(NewDownloadTest, ChecksumTypedInNewDownloadIsCheckedWhenTheFileArrives) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0, L"en", true));
    const std::wstring target = base_.File(L"4mib.bin");
    const std::string bytes = PatternBytes(4 * 1048576);
    ASSERT_NO_FATAL_FAILURE(EnterAddress(NginxUrl(L"/files/4mib.bin")));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitForInfo(dialog, L"4.00 MB")) << Narrow(ItemText(dialog, IDC_ND_SIZE));
    EXPECT_EQ(ItemText(dialog, IDC_ND_CHECKSUM), L"") << "optional, empty at first";

    const std::wstring sha256 = k4MibSha256;
    const struct {
        std::wstring typed;
        const wchar_t* sentence;
    } refused[] = {
        {L"12345", kChecksumLength},
        {L"sha256:" + sha256.substr(0, 62) + L"zz",
         L"A checksum is written in hexadecimal digits (0-9 and a-f)."},
        {L"md5:" + sha256, L"The checksum's length does not match the algorithm its prefix names."},
        {L"crc32:1234abcd", L"The checksum's prefix names no known algorithm (md5, sha1, sha256 or sha512)."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(Narrow(r.typed));
        SetItemText(dialog, IDC_ND_CHECKSUM, r.typed);
        ClickItem(dialog, IDOK);
        EXPECT_EQ(Answer(IDOK), r.sentence);
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays";
        EXPECT_EQ(ItemText(dialog, IDC_ND_CHECKSUM), r.typed);
        EXPECT_TRUE(WaitUntil(3000, [&] {
            return FocusedControl(dialog) == GetDlgItem(dialog, IDC_ND_CHECKSUM);
        })) << "the focus is back in the checksum box";
        EXPECT_EQ(StatusOf(L"4mib.bin"), L"Stopped") << "nothing started";
    }

    // One digit off: the whole file arrives and fails its check.
    const std::wstring wrong = L"sha256:" + sha256.substr(0, 63) + L"7";
    SetItemText(dialog, IDC_ND_CHECKSUM, wrong);
    Press(dialog, IDOK);
    HWND progress = WaitForTopWindow(vonu_.id(), L"#32770", L"% 4mib.bin", 10000);
    ASSERT_NE(progress, nullptr) << "the progress window opens with Download Now";
    EXPECT_TRUE(WaitUntil(60000, [&] {
        return ItemText(progress, IDC_PROGRESS_STATUS) ==
               L"Error: The file does not match its published checksum";
    })) << Narrow(ItemText(progress, IDC_PROGRESS_STATUS));
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusOf(L"4mib.bin") == L"Error"; }))
        << Narrow(StatusOf(L"4mib.bin"));
    EXPECT_EQ(ItemText(progress, IDC_PROGRESS_PAUSE), L"Resume");
    Sleep(600);  // a window tick or two: a completed download would have its window by now
    EXPECT_TRUE(TopWindows(vonu_.id(), L"#32770", L"Download complete  4mib.bin").empty())
        << "a mismatch is never complete";
    EXPECT_FALSE(FileExists(target)) << "nothing takes the file's name";
    EXPECT_TRUE(ReadBytes(target + L".vonu") == bytes) << "the bytes are kept under the temporary name";
    PostMessageW(progress, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitDialogGone(progress));

    // The file's properties show the value and its source; a changed value is checked as in
    // New Download, and the right one (prefix, capitals, blanks) is stored.
    ListViewSelect(list_, {RowOf(L"4mib.bin")});
    PostMessageW(window_, WM_COMMAND, ID_FILE_PROPERTIES, 0);
    HWND properties = Dialog(L"4mib.bin properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM), wrong);
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM_FROM), L"Given by you");
    EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(properties, IDC_PR_CHECKSUM), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(properties, IDC_PR_HASH)))
        << "a value is expected: nothing to compute";
    SetItemText(properties, IDC_PR_CHECKSUM, L"sha256: 12");
    ClickItem(properties, IDOK);
    EXPECT_EQ(Answer(IDOK), kChecksumLength);
    EXPECT_TRUE(IsWindowVisible(properties));
    SetItemText(properties, IDC_PR_CHECKSUM, L"  SHA-256: " + UpperAscii(sha256) + L" ");
    Press(properties, IDOK);

    PostMessageW(window_, WM_COMMAND, ID_FILE_RESUME, 0);
    HWND done = WaitForTopWindow(vonu_.id(), L"#32770", L"Download complete  4mib.bin", 60000);
    ASSERT_NE(done, nullptr) << "the right checksum completes the download";
    EXPECT_EQ(ItemText(done, IDC_COMPLETE_CHECKSUM), L"Verified (SHA-256)    Given by you");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(done, IDC_COMPLETE_CHECKSUM)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(done, IDC_COMPLETE_CHECKSUM_LABEL)));
    EXPECT_TRUE(WaitUntil(3000, [&] { return StatusOf(L"4mib.bin") == L"Verified (SHA-256)"; }))
        << Narrow(StatusOf(L"4mib.bin"));
    EXPECT_TRUE(ReadBytes(target) == bytes);
    EXPECT_FALSE(FileExists(target + L".vonu"));
    Press(done, IDCANCEL);

    // A finished file shows what it was checked with, read-only.
    ListViewSelect(list_, {RowOf(L"4mib.bin")});
    PostMessageW(window_, WM_COMMAND, ID_FILE_PROPERTIES, 0);
    properties = Dialog(L"4mib.bin properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM), L"sha256:" + sha256);
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM_FROM), L"Verified (SHA-256)    Given by you");
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(properties, IDC_PR_CHECKSUM), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(properties, IDC_PR_HASH)));
    Press(properties, IDCANCEL);
    // list.ini keeps the value, its source and the verified state (saved within 2 s).
    EXPECT_TRUE(WaitUntil(5000, [&] {
        const std::wstring list = Utf16FileText(ListPath(DataFolder()));
        return list.find(L"Checksum=sha256:" + sha256) != std::wstring::npos &&
               list.find(L"ChecksumFrom=you") != std::wstring::npos &&
               list.find(L"Verified=1") != std::wstring::npos;
    })) << Narrow(Utf16FileText(ListPath(DataFolder())));
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A Complete file nobody published a checksum for: its properties offer its SHA-256, hashed
// while the dialog stays usable, then copied; the server's Repr-Digest, by contrast, shows as
// the server's value, verified.
TEST_F(NewDownloadTest, PropertiesComputeTheSha256OfAFileWithoutAChecksum) {
    const std::wstring plain = base_.File(L"4mib.bin");
    WriteBytes(plain, PatternBytes(4 * 1048576));
    const std::wstring list = L"[D1]\r\nUrl=" + NginxUrl(L"/files/4mib.bin") + L"\r\nFile=4mib.bin\r\nPath=" +
                              plain +
                              L"\r\nCat=General\r\nSize=4194304\r\nRes=1\r\nProbed=1\r\nState=3\r\n"
                              L"Added=134405910000000000\r\nConn=1\r\n\r\n";
    ASSERT_NO_FATAL_FAILURE(Start(list, 1, L"en", true));
    ListViewSelect(list_, {0});
    PostMessageW(window_, WM_COMMAND, ID_FILE_PROPERTIES, 0);
    HWND properties = Dialog(L"4mib.bin properties");
    ASSERT_NE(properties, nullptr);
    HWND button = GetDlgItem(properties, IDC_PR_HASH);
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_EQ(ControlText(button), L"Compute SHA-256");
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM), L"");
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM_FROM), L"");
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(properties, IDC_PR_CHECKSUM), GWL_STYLE) & ES_READONLY);
    RECT box{}, hash{};
    GetWindowRect(GetDlgItem(properties, IDC_PR_CHECKSUM), &box);
    GetWindowRect(button, &hash);
    EXPECT_LE(box.right, hash.left) << "the box leaves the button its place";

    ClickItem(properties, IDC_PR_HASH);
    EXPECT_TRUE(WaitUntil(20000, [&] { return ItemText(properties, IDC_PR_CHECKSUM) == k4MibSha256; }))
        << Narrow(ItemText(properties, IDC_PR_CHECKSUM));
    EXPECT_EQ(ItemText(properties, IDC_PR_CHECKSUM_FROM), L"SHA-256 of the file");
    EXPECT_TRUE(WaitUntil(3000, [&] { return ControlText(button) == L"Copy" && IsWindowEnabled(button); }));
    ClickItem(properties, IDC_PR_HASH);
    EXPECT_TRUE(WaitUntil(3000, [&] { return ClipboardText() == k4MibSha256; })) << Narrow(ClipboardText());
    EXPECT_TRUE(WaitUntil(
        3000, [&] { return ItemText(properties, IDC_PR_CHECKSUM_FROM) == L"Copied to the clipboard"; }));
    Press(properties, IDCANCEL);
    EXPECT_EQ(Utf16FileText(ListPath(DataFolder())).find(L"Checksum="), std::wstring::npos)
        << "the file's own digest is not an expected value";

    // The server names small.bin's digest: checked, and shown as the server's.
    ASSERT_NO_FATAL_FAILURE(EnterAddress(NginxUrl(L"/digest/small.bin")));
    HWND dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitForInfo(dialog, L"1000 Bytes"));
    Press(dialog, IDOK);
    HWND done = WaitForTopWindow(vonu_.id(), L"#32770", L"Download complete  small.bin", 30000);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(ItemText(done, IDC_COMPLETE_CHECKSUM), L"Verified (SHA-256)    Named by the server");
    Press(done, IDCANCEL);

    // A checksum file beside the file names it twice with two values: none is expected, and
    // the properties say why (the search ends shortly after the probe: asked again until then).
    const std::wstring tag = L"twice-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = Servers().files + L"\\" + tag;
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteBytes(folder + L"\\twice.bin", PatternBytes(1000));
    WriteBytes(folder + L"\\SHA256SUMS", std::string(64, 'a') + "  twice.bin\n" + std::string(64, 'b') + "  twice.bin\n");
    ASSERT_NO_FATAL_FAILURE(EnterAddress(NginxUrl(L"/files/" + tag + L"/twice.bin")));
    dialog = Dialog(L"New Download");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitForInfo(dialog, L"1000 Bytes"));
    Press(dialog, IDC_ND_LATER);
    ASSERT_TRUE(WaitUntil(5000, [&] { return ListViewRowCount(list_) == 3; }));
    const std::wstring note =
        L"Not checked: " + NginxUrl(L"/files/" + tag + L"/SHA256SUMS") + L" names this file twice with two values";
    std::wstring shown;
    for (int attempt = 0; attempt < 20 && shown != note; ++attempt) {
        ListViewSelect(list_, {RowOf(L"twice.bin")});
        PostMessageW(window_, WM_COMMAND, ID_FILE_PROPERTIES, 0);
        HWND twice = Dialog(L"twice.bin properties");
        ASSERT_NE(twice, nullptr);
        shown = ItemText(twice, IDC_PR_CHECKSUM_FROM);
        EXPECT_EQ(ItemText(twice, IDC_PR_CHECKSUM), L"");
        Press(twice, IDCANCEL);
        if (shown != note) Sleep(500);
    }
    EXPECT_EQ(shown, note);
    RemoveTree(folder);
}

bool LeftToRight(HWND control) {
    const LONG_PTR ex = GetWindowLongPtrW(control, GWL_EXSTYLE);
    return !(ex & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING | WS_EX_RIGHT));
}

// Arabic: the dialogs are mirrored and translated, while the address and path edits read
// left to right (a right-to-left edit would scramble them).
TEST_F(NewDownloadTest, ArabicDialogsAreMirroredWithLeftToRightAddressesAndPaths) {
    ASSERT_NO_FATAL_FAILURE(Start(L"", 0, L"ar"));
    SetArabicInterface(true);  // this process looks the expected texts up in the same table
    const std::wstring url = NginxUrl(L"/files/small.bin");
    PostMessageW(window_, WM_COMMAND, ID_TASKS_ADD_DOWNLOAD, 0);
    HWND address = Dialog(Translate(L"Add a download link"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(WindowText(address), Translate(L"Add a download link"));
    EXPECT_TRUE(GetWindowLongPtrW(address, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(LeftToRight(GetDlgItem(address, IDC_ADDRESS_EDIT)));
    SetItemText(address, IDC_ADDRESS_EDIT, url);
    ClickItem(address, IDOK);
    ASSERT_TRUE(WaitDialogGone(address));

    HWND dialog = Dialog(Translate(L"New Download"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    for (int id : {IDC_ND_URL, IDC_ND_PATH}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(LeftToRight(GetDlgItem(dialog, id)));
    }
    EXPECT_EQ(ItemText(dialog, IDOK), Translate(L"Download Now"));
    EXPECT_EQ(ItemText(dialog, IDC_ND_LATER), Translate(L"Save for Later"));
    EXPECT_EQ(ItemText(dialog, IDC_ND_URL), url);
    EXPECT_TRUE(WaitForInfo(dialog, SizeText(1000))) << Narrow(ItemText(dialog, IDC_ND_SIZE));
    EXPECT_NE(SizeText(1000), L"1000 Bytes");
    EXPECT_EQ(ItemText(dialog, IDC_ND_CATEGORY), Translate(L"General"));
    EXPECT_EQ(ItemText(dialog, IDC_ND_PATH), base_.File(L"small.bin"));
    Press(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil(3000, [&] { return ListViewRowCount(list_) == 0; }));
    SetArabicInterface(false);
}

}  // namespace
}  // namespace vonu
