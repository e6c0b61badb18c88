/*
 * Decides command availability from a CommandContext alone. The selection rules need one, or any,
 * selected download in the right state. The list-wide rules scan the whole snapshot, and the queue
 * rules take their queue from the current tree node.
 */
#include "ui/command_rules.h"

#include <algorithm>

#include "model/hosts.h"
#include "ui/view_nodes.h"

namespace vonu {
namespace {

template <typename F>
bool AnySelected(const CommandContext& c, F test) {
    return std::any_of(c.selected.begin(), c.selected.end(), test);
}

template <typename F>
bool AnyDownload(const CommandContext& c, F test) {
    // False when the context carries no snapshot list.
    return c.all && std::any_of(c.all->begin(), c.all->end(), test);
}

}  // namespace

bool QueueRunning(const std::vector<DownloadQueue>& queues, int32_t id) {
    // An id that matches no queue counts as not running.
    return std::any_of(queues.begin(), queues.end(),
                       [&](const DownloadQueue& q) { return q.id == id && q.running; });
}

bool CanOpen(const CommandContext& c) {
    return c.selected.size() == 1 && c.selected[0]->state == DownloadState::Complete;
}

bool CanOpenFolder(const CommandContext& c) { return c.selected.size() == 1; }

bool CanResume(const CommandContext& c) {
    return AnySelected(c, [](const DownloadSnapshot* d) {
        const DownloadState s = d->state;
        return s == DownloadState::Queued || s == DownloadState::Stopped || s == DownloadState::Error;
    });
}

bool CanStop(const CommandContext& c) {
    return AnySelected(c, [](const DownloadSnapshot* d) {
        const DownloadState s = d->state;
        // A download waiting for a new address can be stopped, whatever its state.
        return s == DownloadState::Downloading || s == DownloadState::Queued || d->awaitingAddress;
    });
}

bool CanShowProgress(const CommandContext& c) {
    return c.selected.size() == 1 && c.selected[0]->state != DownloadState::Complete;
}

bool CanShowProperties(const CommandContext& c) { return c.selected.size() == 1; }

bool CanDelete(const CommandContext& c) { return !c.selected.empty(); }

bool CanStopAll(const CommandContext& c) {
    return AnyDownload(c, [](const DownloadSnapshot& d) {
        return d.state == DownloadState::Downloading;
    });
}

bool CanDeleteCompleted(const CommandContext& c) {
    return AnyDownload(c, [](const DownloadSnapshot& d) {
        return d.state == DownloadState::Complete;
    });
}

bool CanStartQueue(const CommandContext& c) {
    const int32_t queue = CommandQueueId(c.node);
    // A running queue cannot be started again; otherwise it needs at least one queued download of
    // its own, so an empty queue stays greyed.
    if (QueueRunning(c.queues, queue)) return false;
    return AnyDownload(c, [&](const DownloadSnapshot& d) {
        return d.queueId == queue && d.state == DownloadState::Queued;
    });
}

bool CanStopQueue(const CommandContext& c) { return QueueRunning(c.queues, CommandQueueId(c.node)); }

// The default queue node is excluded, so only the other queue nodes can be deleted.
bool CanDeleteQueue(const CommandContext& c) { return IsQueueNode(c.node) && c.node != kNodeDefaultQueue; }

bool CanAddToQueue(const CommandContext& c) {
    return AnySelected(c, [](const DownloadSnapshot* d) {
        const DownloadState s = d->state;
        return s != DownloadState::Complete && s != DownloadState::Downloading;
    });
}

bool CanRemoveFromQueue(const CommandContext& c) {
    return AnySelected(c, [](const DownloadSnapshot* d) {
        // queueId 0 means the download is in no queue; a running download keeps its queue.
        return d->queueId != 0 && d->state != DownloadState::Downloading;
    });
}

bool CanRefreshAddress(const CommandContext& c) {
    if (c.selected.size() != 1) return false;
    const DownloadSnapshot& d = *c.selected[0];
    // Complete or running downloads and videos are excluded, and the address must pass
    // IsWebAddress.
    return d.state != DownloadState::Complete && d.state != DownloadState::Downloading && !d.video &&
           IsWebAddress(d.url);
}

}  // namespace vonu
