// Reaching the running main program from another process of the same program file (the
// native messaging host, the command line): finding its main window, starting it hidden in
// the notification area when none runs, and sending it a hand-over record
// (ui/hand_over_record.h). Any thread of a process that has no main window of its own.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vonu {

// The running program's main window: one that carries the property and whose process runs
// this very program file. A window another program made to look like it would be handed the
// address and the browser's cookies; it counts as no program running.
HWND FindOwnMainWindow();

// Vonu.exe beside this program file, started with "/tray"; its main window once it exists
// (waiting up to about 15 s), or null. A cut path of our own would name another file: then
// nothing is started.
HWND StartMainProgram();

// Sends the record text (with its NUL) under the data word; the window's answer, or nothing
// when it did not answer within 5 seconds.
std::optional<LRESULT> SendHandOver(HWND window, ULONG_PTR dataWord, const std::wstring& record);

}  // namespace vonu
