// The Windows side of the remote-control client test (tests/remote/aria2_client.mjs): it
// prepares the test prefix's data folder with remote control on, starts the real Vonu.exe
// and ends it again, as a user and a script would.
//
//   remote_driver.exe seed PORT TOKEN   an empty list, English, remote control on that port
//   remote_driver.exe start             starts Vonu.exe and waits for its main window
//   remote_driver.exe balloon TEXT      exit 0 when a tray balloon showing TEXT appears within 10 s
//   remote_driver.exe stop              closes open dialogs, exits Vonu, waits for its end
//   remote_driver.exe clear             removes the seeded files
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/browser/running_vonu.h"
#include "tests/support/process.h"
#include "tests/support/remote_controls.h"
#include "tests/support/sample_list.h"

using namespace vonu::test;

namespace {

int Fail(const char* why) {
    std::fprintf(stderr, "remote_driver: %s\n", why);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"seed" && argc == 4) {
        SeedVonuData(L"", std::wstring(L"Language=en\r\nShowProgress=0\r\nShowComplete=0\r\nRemoteOn=1\r\n") +
                              L"RemotePort=" + argv[2] + L"\r\nRemoteToken=" + argv[3] + L"\r\n");
        return 0;
    }
    if (command == L"clear") {
        ClearVonuData();
        return 0;
    }
    if (command == L"start") {
        Process vonu = StartVonu(L"");
        if (!vonu.started()) return Fail("Vonu.exe did not start");
        return WaitForMainWindow(vonu.id(), 30000) ? 0 : Fail("no main window");
    }
    if (command == L"balloon" && argc == 3) {
        const std::wstring text = argv[2];
        const bool shown = WaitUntil(10000, [&] {
            for (const ShownBalloon& b : ShownBalloons())
                if (b.text.find(text) != std::wstring::npos) return true;
            return false;
        });
        return shown ? 0 : Fail("no balloon showed the text");
    }
    if (command == L"stop") return ExitRunningVonu() ? 0 : Fail("Vonu did not exit");
    return Fail("usage: remote_driver.exe seed PORT TOKEN | start | balloon TEXT | stop | clear");
}
