// Test tool for tests/browser/chromium_test.py: the Windows side of the Chromium test, run
// under Wine between the browser's steps. It prepares and starts the real Vonu.exe, checks
// the New Download dialog that a hand-over opened, and ends the program again.
//
//   chromium_driver.exe seed en|ar [BASEDIR]
//                                      the data folder: an empty list, that language (and
//                                      that download folder)
//   chromium_driver.exe start          starts Vonu.exe and waits for its main window
//   chromium_driver.exe none           exit 0 when no main window exists
//   chromium_driver.exe dialog URL [NAME]
//                                      waits up to 30 s for New Download showing URL (and a
//                                      path ending in NAME), prints "visible" or "hidden" (the
//                                      main window), cancels it
//   chromium_driver.exe shown          waits up to 30 s for New Download, prints its address
//                                      and file name on two lines, cancels it
//   chromium_driver.exe fill           hands distinct addresses over until the program
//                                      refuses one (its pending list is full while a dialog is
//                                      open); prints how many it took
//   chromium_driver.exe accept URL     waits up to 30 s for New Download showing URL and
//                                      presses Download Now
//   chromium_driver.exe exitat PERCENT waits up to 60 s for the first row to reach PERCENT,
//                                      then exits Vonu (the download stays, stopped); prints
//                                      the percent it had
//   chromium_driver.exe resume URL     waits up to 30 s for New Download showing URL to offer
//                                      "Resume the unfinished download", takes it, waits up
//                                      to 60 s for the first row to be Complete; prints the
//                                      number of rows and the first row's name on two lines
//   chromium_driver.exe stop           closes open dialogs, exits Vonu, waits for its end
//   chromium_driver.exe clear          removes the seeded files
// Exit status 0 on success, 1 with the reason on stderr.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/browser/running_vonu.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/remote_dialogs.h"
#include "tests/support/sample_list.h"
#include "ui/hand_over_record.h"
#include "ui/resource.h"
#include "ui/row_texts.h"

using namespace vonu;
using namespace vonu::test;

namespace {

int Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

DWORD PidOf(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// New Download in either language (the dialog with the address field) of the running
// program, waited for up to 30 s; null without one.
HWND NewDownload() {
    HWND main = WaitForMainWindow(0, 30000);
    if (!main) return nullptr;
    HWND dialog = nullptr;
    WaitUntil(30000, [&] {
        for (HWND w : TopWindows(PidOf(main), L"#32770"))
            if (GetDlgItem(w, IDC_ND_URL)) dialog = w;
        return dialog != nullptr;
    });
    return dialog;
}

int Shown() {
    HWND dialog = NewDownload();
    if (!dialog) return Fail("no New Download dialog");
    const std::wstring path = ItemText(dialog, IDC_ND_PATH);
    std::printf("%ls\n%ls\n", ItemText(dialog, IDC_ND_URL).c_str(), path.substr(path.rfind(L'\\') + 1).c_str());
    ClickItem(dialog, IDCANCEL);
    WaitDialogGone(dialog);
    return 0;
}

int Dialog(const std::wstring& url, const std::wstring& name) {
    HWND main = WaitForMainWindow(0, 30000);
    if (!main) return Fail("no main window");
    HWND dialog = NewDownload();
    if (!dialog) return Fail("no New Download dialog");
    const std::wstring shown = ItemText(dialog, IDC_ND_URL);
    const std::wstring path = ItemText(dialog, IDC_ND_PATH);
    std::printf("%s\n", IsWindowVisible(main) ? "visible" : "hidden");
    ClickItem(dialog, IDCANCEL);
    WaitDialogGone(dialog);
    if (shown != url) {
        std::fprintf(stderr, "the dialog shows %ls\n", shown.c_str());
        return 1;
    }
    if (!name.empty() && !path.ends_with(L"\\" + name)) {
        std::fprintf(stderr, "the dialog's path is %ls\n", path.c_str());
        return 1;
    }
    return 0;
}

HWND FirstList() {
    HWND main = WaitForMainWindow(0, 30000);
    return main ? ChildOfClass(main, L"SysListView32") : nullptr;
}

int Accept(const std::wstring& url) {
    HWND dialog = NewDownload();
    if (!dialog) return Fail("no New Download dialog");
    if (ItemText(dialog, IDC_ND_URL) != url) return Fail("New Download shows another address");
    ClickItem(dialog, IDOK);  // waits until the dialog has armed the button
    return WaitDialogGone(dialog) ? 0 : Fail("New Download stayed open");
}

int ExitAt(double percent) {
    HWND list = FirstList();
    if (!list) return Fail("no list");
    double now = 0;
    if (!WaitUntil(60000, [&] { return (now = _wtof(ListViewText(list, 0, kColumnStatus).c_str())) >= percent; }))
        return Fail("the download did not get that far");
    std::printf("%.2f\n", now);
    return ExitRunningVonu() ? 0 : Fail("Vonu did not exit");
}

int Resume(const std::wstring& url) {
    HWND dialog = NewDownload();
    if (!dialog) return Fail("no New Download dialog");
    if (ItemText(dialog, IDC_ND_URL) != url) return Fail("New Download shows another address");
    HWND resume = GetDlgItem(dialog, IDC_ND_RESUME);
    if (!WaitUntil(30000, [&] { return IsWindowVisible(resume) != FALSE; }))
        return Fail("New Download offers no unfinished download");
    ClickItem(dialog, IDC_ND_RESUME);
    if (!WaitDialogGone(dialog)) return Fail("New Download stayed open");
    HWND list = FirstList();
    if (!list || !WaitUntil(60000, [&] { return ListViewText(list, 0, kColumnStatus) == L"Complete"; }))
        return Fail("the download did not finish");
    std::printf("%d\n%ls\n", ListViewRowCount(list), ListViewText(list, 0, kColumnName).c_str());
    return 0;
}

// The same records the host sends, straight to the main window.
int Fill() {
    HWND main = WaitForMainWindow(0, 30000);
    if (!main) return Fail("no main window");
    for (int taken = 0; taken < 20; ++taken) {
        const std::wstring text =
            HandOverRecordText({L"http://127.0.0.1/fill/" + std::to_wstring(taken) + L".zip", L"", L"", L"", L""});
        COPYDATASTRUCT data{kHandOverId, static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)),
                            const_cast<wchar_t*>(text.c_str())};
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000,
                                 &result))
            return Fail("the main window did not answer");
        if (result == 0) {
            std::printf("%d\n", taken);
            return 0;
        }
        // The first one opens New Download; the rest wait behind it.
        if (taken == 0) WaitUntil(10000, [&] { return !IsWindowEnabled(main); });
    }
    return Fail("twenty hand-overs were all taken");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"seed" && (argc == 3 || argc == 4)) {
        SeedVonuData(L"", L"Language=" + std::wstring(argv[2]) + L"\r\nShowProgress=0\r\nShowComplete=0\r\n" +
                              (argc == 4 ? L"BaseDir=" + std::wstring(argv[3]) + L"\r\n" : L""));
        return 0;
    }
    if (command == L"accept" && argc == 3) return Accept(argv[2]);
    if (command == L"exitat" && argc == 3) return ExitAt(_wtof(argv[2]));
    if (command == L"resume" && argc == 3) return Resume(argv[2]);
    if (command == L"clear") {
        ClearVonuData();
        return 0;
    }
    if (command == L"start") {
        Process vonu = StartVonu(L"");
        if (!vonu.started()) return Fail("Vonu.exe did not start");
        return WaitForMainWindow(vonu.id(), 30000) ? 0 : Fail("no main window");
    }
    if (command == L"none") return MainWindows().empty() ? 0 : Fail("a main window exists");
    if (command == L"dialog" && (argc == 3 || argc == 4)) return Dialog(argv[2], argc == 4 ? argv[3] : L"");
    if (command == L"fill") return Fill();
    if (command == L"shown") return Shown();
    if (command == L"stop") return ExitRunningVonu() ? 0 : Fail("Vonu did not exit");
    return Fail(
        "usage: chromium_driver.exe seed LANG [BASEDIR] | start | none | dialog URL [NAME] | shown | fill | accept URL | "
        "exitat PERCENT | resume URL | stop | clear");
}
