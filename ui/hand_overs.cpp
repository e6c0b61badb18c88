#include "ui/hand_overs.h"

#include <mutex>

#include "model/download_manager.h"
#include "model/text_case.h"
#include "model/download_lookup.h"
#include "ui/add_from_address.h"
#include "ui/add_without_dialog.h"
#include "ui/fresh_address_wait.h"
#include "ui/hand_over_record.h"
#include "ui/main_window_search.h"

namespace vonu {
namespace {

// A download of this address that is not Complete: the browser drops its own copy once we
// say yes, so the download keeps the browser's present cookie, referrer and user agent for
// its next run (a stopped or failed one usually needs them to resume). A running one keeps
// what it runs with. True when there is such a download.
bool UpdateUnfinished(const HandOver& h) {
    DownloadManager& m = Manager();
    std::lock_guard guard(m.lock);
    for (const auto& item : m.downloads) {
        if (item->url != h.address || item->state == DownloadState::Complete) continue;
        if (!item->workerRunning && item->state != DownloadState::Downloading) {
            if (!h.cookie.empty()) item->cookie = h.cookie;
            if (!h.referrer.empty()) item->referrer = h.referrer;
            if (!h.userAgent.empty()) item->userAgent = h.userAgent;
            m.listDirty = true;
        }
        return true;
    }
    return false;
}

DownloadOptions OptionsOf(const ReceivedHandOver& h) {
    DownloadOptions o;
    o.referrer = h.referrer;
    o.cookie = h.cookie;
    o.userAgent = h.userAgent;
    o.fileName = h.fileName;
    o.folder = h.choices.folder;
    o.keepName = h.fromCommandLine;  // a name given on the command line is the user's
    o.checksum = h.choices.checksum;
    return o;
}

bool AcceptedScheme(const ReceivedHandOver& h) {
    if (StartsWithNoCase(h.address, L"http://") || StartsWithNoCase(h.address, L"https://")) return true;
    // The browsers hand over web addresses only; a user's command line may name FTP too.
    return h.fromCommandLine && StartsWithNoCase(h.address, L"ftp://");
}

}  // namespace

LRESULT ReceiveHandOver(MainWindow& w, const COPYDATASTRUCT* record) {
    // Taken now, it would be lost with the window: the host tells the browser to keep it.
    if (w.exiting || w.shutDown) return 0;
    std::optional<ReceivedHandOver> h = ReadHandOverRecord(record);
    if (!h) return 0;
    h->receivedAt = GetTickCount64();
    if (!AcceptedScheme(*h)) return 0;
    std::optional<int32_t> queue;
    const HandOverChoices& c = h->choices;
    if (!c.queue.empty() && !(queue = QueueIdByName(Manager(), c.queue))) return kUnknownQueueAnswer;
    if (c.action == kStartAction || c.action == kLaterAction) {
        // The caller already chose: no dialog, so nothing needs to wait in the pending list.
        AddWithoutDialog(Manager(), h->address, OptionsOf(*h),
                         c.action == kStartAction ? AddAction::Start : AddAction::Later, queue.value_or(0),
                         w.dataFolder);
        RefreshList(w);
        return 1;
    }
    for (const ReceivedHandOver& pending : w.pendingHandOvers)
        if (pending.address == h->address) return 1;
    if (UpdateUnfinished(*h)) {
        BringForward(w.window);
        return 1;
    }
    if (w.pendingHandOvers.size() >= kMaxPendingHandOvers) return 0;
    w.pendingHandOvers.push_back(std::move(*h));
    PostMessageW(w.window, kNextHandOverMessage, 0, 0);
    return 1;
}

void TakeNextHandOver(MainWindow& w) {
    if (w.pendingHandOvers.empty() || !IsWindowEnabled(w.window)) return;
    ReceivedHandOver next = std::move(w.pendingHandOvers.front());
    w.pendingHandOvers.pop_front();
    const HWND window = w.window;
    if (FreshAddressAwaited(next.receivedAt) && !DownloadIdForAddress(Manager(), next.address)) {
        AddForFreshAddressWait(w, next);  // the wait's tick step decides whether a dialog opens
    } else {
        const std::wstring& queueName = next.choices.queue;
        const int32_t queue = queueName.empty() ? 0 : QueueIdByName(Manager(), queueName).value_or(0);
        AddFromAddress(w, next.address, true, OptionsOf(next), queue);
    }
    // The flow's dialogs run message loops in which an Exit may have ended the window.
    if (!IsWindow(window) || MainWindowOf(window) != &w) return;
    if (!w.pendingHandOvers.empty()) PostMessageW(window, kNextHandOverMessage, 0, 0);
}

void PostNextHandOver(MainWindow& w) {
    if (!w.pendingHandOvers.empty() && IsWindowEnabled(w.window))
        PostMessageW(w.window, kNextHandOverMessage, 0, 0);
}

}  // namespace vonu
