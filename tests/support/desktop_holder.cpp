// Keeps the test prefix's virtual desktop open for the whole test run. Started by
// scripts/test.sh before ctest, with its output in the Wine log, and ended with the prefix's
// wineserver.
//
// Why: Wine closes a virtual desktop a few seconds after the last process using it ends, and
// the next program that needs one starts a new desktop process, which inherits that
// program's standard output. When that program is a test, ctest waits for the pipe to close,
// that is, until every other window test of the run lets the desktop go, and the test runs
// into its time-out although its body ended in milliseconds (measured: a proxy-script test
// whose OLE window made it the first user of the desktop passed in 359 ms and ran into its
// 120 s limit). Held open from here, no test ever starts a desktop.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Asking for the desktop window is what makes Wine start the desktop and attach this
    // process to it; nothing is shown.
    if (!GetDesktopWindow()) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
