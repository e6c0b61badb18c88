/*
 * Keeps the running server, the settings it was started with and the last start failure in one
 * function-local static record. ApplyRemoteControl builds a config from the manager's settings and
 * the data folder. It leaves a running server with equal settings alone and otherwise drops the
 * old one before starting anew.
 */
#include "remote/remote_control.h"

#include <memory>

#include "l10n/localization.h"
#include "l10n/text_format.h"
#include "model/data_folder.h"
#include "model/download_manager.h"
#include "model/text_encoding.h"
#include "remote/rpc_server.h"

namespace vonu {
namespace {

struct Running {
    std::unique_ptr<RpcServer> server;
    RpcServerConfig config;
    std::wstring problem;
};

Running& Current() {
    static Running running;
    return running;
}

// Compares all four fields; a change to any of them means a restart.
bool SameConfig(const RpcServerConfig& a, const RpcServerConfig& b) {
    return a.port == b.port && a.localOnly == b.localOnly && a.secret == b.secret && a.dataFolder == b.dataFolder;
}

}  // namespace

void ApplyRemoteControl() {
    const DownloadManager& m = Manager();
    Running& r = Current();
    if (!m.RemoteOn) {
        r.server.reset();
        r.problem.clear();
        return;
    }
    RpcServerConfig config;
    config.port = static_cast<uint16_t>(m.RemotePort);
    config.localOnly = m.RemoteLocalOnly;
    config.secret = WideToUtf8(m.RemoteToken);
    config.dataFolder = DataFolder();
    // A server that failed to start is tried again even with the same settings, because r.server
    // is empty.
    if (r.server && SameConfig(config, r.config)) return;
    r.server.reset();  // the port is free again before the new server takes it
    r.config = config;
    r.problem.clear();
    std::wstring error;
    r.server = RpcServer::Start(Manager(), config, error);
    // The problem shown is a translated sentence naming the port.
    if (!r.server)
        r.problem = FormatText(Translate(L"Remote control could not start on port %s. Another program may be using it."),
                               std::to_wstring(config.port).c_str());
}

void StopRemoteControl() { Current().server.reset(); }

std::wstring RemoteControlProblem() { return Current().problem; }

}  // namespace vonu
