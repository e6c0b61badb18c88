// "Refresh address": an unfinished download whose address expired opens its page in the
// default browser and waits up to kFreshAddressWaitMs for the browser to hand a fresh
// address over. While it waits, its status reads "Waiting for a fresh address"; Stop (or a
// start) ends the wait.
//
// A browser hand-over received after a wait began does not open New Download at once: its
// download is added and probed, and when the probe finds the waiting download's file
// (model/fresh_address.h) the address goes to it (manager/fresh_address_resume.h), it resumes
// and a balloon says so, without a dialog. A hand-over that fits no waiting download, or
// fits two, goes on to the usual New Download dialog. A hand-over received before the wait
// began never answers it.
//
// User-interface thread only; the wait's start lives in the download (freshAddressSince,
// under the manager lock), the added downloads being matched in the main window.
#pragma once

#include <cstdint>
#include <string>

#include "ui/hand_over_record.h"
#include "ui/main_window_state.h"

namespace vonu {

inline constexpr uint64_t kFreshAddressWaitMs = 10 * 60 * 1000;
// Posted by the properties dialog's "Refresh address" to its owner: wParam is the download id.
inline constexpr UINT kRefreshAddressMessage = WM_APP + 31;
// Posted by the wait's tick step: wParam is an added download that fitted no wait, for New
// Download.
inline constexpr UINT kFreshAddressDialogMessage = WM_APP + 32;

// The page the browser opens: the referrer when it is an http or https address, else the
// site root of the download's address ("https://host:port/", without a user name); empty
// when neither is a web address. Never anything the shell would run as a program.
std::wstring RefreshPageFor(const std::wstring& referrer, const std::wstring& address);

// The command for one download: the wait begins (unless the download runs, is complete or
// is gone) and its page opens in the default browser.
void RefreshAddress(MainWindow& w, int32_t id);

// True when a wait began no later than `receivedAt` (GetTickCount64) and still runs.
bool FreshAddressAwaited(uint64_t receivedAt);

// The hand-over is added (and probed) for the waits; the tick step decides what it becomes.
void AddForFreshAddressWait(MainWindow& w, const HandOver& h);

// The window tick's step: waits past their time end; each added download whose probe has
// ended either resumes the waiting download it fits, or is posted for New Download.
void FreshAddressWaitStep(MainWindow& w);

// kFreshAddressDialogMessage: New Download for that added download, as for any hand-over
// (only for an id the step posted; anything else is ignored).
void ConfirmFreshAddressCandidate(MainWindow& w, int32_t id);

// At exit: the added downloads not decided yet leave the list before it is saved.
void DropFreshAddressCandidates(MainWindow& w);

}  // namespace vonu
