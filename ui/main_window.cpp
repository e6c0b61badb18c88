/*
 * Runs the program's main window. CreateMainWindow allocates the MainWindow state and passes it in
 * through CreateWindowExW. The window procedure stores that state in the window's user data at
 * WM_NCCREATE and frees it at WM_NCDESTROY, handing every other message to one handler through a
 * lookup table. RefreshList copies the model into the snapshot, then updates the list, status bar,
 * tree labels, tray tip and toolbar from it. Closing either hides the window to the tray or shuts
 * the model down through ShutDownModel, which runs at most once per window.
 */
#include "ui/main_window.h"

#include <windowsx.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "l10n/localization.h"
#include "l10n/text_format.h"
#include "ui/localize_window.h"
#include "ui/resource.h"
#include "ui/main_window_search.h"
#include "manager/control.h"
#include "model/categories.h"
#include "model/data_folder.h"
#include "model/download_manager.h"
#include "model/version.h"
#include "ui/clipboard_watcher.h"
#include "ui/commands.h"
#include "ui/drop_target.h"
#include "ui/fresh_address_wait.h"
#include "ui/hand_overs.h"
#include "ui/icon_painter.h"
#include "ui/main_window_layout.h"
#include "ui/main_window_state.h"
#include "ui/modeless_dialogs.h"
#include "ui/progress_windows.h"
#include "ui/toolbar.h"
#include "ui/tray_icon.h"
#include "ui/ui_scale.h"
#include "ui/ui_calls.h"
#include "ui/update_dialog.h"
#include "ui/update_offer.h"
#include "ui/view_nodes.h"
#include "ui/view_tree.h"
#include "ui/window_tick.h"

namespace vonu {

// The selected entries are pointers into snapshot, in snapshot order rather than selection order,
// so they describe the state of the last RefreshList. The hash set keeps the lookup per row
// constant instead of searching the id list.
CommandContext MainWindow::Context() const {
    CommandContext c;
    const std::vector<int32_t> ids = list.SelectedIds();
    if (!ids.empty()) {
        const std::unordered_set<int32_t> wanted(ids.begin(), ids.end());
        for (const DownloadSnapshot& d : snapshot)
            if (wanted.count(d.id)) c.selected.push_back(&d);
    }
    c.all = &snapshot;
    c.queues = queues;
    c.node = currentNode;
    return c;
}

// Returns null before WM_NCCREATE stores the pointer and after WM_NCDESTROY clears it.
MainWindow* MainWindowOf(HWND window) {
    return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The snapshot and queues are taken first because everything after reads only from them: the
// visible rows, the status texts, the queue labels and the tray tip.
void RefreshList(MainWindow& w) {
    DownloadManager& m = Manager();
    m.SnapshotAllInto(w.snapshot);
    w.queues = m.CopyQueues();
    std::vector<const DownloadSnapshot*> visible;
    visible.reserve(w.snapshot.size());
    for (const DownloadSnapshot& d : w.snapshot)
        if (ShownUnderNode(w.currentNode, d, w.categoryNames)) visible.push_back(&d);
    w.list.Update(visible);
    StatusTexts texts = MakeStatusTexts(w.snapshot, w.queues, m.LimiterOn, m.SpeedLimitKB);
    // While an update check the user asked for is running, the first status field shows that
    // instead of its usual text.
    if (w.updateCheckBusy && w.updateCheckAsked) texts[0] = Translate(L"Checking for updates...");
    w.status.Show(texts);
    UpdateQueueLabels(w.tree, w.queues);
    if (w.trayIconPresent) {
        // The shell takes a few milliseconds per change, and the speed in the tip changes every
        // tick: a changed tip goes at most once a second, except the idle one, at once.
        const std::wstring tip = TrayTipText(w.snapshot).substr(0, 127);
        const ULONGLONG now = GetTickCount64();
        // When the tip equals the plain program name, nothing is downloading, and that text goes
        // out without the one-second wait.
        const bool idle = tip == Translate(L"Vonu Download Manager");
        // With a tip sent at 0 ms and a new speed at 400 ms, the new tip waits for a refresh at
        // 1000 ms or later. A return to idle goes at once.
        if (tip != w.lastTooltip && (idle || now - w.lastTooltipSent >= 1000)) {
            SetTrayTip(w.window, tip);
            w.lastTooltip = tip;
            w.lastTooltipSent = now;
        }
    }
    UpdateToolbarButtons(w);
}

void RebuildCategories(MainWindow& w) {
    // The old names are copied before being replaced, because RebuildCategoryNodes compares old
    // against new to rebuild the tree and keep the current node.
    const std::vector<std::wstring> old = w.categoryNames;
    w.categoryNames = CategoryNames(Manager());
    w.currentNode = RebuildCategoryNodes(w.tree, old, w.categoryNames, w.currentNode);
}

void RebuildQueues(MainWindow& w) {
    w.queues = Manager().CopyQueues();
    w.currentNode = RebuildQueueNodes(w.tree, w.queues, w.currentNode);
}

void BringMainWindowForward(MainWindow& w) { BringForward(w.window); }

// Setting exiting makes OnClose shut down instead of hiding to the tray. Posting lets the close
// run after the current handler has returned.
void CloseForExit(MainWindow& w) {
    w.exiting = true;
    PostMessageW(w.window, WM_CLOSE, 0, 0);
}

// Used after calls that may run a message loop: the handle must still be a window and still carry
// this same state.
bool MainWindowStillOpen(HWND window, const MainWindow& w) { return IsWindow(window) && MainWindowOf(window) == &w; }

void ShowMainWindowBalloon(MainWindow& w, const std::wstring& title, const std::wstring& text) {
    if (w.trayIconPresent) ShowTrayBalloon(w.window, title, text);
}

namespace {

constexpr wchar_t kClassName[] = L"VonuMainFrame";

// Every queue stops, every download is cancelled and its threads joined, and the list is
// saved. Runs once: at close, when Windows ends the session, or before turning it off.
void ShutDownModel(MainWindow& w) {
    if (w.shutDown) return;
    w.shutDown = true;
    KillTimer(w.window, kTickTimer);
    w.listSaver.reset();
    if (w.unconfirmedDownload) RemoveDownload(Manager(), std::exchange(w.unconfirmedDownload, 0), false);
    DropFreshAddressCandidates(w);
    (void)StopEverything(Manager(), w.dataFolder);
}

// The caller owns the returned font; OnCreate keeps it in w.font.
HFONT MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// The order of these calls is the order of the buttons; each code is one of icon_painter's toolbar
// icons.
void AddToolbarButtons(HWND toolbar) {
    AddToolbarButton(toolbar, ID_TASKS_ADD_DOWNLOAD, L"Add Link", kIconAddLink);
    AddToolbarButton(toolbar, ID_FILE_RESUME, L"Resume", kIconResume);
    AddToolbarButton(toolbar, ID_FILE_STOP, L"Stop", kIconStop);
    AddToolbarButton(toolbar, ID_DOWNLOADS_STOP_ALL, L"Stop All", kIconStopAll);
    AddToolbarSeparator(toolbar);
    AddToolbarButton(toolbar, ID_FILE_DELETE, L"Delete", kIconDelete);
    AddToolbarButton(toolbar, ID_DOWNLOADS_DELETE_COMPLETED, L"Clear Finished", kIconClearFinished);
    AddToolbarSeparator(toolbar);
    AddToolbarButton(toolbar, ID_DOWNLOADS_OPTIONS, L"Options", kIconOptions);
    AddToolbarButton(toolbar, ID_QUEUES_SCHEDULER, L"Scheduler", kIconScheduler);
    AddToolbarButton(toolbar, ID_TASKS_SITE_GRABBER, L"Find Files", kIconFindFiles);
    AddToolbarSeparator(toolbar);
    AddToolbarButton(toolbar, ID_QUEUES_START, L"Run Queue", kIconRunQueue);
    AddToolbarButton(toolbar, ID_QUEUES_STOP, L"Pause Queue", kIconPauseQueue);
}

// --- Message handlers: one per message ----------------------------------------------------

LRESULT OnCreate(MainWindow& w, WPARAM, LPARAM) {
    // A return of -1 from this handler makes CreateWindowExW fail and return null, with the state
    // freed at WM_NCDESTROY.
    HWND window = w.window;
    SetWindowTextW(window, Translate(L"Vonu Download Manager"));
    if (HMENU menu = GetMenu(window)) {
        LocalizeMenu(menu);
        DrawMenuBar(window);
    }
    w.font.reset(MessageFont());
    const HFONT font = w.font.get();
    w.treeWidth = Px(200);
    w.toolbar = CreateToolbar(window, w.instance, font);
    if (!w.toolbar) return -1;
    AddToolbarButtons(w.toolbar);
    HIMAGELIST treeImages = nullptr;
    w.tree = CreateViewTree(window, w.instance, font, &treeImages);
    w.treeImages.reset(treeImages);
    if (!w.tree || !w.list.Create(window, w.instance, font) || !w.status.Create(window, w.instance, font))
        return -1;

    // Categories and queues are built into the tree before the root is selected, so the tree is
    // complete when a view is chosen.
    RebuildCategories(w);
    RebuildQueues(w);
    TreeView_SelectItem(w.tree, TreeView_GetRoot(w.tree));
    // Set explicitly, so the view starts at All Downloads whatever the selection notification did.
    w.currentNode = kNodeAll;

    w.smallIcon.reset(static_cast<HICON>(LoadImageW(w.instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
    w.trayIconPresent = AddTrayIcon(window, w.smallIcon.get());
    // Matches the idle tip RefreshList compares against, so the first refresh does not send it
    // again.
    w.lastTooltip = Translate(L"Vonu Download Manager");

    LayOutMainWindow(w);
    RefreshList(w);
    // Three timers are started: the periodic tick, a one-shot start-up update step and an hourly
    // update step; OnTimer tells them apart by id.
    SetTimer(window, kTickTimer, kTickMilliseconds, nullptr);
    SetTimer(window, kUpdateStartTimer, kUpdateStartMilliseconds, nullptr);
    SetTimer(window, kUpdateHourTimer, kUpdateHourMilliseconds, nullptr);
    StartClipboardWatch(w);
    RegisterDropTargets(w);
    OpenUiCalls(window);
    // Last, so whoever finds the window by it (a second start, the browser host, the setup
    // program) finds it whole.
    SetPropW(window, kMainWindowProperty, reinterpret_cast<HANDLE>(1));
    return 0;
}

LRESULT OnSize(MainWindow& w, WPARAM, LPARAM) {
    LayOutMainWindow(w);
    return 0;
}

LRESULT OnPaint(MainWindow& w, WPARAM, LPARAM) {
    PaintMainWindow(w);
    return 0;
}

// Reports the background as erased without painting it; the class registers no background brush.
LRESULT OnEraseBackground(MainWindow&, WPARAM, LPARAM) { return 1; }

// Only the frame's own client area can show the splitter cursor. Child windows and the non-client
// area get default handling.
LRESULT OnSetCursor(MainWindow& w, WPARAM wParam, LPARAM lParam) {
    if (reinterpret_cast<HWND>(wParam) == w.window && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(w.window, &p);
        if (OverSplitter(w, p)) {
            SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
            return TRUE;
        }
    }
    return DefWindowProcW(w.window, WM_SETCURSOR, wParam, lParam);
}

LRESULT OnLeftButtonDown(MainWindow& w, WPARAM, LPARAM lParam) {
    if (OverSplitter(w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) BeginSplitterDrag(w);
    return 0;
}

LRESULT OnMouseMove(MainWindow& w, WPARAM, LPARAM lParam) {
    DragSplitter(w, GET_X_LPARAM(lParam));
    return 0;
}

LRESULT OnLeftButtonUp(MainWindow& w, WPARAM, LPARAM) {
    EndSplitterDrag(w);
    return 0;
}

// When capture is lost without a button-up, the drag ends here as well.
LRESULT OnCaptureChanged(MainWindow& w, WPARAM, LPARAM) {
    w.splitterDragging = false;
    return 0;
}

// Timer ids other than these four are ignored.
LRESULT OnTimer(MainWindow& w, WPARAM wParam, LPARAM) {
    switch (wParam) {
        case kTickTimer:
            WindowTick(w);
            break;
        case kUpdateStartTimer:  // once, 20 s after start: the old instance has long gone
            KillTimer(w.window, kUpdateStartTimer);
            RemoveOldProgramFile();
            RunDailyUpdateCheck(w);
            break;
        case kUpdateHourTimer:
            RunDailyUpdateCheck(w);
            break;
        case kClipboardTimer:
            ExamineClipboard(w);
            break;
    }
    return 0;
}

LRESULT OnCommand(MainWindow& w, WPARAM wParam, LPARAM) {
    RunCommand(w, LOWORD(wParam));
    return 0;
}

// LVN_GETDISPINFOW asks for the text of a row as it is drawn, and the list fills it from its own
// data.
LRESULT OnListNotify(MainWindow& w, NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW:
            w.list.FillDisplayInfo(reinterpret_cast<NMLVDISPINFOW&>(header));
            return 0;
        case LVN_KEYDOWN: {
            const WORD key = reinterpret_cast<NMLVKEYDOWN&>(header).wVKey;
            // Delete and Ctrl+A act as the matching commands; the high bit of GetKeyState means
            // Ctrl is held at that moment.
            if (key == VK_DELETE)
                RunCommand(w, ID_FILE_DELETE);
            else if (key == 'A' && (GetKeyState(VK_CONTROL) & 0x8000))
                RunCommand(w, ID_LIST_SELECT_ALL);
            return 0;
        }
        case NM_RETURN:
        case NM_DBLCLK:
            // Enter or a double click opens Properties only when exactly one row is selected.
            if (w.list.SelectedIds().size() == 1) RunCommand(w, ID_FILE_PROPERTIES);
            return 0;
    }
    return 0;
}

LRESULT OnTreeNotify(MainWindow& w, NMHDR& header) {
    // While the tree carries the VonuRebuilding property, selection changes come from the rebuild
    // and leave the view as it is.
    if (header.code != TVN_SELCHANGEDW || GetPropW(w.tree, L"VonuRebuilding")) return 0;
    const auto& change = reinterpret_cast<NMTREEVIEWW&>(header);
    w.currentNode = static_cast<int>(change.itemNew.lParam);
    // The list is emptied before it is refilled for the new node.
    w.list.Clear();
    RefreshList(w);
    return 0;
}

LRESULT OnNotify(MainWindow& w, WPARAM, LPARAM lParam) {
    auto& header = *reinterpret_cast<NMHDR*>(lParam);
    if (header.hwndFrom == w.list.window()) return OnListNotify(w, header);
    if (header.hwndFrom == w.tree) return OnTreeNotify(w, header);
    return 0;
}

// An lParam of -1 means the menu came from the keyboard, so the menu opens 8 scaled pixels inside
// the control's top left corner.
POINT ContextPoint(HWND control, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) {  // from the keyboard: at the control's top left corner
        RECT r;
        GetWindowRect(control, &r);
        p = {r.left + Px(8), r.top + Px(8)};
    }
    return p;
}

LRESULT OnContextMenu(MainWindow& w, WPARAM wParam, LPARAM lParam) {
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (from == w.list.window()) {
        ShowListMenu(w, ContextPoint(from, lParam));
    } else if (from == w.tree) {
        // A right click first selects the item under the cursor, so the menu acts on that node; a
        // keyboard menu keeps the current selection.
        if (lParam != -1) {
            TVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(w.tree, &hit.pt);
            if (HTREEITEM item = TreeView_HitTest(w.tree, &hit)) TreeView_SelectItem(w.tree, item);
        }
        ShowTreeMenu(w, ContextPoint(from, lParam));
    }
    return 0;
}

LRESULT OnInitMenuPopup(MainWindow& w, WPARAM wParam, LPARAM) {
    UpdateMenuItems(w, reinterpret_cast<HMENU>(wParam));
    return 0;
}

// The window really closes when exiting was asked, when minimizing to the tray is off, or when
// there is no tray icon; otherwise it is only hidden.
LRESULT OnClose(MainWindow& w, WPARAM, LPARAM) {
    if (w.exiting || !Manager().MinToTray || !w.trayIconPresent) {
        // The update dialog's loop is running under this message: cancel its download and end
        // it first, and close once its loop has returned.
        if (EndUpdateDialogForExit()) {
            // The close is posted again and retried once the update dialog's loop has unwound.
            PostMessageW(w.window, WM_CLOSE, 0, 0);
            return 0;
        }
        CloseAllProgressWindows(w);
        // Progress windows close before the model shuts down, and the window is destroyed last.
        ShutDownModel(w);
        DestroyWindow(w.window);
        return 0;
    }
    ShowWindow(w.window, SW_HIDE);
    // The balloon is shown only on the first hide of this window's life.
    if (!w.closeBalloonShown) {
        w.closeBalloonShown = true;
        ShowTrayBalloon(w.window, Translate(L"Vonu is still running"),
                        Translate(L"Downloads continue here. Right-click this icon to exit."));
    }
    return 0;
}

// Always agrees to end the session; the work is done in WM_ENDSESSION.
LRESULT OnQueryEndSession(MainWindow&, WPARAM, LPARAM) { return TRUE; }

LRESULT OnEndSession(MainWindow& w, WPARAM wParam, LPARAM) {
    // A zero wParam means the session is not ending after all, and nothing is done.
    if (wParam) {  // Windows may end the process as soon as this returns
        EndUpdateDialogForExit();
        ShutDownModel(w);
    }
    return 0;
}

LRESULT OnUpdateCheckAnswer(MainWindow& w, WPARAM wParam, LPARAM lParam) {
    if (std::unique_ptr<UpdateResult> result = TakePostedUpdateResult(lParam))
        HandleUpdateCheckAnswer(w, wParam != 0, std::move(result));  // may show the dialog: `w` last
    return 0;
}

// The property is removed first, so other processes that look for the window no longer find one
// that is closing. The model shutdown comes after the windows that use it have closed, and
// PostQuitMessage ends the message loop.
LRESULT OnDestroy(MainWindow& w, WPARAM, LPARAM) {
    RemovePropW(w.window, kMainWindowProperty);
    CloseUiCalls();
    StopClipboardWatch(w);
    RevokeDropTargets(w);
    if (w.trayIconPresent) DeleteTrayIcon(w.window);
    w.trayIconPresent = false;
    CloseAllProgressWindows(w);  // they call back into this window's state as they close
    CloseModelessDialogs();      // completion windows: a ticked box is saved as they go
    ShutDownModel(w);
    PostQuitMessage(0);
    return 0;
}

LRESULT OnTrayIcon(MainWindow& w, WPARAM, LPARAM lParam) {
    // The low word of lParam carries the tray event.
    switch (LOWORD(lParam)) {
        case WM_LBUTTONDBLCLK:
        case NIN_SELECT:
        case NIN_KEYSELECT:
        case NIN_BALLOONUSERCLICK:
            BringMainWindowForward(w);
            break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
            // MayOpen decides from the current tick whether this click opens the tray menu.
            if (w.trayMenu.MayOpen(GetTickCount64())) ShowTrayMenu(w);
            break;
    }
    return 0;
}

LRESULT OnCopyData(MainWindow& w, WPARAM, LPARAM lParam) {
    // The answer goes back to the sending process as the result of its WM_COPYDATA.
    return ReceiveHandOver(w, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
}

LRESULT OnClipboardUpdate(MainWindow& w, WPARAM, LPARAM) {
    OnClipboardChanged(w);
    return 0;
}

LRESULT OnClipboardLinks(MainWindow& w, WPARAM, LPARAM) {
    OfferClipboardLinks(w);
    return 0;
}

LRESULT OnDrop(MainWindow& w, WPARAM, LPARAM) {
    TakeDroppedText(w);
    return 0;
}

LRESULT OnUiCalls(MainWindow& w, WPARAM, LPARAM) {
    RunUiCalls(w);
    return 0;
}

LRESULT OnNextHandOver(MainWindow& w, WPARAM, LPARAM) {
    TakeNextHandOver(w);
    return 0;
}

LRESULT OnRefreshAddress(MainWindow& w, WPARAM wParam, LPARAM) {
    RefreshAddress(w, static_cast<int32_t>(wParam));
    return 0;
}

LRESULT OnFreshAddressDialog(MainWindow& w, WPARAM wParam, LPARAM) {
    ConfirmFreshAddressCandidate(w, static_cast<int32_t>(wParam));
    return 0;
}

using Handler = LRESULT (*)(MainWindow&, WPARAM, LPARAM);

// The table is built once, on first use; messages missing from it go to DefWindowProcW.
const std::unordered_map<UINT, Handler>& Handlers() {
    static const std::unordered_map<UINT, Handler> table = {
        {WM_CREATE, OnCreate},
        {WM_SIZE, OnSize},
        {WM_PAINT, OnPaint},
        {WM_ERASEBKGND, OnEraseBackground},
        {WM_SETCURSOR, OnSetCursor},
        {WM_LBUTTONDOWN, OnLeftButtonDown},
        {WM_MOUSEMOVE, OnMouseMove},
        {WM_LBUTTONUP, OnLeftButtonUp},
        {WM_CAPTURECHANGED, OnCaptureChanged},
        {WM_TIMER, OnTimer},
        {WM_COMMAND, OnCommand},
        {WM_NOTIFY, OnNotify},
        {WM_CONTEXTMENU, OnContextMenu},
        {WM_INITMENUPOPUP, OnInitMenuPopup},
        {WM_CLOSE, OnClose},
        {WM_QUERYENDSESSION, OnQueryEndSession},
        {WM_ENDSESSION, OnEndSession},
        {WM_DESTROY, OnDestroy},
        {kTrayMessage, OnTrayIcon},
        {WM_COPYDATA, OnCopyData},
        {kNextHandOverMessage, OnNextHandOver},
        {kUpdateCheckMessage, OnUpdateCheckAnswer},
        {WM_CLIPBOARDUPDATE, OnClipboardUpdate},
        {kClipboardLinksMessage, OnClipboardLinks},
        {kDropMessage, OnDrop},
        {kUiCallMessage, OnUiCalls},
        {kRefreshAddressMessage, OnRefreshAddress},
        {kFreshAddressDialogMessage, OnFreshAddressDialog},
    };
    return table;
}

// Deletes the state CreateMainWindow allocated with new.
void FreeWindow(MainWindow* w) { delete w; }

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is where the state arrives in lpCreateParams. Messages before it find no state
    // and get default handling.
    if (message == WM_NCCREATE) {
        auto* w = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        w->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    }
    MainWindow* w = MainWindowOf(window);
    if (!w) return DefWindowProcW(window, message, wParam, lParam);
    // The user data is cleared before the state is deleted, so any later lookup for this window
    // finds null.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        FreeWindow(w);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The taskbar message id is only known at run time. A failed registration yields 0, which must
    // not match.
    if (message == w->taskbarCreatedMessage && message != 0) {
        // Explorer restarted: the icon comes back with the default tip.
        w->trayIconPresent = AddTrayIcon(window, w->smallIcon.get());
        w->lastTooltip = Translate(L"Vonu Download Manager");
        return 0;
    }
    auto found = Handlers().find(message);
    if (found != Handlers().end()) return found->second(*w, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) { return CreateMainWindow(instance, DataFolder()); }

HWND CreateMainWindow(HINSTANCE instance, const std::wstring& dataFolder) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    wc.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    wc.lpszMenuName = MAKEINTRESOURCEW(IDR_MAINFRAME);
    // An already registered class is accepted, so a second main window can be created in the same
    // process.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;

    auto* state = new MainWindow;
    state->instance = instance;
    state->dataFolder = dataFolder;
    // If the list saver cannot be made, the window starts with it left null.
    try {
        state->listSaver = std::make_unique<ListSaver>(Manager(), dataFolder);
    } catch (const std::system_error&) {
    }
    state->taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");

    // If the work area cannot be read, 1280 x 800 is used. The size is the smaller of the scaled
    // default and 95% of the work area: a 1366 x 728 area gives at most 1297 x 691.
    RECT work{0, 0, 1280, 800};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = std::min(Px(1200), static_cast<int>((work.right - work.left) * 95 / 100));
    const int height = std::min(Px(680), static_cast<int>((work.bottom - work.top) * 95 / 100));
    wchar_t title[256] = {};
    // This resource title is only the creation title; OnCreate replaces it with the translated
    // name.
    LoadStringW(instance, IDR_MAINFRAME, title, 256);
    // The state goes in as the creation parameter for WM_NCCREATE to pick up.
    HWND window = CreateWindowExW(0, kClassName, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, width, height, nullptr, nullptr, instance, state);
    // On failure WM_NCDESTROY has already freed the state.
    return window;
}

// Runs the same one-time shutdown as closing the window.
void ShutDownMainWindowModel(MainWindow& w) { ShutDownModel(w); }

void ShowUpdateInstalledBalloon(HWND mainWindow) {
    // Does nothing for a handle without main window state.
    if (MainWindow* w = MainWindowOf(mainWindow))
        ShowMainWindowBalloon(*w, Translate(L"Update installed"),
                              FormatText(Translate(L"Vonu is now on version %s."), kVersion));
}

void RunWindowTick(HWND mainWindow) {
    // Runs one tick outside the timer, for a handle that carries main window state.
    if (MainWindow* w = MainWindowOf(mainWindow)) WindowTick(*w);
}

}  // namespace vonu
