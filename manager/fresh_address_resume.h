// Resuming a waiting download with a fresh address: a new download that was added for the
// address and probed (its probe is the one look at the server) hands its address, cookie,
// user agent and (when it has one) referrer to the waiting download it fits
// (model/fresh_address.h) and leaves the list. The waiting download keeps its segments and
// temporary file; its next run resumes them, its kept validator sent as If-Range and checked
// by the run's question like any resume.
//
// User-interface thread (it joins the fresh download's probe); takes the manager lock itself.
#pragma once

#include <cstdint>
#include <string>

#include "model/download_manager.h"

namespace vonu {

// The sentence when the fresh address does not lead to the waiting download's file.
inline constexpr wchar_t kFreshAddressMismatch[] =
    L"The new address leads to another file. Both downloads are left as they were.";

// Empty when done (the caller starts `waitingId`). Otherwise kFreshAddressMismatch and nothing
// changed: an id is unknown, the fresh download is not probed or has begun a run of its own,
// or the pair does not fit (another name, size or validator, a waiting download that runs).
// A non-empty `historyLabel` (the user asked to keep the old address) appends it and the old
// address to the description, after a blank when there is one already.
[[nodiscard]] std::wstring ResumeWithFreshAddress(DownloadManager& m, int32_t waitingId, int32_t freshId,
                                                  const std::wstring& historyLabel = {});

}  // namespace vonu
