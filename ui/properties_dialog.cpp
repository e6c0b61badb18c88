#include "ui/properties_dialog.h"

#include <shellapi.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "l10n/display_format.h"
#include "l10n/localization.h"
#include "model/hosts.h"
#include "ui/gdi_handles.h"
#include "ui/localize_window.h"
#include "ui/message_box.h"
#include "ui/resource.h"
#include "ui/shell_open.h"
#include "l10n/text_format.h"
#include "engine/file_digest.h"
#include "engine/url.h"
#include "manager/control.h"
#include "model/checksum.h"
#include "model/download_manager.h"
#include "ui/dialog_controls.h"
#include "ui/fresh_address_wait.h"

namespace vonu {
namespace {

// Posted by the hashing thread to the dialog when the file's digest is ready; the result
// waits in the state, where the dialog takes it on its own thread.
constexpr UINT kDigestReady = WM_APP + 1;

struct PropertiesState {
    DownloadSnapshot download;
    IconHandle icon;
    FontHandle nameFont;
    std::wstring shownChecksum;  // what the checksum box showed at opening
    // "Compute SHA-256" of a Complete file without an expected checksum: the file is hashed
    // on `hashing`, which the dialog cancels and joins before it goes.
    std::thread hashing;
    std::atomic<bool> cancelHashing{false};
    std::mutex resultLock;  // guards `result` between the thread and the dialog
    std::optional<FileDigestResult> result;
    std::wstring computed;  // the file's SHA-256 in hex once known: the button copies it
};

std::wstring NameForShell(const std::wstring& fileName) {
    return fileName.rfind(L'.') == std::wstring::npos ? std::wstring(L"file") : fileName;
}

void ShowShellInfo(HWND dialog, PropertiesState& state) {
    SHFILEINFOW info{};
    const std::wstring name = NameForShell(state.download.fileName);
    // SHGFI_USEFILEATTRIBUTES: by extension only, the file itself is never opened.
    if (SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_LARGEICON | SHGFI_TYPENAME)) {
        state.icon.reset(info.hIcon);
        if (state.icon)
            SendDlgItemMessageW(dialog, IDC_PR_ICON, STM_SETICON, reinterpret_cast<WPARAM>(state.icon.get()), 0);
    }
    SetDlgItemTextW(dialog, IDC_PR_TYPE, info.szTypeName[0] ? info.szTypeName : Translate(L"File"));
}

// An edited address the download cannot take (an empty one, ftp://, no scheme): the change
// of address would keep the old one without a word and the user's edit would be lost, so
// the dialog says so and stays open.
bool RefuseAddress(HWND dialog, const PropertiesState& state, const std::wstring& address) {
    HWND box = GetDlgItem(dialog, IDC_PR_ADDRESS);
    if ((GetWindowLongPtrW(box, GWL_STYLE) & ES_READONLY) || address == state.download.url) return false;
    if (IsWebAddress(address)) return false;
    ShowMessageBox(dialog, L"Enter an address that starts with http:// or https://", L"Vonu",
                   MB_OK | MB_ICONINFORMATION);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    return true;
}

bool ChecksumEditable(HWND dialog) {
    return !(GetWindowLongPtrW(GetDlgItem(dialog, IDC_PR_CHECKSUM), GWL_STYLE) & ES_READONLY);
}

// The checksum box as the user left it: nothing to store when it is read-only or unchanged
// (a value the server or a checksum file gave keeps its source); a text that is not a
// checksum is refused with its sentence and the dialog stays open. True when it may close.
bool TakeChecksum(HWND dialog, const PropertiesState& state, std::optional<ExpectedDigest>& changed) {
    const std::wstring typed = TrimBlanks(DialogItemText(dialog, IDC_PR_CHECKSUM));
    if (!ChecksumEditable(dialog) || typed == state.shownChecksum) return true;
    const ChecksumParse parsed = ParseChecksum(typed);
    if (parsed.ok) {
        changed = parsed.digest;
        return true;
    }
    ShowMessageBox(dialog, TranslateMessageText(parsed.error).c_str(), L"Vonu", MB_OK | MB_ICONINFORMATION);
    HWND box = GetDlgItem(dialog, IDC_PR_CHECKSUM);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    return false;
}

// False when the typed address or checksum was refused (said; the dialog stays).
bool Confirm(HWND dialog, const PropertiesState& state) {
    const std::wstring address = TrimBlanks(DialogItemText(dialog, IDC_PR_ADDRESS));
    if (RefuseAddress(dialog, state, address)) return false;
    std::optional<ExpectedDigest> checksum;
    if (!TakeChecksum(dialog, state, checksum)) return false;
    ChangeAddress(Manager(), state.download.id, address, DialogItemText(dialog, IDC_PR_DESCRIPTION));
    // False only when the download completed meanwhile: its file was then taken as it is.
    if (checksum) (void)SetUserChecksum(Manager(), state.download.id, *checksum);
    EndDialog(dialog, IDOK);
    return true;
}

// An unfinished download that could take a fresh address shows "Refresh address" where
// Open and Open with (of no use before the file exists) stand.
void ShowRefreshAddress(HWND dialog, const DownloadSnapshot& d) {
    const bool refresh = d.state != DownloadState::Complete && d.state != DownloadState::Downloading && !d.video &&
                         !RefreshPageFor(d.referrer, d.url).empty();
    ShowWindow(GetDlgItem(dialog, IDC_PR_REFRESH), refresh ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_PR_OPEN, IDC_PR_OPEN_WITH}) ShowWindow(GetDlgItem(dialog, id), refresh ? SW_HIDE : SW_SHOW);
}

// The button starts hashing the file on a thread of its own; the dialog stays usable.
void StartHashing(HWND dialog, PropertiesState& state) {
    if (state.hashing.joinable()) return;
    EnableWindow(GetDlgItem(dialog, IDC_PR_HASH), FALSE);
    SetDlgItemTextW(dialog, IDC_PR_CHECKSUM_FROM, Translate(L"Computing the file's SHA-256..."));
    const std::wstring path = state.download.path;
    PropertiesState* shared = &state;
    try {
        state.hashing = std::thread([shared, dialog, path] {
            FileDigestResult r = DigestOfFile(path, DigestAlgorithm::Sha256, shared->cancelHashing, {});
            {
                std::lock_guard guard(shared->resultLock);
                shared->result = std::move(r);
            }
            // Only a message goes to the window; the dialog reads the result on its own thread.
            PostMessageW(dialog, kDigestReady, 0, 0);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the button stays for another try.
        SetDlgItemTextW(dialog, IDC_PR_CHECKSUM_FROM, L"");
        EnableWindow(GetDlgItem(dialog, IDC_PR_HASH), TRUE);
    }
}

void OnDigestReady(HWND dialog, PropertiesState& state) {
    std::optional<FileDigestResult> r;
    {
        std::lock_guard guard(state.resultLock);
        r.swap(state.result);
    }
    if (!r || r->cancelled) return;
    if (state.hashing.joinable()) state.hashing.join();  // it has posted: its last act
    HWND button = GetDlgItem(dialog, IDC_PR_HASH);
    if (!r->ok) {
        SetDlgItemTextW(dialog, IDC_PR_CHECKSUM_FROM, TranslateMessageText(r->error).c_str());
        EnableWindow(button, TRUE);
        return;
    }
    state.computed = HexText(r->digest);
    SetDlgItemTextW(dialog, IDC_PR_CHECKSUM, state.computed.c_str());
    SetDlgItemTextW(dialog, IDC_PR_CHECKSUM_FROM, Translate(L"SHA-256 of the file"));
    SetWindowTextW(button, Translate(L"Copy"));
    EnableWindow(button, TRUE);
}

bool CopyToClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory) {
        if (void* target = GlobalLock(memory)) {
            memcpy(target, text.c_str(), bytes);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!placed) GlobalFree(memory);  // the clipboard owns it only once it took it
    }
    CloseClipboard();
    return placed;
}

void OnHashButton(HWND dialog, PropertiesState& state) {
    if (state.computed.empty()) {
        StartHashing(dialog, state);
        return;
    }
    if (CopyToClipboard(dialog, state.computed))
        SetDlgItemTextW(dialog, IDC_PR_CHECKSUM_FROM, Translate(L"Copied to the clipboard"));
}

// The checksum row: an unfinished download's expected value may be typed or changed; a
// finished one shows the value it was checked with, or, without one, offers to compute the
// file's SHA-256 (the box is then narrowed to leave the button its place).
void FillChecksum(HWND dialog, PropertiesState& state) {
    const DownloadSnapshot& d = state.download;
    const bool complete = d.state == DownloadState::Complete;
    state.shownChecksum = ChecksumText(StoredChecksum(d.checksum));
    HWND box = GetDlgItem(dialog, IDC_PR_CHECKSUM);
    ReadLeftToRight(box);
    SendMessageW(box, EM_LIMITTEXT, 200, 0);
    SetWindowTextW(box, state.shownChecksum.c_str());
    SendMessageW(box, EM_SETREADONLY, complete, 0);
    SetDlgItemTextW(dialog, IDC_PR_CHECKSUM_FROM, PropertiesChecksumLine(d).c_str());
    if (!complete || !state.shownChecksum.empty()) return;
    RECT narrow{0, 0, 157, 13};
    MapDialogRect(dialog, &narrow);
    SetWindowPos(box, nullptr, 0, 0, narrow.right, narrow.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(GetDlgItem(dialog, IDC_PR_HASH), SW_SHOW);
}

void Fill(HWND dialog, PropertiesState& state) {
    const DownloadSnapshot& d = state.download;
    ShowShellInfo(dialog, state);
    SetWindowTextW(dialog, FormatText(Translate(L"%s properties"), d.fileName.c_str()).c_str());
    HWND name = GetDlgItem(dialog, IDC_PR_NAME);
    state.nameFont.reset(DerivedFont(name, 5, 4, 600));
    if (state.nameFont) SendMessageW(name, WM_SETFONT, reinterpret_cast<WPARAM>(state.nameFont.get()), FALSE);
    SetWindowTextW(name, d.fileName.c_str());
    SetDlgItemTextW(dialog, IDC_PR_STATUS, PropertiesStatusText(d).c_str());
    SetDlgItemTextW(dialog, IDC_PR_SIZE, PropertiesSizeText(d).c_str());
    SetDlgItemTextW(dialog, IDC_PR_PATH, d.path.c_str());
    SetDlgItemTextW(dialog, IDC_PR_ADDRESS, d.url.c_str());
    SetDlgItemTextW(dialog, IDC_PR_REFERER, d.referrer.empty() ? Translate(L"None") : d.referrer.c_str());
    SetDlgItemTextW(dialog, IDC_PR_DESCRIPTION, d.description.c_str());
    SetDlgItemTextW(dialog, IDC_PR_DATES, PropertiesDatesText(d).c_str());
    for (int id : {IDC_PR_PATH, IDC_PR_ADDRESS, IDC_PR_REFERER}) ReadLeftToRight(GetDlgItem(dialog, id));
    FillChecksum(dialog, state);

    const auto s = d.state;
    const bool complete = s == DownloadState::Complete;
    SendDlgItemMessageW(dialog, IDC_PR_ADDRESS, EM_SETREADONLY, complete || s == DownloadState::Downloading,
                        0);
    SendDlgItemMessageW(dialog, IDC_PR_ADDRESS, EM_LIMITTEXT, 8192, 0);
    EnableWindow(GetDlgItem(dialog, IDC_PR_OPEN), complete);
    EnableWindow(GetDlgItem(dialog, IDC_PR_OPEN_WITH), complete);
    ShowRefreshAddress(dialog, d);
    const int focus = complete ? IDC_PR_OPEN : IDOK;
    SendMessageW(dialog, DM_SETDEFID, focus, 0);
    // The default look moves with DM_SETDEFID; the button styles follow it.
    SendDlgItemMessageW(dialog, IDOK, BM_SETSTYLE, complete ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON, TRUE);
    SendDlgItemMessageW(dialog, IDC_PR_OPEN, BM_SETSTYLE, complete ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(dialog, focus));
}

INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<PropertiesState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            state = reinterpret_cast<PropertiesState*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            LocalizeWindow(dialog);
            Fill(dialog, *state);
            return FALSE;  // the focus is set
        case kDigestReady:
            if (state) OnDigestReady(dialog, *state);
            return TRUE;
        case WM_DESTROY:
            // A hash still running stops at its next piece; nothing outlives the dialog.
            if (state && state->hashing.joinable()) {
                state->cancelHashing = true;
                state->hashing.join();
            }
            return FALSE;
        case WM_COMMAND: {
            const std::wstring path = state->download.path;
            switch (LOWORD(wParam)) {
                case IDOK:
                    Confirm(dialog, *state);
                    return TRUE;
                case IDC_PR_OPEN:
                    OpenFile(path, dialog);
                    Confirm(dialog, *state);
                    return TRUE;
                case IDC_PR_OPEN_WITH:
                    OpenWith(dialog, path);
                    Confirm(dialog, *state);
                    return TRUE;
                case IDC_PR_OPEN_FOLDER:
                    ShowInFolder(path);
                    Confirm(dialog, *state);
                    return TRUE;
                case IDC_PR_HASH:
                    OnHashButton(dialog, *state);
                    return TRUE;
                case IDC_PR_REFRESH:
                    // Stored like OK first (the address may have been edited); the owner, the
                    // main window, then begins the wait.
                    if (Confirm(dialog, *state))
                        PostMessageW(GetWindow(dialog, GW_OWNER), kRefreshAddressMessage,
                                     static_cast<WPARAM>(state->download.id), 0);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
            }
            break;
        }
    }
    return FALSE;
}

}  // namespace

std::wstring PropertiesStatusText(const DownloadSnapshot& d) {
    std::wstring text;
    if (d.awaitingAddress && d.state != DownloadState::Downloading && d.state != DownloadState::Complete)
        return Translate(L"Waiting for a fresh address");
    switch (d.state) {
        case DownloadState::Queued:
            text = Translate(L"Waiting in queue");
            break;
        case DownloadState::Downloading:
            text = Translate(d.scanning    ? L"Checking with the antivirus"
                             : d.verifying ? L"Verifying"
                                           : L"Downloading");
            break;
        case DownloadState::Stopped:
            text = Translate(d.downloaded > 0 ? L"Stopped, can be resumed" : L"Stopped");
            break;
        case DownloadState::Complete:
            return Translate(L"Complete");
        case DownloadState::Error:
            return Translate(L"Error: ") + TranslateMessageText(d.lastError);
    }
    if (d.size > 0 || d.partCount > 0) text += FormatText(Translate(L"  (%.1f%% done)"), PercentDone(d));
    return text;
}

std::wstring PropertiesSizeText(const DownloadSnapshot& d) {
    if (d.size < 0) {
        if (d.video) return FormatText(Translate(L"Video stream, %d parts"), static_cast<int>(d.partCount));
        return Translate(L"Unknown");
    }
    std::wstring text = SizeText(d.size);
    if (d.size > 1023) text += FormatText(Translate(L"  (%lld bytes)"), static_cast<long long>(d.size));
    return text;
}

std::wstring PropertiesDatesText(const DownloadSnapshot& d) {
    std::wstring text = Translate(L"Added ") + DateText(d.added);
    if (d.lastStart > 0) text += Translate(L"    Last try ") + DateText(d.lastStart);
    return text;
}

bool ShowFileProperties(HWND owner, int32_t id) {
    std::optional<DownloadSnapshot> download = Manager().SnapshotOne(id);
    if (!download) return false;
    PropertiesState state;
    state.download = std::move(*download);
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROPERTIES), owner,
                                           PropertiesDialogProc, reinterpret_cast<LPARAM>(&state));
    return result == IDOK;
}

}  // namespace vonu
