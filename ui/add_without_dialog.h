// Adding an address whose caller has already decided what to do with it: the command line's
// "/start" and "/later", and remote control. No dialog opens and nothing waits for the user.
// An address the list holds unfinished is not added twice: that download is the one started
// or queued. The list file is saved at once when the add asks for it. User-interface thread
// only (it runs the control operations).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/probe.h"
#include "model/download_manager.h"

namespace vonu {

enum class AddAction {
    Start,  // started by hand now
    Later,  // put in a queue (the default queue when none is named)
    Idle,   // added stopped, neither started nor queued (any queue named is not used)
};

// The download's id (a new one, or the unfinished download of the same address).
int32_t AddWithoutDialog(DownloadManager& m, const std::wstring& address, const DownloadOptions& options,
                         AddAction action, int32_t queueId, const std::wstring& dataFolder);

// The id of the queue with this name (letter case ignored), or nothing.
std::optional<int32_t> QueueIdByName(DownloadManager& m, const std::wstring& name);

}  // namespace vonu
