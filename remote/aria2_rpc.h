// aria2's JSON-RPC 2.0 methods over Vonu's downloads: one request text (a call, or a batch of
// calls in an array) in, one reply text out. The transport (remote/rpc_server.h) hands every
// POST body and WebSocket message here.
//
// Every call's first parameter must be "token:SECRET" (compared in constant time); a call
// without it, or with another secret, is refused with aria2's "Unauthorized" and the reply
// says so, so the transport can count wrong tokens per address. Requests over kMaxRpcBytes,
// nesting deeper than kMaxRpcDepth and more than kMaxRpcCalls calls in one multicall or
// batch are refused with a JSON-RPC error, as is an unknown method (-32601). Options Vonu
// does not have are ignored and named in the reply's "ignoredOptions" member.
//
// Reading (tellStatus, the tell lists, getGlobalStat) runs on the calling thread under short
// holds of the manager lock. Changing (addUri, pause, remove, the global limit) runs on the
// user-interface thread through `runOnUi` (ui/ui_calls.h), which the caller's cancel flag
// ends; a change that could not run is answered with an error. An address added remotely
// is added as a hand-over without a dialog (ui/add_without_dialog.h): started at once unless
// its "pause" option says "true".
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/download_manager.h"
#include "remote/aria2_status.h"
#include "ui/ui_calls.h"

namespace vonu {

inline constexpr size_t kMaxRpcBytes = 1024 * 1024;
inline constexpr int kMaxRpcDepth = 32;
inline constexpr size_t kMaxRpcCalls = 1000;
// How many removed downloads tellStatus and tellStopped still know as "removed".
inline constexpr size_t kRemovedMemory = 1000;

struct RpcContext {
    DownloadManager& manager;
    std::string secret;          // the token, UTF-8; empty: every call is refused
    std::wstring dataFolder;     // where list.ini is saved after an add
    std::function<bool(const UiCall&)> runOnUi;
    std::deque<RemoteStatus> removed;  // newest last; the caller's thread only
    // The downloads the calls added, paused, resumed or removed, for the caller's
    // notifications; the caller clears it.
    std::vector<int32_t> touched;
};

struct RpcReply {
    std::string body;         // empty for a notification (a call without an id)
    bool wrongToken = false;  // some call carried no token or a wrong one
};

RpcReply AnswerRpc(std::string_view request, RpcContext& context);

// True when `given` is "token:" followed by exactly the secret. The time taken depends only
// on the lengths, never on where the texts differ.
bool TokenMatches(std::string_view given, std::string_view secret);

// aria2's speed values: bytes, or with K or M (1024-based); nothing when not a number.
std::optional<int64_t> ParseSpeedValue(std::wstring_view text);

}  // namespace vonu
