/*
 * Finds and drives the dialogs and message boxes another process shows, using only messages that
 * the system carries across processes, so no memory is allocated in the target. TopWindows is the
 * base of every search: it filters the visible top-level windows by owning process, class and
 * title suffix, and the Wait helpers poll it until a match appears or the time runs out. Control
 * texts go through SendMessageTimeoutW, so a hung target yields empty results instead of blocking
 * the test, and clicks are posted. AnswerMessageBox combines these steps: it finds the box, waits
 * for its text, clicks a button and waits for the box to go.
 */
#include "tests/support/remote_dialogs.h"

#include <cstdio>
#include <cstring>

#include "tests/support/process.h"
#include "tests/support/window_helpers.h"

namespace vonu::test {

namespace {

// An empty `end` always matches, which is how an empty title suffix selects every title.
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Search holds references to the caller's strings; this works only because EnumWindows finishes
// all its callbacks before it returns.
std::vector<HWND> TopWindows(DWORD pid, const std::wstring& className, const std::wstring& titleEnd) {
    struct Search {
        DWORD pid;
        const std::wstring& className;
        const std::wstring& titleEnd;
        std::vector<HWND> found;
    } search{pid, className, titleEnd, {}};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && IsWindowVisible(w) && WindowClass(w) == s->className &&
                EndsWith(ControlText(w), s->titleEnd))
                s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForTopWindow(DWORD pid, const std::wstring& className, const std::wstring& titleEnd,
                      DWORD milliseconds) {
    HWND found = nullptr;
    WaitUntil(milliseconds, [&] {
        const std::vector<HWND> all = TopWindows(pid, className, titleEnd);
        found = all.empty() ? nullptr : all.front();
        return found != nullptr;
    });
    return found;
}

// TopWindows only checks that the title ends with `title`; the equality test then rejects longer
// titles that merely end with it.
HWND WaitForProcessDialog(DWORD pid, const std::wstring& title, DWORD milliseconds) {
    HWND found = nullptr;
    WaitUntil(milliseconds, [&] {
        for (HWND w : TopWindows(pid, L"#32770", title))
            if (ControlText(w) == title) {
                found = w;
                break;
            }
        return found != nullptr;
    });
    return found;
}

bool WaitDialogGone(HWND dialog, DWORD milliseconds) {
    return WaitUntil(milliseconds, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
}

// The list is enumerated again on each pass because cancelling one dialog can bring up another; an
// empty list ends the loop before `most` passes.
void CancelOpenDialogs(DWORD pid, int most) {
    for (int i = 0; i < most; ++i) {
        const std::vector<HWND> open = TopWindows(pid, L"#32770");
        if (open.empty()) return;
        PostMessageW(open.front(), WM_COMMAND, IDCANCEL, 0);
        WaitDialogGone(open.front(), 3000);
    }
}

// `copied` is the number of characters the window reported, so the text is cut to that length; a
// failed or timed-out send gives an empty string.
std::wstring ControlText(HWND control) {
    wchar_t text[4096] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                             &copied))
        return {};
    return std::wstring(text, static_cast<size_t>(copied));
}

std::wstring ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return L"(no control " + std::to_wstring(id) + L")";
    return ControlText(item);
}

void SetItemText(HWND dialog, int id, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
}

// When the control is missing, IsWindow is false, so the wait ends at once and the posted click
// goes to a null window.
void ClickItem(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A button can be disabled for a moment (New Download opened from outside arms its
    // buttons a second after it shows); a user waits for it, and so does the click.
    WaitUntil(10000, [&] { return !IsWindow(button) || IsWindowEnabled(button); });
    PostMessageW(button, BM_CLICK, 0, 0);
}

// If the send fails, `state` stays 0, which reads as unchecked.
bool ItemChecked(HWND dialog, int id) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

// CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is posted to the dialog by hand, with
// the box's handle as the lParam.
void SelectComboEntry(HWND dialog, int id, int index) {
    HWND box = GetDlgItem(dialog, id);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &result);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

// The keyboard focus is tracked per thread, so it is read from the GUI thread that owns the
// dialog.
HWND FocusedControl(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

std::wstring MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

// The loop keeps the last matching window in z-order and skips `except`, the owning dialog that
// shares the title.
std::wstring AnswerMessageBox(DWORD pid, const std::wstring& title, int button, HWND except) {
    HWND box = nullptr;
    WaitUntil(10000, [&] {
        for (HWND w : TopWindows(pid, L"#32770", title))
            if (w != except && ControlText(w) == title) box = w;
        return box != nullptr;
    });
    if (!box) return L"(no message box)";
    // The box fills its text while it opens; wait for it.
    std::wstring text;
    WaitUntil(3000, [&] {
        text = MessageBoxText(box);
        return !text.empty();
    });
    ClickItem(box, button);
    WaitDialogGone(box);
    return text;
}

// The direction test compares whether WS_EX_LAYOUTRTL is set with `arabic`. The step name is
// widened byte by byte, so it must be plain ASCII. The function returns true after the 60 s wait
// whether or not the .done file appeared.
bool HoldForScreenshot(HWND dialog, bool arabic, const std::wstring& folder, const char* step) {
    if (!dialog) {
        std::fprintf(stderr, "%s: the dialog did not open\n", step);
        return false;
    }
    if (((GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0) != arabic) {
        std::fprintf(stderr, "%s: the dialog has the wrong direction\n", step);
        return false;
    }
    Sleep(700);  // Wine's painting
    const std::wstring base = folder + L"\\" + std::wstring(step, step + std::strlen(step));
    HANDLE file = CreateFileW((base + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    WaitUntil(60000, [&] { return GetFileAttributesW((base + L".done").c_str()) != INVALID_FILE_ATTRIBUTES; });
    return true;
}

}  // namespace vonu::test
