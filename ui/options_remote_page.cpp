/*
 * Builds and reads the remote-control page of Options and makes its secret token. FillRemotePage
 * copies the edited settings into the controls and makes a token when the settings hold none;
 * OnRemotePageCommand copies or replaces it; ReadRemotePage writes the switch, the local-only box
 * and a valid port back. The token lives only in the EditedSettings passed in. The server's apply
 * and problem functions sit in one function-local static set by SetRemotePageHooks, and each use
 * checks the pointer before calling it.
 */
#include "ui/options_remote_page.h"

#include <windowsx.h>
#include <bcrypt.h>

#include <cstring>
#include <string>

#include "engine/server_digest.h"
#include "l10n/localization.h"
#include "ui/dialog_controls.h"
#include "ui/resource.h"

namespace vonu {
namespace {

// A function-local static, so the hooks exist on first use, start as two null pointers and are
// replaced whole by SetRemotePageHooks.
RemotePageHooks& Hooks() {
    static RemotePageHooks hooks;
    return hooks;
}

// The box shows the token only when it was made while the dialog is open; an older one
// stays hidden, and Copy works only on a token shown.
void ShowToken(HWND page, const std::wstring& token, bool fresh) {
    // A fresh token shows its own text, which is empty if the generator failed; a stored one shows
    // the translated placeholder, or nothing when it is empty.
    SetDlgItemTextW(page, IDC_OPT_REMOTE_TOKEN,
                    fresh ? token.c_str() : token.empty() ? L"" : Translate(L"(hidden: make a new token to see it)"));
    // Copy is enabled only for a fresh, non-empty token.
    EnableWindow(GetDlgItem(page, IDC_OPT_REMOTE_COPY), fresh && !token.empty());
}

bool CopyText(HWND owner, const std::wstring& text) {
    // Another program may hold the clipboard for a moment (a clipboard manager reading it).
    bool open = false;
    // Up to 10 tries 20 ms apart, so about 200 ms at most; the assignment in the condition ends
    // the loop on the first success.
    for (int attempt = 0; attempt < 10 && !(open = OpenClipboard(owner)); ++attempt) Sleep(20);
    if (!open) return false;
    EmptyClipboard();
    bool done = false;
    // Counts the terminating null: a 43-character token needs 44 * 2 = 88 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        // On success the clipboard owns the memory; on failure it is still ours and is freed
        // below.
        done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!done) GlobalFree(memory);
    }
    CloseClipboard();
    return done;
}

void NewToken(HWND page, EditedSettings& s) {
    s.RemoteToken = NewRemoteToken();
    ShowToken(page, s.RemoteToken, true);
}

}  // namespace

void SetRemotePageHooks(const RemotePageHooks& hooks) { Hooks() = hooks; }

void ApplyRemoteSettings() {
    if (Hooks().apply) Hooks().apply();
}

std::wstring NewRemoteToken() {
    unsigned char bytes[32];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return {};
    const std::string text = EncodeBase64(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes), true);
    // Clears the raw random bytes; the encoded copies in text and in the result remain.
    SecureZeroMemory(bytes, sizeof bytes);
    // Widens byte by byte, which works because Base64 output is ASCII.
    return std::wstring(text.begin(), text.end());
}

void FillRemotePage(HWND page, EditedSettings& s) {
    Button_SetCheck(GetDlgItem(page, IDC_OPT_REMOTE_ON), s.RemoteOn ? BST_CHECKED : BST_UNCHECKED);
    Button_SetCheck(GetDlgItem(page, IDC_OPT_REMOTE_LOCAL), s.RemoteLocalOnly ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(page, IDC_OPT_REMOTE_PORT, std::to_wstring(s.RemotePort).c_str());
    // Five digits hold 65535; ReadRemotePage still refuses 0 and 65536 to 99999.
    SendDlgItemMessageW(page, IDC_OPT_REMOTE_PORT, EM_LIMITTEXT, 5, 0);
    ReadLeftToRight(GetDlgItem(page, IDC_OPT_REMOTE_TOKEN));
    // No token yet: it is made now, so it can be shown and copied.
    if (s.RemoteToken.empty())
        NewToken(page, s);
    else
        ShowToken(page, s.RemoteToken, false);
    const std::wstring problem = Hooks().problem ? Hooks().problem() : std::wstring();
    SetDlgItemTextW(page, IDC_OPT_REMOTE_STATUS, problem.c_str());
}

void ReadRemotePage(HWND page, EditedSettings& s) {
    s.RemoteOn = Button_GetCheck(GetDlgItem(page, IDC_OPT_REMOTE_ON)) == BST_CHECKED;
    s.RemoteLocalOnly = Button_GetCheck(GetDlgItem(page, IDC_OPT_REMOTE_LOCAL)) == BST_CHECKED;
    BOOL number = FALSE;
    const UINT port = GetDlgItemInt(page, IDC_OPT_REMOTE_PORT, &number, FALSE);
    if (number && port >= 1 && port <= 65535) s.RemotePort = port;  // else the page check refused it
}

bool OnRemotePageCommand(HWND page, int id, EditedSettings& s) {
    switch (id) {
        case IDC_OPT_REMOTE_COPY:
            // The copy's result is ignored; the command counts as handled either way.
            CopyText(page, s.RemoteToken);
            return true;
        case IDC_OPT_REMOTE_NEW:
            NewToken(page, s);
            return true;
    }
    return false;
}

}  // namespace vonu
