// The "Remote control" page of Options in the real Vonu.exe, driven from a second process as
// a user would: a token is made (32 random bytes in Base64url) and copied, OK turns the server
// on at the chosen port with that token, the token is hidden when the page opens again,
// turning it off closes the port, and a port outside 1-65535 is refused.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <regex>
#include <string>

#include "l10n/localization.h"
#include "model/data_folder.h"
#include "model/text_encoding.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/remote_dialogs.h"
#include "tests/support/sample_list.h"
#include "tests/support/temp_folder.h"
#include "ui/resource.h"

namespace vonu {
namespace {

using namespace test;

constexpr int kRemoteTab = 6;

uint16_t FreePort() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int size = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
    closesocket(s);
    return ntohs(a.sin_port);
}

// getVersion with the token over HTTP; the answer's body, or "(refused)" when nothing listens.
std::string AskVersion(uint16_t port, const std::string& token) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return "(refused)";
    }
    const std::string body = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"aria2.getVersion\",\"params\":[\"token:" + token + "\"]}";
    const std::string request = "POST /jsonrpc HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string answer;
    char buffer[4096];
    for (int n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    closesocket(s);
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? answer : answer.substr(end + 4);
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

class OptionsRemoteTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MainWindows().empty()) << "another Vonu is running in the test prefix";
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        SeedVonuData(L"", L"Language=en\r\nShowProgress=0\r\nShowComplete=0\r\nCheckUpdates=0\r\n");
        vonu_ = StartVonu(L"");
        ASSERT_TRUE(vonu_.started());
        window_ = WaitForMainWindow(vonu_.id(), 30000);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        CancelOpenDialogs(vonu_.id(), 5);
        EXPECT_TRUE(ExitVonu(vonu_, window_));
        ClearVonuData();
        WSACleanup();
    }
    HWND OpenRemotePage() {
        PostMessageW(window_, WM_COMMAND, ID_DOWNLOADS_OPTIONS, 0);
        HWND options = WaitForProcessDialog(vonu_.id(), Translate(L"Options"), 10000);
        if (!options) return nullptr;
        HWND tabs = GetDlgItem(options, IDC_OPT_TABS);
        ClickTab(tabs, kRemoteTab);
        WaitUntil(3000, [&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == kRemoteTab; });
        return options;
    }
    HWND Item(HWND options, int id) { return DescendantWithId(options, id); }
    void Check(HWND options, int id, bool on) {
        SendMessageW(Item(options, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void SetText(HWND options, int id, const std::wstring& text) {
        SendMessageW(Item(options, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::wstring Settings() { return Utf16FileText(SettingsPath(DataFolder())); }

    Process vonu_;
    HWND window_ = nullptr;
};

TEST_F(OptionsRemoteTest, TurningItOnListensWithTheTokenShownOnce) {
    const uint16_t port = FreePort();
    HWND options = OpenRemotePage();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(SendMessageW(Item(options, IDC_OPT_REMOTE_ON), BM_GETCHECK, 0, 0) == BST_CHECKED) << "off at first";
    EXPECT_EQ(ControlText(Item(options, IDC_OPT_REMOTE_PORT)), L"6800");
    EXPECT_EQ(SendMessageW(Item(options, IDC_OPT_REMOTE_LOCAL), BM_GETCHECK, 0, 0), BST_CHECKED);
    const std::wstring token = ControlText(Item(options, IDC_OPT_REMOTE_TOKEN));
    EXPECT_TRUE(std::regex_match(WideToUtf8(token), std::regex("[A-Za-z0-9_-]{43}"))) << WideToUtf8(token);
    PostMessageW(Item(options, IDC_OPT_REMOTE_COPY), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil(5000, [&] { return ClipboardText() == token; })) << "Copy puts the token on the clipboard";

    Check(options, IDC_OPT_REMOTE_ON, true);
    SetText(options, IDC_OPT_REMOTE_PORT, std::to_wstring(port));
    ClickItem(options, IDOK);
    ASSERT_TRUE(WaitDialogGone(options));
    const std::wstring saved = Settings();
    EXPECT_NE(saved.find(L"RemoteOn=1"), std::wstring::npos);
    EXPECT_NE(saved.find(L"RemotePort=" + std::to_wstring(port)), std::wstring::npos);
    EXPECT_NE(saved.find(L"RemoteToken=" + token), std::wstring::npos);
    EXPECT_NE(AskVersion(port, WideToUtf8(token)).find("\"version\":\"1.2.0\""), std::string::npos);
    EXPECT_NE(AskVersion(port, "other").find("Unauthorized"), std::string::npos);

    // Opened again: the token is kept but not shown; New token shows a new one.
    options = OpenRemotePage();
    ASSERT_NE(options, nullptr);
    EXPECT_NE(ControlText(Item(options, IDC_OPT_REMOTE_TOKEN)), token);
    EXPECT_FALSE(IsWindowEnabled(Item(options, IDC_OPT_REMOTE_COPY)));
    // A port that does not exist is refused; nothing changes.
    SetText(options, IDC_OPT_REMOTE_PORT, L"70000");
    ClickItem(options, IDOK);
    EXPECT_NE(AnswerMessageBox(vonu_.id(), Translate(L"Options"), IDOK, options).find(L"65535"), std::wstring::npos);
    SetText(options, IDC_OPT_REMOTE_PORT, std::to_wstring(port));
    Check(options, IDC_OPT_REMOTE_ON, false);
    ClickItem(options, IDOK);
    ASSERT_TRUE(WaitDialogGone(options));
    EXPECT_EQ(AskVersion(port, WideToUtf8(token)), "(refused)") << "off: the port is closed";
    EXPECT_NE(Settings().find(L"RemoteToken=" + token), std::wstring::npos) << "the token stays for the next time";
}

}  // namespace
}  // namespace vonu
