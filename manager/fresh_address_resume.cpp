/*
 * Moves a probed, never-run download's address, cookie, user agent and referrer onto the waiting
 * download it fits, under the manager lock. It then removes the fresh download after releasing the
 * lock, because RemoveDownload takes that lock itself and joins the fresh download's probe.
 */
#include "manager/fresh_address_resume.h"

#include <mutex>

#include "manager/control.h"
#include "model/fresh_address.h"

namespace vonu {

std::wstring ResumeWithFreshAddress(DownloadManager& m, int32_t waitingId, int32_t freshId,
                                    const std::wstring& historyLabel) {
    {
        std::lock_guard guard(m.lock);
        const auto waiting = m.FindLocked(waitingId);
        const auto fresh = m.FindLocked(freshId);
        // A probe still running, a worker, a Downloading or Complete state, or any downloaded
        // bytes all mean the fresh item has begun its own run.
        if (!waiting || !fresh || waitingId == freshId || !fresh->probed || fresh->probing.load() ||
            fresh->workerRunning.load() || fresh->state == DownloadState::Downloading ||
            fresh->state == DownloadState::Complete || fresh->DownloadedBytes() > 0)
            return kFreshAddressMismatch;
        const FreshFile file{fresh->url, fresh->fileName, fresh->size, fresh->validator};
        if (!FreshAddressFits(file, CandidateOf(*waiting))) return kFreshAddressMismatch;
        if (!historyLabel.empty())
            waiting->description += (waiting->description.empty() ? L"" : L" ") + historyLabel + waiting->url;
        waiting->url = fresh->url;
        waiting->cookie = fresh->cookie;
        waiting->userAgent = fresh->userAgent;
        if (!fresh->referrer.empty()) waiting->referrer = fresh->referrer;
        // The waiting item's own validator stays when it has one, since it describes the bytes
        // already in its temporary file.
        if (waiting->validator.empty()) waiting->validator = fresh->validator;
        waiting->lastError.clear();
        // The fresh download never ran, so it has no file; without a path its removal deletes
        // nothing, whatever name its probe gave it.
        fresh->path.clear();
        m.listDirty = true;
    }
    RemoveDownload(m, freshId, false);
    return {};
}

}  // namespace vonu
