// Remote control as the settings have it: the server (remote/rpc_server.h) runs while the
// RemoteOn setting is on, with the port, token and "only from this computer" settings; a
// change of them restarts it. User-interface thread only (it reads the settings there).
#pragma once

#include <string>

namespace vonu {

// Starts, restarts with changed settings, or stops the server. A failure to listen (the
// port taken) leaves it off; RemoteControlProblem says why.
void ApplyRemoteControl();
// At exit: the server's thread is joined (within a second).
void StopRemoteControl();
// The last start's failure as one sentence in the interface's language; empty when it runs
// or is off.
std::wstring RemoteControlProblem();

}  // namespace vonu
