// Vonu.exe: the download manager, and the browsers' native messaging host.
#include <windows.h>

#include "app/startup.h"
#include "ui/modeless_dialogs.h"

// When StartUp returns false the loop is skipped and the exit code comes from the session.
// Otherwise the code is the wParam of WM_QUIT. ExitApp runs either way.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    vonu::AppSession session;
    int exitCode = 0;
    if (vonu::StartUp(instance, GetCommandLineW(), session)) {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // Shortcut keys go to the main window before modeless dialogs see the message.
            if (session.accelerators && TranslateAcceleratorW(session.mainWindow, session.accelerators, &msg))
                continue;
            if (vonu::HandleModelessDialogMessage(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    } else {
        exitCode = session.exitCode;
    }
    vonu::ExitApp(session);
    return exitCode;
}
