#include "ui/new_download_dialog.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "l10n/display_format.h"
#include "l10n/localization.h"
#include "ui/localize_window.h"
#include "ui/message_box.h"
#include "ui/resource.h"
#include "l10n/text_format.h"
#include "engine/naming.h"
#include "manager/control.h"
#include "manager/fresh_address_resume.h"
#include "model/fresh_address.h"
#include "model/categories.h"
#include "model/checksum.h"
#include "model/download_manager.h"
#include "ui/dialog_controls.h"
#include "ui/save_path_check.h"

namespace vonu {
namespace {

constexpr UINT_PTR kInfoTimer = 1;
constexpr UINT kInfoMilliseconds = 250;
// A dialog opened from outside takes "Download Now" and "Save for Later" only after it has
// been visible this long: time for the user to see it, as browsers delay their own prompts.
constexpr UINT_PTR kArmTimer = 2;
constexpr UINT kArmMilliseconds = 1000;
constexpr wchar_t kTitle[] = L"Vonu";

struct DialogState {
    int32_t id = 0;
    bool fromOutside = false;
    bool userEditedPath = false;
    bool userChoseCategory = false;
    bool programmaticChange = false;
    bool appliedOnce = false;
    bool armed = true;  // the buttons that start or save take effect; false during the delay
    bool armTimerStarted = false;
    std::vector<std::wstring> categories;  // untranslated, in model order, as listed
    int32_t unfinishedId = 0;  // the waiting download the address fits; 0: none (button hidden)
    int32_t resumedId = 0;     // set when the address went to that download
};

DialogState& StateOf(HWND dialog) {
    return *reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void WritePath(HWND dialog, DialogState& state, const std::wstring& path) {
    state.programmaticChange = true;
    SetDlgItemTextW(dialog, IDC_ND_PATH, path.c_str());
    state.programmaticChange = false;
}

int CategoryIndex(const DialogState& state, const std::wstring& name) {
    for (size_t i = 0; i < state.categories.size(); ++i)
        if (state.categories[i] == name) return static_cast<int>(i);
    return -1;
}

std::wstring SelectedCategory(HWND dialog, const DialogState& state) {
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_ND_CATEGORY, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= state.categories.size()) return {};
    return state.categories[static_cast<size_t>(index)];
}

// The category's folder + "\" + name, made free of other files and downloads. The folder is
// read before the manager lock is taken (it takes the category lock itself).
std::wstring FreePathIn(const std::wstring& category, const std::wstring& fileName, int32_t id) {
    DownloadManager& m = Manager();
    return UniquePath(m, FolderForCategory(m, category) + L"\\" + fileName, id);
}

std::wstring AfterLastBackslash(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring BeforeLastBackslash(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void Tell(HWND dialog, const std::wstring& text) {
    ShowMessageBox(dialog, text.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
}

// Shows "Resume the unfinished download" while the probed address fits one waiting download.
FreshMatchKind ShowUnfinishedMatch(HWND dialog, DialogState& state) {
    FreshMatch match;
    {
        DownloadManager& m = Manager();
        std::lock_guard guard(m.lock);
        match = MatchFreshAddressLocked(m, state.id);
    }
    const int32_t shown = match.kind == FreshMatchKind::One ? match.id : 0;
    if (shown != state.unfinishedId) {
        state.unfinishedId = shown;
        const HWND button = GetDlgItem(dialog, IDC_ND_RESUME);
        EnableWindow(button, state.armed);
        ShowWindow(button, shown ? SW_SHOW : SW_HIDE);
        ShowWindow(GetDlgItem(dialog, IDC_ND_KEEP_OLD), shown ? SW_SHOW : SW_HIDE);
    }
    return match.kind;
}

// The address goes to the waiting download; false (said, nothing changed) on a mismatch.
bool ResumeUnfinished(HWND dialog, DialogState& state) {
    if (!state.unfinishedId) return false;
    const bool keepOld = SendDlgItemMessageW(dialog, IDC_ND_KEEP_OLD, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::wstring error = ResumeWithFreshAddress(Manager(), state.unfinishedId, state.id,
                                                      keepOld ? std::wstring(Translate(L"Earlier address:")) + L" " : std::wstring());
    if (!error.empty()) {
        Tell(dialog, TranslateMessageText(error));
        return false;
    }
    state.resumedId = state.unfinishedId;
    return true;
}

void TimerStep(HWND dialog, DialogState& state) {
    const std::optional<DownloadSnapshot> n = Manager().SnapshotOne(state.id);
    if (!n) return;
    std::optional<std::wstring> line;
    if (n->probing) {
        line = Translate(L"Getting file information...");
    } else if (n->probed) {
        if (n->video)
            line = FormatText(Translate(L"Video stream in %d parts"), static_cast<int>(n->partCount));
        else
            line = n->size < 0 ? std::wstring(Translate(L"Unknown")) : SizeText(n->size);
        if (!n->resumable) *line += Translate(L"    This server does not support resuming");
        if (!state.appliedOnce && !state.userEditedPath) {
            state.appliedOnce = true;
            std::wstring category = state.userChoseCategory ? SelectedCategory(dialog, state) : n->category;
            if (!state.userChoseCategory)
                SendDlgItemMessageW(dialog, IDC_ND_CATEGORY, CB_SETCURSEL, CategoryIndex(state, category), 0);
            WritePath(dialog, state, FreePathIn(category, n->fileName, state.id));
        }
    } else if (!n->lastError.empty()) {
        line = Translate(L"Could not get file information: ") + TranslateMessageText(n->lastError);
    }
    if (line && ShowUnfinishedMatch(dialog, state) == FreshMatchKind::Several)
        *line += L"    " + std::wstring(Translate(L"Fits more than one unfinished download"));
    if (line && *line != DialogItemText(dialog, IDC_ND_SIZE))
        SetDlgItemTextW(dialog, IDC_ND_SIZE, line->c_str());
}

void OnCategoryChanged(HWND dialog, DialogState& state) {
    state.userChoseCategory = true;
    const std::wstring name = AfterLastBackslash(DialogItemText(dialog, IDC_ND_PATH));
    WritePath(dialog, state, FreePathIn(SelectedCategory(dialog, state), name, state.id));
}

void Browse(HWND dialog, DialogState& state) {
    const std::wstring current = DialogItemText(dialog, IDC_ND_PATH);
    const std::optional<std::wstring> file = AskForFile(dialog, true, L"All files (*.*)|*.*||",
                                                        AfterLastBackslash(current), BeforeLastBackslash(current));
    if (!file) return;
    WritePath(dialog, state, *file);
    state.userEditedPath = true;
}

// The checksum typed, none when the box is blank; a text that is not one is refused with its
// sentence and the focus goes back to the box.
std::optional<ExpectedDigest> TypedChecksum(HWND dialog) {
    const ChecksumParse parsed = ParseChecksum(DialogItemText(dialog, IDC_ND_CHECKSUM));
    if (parsed.ok) return parsed.digest;
    Tell(dialog, TranslateMessageText(parsed.error));
    HWND box = GetDlgItem(dialog, IDC_ND_CHECKSUM);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
    return std::nullopt;
}

// True when the dialog may close with this button.
bool Accept(HWND dialog, DialogState& state) {
    const std::optional<ExpectedDigest> checksum = TypedChecksum(dialog);
    if (!checksum) return false;
    std::wstring path = TrimBlanks(DialogItemText(dialog, IDC_ND_PATH));
    const SavePathCheck check = CheckSavePath(path);
    if (check.verdict == SavePathVerdict::ChooseAgain) {
        Tell(dialog, Translate(L"Choose where to save the file"));
        return false;
    }
    if (check.verdict == SavePathVerdict::CannotCreate) {
        Tell(dialog, TranslateMessageText(check.message));
        return false;
    }
    const std::wstring category = SelectedCategory(dialog, state);
    const std::wstring free = UniquePath(Manager(), path, state.id);
    // Taken by a file or folder, an unfinished download's temporary file, or another
    // download in the list: two downloads must never finish into one path.
    if (free != path) {
        const std::wstring question = FormatText(
            Translate(L"A file with this name already exists.\nThe new file will be saved as:\n%s"),
            AfterLastBackslash(free).c_str());
        if (ShowMessageBox(dialog, question.c_str(), kTitle, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
            return false;
        path = free;
        WritePath(dialog, state, path);
    }
    SetProperties(Manager(), state.id, path, category, DialogItemText(dialog, IDC_ND_DESCRIPTION));
    // The user's value wins over one the probe may have found meanwhile.
    if (checksum->algorithm != DigestAlgorithm::None) (void)SetUserChecksum(Manager(), state.id, *checksum);
    return true;
}

void Open(HWND dialog, DialogState& state) {
    LocalizeWindow(dialog);
    for (int id : {IDC_ND_URL, IDC_ND_PATH, IDC_ND_CHECKSUM}) ReadLeftToRight(GetDlgItem(dialog, id));
    SendDlgItemMessageW(dialog, IDC_ND_PATH, EM_LIMITTEXT, 32000, 0);
    SendDlgItemMessageW(dialog, IDC_ND_CHECKSUM, EM_LIMITTEXT, 200, 0);
    SendDlgItemMessageW(dialog, IDC_ND_DESCRIPTION, EM_LIMITTEXT, 4000, 0);

    state.categories = CategoryNames(Manager());
    HWND box = GetDlgItem(dialog, IDC_ND_CATEGORY);
    for (const std::wstring& name : state.categories)
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Translate(name.c_str())));
    if (const std::optional<DownloadSnapshot> n = Manager().SnapshotOne(state.id)) {
        SetDlgItemTextW(dialog, IDC_ND_URL, n->url.c_str());
        SendMessageW(box, CB_SETCURSEL, CategoryIndex(state, n->category), 0);
        WritePath(dialog, state, n->path);
    }
    TimerStep(dialog, state);
    SetTimer(dialog, kInfoTimer, kInfoMilliseconds, nullptr);
    if (state.fromOutside) {
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(dialog);
        // The dialog takes the keyboard from whatever the user was typing into. Until it is
        // armed, the focus waits on the read-only address, where no key types or presses a
        // button; Enter goes to the disabled default button and is refused below.
        state.armed = false;
        for (int id : {IDOK, IDC_ND_LATER, IDC_ND_RESUME}) EnableWindow(GetDlgItem(dialog, id), FALSE);
        SetFocus(GetDlgItem(dialog, IDC_ND_URL));
        return;
    }
    SetFocus(GetDlgItem(dialog, IDOK));
}

// The delay counts from the moment the dialog shows, not from its creation.
void OnShown(HWND dialog, DialogState& state) {
    if (state.armed || state.armTimerStarted) return;
    state.armTimerStarted = true;
    SetTimer(dialog, kArmTimer, kArmMilliseconds, nullptr);
}

void Arm(HWND dialog, DialogState& state) {
    KillTimer(dialog, kArmTimer);
    state.armed = true;
    const bool focusWaiting = GetFocus() == GetDlgItem(dialog, IDC_ND_URL);
    for (int id : {IDOK, IDC_ND_LATER, IDC_ND_RESUME}) EnableWindow(GetDlgItem(dialog, id), TRUE);
    // Where the user has put the focus meanwhile, it stays.
    if (focusWaiting)
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
}

// During the delay Escape does not decide either: a key meant for the page must not cancel a
// download the user has not looked at. The close box and a click on "Cancel" still do.
bool EscapeDuringDelay(const DialogState& state) {
    return !state.armed && (GetKeyState(VK_ESCAPE) & 0x8000) != 0;
}

INT_PTR CALLBACK NewDownloadProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            Open(dialog, StateOf(dialog));
            return FALSE;  // the focus is set
        case WM_TIMER:
            if (wParam == kInfoTimer) TimerStep(dialog, StateOf(dialog));
            if (wParam == kArmTimer) Arm(dialog, StateOf(dialog));
            return TRUE;
        case WM_SHOWWINDOW:
            if (wParam && GetWindowLongPtrW(dialog, DWLP_USER)) OnShown(dialog, StateOf(dialog));
            return FALSE;
        case WM_COMMAND: {
            DialogState& state = StateOf(dialog);
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (id == IDC_ND_PATH && code == EN_CHANGE) {
                if (!state.programmaticChange) state.userEditedPath = true;
                return TRUE;
            }
            if (id == IDC_ND_CATEGORY && code == CBN_SELCHANGE) {
                OnCategoryChanged(dialog, state);
                return TRUE;
            }
            if (id == IDC_ND_BROWSE && code == BN_CLICKED) {
                Browse(dialog, state);
                return TRUE;
            }
            if (id == IDOK || id == IDC_ND_LATER) {
                // Before the delay ends nothing may start or save: neither Enter nor a
                // mnemonic, nor a click message that reaches the disabled button anyway.
                if (state.armed && Accept(dialog, state)) EndDialog(dialog, id);
                return TRUE;
            }
            if (id == IDC_ND_RESUME) {
                if (state.armed && ResumeUnfinished(dialog, state)) EndDialog(dialog, IDC_ND_RESUME);
                return TRUE;
            }
            if (id == IDCANCEL) {
                if (EscapeDuringDelay(state)) return TRUE;
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        }
        case WM_DESTROY:
            KillTimer(dialog, kInfoTimer);
            KillTimer(dialog, kArmTimer);
            break;
    }
    return FALSE;
}

}  // namespace

NewDownloadChoice ShowNewDownloadDialog(HWND owner, int32_t id, bool fromOutside, int32_t* resumedId) {
    DialogState state;
    state.id = id;
    state.fromOutside = fromOutside;
    const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NEW_DOWNLOAD),
                                           owner, NewDownloadProc, reinterpret_cast<LPARAM>(&state));
    if (result == IDOK) return NewDownloadChoice::DownloadNow;
    if (result == IDC_ND_LATER) return NewDownloadChoice::SaveForLater;
    if (result == IDC_ND_RESUME) {
        if (resumedId) *resumedId = state.resumedId;
        return NewDownloadChoice::ResumeUnfinished;
    }
    return NewDownloadChoice::Cancel;
}

}  // namespace vonu
