/*
 * Runs the Options dialog: a tab control over seven page dialogs, all created at once and stacked
 * in the tab's display area, working on an Options record that ShowOptions fills with copies of
 * the current settings, server limits, site logins and the Run entry state. The dialog and every
 * page store a pointer to that record in DWLP_USER, so page buttons edit the copies and OK reads
 * them back. Switching tabs checks the page being left; OK checks the current page and then every
 * page. Only when all pass does it store the settings, rewrite the Run entry, replace limits and
 * logins, save the files and renew the limiter, HTTP session and remote settings. Cancel just ends
 * the dialog, dropping the copies.
 */
#include "ui/options_dialog.h"

#include <windowsx.h>
#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>

#include <array>
#include <optional>
#include <vector>

#include "engine/http_session.h"
#include "engine/speed_limiter.h"
#include "l10n/language.h"
#include "l10n/localization.h"
#include "model/data_folder.h"
#include "model/download_manager.h"
#include "model/run_entry.h"
#include "model/server_limits.h"
#include "model/settings.h"
#include "model/site_logins.h"
#include "model/user_lists.h"
#include "ui/dialog_controls.h"
#include "ui/localize_window.h"
#include "ui/message_box.h"
#include "ui/options_remote_page.h"
#include "ui/options_rules.h"
#include "ui/resource.h"
#include "ui/server_limits_dialog.h"
#include "ui/site_login_dialog.h"

namespace vonu {
namespace {

constexpr wchar_t kTitle[] = L"Options";
constexpr wchar_t kProgramTitle[] = L"Vonu Download Manager";
// The language combo lists these in this order: index 1 means Arabic both when filling it and when
// reading it back as "ar", so the order must not change.
constexpr wchar_t kEnglishName[] = L"English";
constexpr wchar_t kArabicName[] = L"العربية";
constexpr int kPageCount = 7;
// Index of the Remote control entry in kPages; it equals OptionsPage::RemoteControl, and ReadPages
// and OnInit hand this page straight to the remote-page helpers.
constexpr int kRemotePage = 6;

struct PageInfo {
    int resource;
    const wchar_t* title;
};
// Order matters: indices match OptionsPage, the tab positions and the case numbers in CheckPage (0
// Connection, 1 Save To, 3 Proxy, 5 Antivirus).
constexpr std::array<PageInfo, kPageCount> kPages = {{
    {IDD_OPT_CONNECTION, L"Connection"},
    {IDD_OPT_SAVE_TO, L"Save To"},
    {IDD_OPT_DOWNLOADS, L"Downloads"},
    {IDD_OPT_PROXY, L"Proxy"},
    {IDD_OPT_LOGINS, L"Site logins"},
    {IDD_OPT_ANTIVIRUS, L"Antivirus"},
    {IDD_OPT_REMOTE, L"Remote control"},
}};

// Text boxes are capped at what the settings load reads back whole (its buffer sizes).
struct TextCap {
    int id;
    int chars;
};
constexpr TextCap kTextCaps[] = {
    {IDC_OPT_MAX_ACTIVE, 20},  {IDC_OPT_SPEED_LIMIT, 20}, {IDC_OPT_MAX_PER_SERVER, 20},
    {IDC_OPT_BASE_DIR, 519},   {IDC_OPT_PROXY_SERVER, 1023}, {IDC_OPT_PAC_URL, 1023},
    {IDC_OPT_SCAN_EXE, 1023},  {IDC_OPT_SCAN_ARGS, 1023},
};

// Edit boxes that hold a path, an address or a host: left to right in Arabic too.
constexpr int kLeftToRight[] = {IDC_OPT_BASE_DIR, IDC_OPT_PROXY_SERVER, IDC_OPT_PAC_URL, IDC_OPT_SCAN_EXE,
                                IDC_OPT_SCAN_ARGS};

// The one state shared by the dialog and its pages; it lives in ShowOptions for the whole modal
// run. pages is indexed like kPages and holds null for a page whose dialog was not created;
// current is the shown page index; outcome keeps its defaults unless OnOk runs to the end.
struct Options {
    std::wstring dataFolder;
    EditedSettings settings;
    std::vector<ServerLimit> limits;
    std::vector<SiteLogin> logins;
    bool runAtStart = false;
    std::array<HWND, kPageCount> pages{};
    int current = 0;
    OptionsOutcome outcome;
};

// Valid only after WM_INITDIALOG stored the pointer; the main dialog and each page store the same
// one, so this works for either window.
Options& StateOf(HWND window) { return *reinterpret_cast<Options*>(GetWindowLongPtrW(window, DWLP_USER)); }

// Control ids are unique across the pages: the page that holds one is found by asking each.
HWND Control(const Options& o, int id) {
    // Null pages are skipped; when no page holds the id the result is null and callers pass it on
    // to the Windows calls as it is.
    for (HWND page : o.pages)
        if (HWND c = page ? GetDlgItem(page, id) : nullptr) return c;
    return nullptr;
}
std::wstring Text(const Options& o, int id) { return ControlText(Control(o, id)); }
void SetText(const Options& o, int id, const std::wstring& text) { SetWindowTextW(Control(o, id), text.c_str()); }
bool Checked(const Options& o, int id) { return Button_GetCheck(Control(o, id)) == BST_CHECKED; }
void Check(const Options& o, int id, bool on) { Button_SetCheck(Control(o, id), on ? BST_CHECKED : BST_UNCHECKED); }

// The buffer has 32768 characters; a result equal to the buffer size means a cut path, and 0 means
// failure, both giving an empty string. Example: n = 40 keeps the first 40 characters.
std::wstring OwnProgramPath() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n < path.size() ? n : 0);
    return path;
}

// An empty or missing path gives INVALID_FILE_ATTRIBUTES and so false, as does a folder.
bool ProgramFileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Compared in OnOk with the chosen language to decide whether to offer a restart.
std::wstring RunningLanguage() { return IsArabicInterface() ? L"ar" : L"en"; }

// --- Filling the pages -----------------------------------------------------------------------

void FillLogins(const Options& o) {
    // Rows keep the order of o.logins, so a selected row index is an index into o.logins for
    // EditLogin and RemoveLogin.
    std::vector<std::vector<std::wstring>> rows;
    for (const SiteLogin& l : o.logins) rows.push_back({l.site, l.user});
    FillReportList(Control(o, IDC_OPT_LOGIN_LIST), rows);
}

void FillPages(const Options& o) {
    const EditedSettings& s = o.settings;
    HWND conn = Control(o, IDC_OPT_MAX_CONN);
    // Items follow kConnectionChoices order, which is how ReadPages maps the selected index back
    // to a value.
    for (int choice : kConnectionChoices) ComboBox_AddString(conn, std::to_wstring(choice).c_str());
    ComboBox_SetCurSel(conn, ConnectionChoiceIndex(s.MaxConn));
    SetText(o, IDC_OPT_MAX_ACTIVE, std::to_wstring(s.MaxActive));
    Check(o, IDC_OPT_LIMITER_ON, s.LimiterOn);
    SetText(o, IDC_OPT_SPEED_LIMIT, std::to_wstring(s.SpeedLimitKB));
    SetText(o, IDC_OPT_MAX_PER_SERVER, std::to_wstring(s.MaxPerServer));

    SetText(o, IDC_OPT_BASE_DIR, s.BaseDir);

    Check(o, IDC_OPT_SHOW_PROGRESS, s.ShowProgress);
    Check(o, IDC_OPT_SHOW_COMPLETE, s.ShowComplete);
    Check(o, IDC_OPT_CLIPBOARD, s.Clipboard);
    Check(o, IDC_OPT_MIN_TO_TRAY, s.MinToTray);
    Check(o, IDC_OPT_CHECK_UPDATES, s.CheckUpdates);
    Check(o, IDC_OPT_SOUND, s.Sound);
    Check(o, IDC_OPT_RUN_AT_START, o.runAtStart);
    Check(o, IDC_OPT_CHECKSUM_FILES, s.ChecksumFiles);
    HWND language = Control(o, IDC_OPT_LANGUAGE);
    ComboBox_AddString(language, kEnglishName);
    ComboBox_AddString(language, kArabicName);
    ComboBox_SetCurSel(language, ArabicChosenAtOpening(s.Language, IsArabicInterface()) ? 1 : 0);

    // The four proxy radio buttons need consecutive ids starting at IDC_OPT_PROXY_SYSTEM; a stored
    // mode above 3 checks the first one. Example: ProxyMode 7 checks IDC_OPT_PROXY_SYSTEM.
    Check(o, IDC_OPT_PROXY_SYSTEM + static_cast<int>(s.ProxyMode > 3 ? 0 : s.ProxyMode), true);
    SetText(o, IDC_OPT_PROXY_SERVER, s.Proxy);
    SetText(o, IDC_OPT_PAC_URL, s.PacUrl);

    FillLogins(o);

    Check(o, IDC_OPT_SCAN_ON, s.ScanOn);
    SetText(o, IDC_OPT_SCAN_EXE, s.ScanExe);
    SetText(o, IDC_OPT_SCAN_ARGS, s.ScanArgs);
}

// --- Checks ----------------------------------------------------------------------------------

struct Refusal {
    // Id of the field that gets the focus and selection when the refusal is shown.
    int control = 0;
    std::wstring message;  // translated
};

// Example: "12" in the active-downloads box with bounds 1 and 10 gives OutOfRange and the range
// sentence filled with 1 and 10; text that is not a number gives the integer sentence instead.
std::optional<Refusal> CheckNumberBox(const Options& o, int id, int64_t lo, int64_t hi) {
    const NumberCheck n = CheckNumber(Text(o, id), lo, hi);
    if (n.verdict == NumberVerdict::NotInteger) return Refusal{id, Translate(L"Enter an integer.")};
    if (n.verdict == NumberVerdict::OutOfRange)
        return Refusal{id, RangeMessage(Translate(L"Enter an integer between %1 and %2."), lo, hi)};
    return std::nullopt;
}

// Page numbers are kPages indices; Downloads (2) and Site logins (4) have nothing to check. Within
// a page the first failing field wins. An empty folder passes because ReadPages then keeps the old
// one; the port is checked only with remote control on, the scanner file only with scanning on.
std::optional<Refusal> CheckPage(const Options& o, int page) {
    switch (page) {
        case 0:
            if (auto r = CheckNumberBox(o, IDC_OPT_MAX_ACTIVE, 1, 10)) return r;
            if (auto r = CheckNumberBox(o, IDC_OPT_SPEED_LIMIT, 0, 10000000)) return r;
            return CheckNumberBox(o, IDC_OPT_MAX_PER_SERVER, 0, 32);
        case 1: {
            const std::wstring folder = TrimBlanks(Text(o, IDC_OPT_BASE_DIR));
            if (!folder.empty() && !IsUsableFolder(folder)) return Refusal{IDC_OPT_BASE_DIR, Translate(kBadFolderMessage)};
            return std::nullopt;
        }
        case 3:
            if (Checked(o, IDC_OPT_PROXY_NAMED) && TrimBlanks(Text(o, IDC_OPT_PROXY_SERVER)).empty())
                return Refusal{IDC_OPT_PROXY_SERVER, Translate(L"Enter the proxy server, for example 127.0.0.1:8080")};
            if (Checked(o, IDC_OPT_PROXY_PAC) && TrimBlanks(Text(o, IDC_OPT_PAC_URL)).empty())
                return Refusal{IDC_OPT_PAC_URL, Translate(L"Enter the address of the proxy configuration script")};
            return std::nullopt;
        case kRemotePage:
            if (!Checked(o, IDC_OPT_REMOTE_ON)) return std::nullopt;
            return CheckNumberBox(o, IDC_OPT_REMOTE_PORT, 1, 65535);
        case 5:
            if (Checked(o, IDC_OPT_SCAN_ON) && !ProgramFileExists(TrimBlanks(Text(o, IDC_OPT_SCAN_EXE))))
                return Refusal{IDC_OPT_SCAN_EXE, Translate(L"The antivirus program was not found. Choose its file.")};
            return std::nullopt;
    }
    return std::nullopt;
}

// Sets the tab selection too, because PagePasses also brings a refusing page forward without a tab
// click; every other page is hidden.
void ShowPage(HWND dialog, Options& o, int page) {
    o.current = page;
    TabCtrl_SetCurSel(GetDlgItem(dialog, IDC_OPT_TABS), page);
    for (int i = 0; i < kPageCount; ++i) ShowWindow(o.pages[i], i == page ? SW_SHOW : SW_HIDE);
}

// Shows the refusal on its page, with the focus in the field. True when the page passed.
bool PagePasses(HWND dialog, Options& o, int page) {
    // Selecting the whole text (0 to -1) lets the user type over the refused value at once.
    const std::optional<Refusal> r = CheckPage(o, page);
    if (!r) return true;
    ShowPage(dialog, o, page);
    ShowMessageBox(dialog, r->message.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
    HWND field = Control(o, r->control);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    return false;
}

// --- OK --------------------------------------------------------------------------------------

EditedSettings ReadPages(const Options& o) {
    // Starts from o.settings, so fields no page shows, and changes the remote page's buttons made
    // to that copy, carry over. Called only after every page passed, so each number's value is
    // within its bounds; no combo selection (-1) keeps the old connection count.
    EditedSettings s = o.settings;
    const int conn = ComboBox_GetCurSel(Control(o, IDC_OPT_MAX_CONN));
    if (conn >= 0 && conn < static_cast<int>(std::size(kConnectionChoices)))
        s.MaxConn = static_cast<uint32_t>(kConnectionChoices[conn]);
    s.MaxActive = static_cast<uint32_t>(CheckNumber(Text(o, IDC_OPT_MAX_ACTIVE), 1, 10).value);
    s.LimiterOn = Checked(o, IDC_OPT_LIMITER_ON);
    s.SpeedLimitKB = static_cast<int32_t>(CheckNumber(Text(o, IDC_OPT_SPEED_LIMIT), 0, 10000000).value);
    s.MaxPerServer = static_cast<int32_t>(CheckNumber(Text(o, IDC_OPT_MAX_PER_SERVER), 0, 32).value);
    // An empty folder box keeps the stored BaseDir; a non-empty one is stored without its trailing
    // slash.
    const std::wstring folder = TrimBlanks(Text(o, IDC_OPT_BASE_DIR));
    if (!folder.empty()) s.BaseDir = WithoutTrailingSlash(folder);
    s.ShowProgress = Checked(o, IDC_OPT_SHOW_PROGRESS);
    s.ShowComplete = Checked(o, IDC_OPT_SHOW_COMPLETE);
    s.Clipboard = Checked(o, IDC_OPT_CLIPBOARD);
    s.MinToTray = Checked(o, IDC_OPT_MIN_TO_TRAY);
    s.CheckUpdates = Checked(o, IDC_OPT_CHECK_UPDATES);
    s.Sound = Checked(o, IDC_OPT_SOUND);
    s.ChecksumFiles = Checked(o, IDC_OPT_CHECKSUM_FILES);
    s.PacUrl = TrimBlanks(Text(o, IDC_OPT_PAC_URL));
    // The last checked proxy radio wins; none checked keeps the old mode.
    for (uint32_t mode = 0; mode < 4; ++mode)
        if (Checked(o, IDC_OPT_PROXY_SYSTEM + static_cast<int>(mode))) s.ProxyMode = mode;
    s.Proxy = TrimBlanks(Text(o, IDC_OPT_PROXY_SERVER));
    s.ScanOn = Checked(o, IDC_OPT_SCAN_ON);
    s.ScanExe = TrimBlanks(Text(o, IDC_OPT_SCAN_EXE));
    // The scanner arguments are stored untrimmed.
    s.ScanArgs = Text(o, IDC_OPT_SCAN_ARGS);
    s.Language = ComboBox_GetCurSel(Control(o, IDC_OPT_LANGUAGE)) == 1 ? L"ar" : L"en";
    ReadRemotePage(o.pages[kRemotePage], s);
    return s;
}

void OnOk(HWND dialog, Options& o) {
    // Every page first: a later page's refusal must not leave the earlier ones applied.
    if (!PagePasses(dialog, o, o.current)) return;
    // With the current page passed, the loop checks all seven in tab order and stops at the first
    // refusal, which PagePasses brings to the front.
    for (int page = 0; page < kPageCount; ++page)
        if (!PagePasses(dialog, o, page)) return;

    // From here nothing is refused: settings and Run entry are written before the lists, and the
    // limiter, HTTP session and remote settings are renewed whatever the saves returned.
    DownloadManager& m = Manager();
    const EditedSettings s = ReadPages(o);
    StoreEditedSettings(m, s);
    // Failures of the Run entry are not the user's to fix here; the box shows its state
    // again the next time the dialog opens.
    if (Checked(o, IDC_OPT_RUN_AT_START))
        (void)WriteRunEntry(OwnProgramPath());
    else
        (void)DeleteRunEntry();
    ReplaceServerLimits(m, o.limits);
    ReplaceLogins(m, o.logins);
    const WriteResult lists = SaveCategoriesLoginsAndLimits(m, o.dataFolder);
    const WriteResult settings = SaveSettings(m, SettingsPath(o.dataFolder));
    SetLimiterRate(m);
    OpenHttpSession();
    ApplyRemoteSettings();
    // Both saves run before either warning, so one failure does not stop the other; the settings
    // failure is shown first and the dialog still closes.
    for (const WriteResult* r : {&settings, &lists})
        if (!r->ok) ShowMessageBox(dialog, r->error.c_str(), kProgramTitle, MB_OK | MB_ICONWARNING);

    // Confirmed even when a save failed. Example: running in English with Arabic chosen, "ar"
    // differs from "en", so the restart question follows.
    o.outcome.confirmed = true;
    if (s.Language != RunningLanguage())
        o.outcome.restartNow = ShowMessageBox(dialog, L"Restart Vonu to use the new language. Restart now?",
                                              kProgramTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
    EndDialog(dialog, IDOK);
}

// --- Page buttons ----------------------------------------------------------------------------

void EditLogin(HWND page, Options& o, bool add) {
    // Adding ignores the selection; editing needs a row that indexes o.logins. Cancelling the
    // login dialog changes nothing.
    const int row = SelectedRow(Control(o, IDC_OPT_LOGIN_LIST));
    if (!add && (row < 0 || row >= static_cast<int>(o.logins.size()))) return;
    const std::optional<SiteLogin> edited = EditSiteLoginDialog(page, add ? SiteLogin{} : o.logins[row]);
    if (!edited) return;
    if (add)
        o.logins.push_back(*edited);
    else
        o.logins[row] = *edited;
    FillLogins(o);
}

// Removes at once, without asking; with nothing selected it does nothing.
void RemoveLogin(Options& o) {
    const int row = SelectedRow(Control(o, IDC_OPT_LOGIN_LIST));
    if (row < 0 || row >= static_cast<int>(o.logins.size())) return;
    o.logins.erase(o.logins.begin() + row);
    FillLogins(o);
}

// Called for every button click on any page, including check boxes and radio buttons.
void OnPageCommand(HWND page, Options& o, int id) {
    switch (id) {
        case IDC_OPT_EXCEPTIONS:
            // A cancelled limits dialog returns nothing and keeps the current copy.
            if (auto limits = EditServerLimitsDialog(page, o.limits)) o.limits = std::move(*limits);
            break;
        case IDC_OPT_BASE_DIR_BROWSE:
            if (auto folder = PickFolder(page, TrimBlanks(Text(o, IDC_OPT_BASE_DIR)))) SetText(o, IDC_OPT_BASE_DIR, *folder);
            break;
        case IDC_OPT_SCAN_BROWSE:
            if (auto file = AskForFile(page, false, L"Programs (*.exe)|*.exe||", TrimBlanks(Text(o, IDC_OPT_SCAN_EXE))))
                SetText(o, IDC_OPT_SCAN_EXE, *file);
            break;
        case IDC_OPT_SCAN_DEFENDER:
            SetText(o, IDC_OPT_SCAN_EXE, DefaultScanExe());
            SetText(o, IDC_OPT_SCAN_ARGS, DefaultScanArgs());
            break;
        case IDC_OPT_LOGIN_ADD: EditLogin(page, o, true); break;
        case IDC_OPT_LOGIN_EDIT: EditLogin(page, o, false); break;
        case IDC_OPT_LOGIN_REMOVE: RemoveLogin(o); break;
        // Every other click goes to the remote page handler, which edits o.settings; that is the
        // copy ReadPages starts from, so its changes reach OK.
        default: OnRemotePageCommand(page, id, o.settings); break;
    }
}

// Returning FALSE from WM_INITDIALOG stops the system from putting the focus into a hidden page.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(page, DWLP_USER, lParam);
            return FALSE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) OnPageCommand(page, StateOf(page), LOWORD(wParam));
            return TRUE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lParam);
            // A double-click with no row selected reaches EditLogin, which then returns without
            // opening anything.
            if (n->idFrom == IDC_OPT_LOGIN_LIST && n->code == NM_DBLCLK) EditLogin(page, StateOf(page), false);
            return TRUE;
        }
    }
    return FALSE;
}

// --- The dialog ------------------------------------------------------------------------------

void OnInit(HWND dialog, Options& o) {
    LocalizeWindow(dialog);
    HWND tabs = GetDlgItem(dialog, IDC_OPT_TABS);
    for (int i = 0; i < kPageCount; ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(Translate(kPages[i].title));
        SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // The tab control's window rectangle, mapped into dialog coordinates and shrunk to its display
    // area, is where every page is placed.
    RECT area;
    GetWindowRect(tabs, &area);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
    // A mirrored dialog maps right to left: keep the rectangle the right way round.
    if (area.left > area.right) std::swap(area.left, area.right);
    TabCtrl_AdjustRect(tabs, FALSE, &area);
    for (int i = 0; i < kPageCount; ++i) {
        // Each page gets &o as its WM_INITDIALOG parameter, which PageProc stores for StateOf.
        HWND page = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPages[i].resource), dialog,
                                       PageProc, reinterpret_cast<LPARAM>(&o));
        o.pages[i] = page;
        if (!page) continue;
        EnableThemeDialogTexture(page, ETDT_ENABLETAB);
        LocalizeWindow(page);
        // Passing the tab control as insert-after places each page directly after it in the
        // z-order.
        SetWindowPos(page, tabs, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOACTIVATE);
    }
    // Caps and direction are applied only after all pages exist, since Control searches the pages.
    for (const TextCap& cap : kTextCaps) SendMessageW(Control(o, cap.id), EM_LIMITTEXT, cap.chars, 0);
    for (int id : kLeftToRight) ReadLeftToRight(Control(o, id));
    SetUpReportList(Control(o, IDC_OPT_LOGIN_LIST), {{L"Site", 200}, {L"User name", 150}});
    FillPages(o);
    FillRemotePage(o.pages[kRemotePage], o.settings);
    // Opens on the page the caller asked for, without checking it.
    ShowPage(dialog, o, o.current);
}

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // Stored first, because OnInit reads the state through StateOf.
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            OnInit(dialog, StateOf(dialog));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) OnOk(dialog, StateOf(dialog));
            // Ending with IDCANCEL leaves outcome unconfirmed and discards every copy.
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
            return TRUE;
        case WM_NOTIFY: {
            const auto* n = reinterpret_cast<const NMHDR*>(lParam);
            if (n->idFrom != IDC_OPT_TABS) break;
            Options& o = StateOf(dialog);
            if (n->code == TCN_SELCHANGING) {
                // Leaving a page checks it; a refusal keeps it in front.
                const bool passes = !CheckPage(o, o.current);
                // The message box waits for WM_APP so it is not shown while the tab control is
                // still handling the change.
                if (!passes) PostMessageW(dialog, WM_APP, 0, 0);
                SetWindowLongPtrW(dialog, DWLP_MSGRESULT, passes ? FALSE : TRUE);
                return TRUE;
            }
            if (n->code == TCN_SELCHANGE) ShowPage(dialog, o, TabCtrl_GetCurSel(GetDlgItem(dialog, IDC_OPT_TABS)));
            return TRUE;
        }
        case WM_APP:  // the refusal of a page change, shown once the tab control let go
            // current is unchanged because the change was refused, so this checks the same page
            // again and shows its refusal with the focus in the field.
            PagePasses(dialog, StateOf(dialog), StateOf(dialog).current);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

bool StartProgramAgain() {
    const std::wstring program = OwnProgramPath();
    if (program.empty()) return false;
    // ShellExecuteW reports success with a value above 32; an empty own path returns false without
    // trying.
    return reinterpret_cast<INT_PTR>(
               ShellExecuteW(nullptr, L"open", program.c_str(), L"/restart", nullptr, SW_SHOWNORMAL)) > 32;
}

// The copies are taken before the dialog opens and o stays on this stack until DialogBoxParamW
// returns; a dialog that could not be created returns the default outcome.
OptionsOutcome ShowOptions(HWND owner, const std::wstring& dataFolder, OptionsPage first) {
    DownloadManager& m = Manager();
    Options o;
    o.dataFolder = dataFolder;
    o.settings = CurrentSettings(m);
    o.limits = CopyServerLimits(m);
    o.logins = CopyLogins(m);
    o.runAtStart = ReadRunEntry().has_value();
    o.current = static_cast<int>(first);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OPTIONS), owner, OptionsProc,
                    reinterpret_cast<LPARAM>(&o));
    return o.outcome;
}

}  // namespace vonu
