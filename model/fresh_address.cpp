/*
 * Decides which waiting download a freshly probed address can resume. CandidateOf copies what
 * identifies an item into a FreshCandidate, and FreshAddressFits tests one candidate against the
 * fresh file. MatchFreshAddress runs that test over the candidates and returns None, the one
 * fitting id, or Several as soon as a second one fits. MatchFreshAddressLocked builds both sides
 * from the list under the manager lock.
 */
#include "model/fresh_address.h"

#include "model/hosts.h"
#include "model/text_case.h"

namespace vonu {

namespace {

// A strong ETag is stored with its quotes, so a value quoted at both ends is taken as an entity
// tag and any other as a date.
bool IsEntityTag(const std::wstring& v) { return v.size() >= 2 && v.front() == L'"' && v.back() == L'"'; }

}  // namespace

FreshCandidate CandidateOf(const DownloadItem& d) {
    // A worker still running counts as running even when the state has already left Downloading.
    return FreshCandidate{d.id,
                          d.fileName,
                          d.size,
                          d.validator,
                          d.state,
                          d.workerRunning.load() || d.state == DownloadState::Downloading,
                          d.resumable,
                          d.video,
                          d.DownloadedBytes()};
}

bool ValidatorsDiffer(const std::wstring& a, const std::wstring& b) {
    // An entity tag against a date gives false, so the fit check lets the pair pass; two different
    // entity tags give true and reject it.
    if (a.empty() || b.empty() || IsEntityTag(a) != IsEntityTag(b)) return false;
    return a != b;
}

bool FreshAddressFits(const FreshFile& fresh, const FreshCandidate& c) {
    const bool waiting =
        c.state == DownloadState::Error || c.state == DownloadState::Stopped || c.state == DownloadState::Queued;
    return IsWebAddress(fresh.address) && waiting && !c.running && c.resumable && !c.video && c.downloaded > 0 &&
           !fresh.fileName.empty() && EqualsNoCase(fresh.fileName, c.fileName) && fresh.size > 0 &&
           fresh.size == c.size && !ValidatorsDiffer(fresh.validator, c.validator);
}

FreshMatch MatchFreshAddress(const FreshFile& fresh, const std::vector<FreshCandidate>& candidates,
                             int32_t exceptId) {
    FreshMatch match;
    for (const FreshCandidate& c : candidates) {
        if (c.id == exceptId || !FreshAddressFits(fresh, c)) continue;
        // A second fitting candidate ends the walk at once with Several and id 0.
        if (match.kind == FreshMatchKind::One) return FreshMatch{FreshMatchKind::Several, 0};
        match = FreshMatch{FreshMatchKind::One, c.id};
    }
    return match;
}

FreshMatch MatchFreshAddressLocked(const DownloadManager& m, int32_t freshId) {
    const DownloadItem* fresh = nullptr;
    for (const auto& d : m.downloads)
        if (d->id == freshId) fresh = d.get();
    // Until the fresh download is probed, while it is still probing, or when it is a video, there
    // is nothing to compare, so the result is None.
    if (!fresh || !fresh->probed || fresh->probing.load() || fresh->video) return {};
    std::vector<FreshCandidate> candidates;
    candidates.reserve(m.downloads.size());
    for (const auto& d : m.downloads) candidates.push_back(CandidateOf(*d));
    return MatchFreshAddress(FreshFile{fresh->url, fresh->fileName, fresh->size, fresh->validator}, candidates,
                             freshId);
}

}  // namespace vonu
