// Test tool: starts the real Vonu.exe on the test desktop in English or Arabic with one
// download stopped at 40 % whose address has expired, and holds on screen, for
// fresh_address_screenshot.sh: New Download for a fresh address of the same file, with
// "Resume the unfinished download" shown once the probe has found it ("resume"), and the
// main window while Refresh address waits, the row reading "Waiting for a fresh address"
// ("waiting"; the shell's web handler is browser_standin.exe, so no real browser opens).
// Stop then ends the wait.
//
//   fresh_address_shot.exe en|ar FOLDER
// For each step writes FOLDER\STEP.ready when it is up and waits for FOLDER\STEP.done (at
// most 60 s). Exits 0 when every step came up in the language's direction, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "l10n/language.h"
#include "l10n/localization.h"
#include "ui/resource.h"
#include "ui/row_texts.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/remote_dialogs.h"
#include "tests/support/sample_list.h"
#include "tests/support/test_servers.h"
#include "tests/support/url_handler_scope.h"

using namespace vonu;
using namespace vonu::test;

namespace {

std::wstring FolderOfThisProgram() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring path = self;
    return path.substr(0, path.rfind(L'\\'));
}

bool Fail(const char* step, const char* what) {
    std::fprintf(stderr, "%s: %s\n", step, what);
    return false;
}

bool Run(DWORD pid, HWND window, HWND list, bool arabic, const std::wstring& folder) {
    PostMessageW(window, WM_COMMAND, ID_TASKS_ADD_DOWNLOAD, 0);
    HWND address = WaitForProcessDialog(pid, Translate(L"Add a download link"));
    if (!address) return Fail("resume", "the address dialog did not open");
    SetItemText(address, IDC_ADDRESS_EDIT, FaultUrl(L"/seg/movie.bin?size=4194304&seed=41&etag=1&tag=fresh-shot"));
    ClickItem(address, IDOK);
    HWND added = WaitForProcessDialog(pid, Translate(L"New Download"), 15000);
    if (added && !WaitUntil(15000, [&] { return IsWindowVisible(GetDlgItem(added, IDC_ND_RESUME)) != FALSE; }))
        return Fail("resume", "New Download offers no unfinished download");
    if (!HoldForScreenshot(added, arabic, folder, "resume")) return false;
    ClickItem(added, IDCANCEL);
    WaitDialogGone(added);

    UrlHandlerScope browser(L"\"" + FolderOfThisProgram() + L"\\browser_standin.exe\" \"%1\"");
    ListViewSelect(list, {0});
    PostMessageW(window, WM_COMMAND, ID_FILE_REFRESH_ADDRESS, 0);
    const std::wstring waiting = Translate(L"Waiting for a fresh address");
    if (!WaitUntil(10000, [&] { return ListViewText(list, 0, kColumnStatus) == waiting; }))
        return Fail("waiting", "the row does not say it waits");
    // Wide enough for the whole status, as a user widens the column to read it.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, kColumnStatus, MAKELPARAM(240, 0));
    ListViewSelect(list, {});  // the row on the list's own background, as the OCR reads best
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (!HoldForScreenshot(window, arabic, folder, "waiting")) return false;
    ListViewSelect(list, {0});
    PostMessageW(window, WM_COMMAND, ID_FILE_STOP, 0);
    if (!WaitUntil(10000, [&] { return ListViewText(list, 0, kColumnStatus) != waiting; }))
        return Fail("waiting", "Stop did not end the wait");
    DeleteFileW((FolderOfThisProgram() + L"\\browser_standin.exe.args").c_str());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fresh_address_shot.exe en|ar FOLDER\n");
        return 2;
    }
    const bool arabic = std::wstring(argv[1]) == L"ar";
    if (!Servers().ok || !MainWindows().empty()) {
        std::fprintf(stderr, "no test servers, or another Vonu runs in this prefix\n");
        return 1;
    }
    SetArabicInterface(arabic);
    // Stopped at 40 % (1677722 of 4194304 bytes) from an address that expired long ago.
    const std::wstring list =
        L"[D1]\r\nUrl=" + FaultUrl(L"/seg/movie.bin?size=4194304&seed=41&etag=1&expires=1&tag=expired-shot") +
        L"\r\nReferer=" + FaultUrl(L"/status/200?page=shot") +
        L"\r\nFile=movie.bin\r\nPath=C:\\Downloads\\movie.bin\r\nCat=General\r\nSize=4194304\r\nRes=1\r\n"
        L"Probed=1\r\nState=2\r\nAdded=134413227000000000\r\nConn=1\r\nSegs=0,4194303,1677722;\r\n"
        L"Validator=\"4194304-41\"\r\n\r\n[Q1]\r\nName=Default queue\r\nMaxActive=3\r\n\r\n";
    SeedVonuData(list, std::wstring(arabic ? L"Language=ar\r\n" : L"Language=en\r\n") +
                           L"ShowProgress=0\r\nBaseDir=C:\\Downloads\r\n");
    Process vonu = StartVonu(L"");
    VonuWindow v;
    const bool up = vonu.started() && WaitForVonuWindow(vonu.id(), 1, &v);
    const bool ok = up && Run(vonu.id(), v.main, v.list, arabic, argv[2]);
    if (vonu.started()) ExitVonu(vonu, v.main);
    ClearVonuData();
    return ok ? 0 : 1;
}
