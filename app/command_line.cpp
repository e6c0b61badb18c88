#include "app/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "browser/extension_ids.h"
#include "model/hosts.h"

namespace vonu {
namespace {

struct Switches {
    bool restart = false, tray = false, updated = false;
};

Switches FindSwitches(std::wstring_view text) {
    auto has = [text](std::wstring_view s) { return text.find(s) != std::wstring_view::npos; };
    return {has(L"/restart"), has(L"/tray"), has(L"/updated")};
}

std::vector<std::wstring> SplitArguments(std::wstring_view line) {
    std::vector<std::wstring> out;
    const std::wstring text(line);
    int count = 0;
    // An empty text would make it return the program's own path instead.
    if (text.find_first_not_of(L" \t") == std::wstring::npos) return out;
    if (LPWSTR* argv = CommandLineToArgvW(text.c_str(), &count)) {
        out.assign(argv, argv + count);
        LocalFree(argv);
    }
    return out;
}

// A download address (model/hosts.h) with a host, taking the whole argument: no blank or
// control character inside.
bool IsWholeAddress(std::wstring_view a) {
    if (!IsDownloadAddress(a) || HostOfAddress(a).empty()) return false;
    for (wchar_t c : a)
        if (c <= L' ' || c == 0x7F || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A)) return false;
    return true;
}

// "/name=VALUE" style options: the value, when `argument` is that option.
bool TakeValue(const std::wstring& argument, std::wstring_view option, std::wstring& value) {
    if (!argument.starts_with(option)) return false;
    value = argument.substr(option.size());
    return true;
}

// True when the argument belongs to the add request.
bool TakeAddArgument(const std::wstring& a, AddRequest& add) {
    if (IsWholeAddress(a)) {
        add.addresses.push_back(a);
        return true;
    }
    if (a.find(L"://") != std::wstring::npos) {
        add.refused.push_back(L"\"" + a + L"\" is not a download address (http, https or ftp).");
        return true;
    }
    if (a == L"/start") return add.start = true;
    if (a == L"/later") return add.later = true;
    return TakeValue(a, L"/folder=", add.folder) || TakeValue(a, L"/name=", add.name) ||
           TakeValue(a, L"/queue=", add.queue) || TakeValue(a, L"/checksum=", add.checksum) ||
           TakeValue(a, L"/input=", add.input);
}

}  // namespace

CommandLine ParseCommandLine(std::wstring_view line) {
    auto has = [line](std::wstring_view text) { return line.find(text) != std::wstring_view::npos; };
    CommandLine c;
    c.host = has(kChromiumOriginPrefix) || has(kFirefoxExtensionId);
    std::wstring rest;
    // The host takes no addresses, and spends nothing on splitting the line.
    const std::vector<std::wstring> arguments = c.host ? std::vector<std::wstring>() : SplitArguments(line);
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The first argument is the program itself.
        if (i > 0 && TakeAddArgument(arguments[i], c.add)) {
            c.add.requested = true;
            continue;
        }
        if (!rest.empty()) rest += L' ';
        rest += arguments[i];
    }
    const Switches s = FindSwitches(c.add.requested ? std::wstring_view(rest) : line);
    c.restart = s.restart;
    c.tray = s.tray;
    c.updated = s.updated;
    return c;
}

}  // namespace vonu
