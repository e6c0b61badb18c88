// select() watches every connection at once; the default set of 64 sockets is too small.
#define FD_SETSIZE 320
#include <winsock2.h>
#include <ws2tcpip.h>

#include "remote/rpc_server.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "model/json_value.h"
#include "model/text_case.h"
#include "model/text_encoding.h"
#include "remote/aria2_rpc.h"
#include "remote/aria2_status.h"
#include "remote/websocket.h"

// The select() sets must hold each connection's socket plus the listener.
static_assert(FD_SETSIZE > vonu::kMaxConnections + 1, "select() must hold every connection and the listener");

namespace vonu {
namespace {

// An HTTP connection with no unfinished request is closed after a minute of silence.
constexpr uint32_t kIdleHttpMs = 60 * 1000;
// After our side's shutdown, the connection is still read for up to two seconds before it is
// closed.
constexpr uint32_t kDrainMs = 2000;
// While a WebSocket is open, the download list is compared against the last seen states every 250
// ms.
constexpr uint32_t kNotificationPollMs = 250;
// select() waits at most 100 ms, so the stop flag and the timers are checked about ten times a
// second.
constexpr DWORD kSelectMicroseconds = 100 * 1000;

// Per-socket state, used only by the server thread. `in` holds received bytes not yet handled and
// `out` holds bytes not yet sent. A connection moves from closing to sentShutdown to dead, and Run
// closes and removes dead ones.
struct Connection {
    SOCKET socket = INVALID_SOCKET;
    uint32_t peer = 0;  // IPv4 address, network order
    std::string in, out;
    bool webSocket = false;
    bool closing = false;       // no more requests: send what is left, then close
    bool sentShutdown = false;  // ...sent; reading and dropping what still comes
    ULONGLONG requestStart = 0;  // first byte of an unfinished request; 0: none
    ULONGLONG lastActivity = 0;
    // The end of the read-and-drop time after shutdown; it is set when shutdown is sent.
    ULONGLONG drainUntil = 0;
    std::string message;  // a WebSocket message arriving in fragments
    bool inMessage = false;
    bool peerDone = false;  // the client sent all it will (FIN): answer what came, then close
    bool dead = false;
};

// Wrong-token history for one peer address; it decides when that address is refused.
struct Penalty {
    std::deque<ULONGLONG> wrong;  // times of wrong tokens within the last minute
    ULONGLONG blockedUntil = 0;
};

// Starts after the first CRLF, which skips the request line. A line matches when its colon sits
// exactly at the name's length and the name equals `name` ignoring case. The value is trimmed of
// spaces and tabs and points into `head`. A missing header gives an empty view, the same as an
// empty value.
std::string_view HeaderValue(std::string_view head, std::string_view name) {
    size_t at = head.find("\r\n");
    // `head` ends with the last header's CRLF, so each line has an end and the loop stops once
    // nothing follows it.
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const size_t start = at + 2;
        const size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end == std::string_view::npos ? head.npos : end - start);
        const size_t colon = line.find(':');
        if (colon == name.size() && EqualsNoCase(Utf8ToWide(line.substr(0, colon)), Utf8ToWide(name))) {
            std::string_view v = line.substr(colon + 1);
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
            return v;
        }
        at = end;
    }
    return {};
}

// A substring test ignoring case, so "keep-alive, Upgrade" contains "upgrade".
bool ContainsNoCase(std::string_view text, std::string_view word) {
    return LowerCase(Utf8ToWide(text)).find(LowerCase(Utf8ToWide(word))) != std::wstring::npos;
}

// Each response carries Content-Length and allows any origin. Only `close` adds "Connection:
// close".
std::string HttpResponse(const char* status, std::string_view body, bool close) {
    std::string out = std::string("HTTP/1.1 ") + status +
                      "\r\nContent-Type: application/json-rpc\r\nAccess-Control-Allow-Origin: *\r\n"
                      "Cache-Control: no-cache\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n";
    if (close) out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// Maps a state change to aria2's notification; `before` counts only when `known`. Unknown to
// Complete gives onDownloadStart first, then onDownloadComplete. Queued to Stopped gives
// onDownloadPause, Stopped to Stopped gives nothing, and Queued never notifies.
const char* NotificationOf(DownloadState before, bool known, DownloadState now, bool& startFirst) {
    startFirst = false;
    switch (now) {
        case DownloadState::Downloading:
            return (!known || before != DownloadState::Downloading) ? "aria2.onDownloadStart" : nullptr;
        case DownloadState::Stopped:
            return known && (before == DownloadState::Downloading || before == DownloadState::Queued)
                       ? "aria2.onDownloadPause"
                       : nullptr;
        case DownloadState::Complete:
        case DownloadState::Error:
            if (known && before == now) return nullptr;
            // Begun and ended between two looks: the client still hears that it started.
            startFirst = !known || before != DownloadState::Downloading;
            return now == DownloadState::Complete ? "aria2.onDownloadComplete" : "aria2.onDownloadError";
        case DownloadState::Queued:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

// `config` is declared before `context` and so is built first; the context copies the secret and
// folder from it. runOnUi passes the stop flag as the cancel flag, so a UI call still waiting ends
// when the server stops.
struct RpcServer::State {
    State(DownloadManager& m, RpcServerConfig c)
        : config(std::move(c)), context{m, config.secret, config.dataFolder, {}, {}, {}} {
        context.runOnUi = [this](const UiCall& call) { return RunOnUiThread(call, stop); };
    }

    RpcServerConfig config;
    RpcContext context;
    SOCKET listener = INVALID_SOCKET;
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    std::vector<std::unique_ptr<Connection>> connections;
    // Keyed by the peer's IPv4 address. Entries go when a peer's history is clean, or in the sweep
    // in Answer.
    std::map<uint32_t, Penalty> penalties;
    // Turned on by the first WebSocket upgrade and off in Run once no WebSocket is left. `seen`
    // holds the last state reported for each id.
    bool watching = false;
    std::unordered_map<int32_t, DownloadState> seen;
    ULONGLONG lastPoll = 0;

    void Run();
    void Accept(ULONGLONG now);
    void Read(Connection& c, ULONGLONG now);
    void Flush(Connection& c);
    void Handle(Connection& c, ULONGLONG now);
    bool HandleHttp(Connection& c, ULONGLONG now);
    bool HandleWebSocket(Connection& c);
    std::string Answer(Connection& c, std::string_view body, ULONGLONG now);
    void Send(Connection& c, std::string bytes);
    void Watch();
    // Notifications: a download's state now (nothing: gone) against the last one seen.
    void NoteState(int32_t id, std::optional<DownloadState> now, std::string& frames);
    void NotifyTouched();  // the downloads the last call changed, at once
    void PollNotifications();
    void Broadcast(const std::string& frames);
};

// A reply that would push pending output past kMaxPendingOutput is not added at all, and the
// connection is marked dead instead.
void RpcServer::State::Send(Connection& c, std::string bytes) {
    if (c.out.size() + bytes.size() > kMaxPendingOutput) {
        c.dead = true;  // a client that does not read its answers is let go
        return;
    }
    c.out += bytes;
}

// A blocked address is answered with an error without calling AnswerRpc, so its token is not even
// compared. Wrong tokens are kept as times in a sliding window. When their count reaches
// kWrongTokenLimit, the address is blocked for one window and the list is cleared.
std::string RpcServer::State::Answer(Connection& c, std::string_view body, ULONGLONG now) {
    // Addresses whose wrong tokens have all aged out are forgotten once the table grows, so
    // many addresses guessing once each cannot fill the memory.
    if (penalties.size() > kMaxConnections * 4)
        std::erase_if(penalties, [now](const auto& entry) {
            const Penalty& q = entry.second;
            return q.blockedUntil <= now && (q.wrong.empty() || now - q.wrong.back() >= kWrongTokenWindowMs);
        });
    Penalty& p = penalties[c.peer];
    if (p.blockedUntil > now)
        return "{\"id\":null,\"jsonrpc\":\"2.0\",\"error\":{\"code\":1,\"message\":\"Too many wrong tokens from this "
               "address: try again in a minute.\"}}";
    // AnswerRpc may wait for calls run on the user-interface thread.
    const RpcReply reply = AnswerRpc(body, context);
    // What a call changed is told at once, before its answer, as aria2 does; the regular
    // look at the list would see a pause undone within a quarter second too late.
    if (watching)
        NotifyTouched();
    else
        context.touched.clear();
    if (reply.wrongToken) {
        while (!p.wrong.empty() && now - p.wrong.front() >= kWrongTokenWindowMs) p.wrong.pop_front();
        p.wrong.push_back(now);
        if (p.wrong.size() >= static_cast<size_t>(kWrongTokenLimit)) {
            p.blockedUntil = now + kWrongTokenWindowMs;
            p.wrong.clear();
        }
    } else if (p.wrong.empty() && p.blockedUntil <= now) {
        penalties.erase(c.peer);
    }
    return reply.body;
}

// Returns true when a request was finished and another may already be in c.in. It returns false
// when more bytes are needed or the connection is closing. Pipelined requests are answered in
// order by Handle's loop.
bool RpcServer::State::HandleHttp(Connection& c, ULONGLONG now) {
    const size_t headEnd = c.in.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        if (c.in.size() > kMaxHeadBytes) {
            Send(c, HttpResponse("431 Request Header Fields Too Large", "", true));
            c.closing = true;
        }
        return false;
    }
    // `head` ends just after the last header line's CRLF, so HeaderValue finds that line's end.
    const std::string_view head(c.in.data(), headEnd + 2);
    const size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    // The first and last spaces split "POST /jsonrpc HTTP/1.1" into method, target and version.
    const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 <= sp1) {
        Send(c, HttpResponse("400 Bad Request", "", true));
        c.closing = true;
        return false;
    }
    const std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // The query is dropped: "/jsonrpc?tm=1" is treated as "/jsonrpc".
    target = target.substr(0, target.find('?'));
    if (target != "/jsonrpc") {
        Send(c, HttpResponse("404 Not Found", "", true));
        c.closing = true;
        return false;
    }
    if (method == "OPTIONS") {
        // A web front end's preflight: the token, not the origin, guards every call.
        Send(c,
             "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: POST, GET, "
             "OPTIONS\r\nAccess-Control-Allow-Headers: Content-Type\r\nAccess-Control-Max-Age: 1728000\r\n"
             "Content-Length: 0\r\n\r\n");
        c.in.erase(0, headEnd + 4);
        return true;
    }
    // After the 101 reply, the bytes left in c.in are read as frames. The request timer is
    // HTTP-only, so it is cleared. Watch records the current states, so existing downloads are not
    // reported as news.
    if (method == "GET" && ContainsNoCase(HeaderValue(head, "Upgrade"), "websocket")) {
        const std::string_view key = HeaderValue(head, "Sec-WebSocket-Key");
        const std::string accept = key.empty() ? std::string() : WebSocketAccept(key);
        if (accept.empty()) {
            Send(c, HttpResponse("400 Bad Request", "", true));
            c.closing = true;
            return false;
        }
        Send(c, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
        c.in.erase(0, headEnd + 4);
        c.webSocket = true;
        c.requestStart = 0;
        Watch();
        return true;
    }
    if (method != "POST") {
        Send(c, HttpResponse("405 Method Not Allowed", "", true));
        c.closing = true;
        return false;
    }
    // Content-Length must be 1 to 12 decimal digits: "42" gives 42, while a sign, a space or a
    // missing header gives 411.
    const std::string_view lengthText = HeaderValue(head, "Content-Length");
    size_t length = 0;
    bool lengthOk = !lengthText.empty() && lengthText.size() <= 12;
    for (char ch : lengthText) {
        if (ch < '0' || ch > '9') lengthOk = false;
        else length = length * 10 + static_cast<size_t>(ch - '0');
    }
    if (!lengthOk) {
        Send(c, HttpResponse("411 Length Required", "", true));
        c.closing = true;
        return false;
    }
    // Refused from the head alone, before the body has to arrive.
    if (length > kMaxRpcBytes) {
        // Answered from the head alone; what the client still sends is read and dropped.
        Send(c, HttpResponse("413 Payload Too Large",
                             "{\"id\":null,\"jsonrpc\":\"2.0\",\"error\":{\"code\":-32600,\"message\":\"The request "
                             "is larger than 1 MiB.\"}}",
                             true));
        c.closing = true;
        return false;
    }
    // The whole body must be buffered before the request is answered.
    if (c.in.size() < headEnd + 4 + length) return false;
    // A client that asks to close (or speaks HTTP/1.0) gets its answer and then the close.
    const bool close = ContainsNoCase(HeaderValue(head, "Connection"), "close") || line.ends_with("HTTP/1.0");
    const std::string body = c.in.substr(headEnd + 4, length);
    c.in.erase(0, headEnd + 4 + length);  // `head` and `line` end here
    // If bytes of a next request are already buffered, its timer starts now. Otherwise 0 lets the
    // idle timer apply.
    c.requestStart = c.in.empty() ? 0 : now;
    const std::string reply = Answer(c, body, now);
    // An empty reply (only notifications) gets 204. A close request still closes through c.closing
    // below.
    Send(c, reply.empty() ? std::string("HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\n"
                                        "Content-Length: 0\r\n\r\n")
                          : HttpResponse("200 OK", reply, close));
    if (close) c.closing = true;
    return !close;
}

// `room` shrinks as fragments gather, so a fragmented message cannot exceed kMaxRpcBytes in total.
// With 900 KiB collected, only about 124 KiB more is accepted.
bool RpcServer::State::HandleWebSocket(Connection& c) {
    const size_t room = kMaxRpcBytes - std::min(c.message.size(), kMaxRpcBytes);
    WsFrame f = ReadWebSocketFrame(c.in, room);
    if (f.result == WsFrame::Result::Incomplete) return false;
    if (f.result != WsFrame::Result::Frame) {
        // 1009: too big; 1002: broken protocol.
        const bool big = f.result == WsFrame::Result::TooBig;
        std::string reason = big ? std::string("\x03\xF1", 2) : std::string("\x03\xEA", 2);
        reason += big ? "Message larger than 1 MiB." : "Protocol error.";
        Send(c, WebSocketFrame(kWsClose, reason));
        c.closing = true;
        return false;
    }
    c.in.erase(0, f.consumed);
    switch (f.opcode) {
        case kWsPing:
            Send(c, WebSocketFrame(kWsPong, f.payload));
            return true;
        case kWsPong:
            return true;
        case kWsClose:
            // The close is answered with just the first two payload bytes, the status code, echoed
            // back.
            Send(c, WebSocketFrame(kWsClose, f.payload.substr(0, 2)));
            c.closing = true;
            return false;
        case kWsText:
        case kWsBinary:
            // The break falls through to the protocol-error close after the switch.
            if (c.inMessage) break;  // a new message inside a fragmented one
            c.message = std::move(f.payload);
            c.inMessage = !f.fin;
            if (f.fin) {
                // HandleWebSocket is given no time, so the current tick is taken here.
                const std::string reply = Answer(c, c.message, GetTickCount64());
                c.message.clear();
                if (!reply.empty()) Send(c, WebSocketFrame(kWsText, reply));
            }
            return true;
        case kWsContinuation:
            if (!c.inMessage) break;
            c.message += f.payload;
            if (f.fin) {
                c.inMessage = false;
                const std::string reply = Answer(c, c.message, GetTickCount64());
                c.message.clear();
                if (!reply.empty()) Send(c, WebSocketFrame(kWsText, reply));
            }
            return true;
        default:
            break;
    }
    Send(c, WebSocketFrame(kWsClose, std::string("\x03\xEA", 2) + "Protocol error."));
    c.closing = true;
    return false;
}

// Keeps handling while each handler reports a finished request. An HTTP request's timer starts
// when its first bytes are seen here.
void RpcServer::State::Handle(Connection& c, ULONGLONG now) {
    while (!c.closing && !c.dead && !c.in.empty()) {
        if (!c.webSocket && c.requestStart == 0) c.requestStart = now;
        if (!(c.webSocket ? HandleWebSocket(c) : HandleHttp(c, now))) break;
    }
}

// Reads until the socket would block. Bytes that come after closing are dropped. When c.in passes
// the cap, reading stops and the rest waits for the next select.
void RpcServer::State::Read(Connection& c, ULONGLONG now) {
    char buffer[64 * 1024];
    for (;;) {
        const int n = recv(c.socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.lastActivity = now;
            if (!c.closing) c.in.append(buffer, static_cast<size_t>(n));
            // Never more in memory than one request and its head.
            if (c.in.size() > kMaxRpcBytes + kMaxHeadBytes + 64 * 1024) break;
            continue;
        }
        // A zero-byte read is the peer's FIN. Run then stops watching the socket for reading and
        // closes it once the answers are sent.
        if (n == 0)
            c.peerDone = true;
        else if (WSAGetLastError() != WSAEWOULDBLOCK)
            c.dead = true;
        break;
    }
    Handle(c, now);
}

// Sends at most 1 MiB per call and drops what was sent. On would-block, the rest waits until
// select reports the socket writable.
void RpcServer::State::Flush(Connection& c) {
    while (!c.out.empty()) {
        const int n = send(c.socket, c.out.data(), static_cast<int>(std::min<size_t>(c.out.size(), 1 << 20)), 0);
        if (n > 0) {
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK) c.dead = true;
        return;
    }
}

// Accepts until the non-blocking listener has none left. Connections over kMaxConnections are
// closed at once.
void RpcServer::State::Accept(ULONGLONG now) {
    for (;;) {
        sockaddr_in from{};
        int size = sizeof from;
        const SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&from), &size);
        if (s == INVALID_SOCKET) return;
        if (connections.size() >= kMaxConnections) {
            closesocket(s);
            continue;
        }
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        auto c = std::make_unique<Connection>();
        c->socket = s;
        c->peer = from.sin_addr.s_addr;
        c->lastActivity = now;
        connections.push_back(std::move(c));
    }
}

// A snapshot of every download's state, taken under the lock, so the first poll reports only
// changes made after it.
void RpcServer::State::Watch() {
    if (watching) return;
    watching = true;
    seen.clear();
    std::lock_guard guard(context.manager.lock);
    for (const auto& item : context.manager.downloads) seen[item->id] = item->state;
}

// Each notification is its own text frame with params [{"gid": …}].
void AppendNotification(std::string& frames, const char* method, int32_t id) {
    std::string text = "{\"jsonrpc\":\"2.0\",\"method\":\"";
    text += method;
    text += "\",\"params\":[{\"gid\":";
    AppendJsonString(text, GidOf(id));
    text += "}]}";
    frames += WebSocketFrame(kWsText, text);
}

// A known id that is gone gives onDownloadStop and is forgotten; an unknown one that is gone gives
// nothing. For an unknown id, `before` is only a filler, since `known` is false.
void RpcServer::State::NoteState(int32_t id, std::optional<DownloadState> now, std::string& frames) {
    const auto before = seen.find(id);
    const bool known = before != seen.end();
    if (!now) {
        if (known) {
            AppendNotification(frames, "aria2.onDownloadStop", id);
            seen.erase(before);
        }
        return;
    }
    bool startFirst = false;
    if (const char* method = NotificationOf(known ? before->second : *now, known, *now, startFirst)) {
        if (startFirst) AppendNotification(frames, "aria2.onDownloadStart", id);
        AppendNotification(frames, method, id);
    }
    seen[id] = *now;
}

// Every open WebSocket gets the same frames; one that reads too slowly may be dropped by Send.
void RpcServer::State::Broadcast(const std::string& frames) {
    if (frames.empty()) return;
    for (const auto& c : connections)
        if (c->webSocket && !c->closing && !c->dead) Send(*c, frames);
}

// States are copied under the lock, and the frames are built after the lock is released.
void RpcServer::State::NotifyTouched() {
    std::vector<std::pair<int32_t, std::optional<DownloadState>>> now;
    {
        std::lock_guard guard(context.manager.lock);
        for (int32_t id : context.touched) {
            const std::shared_ptr<DownloadItem> item = context.manager.FindLocked(id);
            now.emplace_back(id, item ? std::optional<DownloadState>(item->state) : std::nullopt);
        }
    }
    context.touched.clear();
    std::string frames;
    for (const auto& [id, state] : now) NoteState(id, state, frames);
    Broadcast(frames);
}

// Ids that were seen but are no longer listed are gathered first, because NoteState erases from
// `seen`, which cannot happen while `seen` is being iterated.
void RpcServer::State::PollNotifications() {
    std::vector<std::pair<int32_t, DownloadState>> now;
    {
        std::lock_guard guard(context.manager.lock);
        now.reserve(context.manager.downloads.size());
        for (const auto& item : context.manager.downloads) now.emplace_back(item->id, item->state);
    }
    std::string frames;
    std::unordered_map<int32_t, bool> listed;
    listed.reserve(now.size());
    for (const auto& [id, state] : now) {
        NoteState(id, state, frames);
        listed.emplace(id, true);
    }
    std::vector<int32_t> gone;
    for (const auto& [id, state] : seen)
        if (!listed.count(id)) gone.push_back(id);
    for (int32_t id : gone) NoteState(id, std::nullopt, frames);
    Broadcast(frames);
}

// Each round rebuilds the select sets, then for each connection reads, flushes, advances the close
// steps and checks the timers. Dead connections are closed and removed, and then notifications are
// polled. On Windows, select's first argument is ignored.
void RpcServer::State::Run() {
    while (!stop.load()) {
        fd_set readable, writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(listener, &readable);
        for (const auto& c : connections) {
            if (!c->peerDone) FD_SET(c->socket, &readable);
            if (!c->out.empty()) FD_SET(c->socket, &writable);
        }
        timeval wait{0, static_cast<long>(kSelectMicroseconds)};
        // On a select error, the 10 ms pause keeps the loop from spinning.
        if (select(0, &readable, &writable, nullptr, &wait) == SOCKET_ERROR) Sleep(10);
        const ULONGLONG now = GetTickCount64();
        if (FD_ISSET(listener, &readable)) Accept(now);
        bool anyWebSocket = false;
        for (const auto& c : connections) {
            if (FD_ISSET(c->socket, &readable)) Read(*c, now);
            if (!c->out.empty() && !c->dead) Flush(*c);
            if (c->peerDone && c->out.empty()) c->dead = true;
            if (c->closing && c->out.empty() && !c->sentShutdown && !c->dead) {
                shutdown(c->socket, SD_SEND);
                c->sentShutdown = true;
                c->drainUntil = now + kDrainMs;
            }
            if (c->sentShutdown && now >= c->drainUntil) c->dead = true;
            // An HTTP request that takes longer than kRequestTimeMs to arrive gets 408 and is
            // closed.
            if (!c->webSocket && !c->closing && c->requestStart && now - c->requestStart > kRequestTimeMs) {
                Send(*c, HttpResponse("408 Request Timeout", "", true));
                c->closing = true;
            }
            if (!c->webSocket && !c->requestStart && now - c->lastActivity > kIdleHttpMs) c->dead = true;
            anyWebSocket = anyWebSocket || (c->webSocket && !c->dead);
        }
        std::erase_if(connections, [](const std::unique_ptr<Connection>& c) {
            if (c->dead) closesocket(c->socket);
            return c->dead;
        });
        // With no WebSocket left, watching stops, so the next upgrade takes a fresh snapshot.
        if (!anyWebSocket) {
            watching = false;
            seen.clear();
        } else if (now - lastPoll >= kNotificationPollMs) {
            lastPoll = now;
            PollNotifications();
        }
    }
    // After stop, any remaining sockets are closed without sending what is left.
    for (const auto& c : connections) closesocket(c->socket);
    connections.clear();
}

// Each failure path pairs WSAStartup with WSACleanup, as the destructor does on success. The bound
// port is read back, so port 0 yields the port the system chose.
std::unique_ptr<RpcServer> RpcServer::Start(DownloadManager& m, RpcServerConfig config, std::wstring& error) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        error = L"The network could not be used for remote control.";
        return nullptr;
    }
    auto state = std::make_unique<State>(m, std::move(config));
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        WSACleanup();
        error = L"The network could not be used for remote control.";
        return nullptr;
    }
    // No other program may take the port over while it is ours.
    BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(state->config.port);
    address.sin_addr.s_addr = htonl(state->config.localOnly ? INADDR_LOOPBACK : INADDR_ANY);
    u_long nonBlocking = 1;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, SOMAXCONN) != 0 ||
        ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        closesocket(s);
        WSACleanup();
        error = L"Remote control cannot listen on port " + std::to_wstring(state->config.port) +
                L": another program may be using it.";
        return nullptr;
    }
    int size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    state->listener = s;
    state->port = ntohs(address.sin_port);
    // The State stays at one heap address when its unique_ptr moves into RpcServer, so `raw`
    // remains valid. The destructor joins the thread before the State is freed.
    State* raw = state.get();
    try {
        state->thread = std::thread([raw] { raw->Run(); });
    } catch (const std::system_error&) {
        closesocket(s);
        WSACleanup();
        error = L"Remote control could not start its thread.";
        return nullptr;
    }
    return std::unique_ptr<RpcServer>(new RpcServer(std::move(state)));
}

RpcServer::RpcServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Run sees `stop` within one select wait, about 100 ms. The listener is closed only after the
// join, because Run still uses it.
RpcServer::~RpcServer() {
    state_->stop = true;
    if (state_->thread.joinable()) state_->thread.join();
    closesocket(state_->listener);
    WSACleanup();
}

uint16_t RpcServer::Port() const { return state_->port; }

}  // namespace vonu
