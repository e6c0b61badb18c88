// Downloads as aria2's JSON-RPC shows them: the GID (the download's id as 16 hex digits),
// the status words and the status object of tellStatus and the tell lists. Statuses are
// taken under the manager lock in one short pass that copies only what the object shows,
// so a client polling a long list costs the list's other users little; the JSON is written
// after the lock is let go. Any thread.
//
// Status words: Downloading (or a worker still running) "active", Queued "waiting", Stopped
// "paused", Error "error", Complete "complete"; a download removed through remote control is
// remembered by the caller as "removed".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/download_manager.h"

namespace vonu {

struct RemoteStatus {
    int32_t id = 0;
    std::wstring status;
    int64_t totalLength = 0;  // 0 while the size is unknown
    int64_t completedLength = 0;
    int64_t downloadSpeed = 0;  // bytes per second
    int32_t connections = 0;    // connections at work now
    std::wstring path;
    std::wstring address;
    std::wstring errorMessage;
};

std::wstring GidOf(int32_t id);
// Nothing unless exactly 16 hex digits naming a positive 32-bit id.
std::optional<int32_t> IdOfGid(std::wstring_view gid);

enum class StatusList { Active, Waiting, Stopped };

// Caller holds the manager lock.
RemoteStatus StatusOfLocked(const DownloadItem& item);
// Each takes the manager lock itself.
std::optional<RemoteStatus> StatusOf(DownloadManager& m, int32_t id);
// In list order: Active the active ones, Waiting the waiting and paused ones, Stopped the
// complete and failed ones.
std::vector<RemoteStatus> StatusesIn(DownloadManager& m, StatusList list);

// The status object; `keys` not empty: only those members, as aria2 filters them.
void AppendStatusJson(std::string& out, const RemoteStatus& s, const std::vector<std::wstring>& keys);

}  // namespace vonu
