// aria2's JSON-RPC methods over the process's real manager, with the test's thread standing
// in for the window's (a change runs where it is asked). The token in every form a client may
// get wrong, the limits on size, nesting and calls, adding, pausing, listing and removing a
// download from the loopback nginx, the global limit reaching the limiter, and the WebSocket
// pieces the server is built from.
#include "remote/aria2_rpc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/speed_limiter.h"
#include "model/categories.h"
#include "model/json_value.h"
#include "model/text_encoding.h"
#include "remote/aria2_status.h"
#include "remote/websocket.h"
#include "tests/engine/http_test_support.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

// The secret each accepted call carries after "token:" as its first parameter.
constexpr char kSecret[] = "s3cret-Token_value";

// Builds one request; params is inserted as raw JSON text, and id defaults to the JSON string "q",
// so numeric ids are passed as digits.
std::string Call(const std::string& method, const std::string& params, const std::string& id = "\"q\"") {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"" + method + "\",\"params\":" + params + "}";
}
// Builds a params array whose first element is the token, then rest; WithToken("0,1000") gives
// ["token:<secret>",0,1000].
std::string WithToken(const std::string& rest = "") {
    return std::string("[\"token:") + kSecret + "\"" + (rest.empty() ? "" : "," + rest) + "]";
}

class Aria2RpcTest : public test::HttpServersTest {
protected:
    void SetUp() override {
        HttpServersTest::SetUp();
        // Built-in categories are installed under categoryLock, and BaseDir points at a temporary
        // folder so downloads land there.
        std::lock_guard guard(Manager().categoryLock);
        Manager().categories = BuiltInCategories();
        Manager().BaseDir = base.path();
    }
    void TearDown() override {
        // The list is copied under the manager's lock and the waiting happens outside it, so the
        // lock is not held while each item's probing ends, bounded at 30000 per item.
        std::vector<std::shared_ptr<DownloadItem>> items;
        {
            std::lock_guard guard(Manager().lock);
            items = Manager().downloads;
        }
        for (auto& i : items) test::WaitUntilTrue(30000, [&] { return !i->probing.load(); });
        // The limiter is switched off and its rate reapplied, so a limit set by one test does not
        // reach the next on the shared manager.
        Manager().LimiterOn = false;
        SetLimiterRate(Manager());
        HttpServersTest::TearDown();
    }
    // The reply, parsed.
    JsonValue Ask(const std::string& request, bool* wrongToken = nullptr) {
        // Passes the request to AnswerRpc, reports its wrongToken flag when asked, and parses the
        // body; an unparsable body fails the test and yields an empty JsonValue.
        const RpcReply r = AnswerRpc(request, context);
        if (wrongToken) *wrongToken = r.wrongToken;
        JsonParse p = ParseJson(r.body, 64);
        EXPECT_TRUE(p.value) << r.body;
        return p.value ? *p.value : JsonValue{};
    }
    // Gives 0 when the reply has no error member or no code, so 0 stands for success in the checks
    // below.
    static int ErrorCode(const JsonValue& reply) {
        const JsonValue* e = reply.Find(L"error");
        return e && e->Find(L"code") ? static_cast<int>(e->Find(L"code")->number) : 0;
    }

    test::TempFolder base, data;
    // runOnUi runs each change at once on the calling thread with a null argument and reports
    // success.
    RpcContext context{Manager(), kSecret, data.path(),
                       [](const UiCall& call) {
                           call(nullptr);
                           return true;
                       },
                       {},
                       {}};
};

TEST_F(Aria2RpcTest, EveryCallNeedsTheToken) {
    struct Case {
        std::string params;
        bool accepted;
    } const cases[] = {
        {WithToken(), true},
        {"[]", false},
        {"[\"token:wrong\"]", false},
        {std::string("[\"") + kSecret + "\"]", false},                    // without "token:"
        {std::string("[\"token:") + kSecret + "x\"]", false},            // longer
        {std::string("[\"token:") + std::string(kSecret).substr(1) + "\"]", false},  // shorter
        {std::string("[1,\"token:") + kSecret + "\"]", false},           // in another position
        {"{\"token\":\"x\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        bool wrong = false;
        const JsonValue reply = Ask(Call("aria2.getVersion", c.params), &wrong);
        // wrongToken is set exactly for the rejected forms, and each gets error code 1 with the
        // message Unauthorized.
        EXPECT_EQ(wrong, !c.accepted);
        if (c.accepted) {
            ASSERT_TRUE(reply.Find(L"result"));
            EXPECT_EQ(reply.Find(L"result")->Find(L"version")->text, L"1.2.0");
        } else {
            EXPECT_EQ(ErrorCode(reply), 1);
            EXPECT_EQ(reply.Find(L"error")->Find(L"message")->text, L"Unauthorized");
        }
    }
    // Without a token set, nothing is accepted at all.
    RpcContext open{Manager(), "", data.path(), context.runOnUi, {}, {}};
    EXPECT_TRUE(AnswerRpc(Call("aria2.getVersion", "[\"token:\"]"), open).wrongToken);
}

TEST_F(Aria2RpcTest, BadRequestsGetJsonRpcErrors) {
    std::string big = Call("aria2.getVersion", WithToken());
    // Spaces are inserted after the opening brace, so the JSON stays valid and only its size,
    // kMaxRpcBytes + 1, decides the -32600 answer.
    big.insert(1, std::string(kMaxRpcBytes + 1 - big.size(), ' '));
    ASSERT_EQ(big.size(), kMaxRpcBytes + 1);
    EXPECT_EQ(ErrorCode(Ask(big)), -32600);
    std::string fits = big;
    fits.erase(1, 1);
    EXPECT_EQ(ErrorCode(Ask(fits)), 0) << "exactly 1 MiB is still read";

    // The call object is level 1 and params level 2: the rest may take 30 more.
    const std::string ok = Call("aria2.getVersion", WithToken(std::string(30, '[') + std::string(30, ']')));
    EXPECT_EQ(ErrorCode(Ask(ok)), 0);
    // One more level, 33 in all, makes the parser refuse, and the answer is a parse error, -32700.
    const std::string deep = Call("aria2.getVersion", WithToken(std::string(31, '[') + std::string(31, ']')));
    EXPECT_EQ(ErrorCode(Ask(deep)), -32700);

    // Cut-off JSON is a parse error; an empty batch and a call without method are invalid
    // requests; an unknown method gets -32601.
    EXPECT_EQ(ErrorCode(Ask("{\"jsonrpc\":\"2.0\",\"id\":1,")), -32700);
    EXPECT_EQ(ErrorCode(Ask("[]")), -32600);
    EXPECT_EQ(ErrorCode(Ask("{\"id\":1}")), -32600);
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.addTorrent", WithToken("\"x\"")))), -32601);
    // A well-formed but unknown GID and a malformed one both get code 1, while a missing GID is an
    // invalid parameter, -32602.
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.tellStatus", WithToken("\"0000000000000063\"")))), 1) << "unknown GID";
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.tellStatus", WithToken("\"xyz\"")))), 1);
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.tellStatus", WithToken())))  , -32602);
    // A notification (no id) gets no reply.
    EXPECT_EQ(AnswerRpc("{\"jsonrpc\":\"2.0\",\"method\":\"aria2.getVersion\",\"params\":" + WithToken() + "}",
                        context).body,
              "");
}

TEST_F(Aria2RpcTest, MulticallAndBatchAreCapped) {
    // The params of a multicall of n getVersion calls.
    auto calls = [](int n) {
        std::string params = "[[";
        for (int i = 0; i < n; ++i) {
            if (i) params += ',';
            params += "{\"methodName\":\"aria2.getVersion\",\"params\":";
            params += WithToken();
            params += '}';
        }
        params += "]]";
        return params;
    };
    // The outer system.multicall carries no token; each inner call carries its own.
    const JsonValue thousand = Ask(Call("system.multicall", calls(1000)));
    ASSERT_TRUE(thousand.Find(L"result"));
    EXPECT_EQ(thousand.Find(L"result")->items.size(), 1000u);
    // Each result of a multicall is an array wrapping the method's own result, hence items[0].
    EXPECT_EQ(thousand.Find(L"result")->items[999].items[0].Find(L"version")->text, L"1.2.0");
    // At 1001 calls the whole multicall is refused with -32600.
    EXPECT_EQ(ErrorCode(Ask(Call("system.multicall", calls(1001)))), -32600);

    // Each call of a multicall carries its own token; a wrong one fails only that call.
    bool wrong = false;
    const JsonValue mixed = Ask(Call("system.multicall",
                                     "[[{\"methodName\":\"aria2.getVersion\",\"params\":[\"token:no\"]},"
                                     "{\"methodName\":\"aria2.getGlobalStat\",\"params\":" + WithToken() + "},"
                                     "{\"methodName\":\"system.multicall\",\"params\":[[]]}]]"),
                                &wrong);
    // One inner wrong token sets the flag, yet the outer call still returns a result array of
    // three entries.
    EXPECT_TRUE(wrong);
    ASSERT_TRUE(mixed.Find(L"result"));
    const auto& r = mixed.Find(L"result")->items;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Find(L"message")->text, L"Unauthorized");
    EXPECT_TRUE(r[1].items[0].Find(L"numActive"));
    // The nested multicall's slot holds an error object with a code instead of a result.
    EXPECT_TRUE(r[2].Find(L"code")) << "no multicall inside a multicall";

    // A batch of requests: each answered in one array, also capped.
    auto batchOf = [](const std::vector<std::string>& requests) {
        std::string text = "[";
        for (const std::string& r : requests) {
            // A length above 1 means a request already follows the opening bracket, so a comma is
            // needed.
            if (text.size() > 1) text += ',';
            text += r;
        }
        text += ']';
        return text;
    };
    std::vector<std::string> many;
    for (int i = 0; i < 1001; ++i) many.push_back(Call("aria2.getVersion", WithToken(), std::to_string(i)));
    // 1001 requests with ids 0 to 1000 draw one error for the whole batch rather than an array.
    EXPECT_EQ(ErrorCode(Ask(batchOf(many))), -32600);
    // Answers keep the requests' order: the first succeeds, and the second, without a token, gets
    // code 1 in its own slot.
    const JsonValue two = Ask(batchOf({Call("aria2.getVersion", WithToken(), "1"), Call("aria2.getVersion", "[]", "2")}));
    ASSERT_EQ(two.items.size(), 2u);
    EXPECT_EQ(two.items[0].Find(L"id")->number, 1);
    EXPECT_EQ(ErrorCode(two.items[1]), 1);
}

TEST_F(Aria2RpcTest, AddPauseListAndRemoveADownload) {
    test::TempFolder folder;
    std::string dir;
    AppendJsonString(dir, folder.path());
    std::string address;
    // The fixture's tag in the query keeps this address apart from those of other tests.
    AppendJsonString(address, test::NginxUrl(L"/files/small.bin?rpc=" + tag));
    // The add succeeds with a magnet link listed first; out names the file, pause adds it paused,
    // split sets the connections, and bt-max-peers is returned as ignored.
    const JsonValue added = Ask(Call("aria2.addUri", WithToken("[\"magnet:?x\"," + address + "],{\"dir\":" + dir +
                                                                    ",\"out\":\"named.bin\",\"pause\":\"true\","
                                                                    "\"split\":\"4\",\"bt-max-peers\":\"9\"}")));
    ASSERT_TRUE(added.Find(L"result")) << WideToUtf8(added.Find(L"error") ? added.Find(L"error")->Find(L"message")->text : L"");
    const std::wstring gid = added.Find(L"result")->text;
    // A GID is 16 hex digits, and IdOfGid turns it back into the item's id.
    ASSERT_EQ(gid.size(), 16u);
    const std::optional<int32_t> id = IdOfGid(gid);
    ASSERT_TRUE(id);
    ASSERT_TRUE(added.Find(L"ignoredOptions"));
    ASSERT_EQ(added.Find(L"ignoredOptions")->items.size(), 1u);
    EXPECT_EQ(added.Find(L"ignoredOptions")->items[0].text, L"bt-max-peers");
    {
        std::lock_guard guard(Manager().lock);
        const auto item = Manager().FindLocked(*id);
        ASSERT_TRUE(item);
        // split 4 became 4 connections, and a dir given by the client marks the path as the
        // user's.
        EXPECT_EQ(item->connections, 4);
        EXPECT_TRUE(item->userPath);
    }

    std::string quotedGid;
    AppendJsonString(quotedGid, gid);
    const JsonValue status = Ask(Call("aria2.tellStatus", WithToken(quotedGid)));
    ASSERT_TRUE(status.Find(L"result"));
    const JsonValue& s = *status.Find(L"result");
    EXPECT_EQ(s.Find(L"status")->text, L"paused");
    EXPECT_EQ(s.Find(L"gid")->text, gid);
    EXPECT_EQ(s.Find(L"dir")->text, folder.path());
    EXPECT_EQ(s.Find(L"files")->items[0].Find(L"path")->text, folder.File(L"named.bin"));
    // A second parameter listing keys limits the result to those two members.
    const JsonValue some = Ask(Call("aria2.tellStatus", WithToken(quotedGid + ",[\"gid\",\"status\"]")));
    EXPECT_EQ(some.Find(L"result")->members.size(), 2u) << "only the keys asked for";

    const JsonValue waiting = Ask(Call("aria2.tellWaiting", WithToken("0,1000")));
    bool listed = false;
    for (const JsonValue& w : waiting.Find(L"result")->items) listed = listed || w.Find(L"gid")->text == gid;
    EXPECT_TRUE(listed);
    // Offset -1 with count 1 picks the last waiting item, the one just added.
    EXPECT_EQ(Ask(Call("aria2.tellWaiting", WithToken("-1,1"))).Find(L"result")->items[0].Find(L"gid")->text, gid)
        << "a negative offset counts from the end";
    // Nothing is active, since the download was added paused.
    EXPECT_TRUE(Ask(Call("aria2.tellActive", WithToken())).Find(L"result")->items.empty());

    EXPECT_EQ(ErrorCode(Ask(Call("aria2.pause", WithToken(quotedGid)))), 1) << "a paused download cannot pause";
    EXPECT_EQ(Ask(Call("aria2.remove", WithToken(quotedGid))).Find(L"result")->text, gid);
    EXPECT_FALSE(StatusOf(Manager(), *id)) << "out of the list";
    // After removal the GID still answers with status removed and is the last entry of
    // tellStopped.
    EXPECT_EQ(Ask(Call("aria2.tellStatus", WithToken(quotedGid))).Find(L"result")->Find(L"status")->text, L"removed");
    const JsonValue stopped = Ask(Call("aria2.tellStopped", WithToken("0,1000")));
    EXPECT_EQ(stopped.Find(L"result")->items.back().Find(L"gid")->text, gid);
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.remove", WithToken(quotedGid)))), 1) << "removed once";

    // A file URI and a relative dir are both refused with code 1.
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.addUri", WithToken("[\"file:///C:/x\"]")))), 1);
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.addUri", WithToken("[" + address + "],{\"dir\":\"relative\"}")))), 1);
}

TEST_F(Aria2RpcTest, TheGlobalLimitDrivesTheLimiter) {
    Manager().SpeedLimitKB = 77;
    // 100K is 102400 bytes per second; it switches the limiter on and stores 100 KB, which
    // getGlobalOption reports back as 102400.
    EXPECT_EQ(Ask(Call("aria2.changeGlobalOption", WithToken("{\"max-overall-download-limit\":\"100K\"}")))
                  .Find(L"result")->text, L"OK");
    EXPECT_TRUE(Manager().LimiterOn);
    EXPECT_EQ(Manager().SpeedLimitKB, 100);
    const JsonValue options = Ask(Call("aria2.getGlobalOption", WithToken()));
    EXPECT_EQ(options.Find(L"result")->Find(L"max-overall-download-limit")->text, L"102400");
    const JsonValue off = Ask(Call("aria2.changeGlobalOption",
                                   WithToken("{\"max-overall-download-limit\":\"0\",\"max-concurrent-downloads\":\"5\"}")));
    // 0 switches the limiter off but keeps 100, and max-concurrent-downloads is returned as
    // ignored.
    EXPECT_FALSE(Manager().LimiterOn);
    EXPECT_EQ(Manager().SpeedLimitKB, 100) << "the user's figure stays for the next time";
    ASSERT_TRUE(off.Find(L"ignoredOptions"));
    EXPECT_EQ(off.Find(L"ignoredOptions")->items[0].text, L"max-concurrent-downloads");
    // A figure that cannot be read is an invalid parameter, -32602.
    EXPECT_EQ(ErrorCode(Ask(Call("aria2.changeGlobalOption", WithToken("{\"max-overall-download-limit\":\"fast\"}")))),
              -32602);
}

TEST(Aria2Rpc, TokensSpeedsAndGids) {
    // A match needs the exact lower-case "token:" prefix and a value of the same length; an empty
    // secret matches nothing.
    EXPECT_TRUE(TokenMatches("token:abc", "abc"));
    for (const char* given : {"token:abd", "token:ab", "token:abcd", "abc", "token:", "Token:abc", ""})
        EXPECT_FALSE(TokenMatches(given, "abc")) << given;
    EXPECT_FALSE(TokenMatches("token:", ""));

    EXPECT_EQ(ParseSpeedValue(L"0"), 0);
    EXPECT_EQ(ParseSpeedValue(L"1000"), 1000);
    // K multiplies by 1024 and M by 1048576, either case: 2m gives 2 * 1048576 = 2097152.
    EXPECT_EQ(ParseSpeedValue(L"100K"), 102400);
    EXPECT_EQ(ParseSpeedValue(L"2m"), 2097152);
    for (const wchar_t* bad : {L"", L"K", L"-1", L"1.5M", L"1G", L"9999999999999"})
        EXPECT_FALSE(ParseSpeedValue(bad)) << WideToUtf8(bad);

    // GidOf writes the id as 16 lower-case hex digits, zero-padded.
    EXPECT_EQ(GidOf(1), L"0000000000000001");
    EXPECT_EQ(GidOf(0x7FFFFFFF), L"000000007fffffff");
    EXPECT_EQ(IdOfGid(L"00000000000000FF"), 255);
    // IdOfGid accepts upper-case digits but refuses lengths other than 16, zero, values above
    // 0x7FFFFFFF and non-hex characters.
    for (const wchar_t* bad : {L"", L"1", L"0000000000000000", L"0000000080000000", L"000000000000001g", L"00000000000000001"})
        EXPECT_FALSE(IdOfGid(bad)) << WideToUtf8(bad);
}

// Builds a frame as a client sends it: the mask bit set, a length inline below 126 or as 126 plus
// two big-endian bytes, and each payload byte XORed with the mask byte at i % 4.
std::string MaskedFrame(uint8_t first, const std::string& payload) {
    std::string f(1, static_cast<char>(first));
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    if (payload.size() < 126) {
        f += static_cast<char>(0x80 | payload.size());
    } else {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(payload.size() >> 8);
        f += static_cast<char>(payload.size() & 0xFF);
    }
    f.append(mask, 4);
    for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
    return f;
}

TEST(WebSocket, HandshakeAndFrames) {
    EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");  // RFC 6455's example

    const std::string payload(300, 'p');
    // 300 payload bytes need the two-byte length form, so the header is 2 + 2 + 4 = 8 bytes and
    // the frame 308, followed by 4 unrelated bytes.
    const std::string frame = MaskedFrame(0x81, payload) + "next";
    // Ten bytes hold the header and only 2 payload bytes, so more input is needed.
    EXPECT_EQ(ReadWebSocketFrame(frame.substr(0, 10), 1000).result, WsFrame::Result::Incomplete);
    const WsFrame f = ReadWebSocketFrame(frame, 1000);
    ASSERT_EQ(f.result, WsFrame::Result::Frame);
    EXPECT_EQ(f.opcode, kWsText);
    EXPECT_TRUE(f.fin);
    EXPECT_EQ(f.payload, payload);
    // consumed is 308, stopping before the trailing bytes that belong to the next frame.
    EXPECT_EQ(f.consumed, frame.size() - 4);
    // A limit of 299 is one below the payload size.
    EXPECT_EQ(ReadWebSocketFrame(frame, 299).result, WsFrame::Result::TooBig);

    std::string huge = "\x81\xFF";  // a 64-bit length of 2^40: refused from the header
    huge += std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8);
    EXPECT_EQ(ReadWebSocketFrame(huge, 1 << 20).result, WsFrame::Result::TooBig);
    // An unmasked client frame, a set reserved bit and a control frame without the final bit are
    // each refused as Bad.
    EXPECT_EQ(ReadWebSocketFrame(std::string("\x81\x03" "abc", 5), 100).result, WsFrame::Result::Bad) << "unmasked";
    EXPECT_EQ(ReadWebSocketFrame(MaskedFrame(0xC1, "x"), 100).result, WsFrame::Result::Bad) << "reserved bit";
    EXPECT_EQ(ReadWebSocketFrame(MaskedFrame(0x09, "x"), 100).result, WsFrame::Result::Bad) << "fragmented ping";

    const std::string out = WebSocketFrame(kWsText, std::string(70000, 'x'));
    EXPECT_EQ(static_cast<uint8_t>(out[0]), 0x81);
    EXPECT_EQ(static_cast<uint8_t>(out[1]), 127);
    // A server frame is unmasked; 70000 is above 65535, so 127 is followed by an eight-byte
    // length, giving 2 + 8 header bytes.
    EXPECT_EQ(out.size(), 70000u + 10);
    // A pong carries the final bit and its length inline with no mask.
    EXPECT_EQ(WebSocketFrame(kWsPong, "ab"), std::string("\x8A\x02" "ab", 4));
}

}  // namespace
}  // namespace vonu
