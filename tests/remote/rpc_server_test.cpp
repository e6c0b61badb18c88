// The remote-control server over real loopback sockets, as clients reach it: JSON-RPC over
// HTTP POST and over a WebSocket, and every kind of bad input a client can send (too big,
// too deep, a slow client, a hundred connections at once, more than the server takes, wrong
// tokens until the address has to wait) while others are still served.
#define FD_SETSIZE 512
#include <winsock2.h>
#include <ws2tcpip.h>

#include "remote/rpc_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/json_value.h"
#include "remote/aria2_rpc.h"
#include "remote/websocket.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

// The token the server is started with in SetUp; VersionCall sends it unless another token is
// passed, so a default call is always an authorized one.
constexpr char kSecret[] = "server-test-token";

// A blocking TCP client on the loopback address that keeps every received byte in in_, so several
// replies that arrive together can be split apart by later reads; one object per connection, and
// the socket is closed when the object is destroyed.
class Client {
public:
    // Connects at once and records in connected_ whether that worked; the 15 s receive timeout
    // makes recv fail on a silent server, so ReadUntil ends instead of blocking forever.
    explicit Client(uint16_t port) {
        s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        DWORD timeout = 15000;
        setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    }
    ~Client() { closesocket(s_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }
    // Loops because send may accept only part of the buffer; a zero or negative return reports
    // failure, and the bytes already sent stay sent.
    bool Send(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const int n = send(s_, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until `done` holds of what arrived, the peer closes or 15 s pass.
    template <typename F>
    std::string ReadUntil(F done) {
        char buffer[65536];
        // The condition is checked before each recv, so data already in in_ that satisfies it
        // returns without reading; a close, an error or the timeout all set closed_ and stop the
        // loop.
        while (!done(in_)) {
            const int n = recv(s_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            in_.append(buffer, static_cast<size_t>(n));
        }
        return in_;
    }
    // One HTTP response: its head and Content-Length bytes of body, taken off the input.
    std::string Response() {
        // Done once the head is complete and the body announced by a Content-Length inside the
        // head has arrived: a blank line found at offset 100 with Content-Length: 42 needs 100 + 4
        // + 42 = 146 bytes.
        ReadUntil([](const std::string& in) {
            const size_t end = in.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            const size_t at = in.find("Content-Length: ");
            const size_t length = at < end ? std::stoul(in.substr(at + 16)) : 0;
            return in.size() >= end + 4 + length;
        });
        const size_t end = in_.find("\r\n\r\n");
        // When the head never completed, because the peer closed or the timeout ran out,
        // everything received is returned and in_ is emptied.
        if (end == std::string::npos) return std::exchange(in_, {});
        const size_t at = in_.find("Content-Length: ");
        const size_t length = at < end ? std::stoul(in_.substr(at + 16)) : 0;
        // Only this response is cut off; bytes of a following response sent in the same burst stay
        // in in_ for the next call, and min keeps the cut in range when the peer closed early.
        std::string r = in_.substr(0, std::min(in_.size(), end + 4 + length));
        in_.erase(0, r.size());
        return r;
    }
    // True when recv ended with a close, an error or the 15 s timeout; bytes received on the way
    // stay in input(), which is how callers tell an empty close from an answered one.
    bool ClosedByPeer() {
        ReadUntil([](const std::string&) { return false; });
        return closed_;
    }
    std::string& input() { return in_; }

private:
    SOCKET s_ = INVALID_SOCKET;
    bool connected_ = false;
    bool closed_ = false;
    std::string in_;
};

// Wraps a body in a POST to /jsonrpc whose Content-Length matches the body's byte count.
std::string Post(const std::string& body) {
    return "POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}
// A getVersion call with id 7 whose first param is "token:" followed by the given token.
std::string VersionCall(const std::string& token = kSecret) {
    return "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"aria2.getVersion\",\"params\":[\"token:" + token + "\"]}";
}
std::string Body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}
// A call counts as answered when the body carries the version string that getVersion returns.
bool Answered(const std::string& response) { return Body(response).find("\"version\":\"1.2.0\"") != std::string::npos; }

// Builds a client WebSocket frame: first is the FIN and opcode byte, the length takes the 7-bit,
// 16-bit or 64-bit big-endian form, and the mask bit is always set; a 10-byte payload gives the
// second byte 0x8A.
std::string MaskedFrame(uint8_t first, const std::string& payload) {
    std::string f(1, static_cast<char>(first));
    if (payload.size() < 126) {
        f += static_cast<char>(0x80 | payload.size());
    } else if (payload.size() <= 0xFFFF) {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(payload.size() >> 8);
        f += static_cast<char>(payload.size() & 0xFF);
    } else {
        f += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((uint64_t{payload.size()} >> shift) & 0xFF);
    }
    // Byte i of the payload is XORed with mask[i % 4], so the server must unmask it with the same
    // four bytes sent before it.
    const char mask[4] = {0x0A, 0x0B, 0x0C, 0x0D};
    f.append(mask, 4);
    for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
    return f;
}

class RpcServerTest : public testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        RpcServerConfig config;
        config.port = 0;  // any free port
        config.secret = kSecret;
        config.dataFolder = data.path();
        std::wstring error;
        // Start returns null and fills error when the server cannot start; the ASSERT ends the
        // test there, and Port() then reads back the port the system chose.
        server = RpcServer::Start(Manager(), config, error);
        ASSERT_TRUE(server) << std::string(error.begin(), error.end());
        port = server->Port();
    }
    void TearDown() override {
        // The server is released first, so it is stopped before Winsock is torn down.
        server.reset();
        WSACleanup();
    }
    // A fresh connection's answer to getVersion: the server still serves.
    bool StillServes() {
        Client c(port);
        // Each step short-circuits: a failed connect or send skips the read.
        return c.connected() && c.Send(Post(VersionCall())) && Answered(c.Response());
    }

    test::TempFolder data;
    std::unique_ptr<RpcServer> server;
    uint16_t port = 0;
};

TEST_F(RpcServerTest, AnswersOverHttpAndKeepsTheConnection) {
    Client c(port);
    ASSERT_TRUE(c.connected());
    // Two requests in one write, then a third: each answered in order on one connection.
    ASSERT_TRUE(c.Send(Post(VersionCall()) + Post(VersionCall("wrong"))));
    // Both requests went out in one write; Response hands them back one at a time, the first with
    // the version and the CORS header, the second with the wrong token's Unauthorized error.
    const std::string first = c.Response();
    EXPECT_EQ(first.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << first;
    EXPECT_NE(first.find("Access-Control-Allow-Origin: *"), std::string::npos);
    EXPECT_TRUE(Answered(first));
    EXPECT_NE(Body(c.Response()).find("Unauthorized"), std::string::npos);
    ASSERT_TRUE(c.Send(Post(VersionCall())));
    EXPECT_TRUE(Answered(c.Response()));

    // Asked to close: the answer, then the close.
    Client once(port);
    std::string closing = Post(VersionCall());
    // The header goes right after the request line, ahead of the other headers.
    closing.insert(closing.find("\r\n") + 2, "Connection: close\r\n");
    ASSERT_TRUE(once.Send(closing));
    EXPECT_TRUE(Answered(once.Response()));
    EXPECT_TRUE(once.ClosedByPeer());

    Client other(port);
    // Any path other than /jsonrpc is expected to get a 404.
    ASSERT_TRUE(other.Send("GET /elsewhere HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(other.Response().rfind("HTTP/1.1 404", 0), 0u);
    Client preflight(port);
    // A CORS preflight from another origin must list POST among the allowed methods.
    ASSERT_TRUE(preflight.Send("OPTIONS /jsonrpc HTTP/1.1\r\nOrigin: http://front.end\r\n\r\n"));
    EXPECT_NE(preflight.Response().find("Access-Control-Allow-Methods: POST"), std::string::npos);
}

TEST_F(RpcServerTest, TooBigAndTooDeepAreRefusedWithJsonRpcErrors) {
    Client big(port);
    // Only the head: the length alone refuses it, and the answer comes before any body.
    ASSERT_TRUE(big.Send("POST /jsonrpc HTTP/1.1\r\nContent-Length: " + std::to_string(kMaxRpcBytes + 1) + "\r\n\r\n"));
    const std::string refused = big.Response();
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused;
    // -32600 is the JSON-RPC invalid request code, carried in the body even though the HTTP status
    // is 413.
    EXPECT_NE(Body(refused).find("\"code\":-32600"), std::string::npos);
    // After refusing, the server closes rather than waiting for the announced body.
    EXPECT_TRUE(big.ClosedByPeer());

    Client deep(port);
    // 100000 nested empty arrays, which must come back as the same parse error (-32700) as the
    // malformed text below.
    ASSERT_TRUE(deep.Send(Post(std::string(100000, '[') + std::string(100000, ']'))));
    EXPECT_NE(Body(deep.Response()).find("\"code\":-32700"), std::string::npos);
    Client junk(port);
    ASSERT_TRUE(junk.Send(Post("{not json")));
    EXPECT_NE(Body(junk.Response()).find("\"code\":-32700"), std::string::npos);
    Client noLength(port);
    // A chunked body with no Content-Length gets 411.
    ASSERT_TRUE(noLength.Send("POST /jsonrpc HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"));
    EXPECT_EQ(noLength.Response().rfind("HTTP/1.1 411", 0), 0u);
    Client longHead(port);
    // A head longer than kMaxHeadBytes that never ends in a blank line gets 431.
    ASSERT_TRUE(longHead.Send("POST /jsonrpc HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes + 10, 'x')));
    EXPECT_EQ(longHead.Response().rfind("HTTP/1.1 431", 0), 0u);
    // After all these refusals a fresh connection is still answered.
    EXPECT_TRUE(StillServes());
}

TEST_F(RpcServerTest, ASlowClientIsCutOffWhileOthersAreServed) {
    Client slow(port);
    ASSERT_TRUE(slow.connected());
    const std::string request = Post(VersionCall());
    // One byte a second: the others are answered at once meanwhile, and the slow request's
    // time runs out long before it is whole.
    for (size_t i = 0; i < request.size() && i * 1000 < kRequestTimeMs + 2000; ++i) {
        if (!slow.Send(request.substr(i, 1))) break;
        // Every third byte a fresh connection is checked, proving that the slow one does not hold
        // up the others.
        if (i % 3 == 0) {
            EXPECT_TRUE(StillServes()) << i;
        }
        Sleep(1000);
    }
    // Only the head is awaited; a 408 then the close must follow.
    const std::string answer = slow.ReadUntil([](const std::string& in) { return in.find("\r\n\r\n") != std::string::npos; });
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_TRUE(slow.ClosedByPeer());
}

TEST_F(RpcServerTest, AHundredConnectionsAtOnceAndMoreThanTheServerTakes) {
    std::vector<std::unique_ptr<Client>> clients;
    // All 100 connect before any request is sent, so they are open together.
    for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<Client>(port));
    for (auto& c : clients) ASSERT_TRUE(c->connected() && c->Send(Post(VersionCall())));
    int answered = 0;
    // Answers are read in order only after every request has gone out.
    for (auto& c : clients) answered += Answered(c->Response()) ? 1 : 0;
    EXPECT_EQ(answered, 100);

    // Past the limit a connection is closed at once; the ones held stay served.
    for (size_t i = clients.size(); i < kMaxConnections + 20; ++i) clients.push_back(std::make_unique<Client>(port));
    // Gives the server time to accept and drop the extra connections.
    Sleep(500);
    int closedAtOnce = 0;
    for (size_t i = kMaxConnections; i < clients.size(); ++i) {
        clients[i]->Send(Post(VersionCall()));
        // The send result is ignored because the server may already have closed; only a close with
        // nothing received counts, and at least 15 of the 20 must show it.
        closedAtOnce += clients[i]->ClosedByPeer() && clients[i]->input().empty() ? 1 : 0;
    }
    EXPECT_GE(closedAtOnce, 15);
    // A connection within the limit is still answered.
    ASSERT_TRUE(clients[0]->Send(Post(VersionCall())));
    EXPECT_TRUE(Answered(clients[0]->Response()));
    // Destroying the clients closes all their sockets.
    clients.clear();
    Sleep(300);  // the server sees the closes
    EXPECT_TRUE(StillServes());
}

TEST_F(RpcServerTest, WrongTokensMakeTheAddressWait) {
    Client c(port);
    // Each wrong token up to kWrongTokenLimit is answered Unauthorized on the same connection.
    for (int i = 0; i < kWrongTokenLimit; ++i) {
        ASSERT_TRUE(c.Send(Post(VersionCall("guess" + std::to_string(i)))));
        EXPECT_NE(Body(c.Response()).find("Unauthorized"), std::string::npos) << i;
    }
    // Now even the right token waits out the minute.
    ASSERT_TRUE(c.Send(Post(VersionCall())));
    const std::string blocked = Body(c.Response());
    EXPECT_NE(blocked.find("Too many wrong tokens"), std::string::npos) << blocked;
    // The wait applies to the address, so a new loopback connection with the right token is not
    // answered either.
    EXPECT_FALSE(StillServes());
}

TEST_F(RpcServerTest, WebSocketCallsAndItsLimits) {
    Client ws(port);
    ASSERT_TRUE(ws.Send("GET /jsonrpc HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
    // Only the 101 head is read here; the accept value is derived from the key sent above, and the
    // head is then erased so that later reads see only frames.
    const std::string head = ws.ReadUntil([](const std::string& in) { return in.find("\r\n\r\n") != std::string::npos; });
    EXPECT_EQ(head.rfind("HTTP/1.1 101", 0), 0u) << head;
    EXPECT_NE(head.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);
    ws.input().erase(0, head.find("\r\n\r\n") + 4);

    // A call in two fragments, then a ping: the answer, then the pong.
    const std::string call = VersionCall();
    // 0x01 starts a text message without FIN, 0x80 is its final continuation, and 0x89 is a ping
    // carrying "hi".
    ASSERT_TRUE(ws.Send(MaskedFrame(0x01, call.substr(0, 10)) + MaskedFrame(0x80, call.substr(10)) +
                        MaskedFrame(0x89, "hi")));
    auto frameWith = [](const std::string& text) {
        return [text](const std::string& in) { return in.find(text) != std::string::npos; };
    };
    // The pong (0x8A, length 2, "hi" echoed) is awaited; it comes after the answer, which is
    // checked to start with 0x81, a single final text frame.
    const std::string answers = ws.ReadUntil(frameWith(std::string("\x8A\x02" "hi", 4)));
    EXPECT_NE(answers.find("\"version\":\"1.2.0\""), std::string::npos);
    EXPECT_EQ(static_cast<uint8_t>(answers[0]), 0x81);

    // A message over 1 MiB: closed with 1009 (too big) before the body is read.
    std::string bigHead = "\x81\xFF";
    // After 0x81 and 0xFF (mask bit plus 127), eight big-endian bytes give a length one over
    // kMaxRpcBytes, then four mask bytes, and no payload follows.
    for (int shift = 56; shift >= 0; shift -= 8) bigHead += static_cast<char>(((kMaxRpcBytes + 1ull) >> shift) & 0xFF);
    bigHead += std::string("\x01\x02\x03\x04", 4);
    ASSERT_TRUE(ws.Send(bigHead));
    const std::string closing = ws.ReadUntil(frameWith(std::string("\x88", 1)));
    // The search starts after the earlier answer and pong, which are still in in_ and may contain
    // the byte 0x88.
    const size_t at = closing.find('\x88', answers.size());
    ASSERT_NE(at, std::string::npos);
    // The close code sits after the opcode and length bytes, big-endian: 0x03 * 256 + 0xF1 = 1009.
    EXPECT_EQ(static_cast<uint8_t>(closing[at + 2]), 0x03);
    EXPECT_EQ(static_cast<uint8_t>(closing[at + 3]), 0xF1);
    EXPECT_TRUE(ws.ClosedByPeer());
    // The oversized message closed only its own connection.
    EXPECT_TRUE(StillServes());
}

}  // namespace
}  // namespace vonu
