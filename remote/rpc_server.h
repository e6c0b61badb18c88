// The remote-control server: aria2's JSON-RPC (remote/aria2_rpc.h) over HTTP POST /jsonrpc
// and over a WebSocket at the same path, with aria2's notifications (onDownloadStart, Pause,
// Stop, Complete, Error) sent to every WebSocket client.
//
// Threads: one thread of its own, never the window's, serves every connection with
// non-blocking sockets and select(); changes to the list reach the user-interface thread
// through ui/ui_calls.h. Its waits are at most 100 ms long, so Stop joins it within a
// second. It listens on 127.0.0.1, or on every IPv4 address when not local only.
//
// Limits against what arrives from outside: kMaxConnections at once (more are closed at
// once), a request's head within kMaxHeadBytes and the whole request within kRequestTimeMs
// of its first byte (a client trickling bytes is closed), bodies and WebSocket messages up to
// kMaxRpcBytes (a longer one is answered with a JSON-RPC error and the connection closed),
// output a client does not read up to kMaxPendingOutput. An address that sends
// kWrongTokenLimit wrong tokens within a minute is refused for the next minute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/download_manager.h"

namespace vonu {

inline constexpr size_t kMaxConnections = 256;
inline constexpr size_t kMaxHeadBytes = 16 * 1024;
inline constexpr uint32_t kRequestTimeMs = 10 * 1000;
inline constexpr size_t kMaxPendingOutput = 32 * 1024 * 1024;
inline constexpr int kWrongTokenLimit = 10;
inline constexpr uint32_t kWrongTokenWindowMs = 60 * 1000;

struct RpcServerConfig {
    uint16_t port = 6800;
    bool localOnly = true;
    std::string secret;  // UTF-8
    std::wstring dataFolder;
};

class RpcServer {
public:
    // Listening and serving, or null with the reason in `error` (one English sentence).
    static std::unique_ptr<RpcServer> Start(DownloadManager& m, RpcServerConfig config, std::wstring& error);
    ~RpcServer();  // stops and joins
    RpcServer(const RpcServer&) = delete;
    RpcServer& operator=(const RpcServer&) = delete;

    uint16_t Port() const;

    struct State;

private:
    explicit RpcServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace vonu
