/*
 * Runs the setup wizard: a frame dialog holds six page dialogs and shows one at a time, with Next,
 * Back and Cancel on the frame. All state lives in one Wizard on RunWizard's stack, which every
 * handler reaches through g_wizard. The page dialogs forward their commands to the frame, and the
 * frame's tables dispatch them. Installing runs on a worker thread that writes status and progress
 * and posts kProgressMessage and kFinishedMessage to the frame, which then joins the thread. When
 * the folder is not writable, an elevated copy runs this wizard to write only the files, and the
 * user's wizard then writes the per-user parts.
 */
#include "setup/wizard.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "browser/program_file.h"
#include "l10n/language.h"
#include "model/product_site.h"
#include "model/unique_handle.h"
#include "model/version.h"
#include "setup/carried_files.h"
#include "setup/close_running.h"
#include "setup/elevated_copy.h"
#include "setup/install_folder.h"
#include "setup/install_steps.h"
#include "setup/setup_command_line.h"
#include "setup/setup_resource.h"
#include "setup/setup_texts.h"
#include "setup/setup_ui.h"
#include "setup/uninstall_steps.h"

namespace vonu {
namespace {

// These private messages are posted to the frame: the first two by the install thread, the third
// by the frame to itself during initialisation.
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;
constexpr UINT kStartElevatedMessage = WM_APP + 3;

// The order matters: OnBack steps to page - 1, and every per-page array is indexed by these
// values.
enum Page { kWelcome, kLicense, kFolder, kOptions, kInstalling, kFinished, kPageCount };
constexpr int kPageDialogs[kPageCount] = {IDD_SETUP_WELCOME, IDD_SETUP_LICENSE,    IDD_SETUP_FOLDER,
                                          IDD_SETUP_OPTIONS, IDD_SETUP_INSTALLING, IDD_SETUP_FINISHED};
// Header texts of pages 1 to 4.
constexpr const wchar_t* kHeaderTitles[kPageCount] = {nullptr, L"License agreement", L"Install folder", L"Options",
                                                      L"Installing", nullptr};
// The null entries belong to the side-panel pages, which never paint a header.
constexpr const wchar_t* kHeaderSubtitles[kPageCount] = {
    nullptr, L"Please read these terms before you install Vonu", L"Choose where Vonu will be installed",
    L"Choose what setup should add", L"Please wait while setup installs Vonu", nullptr};

constexpr COLORREF kPanel = RGB(38, 40, 44);
constexpr COLORREF kPanelGrey = RGB(154, 157, 163);
// The accent colour is shared by the progress bar and the first squares of the side panel.
constexpr COLORREF kAccent = RGB(217, 134, 26);
constexpr COLORREF kDimSquare = RGB(58, 60, 65);
constexpr COLORREF kTitleText = RGB(28, 28, 30);
constexpr COLORREF kBodyText = RGB(91, 91, 97);
constexpr COLORREF kHeaderLine = RGB(217, 218, 222);
constexpr COLORREF kBarBack = RGB(230, 231, 234);

// What the install thread is asked to do.
enum class InstallPart { Everything, FilesOnly, UserPartsOnly };

// All wizard state for one run, created by RunWizard and reached through g_wizard.
struct Wizard {
    HINSTANCE instance = nullptr;
    HWND frame = nullptr;
    HWND pages[kPageCount] = {};
    int page = kWelcome;
    // True in the copy started with administrator rights, which writes only the program files and
    // then ends.
    bool elevated = false;
    // True while the worker runs; Cancel and closing the window are ignored meanwhile, so the
    // thread is never left behind.
    bool installing = false;
    // Set when installing failed. After that, Finish starts nothing, and the elevated copy exits
    // with kElevatedInstallFailed.
    bool failed = false;
    int exitCode = 0;

    std::wstring folder;
    bool desktop = true, startMenu = true, autorun = true;

    std::vector<FileToInstall> files;
    // When this is non-empty, the install thread fails at once and names this file.
    std::wstring missingResource;
    uint64_t totalSize = 0;

    std::mutex lock;  // guards status and error, written by the install thread
    std::wstring status;
    std::wstring error;
    // Progress in thousandths, 0 to 1000. The worker writes it and the progress bar's painting
    // reads it, without the lock.
    std::atomic<int> progress{0};
    // Joined in OnInstallFinished, or after the dialog ends in RunWizard.
    std::thread worker;

    // Created in OnFrameInit and deleted by RunWizard after the dialog closes.
    HFONT pageTitleFont = nullptr, headerTitleFont = nullptr, productFont = nullptr, smallFont = nullptr;
    HICON icon = nullptr;
    // The background brush that PageProc returns for the side-panel pages.
    HBRUSH white = nullptr;
};

// Set by RunWizard before the frame exists and cleared only after the worker has been joined.
Wizard* g_wizard = nullptr;  // the one wizard of the process, UI thread only

HWND Item(int page, int id) { return GetDlgItem(g_wizard->pages[page], id); }
HWND FrameItem(int id) { return GetDlgItem(g_wizard->frame, id); }
bool Checked(int page, int id) { return IsDlgButtonChecked(g_wizard->pages[page], id) == BST_CHECKED; }
void Check(int page, int id, bool on) { CheckDlgButton(g_wizard->pages[page], id, on ? BST_CHECKED : BST_UNCHECKED); }
void SetText(HWND window, const std::wstring& text) { SetWindowTextW(window, text.c_str()); }

std::wstring EditText(HWND edit) {
    const int length = GetWindowTextLengthW(edit);
    // One extra character leaves room for the terminator. The resize then keeps only what
    // GetWindowTextW copied, so an empty box gives an empty string.
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

RECT DialogRect(int left, int top, int right, int bottom) {
    RECT r{left, top, right, bottom};
    // Converts dialog units to pixels of the frame, so the painted layout follows the dialog font
    // and the screen scale.
    MapDialogRect(g_wizard->frame, &r);
    return r;
}

HFONT MakeFont(HWND window, double points, int weight) {
    LOGFONTW font{};
    HFONT base = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    GetObjectW(base ? base : GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    HDC dc = GetDC(window);
    // A negative height asks for the character height in pixels. For example, 9 points at 96 dpi
    // gives 9 * 96 / 72 + 0.5 = 12.5, which truncates to -12.
    font.lfHeight = -static_cast<LONG>(points * GetDeviceCaps(dc, LOGPIXELSY) / 72.0 + 0.5);
    ReleaseDC(window, dc);
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

// --- Painting -----------------------------------------------------------------------------

void DrawTextIn(HDC dc, const std::wstring& text, RECT r, HFONT font, COLORREF colour, UINT flags) {
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX shows '&' literally. The Arabic interface draws right to left.
    DrawTextW(dc, text.c_str(), -1, &r, flags | DT_NOPREFIX | (IsArabicInterface() ? DT_RTLREADING : 0));
    // Putting back the old font leaves the device context as the caller had it.
    SelectObject(dc, old);
}

void Fill(HDC dc, RECT r, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    // The stock DC brush takes its colour from SetDCBrushColor, so no brush is created or freed.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void PaintSidePanel(HDC dc) {
    Wizard& w = *g_wizard;
    const RECT panel = DialogRect(0, 0, 140, 238);
    Fill(dc, panel, kPanel);
    const int width = panel.right - panel.left;
    // The icon is one and a half system icons wide (32 pixels give 48) and starts two fifths of
    // the panel width down.
    const int iconSize = GetSystemMetrics(SM_CXICON) * 3 / 2;
    const int iconTop = width * 2 / 5;
    DrawIconEx(dc, (width - iconSize) / 2, iconTop, w.icon, iconSize, iconSize, 0, nullptr, DI_NORMAL);
    RECT name{0, iconTop + iconSize + 8, width, iconTop + iconSize + 50};
    DrawTextIn(dc, SetupText(L"Vonu"), name, w.productFont, RGB(255, 255, 255), DT_CENTER | DT_SINGLELINE | DT_TOP);
    RECT sub = DialogRect(0, 0, 140, 12);
    // The second line starts 4 pixels above the bottom of the name rectangle, which pulls it close
    // to the name.
    OffsetRect(&sub, 0, name.top + (name.bottom - name.top) - 4);
    DrawTextIn(dc, SetupText(L"Download Manager"), sub, w.smallFont, kPanelGrey, DT_CENTER | DT_SINGLELINE);
    // Eight squares near the bottom, the first three in the accent colour.
    const RECT row = DialogRect(0, 200, 6, 204);
    // The squares are 4 dialog units high and as wide as they are high. For example, 6 pixels give
    // a gap of 4 and a row of 8 * 6 + 7 * 4 = 76 pixels, centred in the panel.
    const int square = row.bottom - row.top;
    const int gap = square / 2 + 1;
    const int rowWidth = 8 * square + 7 * gap;
    for (int i = 0; i < 8; ++i) {
        const int left = (width - rowWidth) / 2 + i * (square + gap);
        Fill(dc, RECT{left, row.top, left + square, row.bottom}, i < 3 ? kAccent : kDimSquare);
    }
    RECT version = DialogRect(0, 208, 140, 222);
    DrawTextIn(dc, FillIn(SetupText(L"Version %s"), kVersion), version, w.smallFont, kPanelGrey,
               DT_CENTER | DT_SINGLELINE);
}

void PaintHeader(HDC dc, int page) {
    Wizard& w = *g_wizard;
    RECT band = DialogRect(0, 0, 420, 44);
    Fill(dc, band, RGB(255, 255, 255));
    // A one-pixel line along the bottom of the band separates the header from the page.
    Fill(dc, RECT{band.left, band.bottom - 1, band.right, band.bottom}, kHeaderLine);
    const RECT title = DialogRect(14, 9, 360, 22);
    DrawTextIn(dc, SetupText(kHeaderTitles[page]), title, w.headerTitleFont, kTitleText, DT_SINGLELINE | DT_LEFT);
    const RECT subtitle = DialogRect(22, 24, 360, 36);
    DrawTextIn(dc, SetupText(kHeaderSubtitles[page]), subtitle, w.smallFont, kBodyText, DT_SINGLELINE | DT_LEFT);
    const int iconSize = GetSystemMetrics(SM_CXICON);
    // The icon sits the same distance from the right edge as from the top and bottom of the band.
    DrawIconEx(dc, band.right - iconSize - (band.bottom - iconSize) / 2, (band.bottom - iconSize) / 2, w.icon,
               iconSize, iconSize, 0, nullptr, DI_NORMAL);
}

void PaintProgress(const DRAWITEMSTRUCT& item) {
    RECT r = item.rcItem;
    Fill(item.hDC, r, kBarBack);
    const int done = std::clamp(g_wizard->progress.load(), 0, 1000);
    // The product is taken in 64 bits before dividing. For example, a 400-pixel bar at 250 fills
    // 100 pixels.
    r.right = r.left + static_cast<int>((r.right - r.left) * static_cast<long long>(done) / 1000);
    // At zero nothing is filled, so only the background shows.
    if (r.right > r.left) Fill(item.hDC, r, kAccent);
}

// --- Pages ----------------------------------------------------------------------------------

bool SidePanelPage(int page) { return page == kWelcome || page == kFinished; }

void RefreshSpaceLines() {
    Wizard& w = *g_wizard;
    const bool arabic = IsArabicInterface();
    SetText(Item(kFolder, IDC_FOLDER_NEEDED), FillIn(SetupText(L"Space needed: %s"), SpaceText(w.totalSize, arabic)));
    std::wstring folder = EditText(Item(kFolder, IDC_FOLDER_EDIT));
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L' ')) folder.pop_back();
    const std::optional<uint64_t> free = FreeSpaceFor(folder);
    SetText(Item(kFolder, IDC_FOLDER_FREE),
            free ? FillIn(SetupText(L"Space free: %s"), SpaceText(*free, arabic)) : std::wstring());
}

void UpdateLicenseRule() {
    // Next follows the Accept button only while the licence page is shown. Each click on either
    // radio button calls this.
    if (g_wizard->page == kLicense) EnableWindow(FrameItem(IDC_SETUP_NEXT), Checked(kLicense, IDC_LICENSE_ACCEPT));
}

void ShowPage(int page) {
    Wizard& w = *g_wizard;
    w.page = page;
    for (int i = 0; i < kPageCount; ++i) ShowWindow(w.pages[i], i == page ? SW_SHOW : SW_HIDE);
    HWND back = FrameItem(IDC_SETUP_BACK);
    HWND next = FrameItem(IDC_SETUP_NEXT);
    HWND cancel = FrameItem(IDCANCEL);
    ShowWindow(back, page == kWelcome || page == kFinished ? SW_HIDE : SW_SHOW);
    // Every button is disabled while installing. Back is also hidden on the first and last pages,
    // where there is nothing to go back to.
    EnableWindow(back, page != kInstalling);
    EnableWindow(next, page != kInstalling);
    EnableWindow(cancel, page != kInstalling && page != kFinished);
    ShowWindow(cancel, page == kFinished ? SW_HIDE : SW_SHOW);
    // The Next button's label names what it will do on that page.
    SetText(next, SetupText(page == kOptions ? L"Install" : page == kFinished ? L"Finish" : L"Next >"));
    if (page == kLicense) {
        UpdateLicenseRule();
        SetFocus(Item(kLicense, Checked(kLicense, IDC_LICENSE_ACCEPT) ? IDC_LICENSE_ACCEPT : IDC_LICENSE_DECLINE));
    }
    if (page == kFolder) RefreshSpaceLines();
    // The whole frame is repainted because the side panel or the header text changes with the
    // page.
    InvalidateRect(w.frame, nullptr, TRUE);
}

// The folder from the edit box and the options from their boxes. Invalid: the reason is shown.
bool TakeFolderAndOptions(bool tell) {
    Wizard& w = *g_wizard;
    // The options are read even when the folder check fails. Their boxes were set in OnFrameInit,
    // so the values are always defined.
    w.desktop = Checked(kOptions, IDC_OPTIONS_DESKTOP);
    w.startMenu = Checked(kOptions, IDC_OPTIONS_STARTMENU);
    w.autorun = Checked(kOptions, IDC_OPTIONS_AUTORUN);
    // Passing the longest installed name lets the check refuse a folder whose deepest file path
    // would be too long.
    const FolderCheck check = CheckInstallFolder(EditText(Item(kFolder, IDC_FOLDER_EDIT)), LongestInstalledName());
    if (check.ok) {
        w.folder = check.folder;
        return true;
    }
    if (tell) {
        std::wstring text = SetupText(L"Choose a folder for Vonu.");
        if (!check.reason.empty()) text += L"\r\n\r\n" + SetupText(check.reason);
        ShowSetupMessage(w.frame, text.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    return false;
}

// A folder that already holds files setup did not carry (another program's, the user's) is
// taken only when the user says so, having seen the first few of them: installing writes
// Vonu's files over same-named ones, and the uninstaller later deletes those names.
bool ForeignFilesAccepted() {
    Wizard& w = *g_wizard;
    constexpr size_t kNamed = 3;
    // Asking for one more than is shown tells whether to add "...". For example, four found files
    // show three names and "...".
    const std::vector<std::wstring> foreign = ForeignFiles(w.folder, CarriedNames(), kNamed + 1);
    // An empty folder, or one holding only the installation's own names, is taken without asking.
    if (foreign.empty()) return true;
    std::wstring names;
    for (size_t i = 0; i < foreign.size() && i < kNamed; ++i) names += (i ? L"\r\n" : L"") + foreign[i];
    if (foreign.size() > kNamed) names += L"\r\n...";
    const std::wstring text = FillIn(
        SetupText(L"This folder already holds files that are not Vonu's:\r\n%s\r\n\r\nInstall Vonu here anyway?"),
        names);
    return ShowSetupMessage(w.frame, text.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// --- Installing ------------------------------------------------------------------------------

void InstallThread(InstallPart part) {
    Wizard& w = *g_wizard;
    // Each thread sets up COM for itself, so the worker initialises its own apartment and releases
    // it before it ends.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const InstallProgress report = [&w](const std::wstring& status, int perMille) {
        {
            std::lock_guard<std::mutex> hold(w.lock);
            w.status = status;
        }
        // The status is stored under the lock and the progress atomically before the post, so
        // OnProgress always finds them ready.
        w.progress.exchange(perMille);
        PostMessageW(w.frame, kProgressMessage, 0, 0);
    };
    InstallOutcome outcome{true, {}};
    // A missing resource fails before anything is written, and the error names the file that could
    // not be written.
    if (!w.missingResource.empty())
        outcome = {false, std::wstring(kCannotWriteFolder) + L"\r\n" + w.folder + L"\\" + w.missingResource};
    else if (part != InstallPart::UserPartsOnly)
        outcome = InstallProgramFiles(w.folder, w.files, UncutProgramPath(), report);
    // The per-user parts follow only when the files succeeded. A files-only run, in the elevated
    // copy, leaves them to the user's wizard.
    if (outcome.ok && part != InstallPart::FilesOnly)
        InstallUserParts({w.folder, w.desktop, w.startMenu, w.autorun, IsArabicInterface(), w.totalSize}, report);
    {
        std::lock_guard<std::mutex> hold(w.lock);
        // The error is stored before the finish message is posted, so OnInstallFinished reads it
        // after the thread is done.
        w.error = outcome.error;
    }
    CoUninitialize();
    PostMessageW(w.frame, kFinishedMessage, outcome.ok ? 1 : 0, 0);
}

void StartInstalling(InstallPart part) {
    Wizard& w = *g_wizard;
    w.installing = true;
    // When the elevated copy has already written the files, the bar starts at 800 of 1000 instead
    // of 0.
    w.progress.store(part == InstallPart::UserPartsOnly ? 800 : 0);
    SetText(Item(kInstalling, IDC_INSTALL_STATUS), L"");
    ShowPage(kInstalling);
    // The thread starts only after the Installing page is shown and the buttons are disabled.
    w.worker = std::thread(InstallThread, part);
}

// Starts the elevated copy and waits for it, the wizard hidden meanwhile. Returns false when it
// could not be started (the user said no to the prompt).
bool RunElevatedInstall(DWORD* exitCode) {
    Wizard& w = *g_wizard;
    std::wstring dir;
    // Without a usable dir switch, no elevated copy is started and the caller treats it as
    // refused.
    if (!QuotedSwitch(L"dir", w.folder, &dir)) return false;
    const std::wstring parameters = std::wstring(L"/elevated /lang=") + (IsArabicInterface() ? L"ar" : L"en") + L" " +
                                    dir + L" /desktop=" + (w.desktop ? L"1" : L"0") + L" /startmenu=" +
                                    (w.startMenu ? L"1" : L"0") + L" /autorun=" + (w.autorun ? L"1" : L"0");
    // The elevated copy receives every choice on its command line, because it shares no memory
    // with this process.
    return RunElevatedCopy(parameters, w.frame, exitCode);
}

void OnInstallClicked() {
    Wizard& w = *g_wizard;
    // The folder is checked again here, and a folder that is no longer valid sends the user back
    // to the folder page.
    if (!TakeFolderAndOptions(true)) {
        ShowPage(kFolder);
        return;
    }
    // A failed close stops setup only while a program window is still found.
    if (!CloseRunning(w.frame, true) && FindVonuWindow()) {
        ShowSetupMessage(w.frame, L"Close Vonu, then try again.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (FolderIsWritable(w.folder)) {
        StartInstalling(InstallPart::Everything);
        return;
    }
    if (ShowSetupMessage(w.frame, L"Setup needs administrator rights to install in this folder. Continue?",
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DWORD code = 1;
    if (!RunElevatedInstall(&code)) return;  // refused: stay on Options
    // A non-zero code means the elevated copy did not finish the files, so this wizard ends
    // without writing the per-user parts.
    if (code != 0) {
        // The elevated copy has shown why it stopped.
        EndDialog(w.frame, 0);
        return;
    }
    // The wizard was hidden while the elevated copy ran, so it is shown and brought to the front
    // again.
    ShowWindow(w.frame, SW_SHOW);
    SetForegroundWindow(w.frame);
    StartInstalling(InstallPart::UserPartsOnly);
}

void OnFinishClicked() {
    Wizard& w = *g_wizard;
    if (!w.failed) {
        if (Checked(kFinished, IDC_FINISHED_RUN)) {
            const std::wstring program = w.folder + L"\\Vonu.exe";
            ShellExecuteW(w.frame, L"open", program.c_str(), nullptr, w.folder.c_str(), SW_SHOWNORMAL);
        }
        if (Checked(kFinished, IDC_FINISHED_EXTENSION)) {
            const std::wstring page =
                std::wstring(kProductSite) + (IsArabicInterface() ? L"/extension.html" : L"/en/extension.html");
            ShellExecuteW(w.frame, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        }
    }
    // The elevated copy reports failure through its exit code, which the user's wizard reads as
    // non-zero.
    EndDialog(w.frame, w.failed && w.elevated ? kElevatedInstallFailed : 0);
}

void OnNext() {
    Wizard& w = *g_wizard;
    switch (w.page) {
        case kWelcome:
            ShowPage(kLicense);
            break;
        case kLicense:
            // While Decline is checked, Next does nothing here, in case the button was still
            // enabled.
            if (Checked(kLicense, IDC_LICENSE_ACCEPT)) ShowPage(kFolder);
            break;
        case kFolder:
            // The folder must pass its check and, when it holds other files, the user must agree
            // before the Options page is shown.
            if (TakeFolderAndOptions(true) && ForeignFilesAccepted()) ShowPage(kOptions);
            break;
        case kOptions:
            OnInstallClicked();
            break;
        case kFinished:
            OnFinishClicked();
            break;
        default:
            break;
    }
}

void OnBack() {
    Wizard& w = *g_wizard;
    // Only the licence, folder and options pages go back. Welcome has no earlier page, and
    // Installing and Finished cannot return.
    if (w.page >= kLicense && w.page <= kOptions) ShowPage(w.page - 1);
}

void OnCancel() {
    Wizard& w = *g_wizard;
    // Cancel is ignored while the worker runs, so the dialog never closes under it.
    if (w.installing) return;
    if (w.page == kFinished) {
        // Closing the finished wizard starts nothing.
        EndDialog(w.frame, w.failed && w.elevated ? kElevatedInstallFailed : 0);
        return;
    }
    // Before the install has started, cancelling ends with code 0 once the user confirms.
    if (ShowSetupMessage(w.frame, L"Are you sure you want to cancel setup? Vonu will not be installed.",
                         MB_YESNO | MB_ICONQUESTION) == IDYES)
        EndDialog(w.frame, 0);
}

void OnBrowse() {
    Wizard& w = *g_wizard;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))))
        return;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The dialog picks folders, and only those with a file-system path.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    IShellItem* item = nullptr;
    wchar_t* path = nullptr;
    if (SUCCEEDED(dialog->Show(w.frame)) && SUCCEEDED(dialog->GetResult(&item)) &&
        SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        // The chosen path passes through WithVonuFolder before it fills the edit box, and the
        // space lines are refreshed at once.
        SetText(Item(kFolder, IDC_FOLDER_EDIT), WithVonuFolder(path));
        RefreshSpaceLines();
    }
    // Every object is released whether or not the user picked anything; CoTaskMemFree accepts a
    // null pointer.
    CoTaskMemFree(path);
    if (item) item->Release();
    dialog->Release();
}

// --- Messages of the frame ----------------------------------------------------------------

INT_PTR OnFrameCommand(HWND, WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    struct Command {
        int id;
        void (*run)();
    };
    static const Command kCommands[] = {
        {IDC_SETUP_NEXT, OnNext},     {IDC_SETUP_BACK, OnBack},         {IDCANCEL, OnCancel},
        {IDC_FOLDER_BROWSE, OnBrowse}, {IDC_LICENSE_ACCEPT, UpdateLicenseRule}, {IDC_LICENSE_DECLINE, UpdateLicenseRule},
    };
    // Any edit in the folder box refreshes the space lines, so the free space follows the typed
    // drive.
    if (id == IDC_FOLDER_EDIT) {
        if (code == EN_CHANGE) RefreshSpaceLines();
        return TRUE;
    }
    // Pressing Esc sends IDCANCEL with code 0, which is BN_CLICKED, so it reaches OnCancel like
    // the button.
    if (code != BN_CLICKED) return FALSE;
    for (const Command& c : kCommands)
        if (c.id == id) {
            c.run();
            return TRUE;
        }
    // Commands not in the table return FALSE and get default handling.
    return FALSE;
}

INT_PTR OnFramePaint(HWND frame, WPARAM, LPARAM) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(frame, &ps);
    // Welcome and Finished paint the side panel; every other page paints the header.
    if (SidePanelPage(g_wizard->page))
        PaintSidePanel(dc);
    else
        PaintHeader(dc, g_wizard->page);
    EndPaint(frame, &ps);
    return TRUE;
}

INT_PTR OnProgress(HWND, WPARAM, LPARAM) {
    Wizard& w = *g_wizard;
    std::wstring status;
    {
        // The status is copied under the lock and translated after it is released, so the worker
        // waits as little as possible.
        std::lock_guard<std::mutex> hold(w.lock);
        status = w.status;
    }
    // "Copying <file>" carries its file name; every other status is a text of the table.
    if (status.starts_with(L"Copying "))
        status = FillIn(SetupText(L"Copying %s"), status.substr(8));
    else
        status = SetupText(status);
    SetText(Item(kInstalling, IDC_INSTALL_STATUS), status);
    // No erase is asked for, because PaintProgress fills the whole bar anyway.
    InvalidateRect(Item(kInstalling, IDC_INSTALL_PROGRESS), nullptr, FALSE);
    return TRUE;
}

INT_PTR OnInstallFinished(HWND, WPARAM wParam, LPARAM) {
    Wizard& w = *g_wizard;
    // The worker has already posted its last message, so this join waits only for the thread to
    // return.
    if (w.worker.joinable()) w.worker.join();
    w.installing = false;
    const bool ok = wParam != 0;
    // A successful elevated copy ends at once with 0, which tells the waiting user's wizard to go
    // on.
    if (ok && w.elevated) {
        // The waiting wizard of the user writes the rest.
        EndDialog(w.frame, 0);
        return TRUE;
    }
    if (!ok) {
        w.failed = true;
        std::wstring error;
        {
            std::lock_guard<std::mutex> hold(w.lock);
            error = w.error;
        }
        // The error's first line is a table text, a path may follow.
        const size_t lineEnd = error.find(L"\r\n");
        // Only the first line is looked up as a table text; the rest is kept as it is. For
        // example, "X\r\nC:\f\a.dll" becomes the translated X followed by the unchanged path line.
        error = SetupText(error.substr(0, lineEnd)) + (lineEnd == std::wstring::npos ? L"" : error.substr(lineEnd));
        SetText(Item(kFinished, IDC_FINISHED_TITLE), SetupText(L"Setup could not finish"));
        SetText(Item(kFinished, IDC_FINISHED_TEXT),
                FillIn(SetupText(L"Setup could not install Vonu:\r\n%s\r\n\r\nNothing was changed. Click Finish to "
                                 L"close setup."),
                       error));
        // After a failure, the run and extension boxes are hidden so Finish starts nothing.
        ShowWindow(Item(kFinished, IDC_FINISHED_RUN), SW_HIDE);
        ShowWindow(Item(kFinished, IDC_FINISHED_EXTENSION), SW_HIDE);
    }
    ShowPage(kFinished);
    return TRUE;
}

INT_PTR OnStartElevated(HWND, WPARAM, LPARAM) {
    Wizard& w = *g_wizard;
    // The copy that writes the files closes Vonu itself: a browser's host may have started it
    // since the user's wizard closed it.
    if (!CloseRunning(w.frame, false)) {
        ShowSetupMessage(w.frame, L"Close Vonu, then try again.", MB_OK | MB_ICONINFORMATION);
        // kElevatedVonuRunning tells the waiting wizard why this copy ended.
        EndDialog(w.frame, kElevatedVonuRunning);
        return TRUE;
    }
    // The elevated copy writes only the files; the user's wizard adds the per-user parts after
    // this copy exits.
    StartInstalling(InstallPart::FilesOnly);
    return TRUE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

INT_PTR OnFrameInit(HWND frame, WPARAM, LPARAM) {
    Wizard& w = *g_wizard;
    // The frame is stored first because DialogRect and every Item lookup below depend on it.
    w.frame = frame;
    w.pageTitleFont = MakeFont(frame, 16, FW_SEMIBOLD);
    w.headerTitleFont = MakeFont(frame, 9.5, FW_SEMIBOLD);
    w.productFont = MakeFont(frame, 20, FW_SEMIBOLD);
    w.smallFont = MakeFont(frame, 9, FW_NORMAL);
    w.icon = static_cast<HICON>(LoadImageW(w.instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    SendMessageW(frame, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(w.icon));
    SendMessageW(frame, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadImageW(w.instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
    for (int i = 0; i < kPageCount; ++i) {
        // Each page receives its index as the init parameter, and PageProc keeps it in
        // GWLP_USERDATA.
        w.pages[i] = CreateDialogParamW(w.instance, MAKEINTRESOURCEW(kPageDialogs[i]), frame, PageProc, i);
        const RECT r = SidePanelPage(i) ? DialogRect(140, 0, 420, 238) : DialogRect(0, 44, 420, 238);
        // Side-panel pages fill the area right of the 140-unit panel; the others fill the area
        // below the 44-unit header.
        SetWindowPos(w.pages[i], HWND_BOTTOM, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    }
    SetText(Item(kWelcome, IDC_WELCOME_TEXT),
            FillIn(SetupText(L"Setup will install Vonu Download Manager %s on your computer.\r\n\r\nVonu splits each "
                             L"file across several connections, resumes downloads when the internet drops, and "
                             L"catches downloads from your browser.\r\n\r\nClick Next to continue."),
                   kVersion));
    SetText(Item(kLicense, IDC_LICENSE_INTRO), LicenceIntro());
    SetText(Item(kLicense, IDC_LICENSE_TEXT), LicenceText());
    // Decline starts checked, so Next stays disabled until the user accepts.
    Check(kLicense, IDC_LICENSE_DECLINE, true);
    // Longer text than a path may hold is refused with its reason, never cut off.
    SendMessageW(Item(kFolder, IDC_FOLDER_EDIT), EM_SETLIMITTEXT, 1024, 0);
    SetText(Item(kFolder, IDC_FOLDER_EDIT), w.folder);
    Check(kOptions, IDC_OPTIONS_DESKTOP, w.desktop);
    Check(kOptions, IDC_OPTIONS_STARTMENU, w.startMenu);
    Check(kOptions, IDC_OPTIONS_AUTORUN, w.autorun);
    SetText(Item(kFinished, IDC_FINISHED_TEXT),
            SetupText(L"Setup finished installing Vonu on your computer.\r\n\r\nTo catch downloads from your browser, "
                      L"add the Vonu extension."));
    // Both finish-page boxes start checked, so the program and the extension page open unless the
    // user unchecks them.
    Check(kFinished, IDC_FINISHED_RUN, true);
    Check(kFinished, IDC_FINISHED_EXTENSION, true);
    SendMessageW(Item(kWelcome, IDC_WELCOME_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(w.pageTitleFont), FALSE);
    SendMessageW(Item(kFinished, IDC_FINISHED_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(w.pageTitleFont), FALSE);
    LocalizeSetupDialog(frame);
    ShowPage(kWelcome);
    // Posting defers the elevated copy's work until the dialog's message loop runs, so the window
    // is already up.
    if (w.elevated) PostMessageW(frame, kStartElevatedMessage, 0, 0);
    return TRUE;
}

INT_PTR OnFrameClose(HWND, WPARAM, LPARAM) {
    OnCancel();
    return TRUE;
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    struct Handler {
        UINT message;
        INT_PTR (*handle)(HWND, WPARAM, LPARAM);
    };
    static const Handler kHandlers[] = {
        {WM_INITDIALOG, OnFrameInit},   {WM_COMMAND, OnFrameCommand},         {WM_PAINT, OnFramePaint},
        {kProgressMessage, OnProgress}, {kFinishedMessage, OnInstallFinished}, {kStartElevatedMessage, OnStartElevated},
        {WM_CLOSE, OnFrameClose},
    };
    for (const Handler& h : kHandlers)
        if (h.message == message) return h.handle(frame, wParam, lParam);
    return FALSE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The page index is stored here for the colour messages below.
            SetWindowLongPtrW(page, GWLP_USERDATA, lParam);
            LocalizeSetupDialog(page);
            return TRUE;
        case WM_COMMAND:
            // Every control's notice goes to the frame, which holds the one command table.
            return SendMessageW(GetParent(page), WM_COMMAND, wParam, lParam);
        case WM_DRAWITEM:
            // Only the progress bar is owner-drawn; any other item gets default drawing.
            if (wParam == IDC_INSTALL_PROGRESS) {
                PaintProgress(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            return FALSE;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            const int index = static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA));
            // Header pages keep the system colours; only the side-panel pages get the white
            // background and custom text colours.
            if (!SidePanelPage(index)) return FALSE;
            HDC dc = reinterpret_cast<HDC>(wParam);
            const HWND control = reinterpret_cast<HWND>(lParam);
            const int id = GetDlgCtrlID(control);
            // The two page titles get the title colour and every other control gets body text
            // colour, all on white.
            SetTextColor(dc, id == IDC_WELCOME_TITLE || id == IDC_FINISHED_TITLE ? kTitleText : kBodyText);
            SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(g_wizard->white);
        }
        default:
            return FALSE;
    }
}

INT_PTR CALLBACK LanguageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        HWND list = GetDlgItem(dialog, IDC_LANGUAGE_LIST);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"English"));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"العربية"));
        // The list order matters: index 1 is the second entry and selects the Arabic interface.
        SendMessageW(list, LB_SETCURSEL, IsArabicInterface() ? 1 : 0, 0);
        LocalizeSetupDialog(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL ||
                                  (LOWORD(wParam) == IDC_LANGUAGE_LIST && HIWORD(wParam) == LBN_DBLCLK))) {
        const bool ok = LOWORD(wParam) != IDCANCEL;
        if (ok) SetArabicInterface(SendDlgItemMessageW(dialog, IDC_LANGUAGE_LIST, LB_GETCURSEL, 0, 0) == 1);
        EndDialog(dialog, ok ? IDOK : IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool ChooseSetupLanguage(HINSTANCE instance) {
    // True only when the user accepted a language; cancelling returns false.
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETUP_LANGUAGE), nullptr, LanguageProc, 0) == IDOK;
}

int RunWizard(HINSTANCE instance, const WizardStart& start) {
    Wizard w;
    w.instance = instance;
    w.elevated = start.elevated;
    w.folder = start.folder;
    w.desktop = start.desktop;
    w.startMenu = start.startMenu;
    w.autorun = start.autorun;
    w.white = CreateSolidBrush(RGB(255, 255, 255));
    // When loading fails the file list is emptied; a non-empty missingResource then makes the
    // install thread stop before writing anything.
    if (!LoadCarriedFiles(instance, &w.files, &w.missingResource)) w.files.clear();
    w.totalSize = TotalInstallSize(w.files);
    g_wizard = &w;
    const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETUP_FRAME), nullptr, FrameProc, 0);
    // Any worker still running is joined before the Wizard on this stack goes away.
    if (w.worker.joinable()) w.worker.join();
    g_wizard = nullptr;
    for (HFONT font : {w.pageTitleFont, w.headerTitleFont, w.productFont, w.smallFont})
        if (font) DeleteObject(font);
    DeleteObject(w.white);
    // DialogBoxParamW returns -1 when the dialog cannot be created, and that becomes exit code 1.
    return result < 0 ? 1 : static_cast<int>(result);
}

}  // namespace vonu
