/*
 * Drives the refresh-address wait. RefreshAddress stamps a download's freshAddressSince under the
 * manager lock and then opens a page in the browser. Hand-overs that arrive later are added and
 * recorded in w.freshAddressCandidates. FreshAddressWaitStep, run on each tick, expires old waits
 * and settles each candidate whose probe has ended: it either resumes the one waiting download it
 * matches, or moves the candidate to w.freshAddressAsking and posts kFreshAddressDialogMessage,
 * which ConfirmFreshAddressCandidate handles.
 */
#include "ui/fresh_address_wait.h"

#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/probe.h"
#include "engine/url.h"
#include "l10n/localization.h"
#include "l10n/text_format.h"
#include "manager/control.h"
#include "manager/fresh_address_resume.h"
#include "model/download_manager.h"
#include "model/fresh_address.h"
#include "model/hosts.h"
#include "ui/add_from_address.h"
#include "ui/progress_windows.h"

namespace vonu {

std::wstring RefreshPageFor(const std::wstring& referrer, const std::wstring& address) {
    AddressParts parts;
    if (IsWebAddress(referrer) && CrackAddress(referrer, parts)) return referrer;
    if (!IsWebAddress(address) || !CrackAddress(address, parts)) return {};
    const WORD usual = parts.secure ? 443 : 80;
    std::wstring root = parts.secure ? L"https://" : L"http://";
    root += parts.host;
    if (parts.port != usual) root += L":" + std::to_wstring(parts.port);
    return root + L"/";
}

// The checks and the stamp happen under one hold of the lock. The shell call and the list refresh
// run after the lock is released.
void RefreshAddress(MainWindow& w, int32_t id) {
    DownloadManager& m = Manager();
    std::wstring page;
    {
        std::lock_guard guard(m.lock);
        const auto d = m.FindLocked(id);
        if (!d || d->state == DownloadState::Complete || d->state == DownloadState::Downloading ||
            d->workerRunning.load() || d->video)
            return;
        page = RefreshPageFor(d->referrer, d->url);
        if (page.empty()) return;
        // Stamped before the browser opens, so its hand-over cannot be older than the wait.
        d->freshAddressSince = GetTickCount64();
    }
    ShellExecuteW(w.window, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    RefreshList(w);
}

// A wait stamped at 1000 answers a hand-over received at 1500 but not one received at 900. A value
// of 0 means no wait, and expired waits are reset to 0 by the tick step.
bool FreshAddressAwaited(uint64_t receivedAt) {
    DownloadManager& m = Manager();
    std::lock_guard guard(m.lock);
    return std::any_of(m.downloads.begin(), m.downloads.end(), [&](const auto& d) {
        return d->freshAddressSince != 0 && d->freshAddressSince <= receivedAt;
    });
}

// The new download's id joins the candidates, and the tick step settles it once its probe ends.
void AddForFreshAddressWait(MainWindow& w, const HandOver& h) {
    DownloadOptions options;
    options.referrer = h.referrer;
    options.cookie = h.cookie;
    options.userAgent = h.userAgent;
    options.fileName = h.fileName;
    w.freshAddressCandidates.push_back(AddDownload(h.address, options));
}

namespace {

// What an added download's ended probe decided: the waiting download it resumed, or 0 (it
// goes to New Download).
int32_t ResumeWaitingDownload(MainWindow& w, int32_t candidate) {
    // Only a single match (FreshMatchKind::One) whose download is still waiting counts. Two
    // matches or none give 0.
    DownloadManager& m = Manager();
    int32_t waiting = 0;
    {
        std::lock_guard guard(m.lock);
        const FreshMatch match = MatchFreshAddressLocked(m, candidate);
        const auto d = match.kind == FreshMatchKind::One ? m.FindLocked(match.id) : nullptr;
        if (d && d->freshAddressSince != 0) waiting = d->id;
    }
    // A non-empty result from ResumeWithFreshAddress counts as failure, and the candidate then
    // goes to New Download.
    if (!waiting || !ResumeWithFreshAddress(m, waiting, candidate).empty()) return 0;
    StartDownload(m, waiting);
    if (const std::optional<DownloadSnapshot> d = m.SnapshotOne(waiting)) {
        ShowMainWindowBalloon(w, Translate(L"Refresh address"),
                              FormatText(Translate(L"%s resumes with its fresh address"), d->fileName.c_str()));
        if (m.ShowProgress) OpenProgressWindow(w, waiting);
    }
    return waiting;
}

}  // namespace

// The subtraction is unsigned. With a 600000 ms wait, a wait stamped at 5000 ends on the first
// tick at or after 605000.
void FreshAddressWaitStep(MainWindow& w) {
    DownloadManager& m = Manager();
    {
        const uint64_t now = GetTickCount64();
        std::lock_guard guard(m.lock);
        for (const auto& d : m.downloads)
            if (d->freshAddressSince != 0 && now - d->freshAddressSince >= kFreshAddressWaitMs) d->freshAddressSince = 0;
    }
    // i advances only past a candidate that is still probing; an erase leaves i on the next
    // candidate. A candidate whose download is gone is dropped without a dialog.
    for (size_t i = 0; i < w.freshAddressCandidates.size();) {
        const int32_t id = w.freshAddressCandidates[i];
        const std::optional<DownloadSnapshot> d = m.SnapshotOne(id);
        if (d && d->probing) {
            ++i;
            continue;
        }
        w.freshAddressCandidates.erase(w.freshAddressCandidates.begin() + static_cast<std::ptrdiff_t>(i));
        if (!d) continue;
        if (ResumeWaitingDownload(w, id)) continue;
        w.freshAddressAsking.push_back(id);
        PostMessageW(w.window, kFreshAddressDialogMessage, static_cast<WPARAM>(id), 0);
    }
}

// Ids that are not in freshAddressAsking are ignored, so a stale or duplicate post does nothing.
void ConfirmFreshAddressCandidate(MainWindow& w, int32_t id) {
    const auto asking = std::find(w.freshAddressAsking.begin(), w.freshAddressAsking.end(), id);
    if (asking == w.freshAddressAsking.end()) return;  // not one of ours (or dropped at exit)
    w.freshAddressAsking.erase(asking);
    if (!Manager().SnapshotOne(id)) return;
    // One modal dialog at a time: while another is open, ask again a moment later.
    if (!IsWindowEnabled(w.window)) {
        // The candidate goes back through the tick step, which tries the match again and posts
        // once more.
        w.freshAddressCandidates.push_back(id);
        return;
    }
    ConfirmAddedDownload(w, id, true);
}

// std::exchange empties both lists before any removal starts, so nothing removed here is seen in
// them again.
void DropFreshAddressCandidates(MainWindow& w) {
    for (int32_t id : std::exchange(w.freshAddressCandidates, {})) RemoveDownload(Manager(), id, false);
    for (int32_t id : std::exchange(w.freshAddressAsking, {})) RemoveDownload(Manager(), id, false);
}

}  // namespace vonu
