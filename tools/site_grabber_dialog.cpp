/*
 * Runs a modal dialog that crawls a site for links to the wanted file types and lets the user
 * queue the ticked ones. FindFiles starts a crawl on a new shared SearchState and a 300 ms timer.
 * On each tick, Poll copies the results added since the last tick into the checked list under the
 * state's lock and updates the status line, until the state reports done. AddTicked hands the
 * ticked addresses to the download manager, with the pages they were found on as referrers, and
 * closes the dialog. The Grabber lives on RunSiteGrabber's stack and reaches the dialog procedure
 * through DWLP_USER.
 */
#include "tools/site_grabber_dialog.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/probe.h"
#include "l10n/localization.h"
#include "l10n/text_format.h"
#include "manager/control.h"
#include "model/download_manager.h"
#include "model/probe_pool.h"
#include "tools/checked_list.h"
#include "tools/link_tools_resource.h"
#include "tools/site_crawl.h"
#include "ui/dialog_controls.h"
#include "ui/localize_window.h"
#include "ui/message_box.h"

namespace vonu {
namespace {

constexpr wchar_t kTitle[] = L"File Finder";
// Timer id for Poll; FindFiles sets it, and StopCurrent or a finished search kills it.
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 300;
constexpr int32_t kDefaultQueue = 1;

// Per-dialog state, owned by RunSiteGrabber for the whole modal run.
struct Grabber {
    std::shared_ptr<SearchState> search;  // the current search; null before the first
    size_t shown = 0;                     // results of `search` already in the list
    CheckedList list;
    // Set once AddTicked has handed downloads over; RunSiteGrabber returns it so the caller knows
    // the list changed.
    bool added = false;
};

// Null until WM_INITDIALOG stores the pointer, which is why the dialog procedure checks it before
// every other message.
Grabber* Of(HWND dialog) { return reinterpret_cast<Grabber*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

void Tell(HWND dialog, const std::wstring& text) {
    ShowMessageBox(dialog, text.c_str(), kTitle, MB_OK | MB_ICONINFORMATION);
}

// The File column: the last part of the address cut before its query or fragment.
std::wstring FileColumn(const std::wstring& address) {
    // For "dl/setup.zip?v=2#top" the cut is "dl/setup.zip" and the column shows "setup.zip"; an
    // address with no slash at all is shown whole.
    const std::wstring cut = address.substr(0, address.find_first_of(L"?#"));
    return PathFindFileNameW(cut.c_str());
}

void StopCurrent(HWND dialog, Grabber& g) {
    // Killing the timer first means no later Poll reads the state after the search has been told
    // to stop.
    KillTimer(dialog, kPollTimer);
    if (g.search) StopSearch(Manager(), *g.search);
}

void Poll(HWND dialog, Grabber& g) {
    if (!g.search) return;
    std::vector<CrawlResult> fresh;
    int pages = 0;
    std::wstring error;
    const bool done = g.search->done;  // read first: results the crawl made before it ended are copied below
    {
        // Only the results beyond `shown` are copied, so each result becomes one row; the copy is
        // made inside the lock and the rows are built after it, which keeps the crawl thread
        // waiting only for the copy.
        std::lock_guard guard(g.search->lock);
        const auto& results = g.search->results;
        fresh.assign(results.begin() + static_cast<std::ptrdiff_t>(g.shown), results.end());
        g.shown = results.size();
        pages = g.search->pages;
        error = g.search->error;
    }
    if (!fresh.empty()) {
        std::vector<std::wstring> files, addresses;
        for (const CrawlResult& r : fresh) {
            files.push_back(FileColumn(r.file));
            addresses.push_back(r.file);
        }
        // Every new row starts ticked; the visible column is the file name, and the full address
        // is kept alongside it for AddTicked.
        g.list.Append(files, addresses, std::vector<bool>(fresh.size(), true));
    }
    if (done) {
        KillTimer(dialog, kPollTimer);
        // Find stays greyed from FindFiles until this point.
        EnableWindow(GetDlgItem(dialog, IDC_SG_FIND), TRUE);
    }
    std::wstring status;
    // The error replaces the summary only when no page at all was read, as when the start page
    // itself failed; otherwise the list's row count is the file count shown.
    if (done && pages == 0 && !error.empty())
        status = std::wstring(Translate(L"Could not open the page:")) + L" " + TranslateMessageText(error);
    else if (done)
        status = FormatText(Translate(L"Done. Looked at %d pages and found %d files"), pages, g.list.Rows());
    else
        status = FormatText(Translate(L"Looking... %d pages so far, %d files found"), pages, g.list.Rows());
    SetDlgItemTextW(dialog, IDC_SG_STATUS, status.c_str());
}

void FindFiles(HWND dialog, Grabber& g) {
    std::wstring start = TrimBlanks(DialogItemText(dialog, IDC_SG_START));
    if (!start.empty() && start.find(L"://") == std::wstring::npos) start = L"https://" + start;
    if (!start.starts_with(L"http://") && !start.starts_with(L"https://")) {
        Tell(dialog, L"Enter a page address that starts with http:// or https://");
        return;
    }
    CrawlRequest request;
    request.types = WantedTypes(DialogItemText(dialog, IDC_SG_TYPES));
    // Without a usable type there is no crawl, and the current results and search stay as they
    // are.
    if (request.types.empty()) {
        Tell(dialog, L"Enter at least one file type, for example zip pdf");
        return;
    }
    StopCurrent(dialog, g);  // an earlier search is abandoned; its thread ends on its own
    // A fresh state for every search; Poll reads only this one, and `shown` and the list restart
    // at zero to match it.
    g.search = std::make_shared<SearchState>();
    g.shown = 0;
    g.list.Clear();
    request.startPage = start;
    // CB_GETCURSEL gives the chosen index, 0 to 3 as Init fills the box, or CB_ERR (-1) when
    // nothing is chosen, which falls back to one level like Init's default.
    const LRESULT depth = SendDlgItemMessageW(dialog, IDC_SG_DEPTH, CB_GETCURSEL, 0, 0);
    request.depth = depth >= 0 && depth <= 3 ? static_cast<int>(depth) : 1;
    request.stay = IsDlgButtonChecked(dialog, IDC_SG_STAY) == BST_CHECKED;
    SetDlgItemTextW(dialog, IDC_SG_STATUS, FormatText(Translate(L"Looking... %d pages so far, %d files found"), 0, 0).c_str());
    // Greyed until Poll sees the state done, so this button starts one search at a time.
    EnableWindow(GetDlgItem(dialog, IDC_SG_FIND), FALSE);
    // Refused by the system: the state is done with its sentence, which the first poll shows.
    (void)StartCrawl(Manager(), g.search, std::move(request));
    // The timer starts even when the crawl was refused, so the first Poll reports that outcome.
    SetTimer(dialog, kPollTimer, kPollMilliseconds, nullptr);
}

// start is true for the Download button, which also starts the default queue; the queue button
// only queues the files.
void AddTicked(HWND dialog, Grabber& g, bool start) {
    const std::vector<std::wstring> ticked = g.list.TickedAddresses();
    // With no search yet there are no rows, so this is the same empty case.
    if (ticked.empty() || !g.search) {
        Tell(dialog, L"Tick the files you want first");
        return;
    }
    // Maps each found file to the page it came from; for duplicates the first page wins, and an
    // address missing from the map gets an empty referrer through operator[].
    std::unordered_map<std::wstring, std::wstring> pageOf;
    {
        std::lock_guard guard(g.search->lock);
        pageOf.reserve(g.search->results.size());
        for (const CrawlResult& r : g.search->results) pageOf.emplace(r.file, r.page);
    }
    DownloadManager& m = Manager();
    {
        // The hold spans every add in the loop and ends before the queue is started.
        const ProbePoolHold addFirst;
        for (const std::wstring& address : ticked) {
            DownloadOptions options;
            options.referrer = pageOf[address];
            MoveToQueue(m, AddDownload(address, options), kDefaultQueue);
        }
    }
    if (start) StartQueue(m, kDefaultQueue);
    g.added = true;
    // The search stops before the message box, whose loop would otherwise keep delivering poll
    // ticks.
    StopCurrent(dialog, g);
    Tell(dialog, FormatText(Translate(start ? L"%d files were added to the default queue, and it has started"
                                            : L"%d files were added to the default queue"),
                            static_cast<int>(ticked.size())));
    EndDialog(dialog, IDOK);
}

void Init(HWND dialog, Grabber& g) {
    LocalizeWindow(dialog);
    g.list.Attach(GetDlgItem(dialog, IDC_SG_LIST));
    HWND depth = GetDlgItem(dialog, IDC_SG_DEPTH);
    for (const wchar_t* entry : {L"This page only", L"1 level deep", L"2 levels deep", L"3 levels deep"})
        SendMessageW(depth, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Translate(entry)));
    // Index 1 is "1 level deep", the same depth FindFiles uses when nothing is selected.
    SendMessageW(depth, CB_SETCURSEL, 1, 0);
    CheckDlgButton(dialog, IDC_SG_STAY, BST_CHECKED);
    SetDlgItemTextW(dialog, IDC_SG_TYPES, L"zip rar 7z pdf exe msi mp3 mp4 mkv jpg png");
    SetDlgItemTextW(dialog, IDC_SG_STATUS, Translate(L"Enter a page address and the kinds of files to look for"));
    ReadLeftToRight(GetDlgItem(dialog, IDC_SG_START));
    ReadLeftToRight(GetDlgItem(dialog, IDC_SG_TYPES));
}

// Messages that arrive before WM_INITDIALOG find no Grabber and get the default handling.
INT_PTR CALLBACK SiteGrabberProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // lParam is the Grabber pointer that RunSiteGrabber passes to DialogBoxParamW.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Init(dialog, *reinterpret_cast<Grabber*>(lParam));
        return TRUE;
    }
    Grabber* g = Of(dialog);
    if (!g) return FALSE;
    switch (message) {
        case WM_TIMER:
            if (wParam == kPollTimer) Poll(dialog, *g);
            return TRUE;
        case WM_NOTIFY:
            g->list.OnNotify(*reinterpret_cast<NMHDR*>(lParam));
            // FALSE leaves the notification's result to the system after the list has handled it.
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_SG_FIND:
                    FindFiles(dialog, *g);
                    return TRUE;
                case IDC_SG_ALL:
                case IDC_SG_NONE:
                    g->list.TickAll(LOWORD(wParam) == IDC_SG_ALL);
                    return TRUE;
                case IDC_SG_DOWNLOAD:
                case IDC_SG_QUEUE:
                    AddTicked(dialog, *g, LOWORD(wParam) == IDC_SG_DOWNLOAD);
                    return TRUE;
                case IDCANCEL:
                    StopCurrent(dialog, *g);
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
            }
            break;
        case WM_DESTROY:
            StopCurrent(dialog, *g);  // however the dialog goes, its search goes with it
            return FALSE;
    }
    return FALSE;
}

}  // namespace

bool RunSiteGrabber(HWND owner) {
    // DialogBoxParamW returns only after the dialog is destroyed, so this Grabber, and the pointer
    // kept in DWLP_USER, stays valid for every message the dialog receives.
    Grabber g;
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SITE_GRABBER), owner, SiteGrabberProc,
                    reinterpret_cast<LPARAM>(&g));
    return g.added;
}

}  // namespace vonu
