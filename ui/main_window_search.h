// Finding the running program's main window from anywhere: another start of the program, the
// native messaging host and the setup program look for the window that carries
// kMainWindowProperty (the main window sets it when it is created and removes it when it
// goes). Any thread; the window itself is only found and brought forward, never touched.
// Any program can set that property on a window of its own: whoever hands the window data
// (the native messaging host: addresses and cookies) finds it with FindMainWindowOf, which
// also checks which program file the window's process runs.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vonu {

inline constexpr wchar_t kMainWindowProperty[] = L"VonuMainWindow";
// The mutex a running instance holds from its start to its exit (app/single_instance.h).
inline constexpr wchar_t kSingleInstanceMutex[] = L"VonuDownloadManager.Single";

// True while an instance of the program runs (or is starting or restarting): an object
// named kSingleInstanceMutex exists. Kernel objects only: a caller that touches no window,
// the browser host answering a ping, does not load the window DLLs for it, which costs a
// fresh process about 45 ms under Wine. Any program could make an object of that name; it
// learns nothing from the answer, and whoever hands the program data still finds its window
// with FindMainWindowOf.
bool ProgramRunning();

// The first top-level window, in EnumWindows order, that carries kMainWindowProperty.
HWND FindMainWindow();

// The first such window whose process runs the program file `programPath`; windows of any
// other process are passed over. Null when there is none or `programPath` is empty.
HWND FindMainWindowOf(const std::wstring& programPath);

// The full path of the program file the window's process runs (QueryFullProcessImageNameW
// with the least access that allows it); empty when it cannot be learnt.
std::wstring WindowProgramPath(HWND window);

// True when both name the same file as paths do: full, in long form, without a "\\?\"
// prefix, compared without regard to case. Empty paths name nothing.
bool SameFilePath(std::wstring_view a, std::wstring_view b);

// Restores the window if minimised (else shows it) and brings it to the foreground.
void BringForward(HWND window);

}  // namespace vonu
