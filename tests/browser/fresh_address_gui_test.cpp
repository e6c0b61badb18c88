// A download whose address expired, resumed with a fresh one in the real Vonu.exe, driven from
// outside, in English and Arabic. Its first run (one connection, 1 MB/s, from the fault
// server) is stopped at 40 % or more; from then on its address answers 403, so the next start
// ends in Error with every byte kept. A fresh address for the same file then arrives three
// ways: (a) handed over through the real native messaging host, with New Download's "Resume
// the unfinished download"; (b) typed into Add Link, the same choice; (c) "Refresh address",
// which opens the download's page in the default browser (a stand-in, see
// fresh_link_browser.cpp) that hands the fresh link over, and the download resumes without a
// dialog. Each finishes byte-identical, in one list row, with no "movie (2).bin", and asks
// the fresh address for no byte the first run already had.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "l10n/localization.h"
#include "model/text_encoding.h"
#include "tests/browser/host_process.h"
#include "tests/browser/running_vonu.h"
#include "tests/support/language_scope.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/remote_dialogs.h"
#include "tests/support/sample_list.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_servers.h"
#include "tests/support/url_handler_scope.h"
#include "ui/resource.h"
#include "ui/row_texts.h"

namespace vonu {
namespace {

using namespace test;

constexpr int64_t kSize = 4194304;
constexpr int kSeed = 41;

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

std::wstring ProgramFolderPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.rfind(L'\\'));
}

class FreshAddressGuiTest : public testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(MainWindows().empty()) << "another Vonu is running in the test prefix";
        ASSERT_TRUE(Servers().ok) << Narrow(Servers().error);
        oldTag_ = UniqueTag();
        freshTag_ = UniqueTag();
        page_ = FaultUrl(L"/status/200?page=" + oldTag_);
    }
    void TearDown() override {
        EXPECT_TRUE(ExitRunningVonu());
        vonu_ = Process();
        ClearVonuData();
    }
    bool Arabic() const { return std::wstring(GetParam()) == L"ar"; }
    std::wstring Text(const wchar_t* english) {
        LanguageScope language(Arabic());
        return Translate(english);
    }
    std::wstring OldAddress() const {
        return FaultUrl(L"/seg/movie.bin?size=4194304&seed=41&etag=1&rate=1000000&expire_after=2&tag=" + oldTag_);
    }
    std::wstring FreshAddress() const { return FaultUrl(L"/seg/movie.bin?size=4194304&seed=41&etag=1&tag=" + freshTag_); }
    std::wstring Status() { return ListViewText(list_, 0, kColumnStatus); }

    // Vonu with the one download; its first run stopped at 40 % or more, the next start ended
    // in Error because the address expired.
    void StartWithAnExpiredDownload() {
        const std::wstring list = L"[D1]\r\nUrl=" + OldAddress() + L"\r\nReferer=" + page_ +
                                  L"\r\nFile=movie.bin\r\nPath=" + base_.path() +
                                  L"\\movie.bin\r\nCat=General\r\nState=2\r\nAdded=134413227000000000\r\nConn=1\r\n\r\n"
                                  L"[Q1]\r\nName=Default queue\r\nMaxActive=3\r\n\r\n";
        SeedVonuData(list, L"Language=" + std::wstring(GetParam()) +
                               L"\r\nShowProgress=0\r\nShowComplete=0\r\nBaseDir=" + base_.path() + L"\r\n");
        vonu_ = StartVonu(L"");
        ASSERT_TRUE(vonu_.started());
        VonuWindow v;
        ASSERT_TRUE(WaitForVonuWindow(vonu_.id(), 1, &v));
        window_ = v.main;
        list_ = v.list;
        pid_ = vonu_.id();

        ListViewSelect(list_, {0});
        PostMessageW(window_, WM_COMMAND, ID_FILE_RESUME, 0);
        ASSERT_TRUE(WaitUntil(20000, [&] { return _wtof(Status().c_str()) >= 40.0; })) << Narrow(Status());
        PostMessageW(window_, WM_COMMAND, ID_FILE_STOP, 0);
        // Stopped, its run gone: the percent stands still.
        std::wstring before;
        ASSERT_TRUE(WaitUntil(10000, [&] {
            const std::wstring now = Status();
            const bool still = now == before && !now.empty();
            before = now;
            if (!still) Sleep(400);
            return still;
        }));
        kept_ = _wtof(before.c_str());
        ASSERT_LT(kept_, 100.0);
        ASSERT_TRUE(FileExists(base_.path() + L"\\movie.bin.vonu"));

        PostMessageW(window_, WM_COMMAND, ID_FILE_RESUME, 0);
        ASSERT_TRUE(WaitUntil(20000, [&] { return Status() == Text(L"Error"); })) << Narrow(Status());
        EXPECT_TRUE(FileExists(base_.path() + L"\\movie.bin.vonu")) << "every byte kept";
    }

    // New Download for the fresh address offers the unfinished download first; it is chosen,
    // the old address kept in the description when asked.
    void ChooseResumeInNewDownload(bool keepOldAddress = false) {
        HWND dialog = WaitForProcessDialog(pid_, Text(L"New Download"), 15000);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ItemText(dialog, IDC_ND_URL), FreshAddress());
        HWND resume = GetDlgItem(dialog, IDC_ND_RESUME);
        ASSERT_TRUE(WaitUntil(15000, [&] { return IsWindowVisible(resume) != FALSE; }))
            << "the probe finds the waiting download's file";
        EXPECT_EQ(ItemText(dialog, IDC_ND_RESUME), Text(L"Resume the unfinished download"));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_ND_KEEP_OLD)));
        if (keepOldAddress) ClickItem(dialog, IDC_ND_KEEP_OLD);
        ClickItem(dialog, IDC_ND_RESUME);
        ASSERT_TRUE(WaitDialogGone(dialog));
    }

    // The one download finishes from the fresh address, byte-identical, from where it was.
    void ExpectResumedToTheEnd() {
        ASSERT_TRUE(WaitUntil(30000, [&] { return Status() == Text(L"Complete"); })) << Narrow(Status());
        EXPECT_EQ(ListViewRowCount(list_), 1) << "no second entry";
        EXPECT_TRUE(ReadBytes(base_.path() + L"\\movie.bin") == PatternBytes(kSize, kSeed)) << "byte-identical";
        EXPECT_FALSE(FileExists(base_.path() + L"\\movie (2).bin"));
        EXPECT_FALSE(FileExists(base_.path() + L"\\movie.bin.vonu"));
        int ranges = 0;
        for (const ReceivedRequest& r : RequestsWithTag(freshTag_)) {
            const std::string range = r.Header("range");
            if (range == "bytes=0-0") continue;  // the probe, and the question before the resume
            ++ranges;
            ASSERT_TRUE(range.starts_with("bytes=")) << range;
            EXPECT_GE(std::atoll(range.c_str() + 6), static_cast<int64_t>(kSize * kept_ / 100.0) - kSize / 10000)
                << "no byte the first run had is asked for again: " << range;
        }
        EXPECT_GE(ranges, 1);
    }

    TempFolder base_;
    Process vonu_;
    HWND window_ = nullptr, list_ = nullptr;
    DWORD pid_ = 0;
    std::wstring oldTag_, freshTag_, page_;
    double kept_ = 0;
};

TEST_P(FreshAddressGuiTest, HandOverThroughTheRealHostResumesTheExpiredDownload) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnExpiredDownload());
    const std::string json = "{\"url\":\"" + Narrow(FreshAddress()) + "\",\"referrer\":\"" + Narrow(page_) +
                             "\",\"filename\":\"\",\"cookie\":\"\",\"ua\":\"Test/1\"}";
    EXPECT_EQ(AskHost(NativeFrame(json), L"", 30000), "{\"ok\":true}");
    ASSERT_NO_FATAL_FAILURE(ChooseResumeInNewDownload());
    ExpectResumedToTheEnd();
    EXPECT_EQ(ListViewText(list_, 0, kColumnDescription), L"") << "the old address only when asked";
}

TEST_P(FreshAddressGuiTest, AddLinkOfAFreshAddressResumesTheExpiredDownload) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnExpiredDownload());
    PostMessageW(window_, WM_COMMAND, ID_TASKS_ADD_DOWNLOAD, 0);
    HWND address = WaitForProcessDialog(pid_, Text(L"Add a download link"));
    ASSERT_NE(address, nullptr);
    SetItemText(address, IDC_ADDRESS_EDIT, FreshAddress());
    ClickItem(address, IDOK);
    ASSERT_TRUE(WaitDialogGone(address));
    ASSERT_NO_FATAL_FAILURE(ChooseResumeInNewDownload(true));
    ExpectResumedToTheEnd();
    EXPECT_EQ(ListViewText(list_, 0, kColumnDescription), Text(L"Earlier address:") + L" " + OldAddress());
}

TEST_P(FreshAddressGuiTest, RefreshAddressOpensThePageAndTheBrowsersFreshLinkResumesWithoutADialog) {
    const std::wstring browser = ProgramFolderPath() + L"\\fresh_link_browser.exe";
    ASSERT_TRUE(FileExists(browser));
    DeleteFileW((browser + L".args").c_str());
    DeleteFileW((browser + L".link").c_str());
    UrlHandlerScope handler(L"\"" + browser + L"\" \"%1\"");
    ASSERT_NO_FATAL_FAILURE(StartWithAnExpiredDownload());

    ListViewSelect(list_, {0});
    PostMessageW(window_, WM_COMMAND, ID_FILE_REFRESH_ADDRESS, 0);
    ASSERT_TRUE(WaitUntil(10000, [&] { return Status() == Text(L"Waiting for a fresh address"); }))
        << Narrow(Status());
    ASSERT_TRUE(WaitUntil(20000, [&] { return FileExists(browser + L".args"); })) << "the browser was started";
    EXPECT_EQ(ReadBytes(browser + L".args"), std::string(reinterpret_cast<const char*>(page_.data()),
                                                         page_.size() * sizeof(wchar_t)))
        << "it opened the download's page";
    // The user clicks the page's link: the browser hands the fresh address over.
    WriteUtf16File(browser + L".link", FreshAddress());
    ExpectResumedToTheEnd();
    EXPECT_TRUE(TopWindows(pid_, L"#32770").empty()) << "no dialog opened";
    bool shown = false;
    WaitUntil(5000, [&] {
        for (const ShownBalloon& b : ShownBalloons())
            shown = shown || b.text.find(L"movie.bin") != std::wstring::npos;
        return shown;
    });
    EXPECT_TRUE(shown) << "a balloon says the download resumed";
    DeleteFileW((browser + L".args").c_str());
    DeleteFileW((browser + L".link").c_str());
}

// Refresh address from the download's properties, where it stands instead of Open and Open
// with. While it waits, a hand-over of another file is added and probed, fits no
// waiting download and goes on to New Download as usual (cancelled, it leaves the list and
// the wait goes on); Stop ends the wait, and the fresh link handed over after it asks too.
TEST_P(FreshAddressGuiTest, StopEndsTheWaitAndALaterHandOverAsksAsUsual) {
    const std::wstring browser = ProgramFolderPath() + L"\\fresh_link_browser.exe";
    DeleteFileW((browser + L".link").c_str());
    UrlHandlerScope handler(L"\"" + browser + L"\" \"%1\"");
    ASSERT_NO_FATAL_FAILURE(StartWithAnExpiredDownload());
    ListViewSelect(list_, {0});
    PostMessageW(window_, WM_COMMAND, ID_FILE_PROPERTIES, 0);
    std::wstring title = Text(L"%s properties");
    title.replace(title.find(L"%s"), 2, L"movie.bin");
    HWND properties = WaitForProcessDialog(pid_, title);
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(properties, IDC_PR_REFRESH)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(properties, IDC_PR_OPEN)));
    EXPECT_EQ(ItemText(properties, IDC_PR_REFRESH), Text(L"Refresh address"));
    ClickItem(properties, IDC_PR_REFRESH);
    ASSERT_TRUE(WaitDialogGone(properties));
    ASSERT_TRUE(WaitUntil(10000, [&] { return Status() == Text(L"Waiting for a fresh address"); }));
    const std::wstring other = FaultUrl(L"/seg/movie.bin?size=4194305&seed=41&etag=1&tag=" + freshTag_ + L"-other");
    const std::string json = "{\"url\":\"" + Narrow(other) + "\",\"referrer\":\"\",\"filename\":\"\",\"cookie\":\"\",\"ua\":\"\"}";
    EXPECT_EQ(AskHost(NativeFrame(json), L"", 30000), "{\"ok\":true}");
    HWND asked = WaitForProcessDialog(pid_, Text(L"New Download"), 15000);
    ASSERT_NE(asked, nullptr) << "another file asks as usual";
    EXPECT_EQ(ItemText(asked, IDC_ND_URL), other);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(asked, IDC_ND_RESUME)));
    ClickItem(asked, IDCANCEL);
    ASSERT_TRUE(WaitDialogGone(asked));
    EXPECT_TRUE(WaitUntil(5000, [&] { return ListViewRowCount(list_) == 1; }));
    EXPECT_EQ(Status(), Text(L"Waiting for a fresh address"));
    PostMessageW(window_, WM_COMMAND, ID_FILE_STOP, 0);
    EXPECT_TRUE(WaitUntil(10000, [&] { return Status() == Text(L"Error"); })) << Narrow(Status());
    // The browser's link comes after the wait ended: New Download asks, offering the download.
    WriteUtf16File(browser + L".link", FreshAddress());
    ASSERT_NO_FATAL_FAILURE(ChooseResumeInNewDownload());
    ExpectResumedToTheEnd();
    DeleteFileW((browser + L".link").c_str());
    DeleteFileW((browser + L".args").c_str());
}

INSTANTIATE_TEST_SUITE_P(Languages, FreshAddressGuiTest, testing::Values(L"en", L"ar"),
                         [](const testing::TestParamInfo<const wchar_t*>& info) {
                             return std::wstring(info.param) == L"ar" ? std::string("Arabic") : std::string("English");
                         });

}  // namespace
}  // namespace vonu
