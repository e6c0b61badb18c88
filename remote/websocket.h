// The WebSocket protocol's pieces (RFC 6455) the remote-control server needs: the handshake's
// accept value, reading one client frame and writing a server frame. Plain functions; any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vonu {

inline constexpr uint8_t kWsContinuation = 0x0, kWsText = 0x1, kWsBinary = 0x2, kWsClose = 0x8, kWsPing = 0x9,
                         kWsPong = 0xA;

// Sec-WebSocket-Accept for the client's Sec-WebSocket-Key.
std::string WebSocketAccept(std::string_view key);

struct WsFrame {
    enum class Result {
        Incomplete,  // more bytes needed
        Frame,       // one frame read: opcode, fin, payload (unmasked), consumed
        TooBig,      // its payload is longer than allowed
        Bad,         // not masked, reserved bits set, or a control frame that breaks the rules
    };
    Result result = Result::Incomplete;
    uint8_t opcode = 0;
    bool fin = false;
    std::string payload;
    size_t consumed = 0;
};

// The first frame in `bytes`; a payload over maxPayload is refused from its header alone.
WsFrame ReadWebSocketFrame(std::string_view bytes, size_t maxPayload);

// A whole, unmasked frame as the server sends it.
std::string WebSocketFrame(uint8_t opcode, std::string_view payload);

}  // namespace vonu
