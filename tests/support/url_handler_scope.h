// Makes a test program the shell's handler of http and https addresses (what ShellExecute
// "open" starts for a web page) for one scope, and puts the previous handler back after, so
// nothing the program under test opens reaches a real browser.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vonu::test {

class UrlHandlerScope {
public:
    // `command`: the open command, with "%1" for the address.
    explicit UrlHandlerScope(const std::wstring& command) {
        for (const wchar_t* scheme : {L"http", L"https"}) {
            const std::wstring key = std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
            wchar_t old[2048] = {};
            DWORD bytes = sizeof old;
            const bool had = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, old,
                                          &bytes) == ERROR_SUCCESS;
            saved_.push_back({key, had ? std::wstring(old) : std::wstring(), had});
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
                RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, command.c_str(),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        }
    }
    ~UrlHandlerScope() {
        for (const Saved& s : saved_) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, s.key.c_str(), nullptr);
            if (s.had)
                RegSetKeyValueW(HKEY_LOCAL_MACHINE, s.key.c_str(), nullptr, REG_SZ, s.value.c_str(),
                                static_cast<DWORD>((s.value.size() + 1) * sizeof(wchar_t)));
            else
                RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, s.key.c_str(), nullptr);
        }
    }
    UrlHandlerScope(const UrlHandlerScope&) = delete;
    UrlHandlerScope& operator=(const UrlHandlerScope&) = delete;

private:
    struct Saved {
        std::wstring key, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

}  // namespace vonu::test
