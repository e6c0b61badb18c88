// Which unfinished download a fresh address (from the browser, Add Link, the clipboard or a
// drop) can resume: a signed or session link that expired leaves a half-done download behind,
// and the page opened again hands over a new address for the same file.
//
// The rule: the fresh download's probe found the same file name (case ignored, as Windows
// names compare), the same known size and, where both name a validator of the same kind (a
// strong ETag, or a Last-Modified date), the same one, as the changed-file check compares
// them. Only a waiting download counts: Error, Stopped or Queued, not running, resumable, not a
// video, with some bytes. The fresh address must be http or https. Two or more candidates pick
// none: resuming the wrong one would join two files.
//
// Pure functions on copies; MatchFreshAddressLocked reads the list under the manager lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/download_manager.h"

namespace vonu {

// What identifies a download's file, and whether it may take a fresh address.
struct FreshCandidate {
    int32_t id = 0;
    std::wstring fileName;
    int64_t size = -1;
    std::wstring validator;  // DownloadRecord::validator: a quoted strong ETag, else a date
    DownloadState state = DownloadState::Stopped;
    bool running = false;  // a worker still runs, or the download is Downloading
    bool resumable = false;
    bool video = false;
    int64_t downloaded = 0;
};

// The fresh download as its probe found it.
struct FreshFile {
    std::wstring address;
    std::wstring fileName;
    int64_t size = -1;
    std::wstring validator;
};

enum class FreshMatchKind { None, One, Several };
struct FreshMatch {
    FreshMatchKind kind = FreshMatchKind::None;
    int32_t id = 0;  // the one download, for kind One
};

// The download as a candidate. Caller holds the manager lock.
FreshCandidate CandidateOf(const DownloadItem& d);

// Two stored validators name different files: both of one kind (entity tags, or dates) and
// not equal. Either empty, or of different kinds, cannot tell: false.
bool ValidatorsDiffer(const std::wstring& a, const std::wstring& b);

// The candidate may take the fresh file's address and resume (the rule above, for one).
bool FreshAddressFits(const FreshFile& fresh, const FreshCandidate& candidate);

// The one candidate the fresh file fits, or Several, or None. Candidates with the id
// `exceptId` (the fresh download itself) are left out.
FreshMatch MatchFreshAddress(const FreshFile& fresh, const std::vector<FreshCandidate>& candidates,
                             int32_t exceptId = 0);

// The same over the list, for the fresh download `freshId` once it is probed (None before,
// and for an unknown id). Caller holds the manager lock.
FreshMatch MatchFreshAddressLocked(const DownloadManager& m, int32_t freshId);

}  // namespace vonu
