// Work another thread hands to the user-interface thread (remote control's changes to the
// list run the control operations, which belong to that thread). A call waits in a queue, a
// kUiCallMessage tells the main window, and its handler runs the calls between messages.
//
// The calling thread waits for its call and checks its cancel flag every 100 ms: a call not
// yet begun is then dropped; one that has begun is waited for (it is short and never waits
// for the user). Once the main window is destroyed, queued calls are dropped and new ones
// refused, so no caller waits on a window that is gone; from the start of the exit (the
// main window's exiting or shut-down flag) calls are dropped instead of run.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

namespace vonu {

struct MainWindow;

inline constexpr UINT kUiCallMessage = WM_APP + 6;

// The main window's state, or null when a caller runs the call itself (a test without one).
using UiCall = std::function<void(MainWindow*)>;

// Any thread but the user-interface thread. True when the call ran to its end.
bool RunOnUiThread(const UiCall& call, const std::atomic<bool>& cancel);

// User-interface thread: the main window opens the queue when it is made, runs it on
// kUiCallMessage and closes it when it is destroyed.
void OpenUiCalls(HWND mainWindow);
void RunUiCalls(MainWindow& w);
void CloseUiCalls();

}  // namespace vonu
