/*
 * Adds or reuses a download for an address without asking the user, then starts it, queues it or
 * leaves it idle, and saves the list; it also looks up queues by name.
 */
#include "ui/add_without_dialog.h"

#include <mutex>

#include "manager/control.h"
#include "model/list_file.h"
#include "model/text_case.h"

namespace vonu {
namespace {

constexpr int32_t kDefaultQueue = 1;

// Exact address match among downloads not yet complete, first one found; 0 when there is none,
// which AddWithoutDialog reads as a request to add a new one.
int32_t UnfinishedDownloadOf(DownloadManager& m, const std::wstring& address) {
    std::lock_guard guard(m.lock);
    for (const auto& item : m.downloads)
        if (item->url == address && item->state != DownloadState::Complete) return item->id;
    return 0;
}

}  // namespace

int32_t AddWithoutDialog(DownloadManager& m, const std::wstring& address, const DownloadOptions& options,
                         AddAction action, int32_t queueId, const std::wstring& dataFolder) {
    int32_t id = UnfinishedDownloadOf(m, address);
    if (!id) id = AddDownload(address, options);
    switch (action) {
        case AddAction::Start:
            // With no queue named, Start leaves the download's queue as it is.
            if (queueId) MoveToQueue(m, id, queueId);
            StartDownload(m, id);
            break;
        case AddAction::Later:
            MoveToQueue(m, id, queueId ? queueId : kDefaultQueue);
            break;
        case AddAction::Idle:
            break;
    }
    (void)SaveListIfAsked(m, dataFolder);  // a failed save is tried again by the timed save
    return id;
}

std::optional<int32_t> QueueIdByName(DownloadManager& m, const std::wstring& name) {
    std::lock_guard guard(m.lock);
    // The first queue whose name matches wins.
    for (const DownloadQueue& q : m.queues)
        if (EqualsNoCase(q.name, name)) return q.id;
    return std::nullopt;
}

}  // namespace vonu
