// The "Remote control" page of Options: the switch, the port, the secret token (made here:
// 32 random bytes in Base64url, shown only when it is new, with Copy to take it to the
// client), and "Only from this computer". The server itself (remote/) sits a layer above the
// windows: start-up installs its apply and problem functions here, and OK applies the
// settings through them. User-interface thread.
#pragma once

#include <windows.h>

#include <string>

#include "model/settings.h"

namespace vonu {

struct RemotePageHooks {
    void (*apply)() = nullptr;            // (re)starts or stops the server from the settings
    std::wstring (*problem)() = nullptr;  // why the last start failed; empty when none
};
void SetRemotePageHooks(const RemotePageHooks& hooks);
// After OK stored the settings; nothing until start-up installed the hooks.
void ApplyRemoteSettings();

// A new token: 32 random bytes from the system's generator in Base64url (43 characters);
// empty if the generator fails.
std::wstring NewRemoteToken();

// `page` is the page's dialog; `s` the dialog's settings, which keep the token: Fill makes
// one when there is none yet and shows it (an older one stays hidden), New token replaces
// it, and Read takes the other controls.
void FillRemotePage(HWND page, EditedSettings& s);
void ReadRemotePage(HWND page, EditedSettings& s);
// Copy and New token; false for other controls.
bool OnRemotePageCommand(HWND page, int id, EditedSettings& s);

}  // namespace vonu
