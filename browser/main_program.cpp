#include "browser/main_program.h"

#include "browser/program_file.h"
#include "ui/main_window_search.h"

namespace vonu {
namespace {

constexpr DWORD kSendTimeoutMs = 5000;
constexpr int kWindowPolls = 150;  // 100 ms apart: about 15 seconds
constexpr DWORD kSettleMs = 300;   // a found window finishes its start before the record

// Firefox runs its host inside a job it ends with the host, and a program started from
// there would end too: it is started outside the job when the job allows that, and inside
// it otherwise. (Wine has no such jobs; only Windows shows the difference.)
bool StartProgram(const std::wstring& program) {
    std::wstring line = L"\"" + program + L"\" /tray";
    BOOL inJob = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
    for (DWORD flags : {inJob ? DWORD{CREATE_BREAKAWAY_FROM_JOB} : DWORD{0}, DWORD{0}}) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                           &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return true;
        }
        if (!flags) break;  // refused without breaking away too
    }
    return false;
}

}  // namespace

HWND FindOwnMainWindow() { return FindMainWindowOf(UncutProgramPath()); }

HWND StartMainProgram() {
    const std::wstring self = UncutProgramPath();
    if (self.empty()) return nullptr;
    if (!StartProgram(self.substr(0, self.rfind(L'\\') + 1) + L"Vonu.exe")) return nullptr;
    for (int poll = 0; poll < kWindowPolls; ++poll) {
        if (HWND window = FindOwnMainWindow()) {
            Sleep(kSettleMs);
            return window;
        }
        Sleep(100);
    }
    return nullptr;
}

std::optional<LRESULT> SendHandOver(HWND window, ULONG_PTR dataWord, const std::wstring& record) {
    COPYDATASTRUCT data{};
    data.dwData = dataWord;
    data.cbData = static_cast<DWORD>((record.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(record.c_str());
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

}  // namespace vonu
