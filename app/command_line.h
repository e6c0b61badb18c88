// The main program's command line. Each switch is found as a case-sensitive substring
// anywhere in the whole line, in any order (browsers put their own arguments around ours).
//
// Download addresses and the options that go with them are whole arguments (split by the
// Windows rules, CommandLineToArgvW): an argument is an address only when all of it is one
// with a download scheme and a host (http, https, ftp). Arguments taken as addresses or add options are
// left out of the switch search, so an address holding "/tray" starts nothing hidden. A line
// without any of them is searched whole, exactly as before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vonu {

// What the command line asks to add (app/command_line_add.h sends it to the running program).
struct AddRequest {
    std::vector<std::wstring> addresses;  // in the order given
    // One English sentence per argument that names another scheme or is no whole address.
    std::vector<std::wstring> refused;
    std::wstring folder;    // "/folder=PATH"
    std::wstring name;      // "/name=NAME"
    std::wstring queue;     // "/queue=NAME"
    std::wstring checksum;  // "/checksum=VALUE"
    std::wstring input;     // "/input=FILE": a list file of addresses
    bool start = false;     // "/start": start at once, no dialog
    bool later = false;     // "/later": into the queue, no dialog

    // Any address, refused address or add option was given: the line is an add, not a start.
    bool requested = false;
};

struct CommandLine {
    bool host = false;     // a browser started us as its native messaging host
    bool restart = false;  // wait for the previous instance to exit (after an update)
    bool tray = false;     // start hidden in the notification area, if MinToTray is on
    bool updated = false;  // just updated: show the "Update installed" balloon
    AddRequest add;        // not read in host mode
};

CommandLine ParseCommandLine(std::wstring_view line);

}  // namespace vonu
