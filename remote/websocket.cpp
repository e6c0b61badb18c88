/*
 * Implements the RFC 6455 pieces the server needs: the handshake's accept value, made from a SHA-1
 * digest and base64, a parser for one client frame, and a writer for unmasked server frames. The
 * parser keeps no state between calls. The caller holds the received bytes and calls it again with
 * more when it reports Incomplete. After a Frame, the caller drops the first `consumed` bytes.
 */
#include "remote/websocket.h"

#include <optional>
#include <vector>

#include "engine/file_digest.h"
#include "engine/server_digest.h"

namespace vonu {

std::string WebSocketAccept(std::string_view key) {
    // RFC 6455 appends this fixed GUID to the client's key; the accept value is the base64 of the
    // 20-byte SHA-1 of that text.
    const std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    const std::optional<std::vector<uint8_t>> digest = DigestOfBytes(DigestAlgorithm::Sha1, text);
    // When the digest cannot be made, the accept value is empty.
    if (!digest) return {};
    return EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()));
}

WsFrame ReadWebSocketFrame(std::string_view bytes, size_t maxPayload) {
    WsFrame f;
    if (bytes.size() < 2) return f;
    const uint8_t b0 = static_cast<uint8_t>(bytes[0]), b1 = static_cast<uint8_t>(bytes[1]);
    f.fin = (b0 & 0x80) != 0;
    f.opcode = b0 & 0x0F;
    const bool control = (f.opcode & 0x8) != 0;
    // Values 0 to 125 are the payload length itself; 126 and 127 say that a 2-byte or 8-byte
    // big-endian length follows.
    uint64_t length = b1 & 0x7F;
    size_t at = 2;
    // Clients must mask; no extension is agreed, so the reserved bits stay clear.
    if ((b0 & 0x70) || !(b1 & 0x80) || (control && (!f.fin || length > 125))) {
        f.result = WsFrame::Result::Bad;
        return f;
    }
    if (length == 126 || length == 127) {
        const size_t extra = length == 126 ? 2 : 8;
        if (bytes.size() < at + extra) return f;
        length = 0;
        // Big-endian: for example, the bytes 0x01 0x2C give 300.
        for (size_t i = 0; i < extra; ++i) length = length << 8 | static_cast<uint8_t>(bytes[at + i]);
        at += extra;
    }
    // The limit is compared while the length is still uint64_t, so an 8-byte length beyond size_t
    // is refused before any cast.
    if (length > maxPayload) {
        f.result = WsFrame::Result::TooBig;
        return f;
    }
    // The 4 mask bytes and the whole payload must already be present; otherwise the result stays
    // Incomplete with consumed 0.
    if (bytes.size() < at + 4 + length) return f;
    const std::string_view mask = bytes.substr(at, 4);
    at += 4;
    f.payload.assign(bytes.substr(at, static_cast<size_t>(length)));
    // Each payload byte i is XORed with mask byte i % 4.
    for (size_t i = 0; i < f.payload.size(); ++i) f.payload[i] = static_cast<char>(f.payload[i] ^ mask[i % 4]);
    f.consumed = at + static_cast<size_t>(length);
    f.result = WsFrame::Result::Frame;
    return f;
}

std::string WebSocketFrame(uint8_t opcode, std::string_view payload) {
    std::string out;
    // FIN is always set and the reserved bits are clear, so the server never fragments a message.
    out += static_cast<char>(0x80 | opcode);
    const uint64_t n = payload.size();
    // The mask bit stays clear. For example, 125 bytes take one length byte; 300 take 126, 0x01,
    // 0x2C; 70000 take 127 and eight big-endian bytes.
    if (n < 126) {
        out += static_cast<char>(n);
    } else if (n <= 0xFFFF) {
        out += static_cast<char>(126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    } else {
        out += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
    }
    out += payload;
    return out;
}

}  // namespace vonu
