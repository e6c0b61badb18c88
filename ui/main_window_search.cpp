/*
 * Finds the program's running main window from any process by enumerating top-level windows for
 * the window property and, when a program path is given, comparing each candidate's process image
 * file with it. Paths are compared after both sides are normalised, so a "\\?\" form, a relative
 * form and a short 8.3 name of the same file match. ProgramRunning looks only for the
 * single-instance mutex and touches no window.
 */
#include "ui/main_window_search.h"

#include "model/text_case.h"
#include "model/unique_handle.h"

namespace vonu {
namespace {

// "\\?\C:\a" and "\\?\UNC\s\x" in their plain forms, made full ("." and "..", "/"),
// then long (8.3 short names expanded, when the file exists).
std::wstring NormalPath(std::wstring_view path) {
    std::wstring plain(path);
    // Strips the 8-character "\\?\UNC\" prefix and puts back "\\", so "\\?\UNC\s\x" becomes
    // "\\s\x".
    if (plain.starts_with(L"\\\\?\\UNC\\"))
        plain = L"\\\\" + plain.substr(8);
    else if (plain.starts_with(L"\\\\?\\"))
        plain.erase(0, 4);
    std::wstring full(32768, L'\0');
    DWORD n = GetFullPathNameW(plain.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // A count at or above the buffer size means the result did not fit, so the input of that step
    // is returned.
    if (n == 0 || n >= full.size()) return plain;
    full.resize(n);
    std::wstring longer(32768, L'\0');
    n = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (n == 0 || n >= longer.size()) return full;
    longer.resize(n);
    return longer;
}

}  // namespace

bool ProgramRunning() {
    // Open only, never take: taking it, even for a moment, would make an instance starting
    // just then believe another one runs, and end.
    KernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, kSingleInstanceMutex));
    return static_cast<bool>(mutex);
}

HWND FindMainWindow() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            // Returning TRUE goes on to the next window; FALSE ends the enumeration at the first
            // match.
            if (!GetPropW(w, kMainWindowProperty)) return TRUE;
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND FindMainWindowOf(const std::wstring& programPath) {
    if (programPath.empty()) return nullptr;
    struct Search {
        std::wstring program;
        HWND found = nullptr;
    } search{NormalPath(programPath)};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            if (!GetPropW(w, kMainWindowProperty)) return TRUE;
            auto* s = reinterpret_cast<Search*>(p);
            // A process that cannot be opened gives an empty path, and SameFilePath rejects empty
            // paths, so such a window is passed over.
            if (!SameFilePath(WindowProgramPath(w), s->program)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowProgramPath(HWND window) {
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(window, &pid) || !pid) return {};
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return {};
    path.resize(size);
    return path;
}

bool SameFilePath(std::wstring_view a, std::wstring_view b) {
    if (a.empty() || b.empty()) return false;
    // Case is ignored after normalising, so "C:\A\B.EXE" and "c:\a\b.exe" match.
    return EqualsNoCase(NormalPath(a), NormalPath(b));
}

void BringForward(HWND window) {
    ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(window);
}

}  // namespace vonu
