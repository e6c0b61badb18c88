// SendGet and the redirect loop against the real loopback servers; every check of a header
// reads what the fault server actually received.
#include "engine/http_request.h"

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include "engine/http_session.h"
#include "engine/naming.h"
#include "model/text_encoding.h"
#include "tests/engine/http_test_support.h"

namespace vonu {
namespace {

using test::FaultUrl;
using test::HttpsUrl;
using test::NginxUrl;
using test::RequestsWithTag;


class HttpRequestTest : public test::HttpServersTest {
protected:
    // One request following redirects; the record is released before returning.
    bool Get(const std::wstring& address, int64_t start = -1, int64_t end = -1) {
        RequestRecord record;
        status = 0;
        error.clear();
        bool ok = SendGetFollowingRedirects(Manager(), *item, address, start, end, record, status, error);
        if (ok) finalAddress = FinalAddress(record);
        ReleaseRequest(record);
        EXPECT_TRUE(item->openRequests.empty());
        return ok;
    }
    DWORD status = 0;
    std::wstring error, finalAddress;
};

TEST_F(HttpRequestTest, SendsRangeReferrerCookieAndUserAgentAsWritten) {
    item->referrer = L"http://pages.example/list.html";
    item->cookie = L"sid=42; theme=dark";
    item->userAgent = L"Browser/9\r\nX-Injected: 1";
    ASSERT_TRUE(Get(FaultUrl(L"/file?size=100&tag=" + tag), 10, 19)) << WideToUtf8(error);
    EXPECT_EQ(status, 206u);
    ASSERT_TRUE(Get(FaultUrl(L"/file?size=100&tag=" + tag), 5, -1)) << WideToUtf8(error);
    item->userAgent.clear();
    item->referrer.clear();
    item->cookie.clear();
    ASSERT_TRUE(Get(FaultUrl(L"/file?size=100&tag=" + tag))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);

    auto log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].Header("range"), "bytes=10-19");
    EXPECT_EQ(log[0].Header("referer"), "http://pages.example/list.html");
    EXPECT_EQ(log[0].Header("cookie"), "sid=42; theme=dark");
    EXPECT_EQ(log[0].Header("user-agent"), "Browser/9  X-Injected: 1");
    bool injected = true;
    log[0].Header("x-injected", &injected);
    EXPECT_FALSE(injected) << "a line break in a value must not start a header of its own";
    EXPECT_EQ(log[1].Header("range"), "bytes=5-");
    bool found = true;
    log[2].Header("range", &found);
    EXPECT_FALSE(found);
    log[2].Header("referer", &found);
    EXPECT_FALSE(found);
    log[2].Header("cookie", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(log[2].Header("user-agent"), WideToUtf8(kUserAgent));
}

TEST_F(HttpRequestTest, PathsAreEncodedOnceAndFragmentsNeverSent) {
    ASSERT_FALSE(Get(FaultUrl(L"/none/a b/caf\u00e9.zip?tag=" + tag + L"#frag")));
    ASSERT_FALSE(Get(FaultUrl(L"/none/a%20b?tag=" + tag)));
    EXPECT_EQ(error, L"HTTP 404: file not found on the server");
    item->referrer = L"http://pages.example/" + tag;  // the tag rides in a header
    ASSERT_FALSE(Get(L"http://127.0.0.1:" + std::to_wstring(test::Servers().fault)));
    item->referrer.clear();
    auto log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 3u) << WideToUtf8(error);
    EXPECT_EQ(log[0].target, "/none/a%20b/caf%C3%A9.zip?tag=" + WideToUtf8(tag));
    EXPECT_EQ(log[1].target, "/none/a%20b?tag=" + WideToUtf8(tag));
    EXPECT_EQ(log[2].target, "/");

    // nginx finds the real file "café menu.txt" by the encoded path.
    ASSERT_TRUE(Get(NginxUrl(L"/files/caf\u00e9 menu.txt"))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
}

TEST_F(HttpRequestTest, TenRedirectsAreFollowedTheEleventhFails) {
    ASSERT_TRUE(Get(FaultUrl(L"/redirect/10?tag=" + tag))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(RequestsWithTag(tag).size(), 11u);
    EXPECT_TRUE(finalAddress.find(L"/redirect/0?") != std::wstring::npos) << WideToUtf8(finalAddress);

    std::wstring tag11 = test::UniqueTag();
    EXPECT_FALSE(Get(FaultUrl(L"/redirect/11?tag=" + tag11)));
    EXPECT_EQ(error, L"The server redirected too many times");
    auto log = RequestsWithTag(tag11);
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log.back().target.rfind("/redirect/1?", 0), 0u) << "no request after the 11th redirect";

    EXPECT_FALSE(Get(FaultUrl(L"/loop?tag=" + tag)));
    EXPECT_EQ(error, L"The server redirected too many times");
}

TEST_F(HttpRequestTest, RedirectCodesRelativeLocationsAndTheirHeaders) {
    item->referrer = L"http://pages.example/";
    item->userAgent = L"Agent/1";
    for (const wchar_t* code : {L"301", L"302", L"303", L"307", L"308"}) {
        SCOPED_TRACE(WideToUtf8(code));
        std::wstring t = test::UniqueTag();
        ASSERT_TRUE(Get(FaultUrl(L"/redirect/2?rel=1&status=" + std::wstring(code) + L"&tag=" + t), 0, 99))
            << WideToUtf8(error);
        EXPECT_EQ(status, 200u);
        auto log = RequestsWithTag(t);
        ASSERT_EQ(log.size(), 3u);
        for (const auto& r : log) {
            EXPECT_EQ(r.Header("range"), "bytes=0-99") << "the same range on every request";
            EXPECT_EQ(r.Header("referer"), "http://pages.example/");
            EXPECT_EQ(r.Header("user-agent"), "Agent/1");
        }
    }
    // A relative location with "..", a query and a fragment (nginx: "files/small.bin").
    ASSERT_TRUE(Get(FaultUrl(L"/location?to=../redirect/0%3Ftag=" + tag + L"%23frag&tag=" + tag)))
        << WideToUtf8(error);
    auto log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].target, "/redirect/0?tag=" + WideToUtf8(tag));
    ASSERT_TRUE(Get(NginxUrl(L"/found-relative"))) << WideToUtf8(error);
    EXPECT_TRUE(finalAddress.ends_with(L"/files/small.bin")) << WideToUtf8(finalAddress);
}

TEST_F(HttpRequestTest, RawUtf8LocationIsReadAsUtf8AndEncodedOnce) {
    // nginx sends this Location as configured: raw UTF-8 bytes and bare spaces. Read in the
    // ANSI code page and encoded again, the next request would ask for another name (404).
    ASSERT_TRUE(Get(NginxUrl(L"/utf8-redirect"))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(NameFromAddress(finalAddress), L"my file \u00e9 \u20ac.bin") << WideToUtf8(finalAddress);
}

TEST_F(HttpRequestTest, RedirectsAwayFromHttpsOrToOtherSchemesAreRefused) {
    EXPECT_FALSE(Get(HttpsUrl(L"/to-http")));
    EXPECT_EQ(error, L"The server redirected to an address that is not secure");
    EXPECT_FALSE(Get(FaultUrl(L"/location?to=ftp://127.0.0.1/file.zip&tag=" + tag)));
    EXPECT_EQ(error, L"The server redirected to an address that is not secure");
    // Plain to TLS is fine.
    ASSERT_TRUE(Get(NginxUrl(L"/to-https"))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
    EXPECT_TRUE(finalAddress.starts_with(L"https://localhost:")) << WideToUtf8(finalAddress);
}

TEST_F(HttpRequestTest, BrokenRedirectsEndInSentences) {
    EXPECT_FALSE(Get(FaultUrl(L"/noloc?tag=" + tag)));
    EXPECT_EQ(error, L"The server sent a redirect without an address");
    // A Location of 100 KB never crashes or hangs the request. Windows' WinHTTP refuses a
    // header above 64 KB and we refuse a redirect address above 16,384 characters; Wine cuts
    // long header lines short by itself, so there the cut address may be followed.
    bool ok = Get(FaultUrl(L"/bigloc?size=100000&tag=" + tag));
    if (!test::UnderWine()) {
        EXPECT_FALSE(ok);
    }
    if (ok) {
        EXPECT_LE(finalAddress.size(), 16384u + 64u);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(HttpRequestTest, CookieGoesOnlyToTheOriginHost) {
    item->cookie = L"sid=secret";
    item->referrer = L"http://pages.example/";
    std::wstring next = L"http://localhost:" + std::to_wstring(test::Servers().fault) +
                        L"/file%3Fsize=5%26tag=" + tag;
    ASSERT_TRUE(Get(FaultUrl(L"/location?tag=" + tag + L"&to=" + next))) << WideToUtf8(error);
    auto log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Header("cookie"), "sid=secret");
    EXPECT_EQ(log[1].Header("host"), "localhost:" + std::to_string(test::Servers().fault));
    bool found = true;
    log[1].Header("cookie", &found);
    EXPECT_FALSE(found) << "the cookie leaked to another host";
    EXPECT_EQ(log[1].Header("referer"), "http://pages.example/");
}

TEST_F(HttpRequestTest, LoginsAnswerChallenges) {
    EXPECT_FALSE(Get(FaultUrl(L"/auth/basic?tag=" + tag)));
    EXPECT_EQ(error, L"This site needs a user name and password. Add them in Options, Site logins.");

    AddLogin(L"http://127.0.0.1/anything", L"user", L"wrong");
    EXPECT_FALSE(Get(FaultUrl(L"/auth/basic?tag=" + tag)));
    EXPECT_EQ(error, L"The site did not accept the saved user name and password");

    {
        std::lock_guard guard(Manager().categoryLock);
        Manager().logins.clear();
    }
    AddLogin(L"127.0.0.1", L"user", L"secret");
    ASSERT_TRUE(Get(FaultUrl(L"/auth/basic?size=10&tag=" + tag))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(RequestsWithTag(tag).back().Header("authorization"), "Basic dXNlcjpzZWNyZXQ=");
    // nginx's own Basic authentication.
    ASSERT_TRUE(Get(NginxUrl(L"/basic/one.bin"))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
}

TEST_F(HttpRequestTest, DigestChallengeWithASiteLogin) {
    AddLogin(L"127.0.0.1", L"user", L"secret");
    if (test::UnderWine()) {
        // Wine's WinHTTP accepts Digest credentials but sends no answer: the second try goes
        // out without Authorization, and the program reports the refusal.
        EXPECT_FALSE(Get(FaultUrl(L"/auth/digest?size=10&tag=" + tag)));
        EXPECT_EQ(error, L"The site did not accept the saved user name and password");
        EXPECT_EQ(RequestsWithTag(tag).size(), 2u) << "one try with credentials, no loop";
        GTEST_SKIP() << "Wine's WinHTTP does not implement Digest authentication";
    }
    ASSERT_TRUE(Get(FaultUrl(L"/auth/digest?size=10&tag=" + tag))) << WideToUtf8(error);
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(RequestsWithTag(tag).back().Header("authorization").rfind("Digest ", 0), 0u);
}

TEST_F(HttpRequestTest, CredentialsInTheAddressGoToTheOriginHostOnly) {
    std::wstring address = L"http://user:secret@127.0.0.1:" + std::to_wstring(test::Servers().fault) +
                           L"/auth/basic?size=4&tag=" + tag;
    ASSERT_TRUE(Get(address)) << WideToUtf8(error);
    EXPECT_EQ(RequestsWithTag(tag).back().Header("authorization"), "Basic dXNlcjpzZWNyZXQ=");

    // After a redirect to another host the address' credentials stay behind.
    std::wstring t2 = test::UniqueTag();
    std::wstring next = L"http://user:secret@localhost:" + std::to_wstring(test::Servers().fault) +
                        L"/auth/basic%3Ftag=" + t2;
    address = L"http://user:secret@127.0.0.1:" + std::to_wstring(test::Servers().fault) +
              L"/location?tag=" + t2 + L"&to=" + next;
    EXPECT_FALSE(Get(address));
    EXPECT_EQ(error, L"This site needs a user name and password. Add them in Options, Site logins.");
}

TEST_F(HttpRequestTest, StatusSentences) {
    const std::pair<int, const wchar_t*> cases[] = {
        {404, L"HTTP 404: file not found on the server"},
        {403, L"HTTP 403: access denied"},
        {416, L"HTTP 416: requested range not available"},
        {410, L"HTTP 410"},
        {400, L"HTTP 400"},
        {500, L"HTTP 500: server error"},
        {503, L"HTTP 503: server error"},
    };
    for (const auto& [code, sentence] : cases) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(Get(FaultUrl(L"/status/" + std::to_wstring(code) + L"?tag=" + tag)));
        EXPECT_EQ(status, static_cast<DWORD>(code));
        EXPECT_EQ(error, sentence);
    }
    ASSERT_TRUE(Get(FaultUrl(L"/status/204?tag=" + tag)));
    EXPECT_EQ(status, 204u);
}

TEST_F(HttpRequestTest, AddressAndConnectionFailures) {
    EXPECT_FALSE(Get(L"ftp://127.0.0.1/file"));
    EXPECT_EQ(error, L"Invalid address");
    EXPECT_FALSE(Get(L"no address at all"));
    EXPECT_EQ(error, L"Invalid address");
    // Nothing listens on the port the servers' fixture did not give out: a free one.
    EXPECT_FALSE(Get(L"http://127.0.0.1:1/file"));
    EXPECT_EQ(error, L"Cannot connect to the server");
}

TEST_F(HttpRequestTest, HeadersThatNeverEndFailAtTheHeadersDeadline) {
    // The status line, then a header byte every 200 ms, each well within the receive
    // time-out; the deadline for the headers as a whole (1 s here instead of 30 s) fails the
    // request with the time-out sentence. On Windows it returns at the deadline; under Wine a
    // closed request returns only when the server gives up (here after 3 s), and without the
    // deadline Wine takes the head cut off there for a whole answer.
    ScopedHeadersDeadline deadline(1000);
    const DWORD began = GetTickCount();
    EXPECT_FALSE(Get(FaultUrl(L"/slow-headers?pause=200&for=3&tag=" + tag)));
    EXPECT_EQ(error, L"Connection timed out");
    EXPECT_LT(GetTickCount() - began, 20000u) << "never the receive time-out's 30 s or more";
    EXPECT_EQ(RequestsWithTag(tag).size(), 1u);
    // The deadline counts from the request on: an answer in time is untouched by it.
    EXPECT_TRUE(Get(FaultUrl(L"/file?size=100&tag=" + tag))) << WideToUtf8(error);
}

TEST_F(HttpRequestTest, HttpsWithTheTrustedTestCa) {
    ASSERT_TRUE(Get(HttpsUrl(L"/files/small.bin"), 0, 9)) << WideToUtf8(error);
    EXPECT_EQ(status, 206u);
}

TEST_F(HttpRequestTest, UntrustedCertificateFailsWithASentence) {
    EXPECT_FALSE(Get(test::UntrustedUrl(L"/files/small.bin")));
    // Windows reports 12175 (certificate problem), Wine 12157 (secure channel error).
    EXPECT_TRUE(error.starts_with(L"Secure connection failed")) << WideToUtf8(error);
}

TEST_F(HttpRequestTest, ACancelledItemSendsNothing) {
    item->cancel = true;
    EXPECT_FALSE(Get(FaultUrl(L"/file?tag=" + tag)));
    EXPECT_EQ(error, L"Cancelled");
    EXPECT_TRUE(RequestsWithTag(tag).empty());
}

TEST_F(HttpRequestTest, NamedProxyCarriesTheRequest) {
    Manager().ProxyMode = 2;
    Manager().Proxy = L"127.0.0.1:" + std::to_wstring(test::Servers().fault);
    OpenHttpSession();
    // 127.0.0.2 is loopback too; nothing listens on port 1 there, so only the proxy answers.
    ASSERT_TRUE(Get(L"http://127.0.0.2:1/file?size=10&tag=" + tag)) << WideToUtf8(error);
    auto log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "http://127.0.0.2:1/file?size=10&tag=" + WideToUtf8(tag));

    // An international host name goes out in its ASCII form (the proxy sees it; no lookup).
    ASSERT_TRUE(Get(L"http://b\u00fccher.example/file?size=3&tag=" + tag)) << WideToUtf8(error);
    log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].target.rfind("http://xn--bcher-kva.example", 0), 0u) << log[1].target;
    EXPECT_NE(log[1].target.find("/file?size=3&tag=" + WideToUtf8(tag)), std::string::npos);
}

TEST_F(HttpRequestTest, AutomaticAndUnknownModesStillReachTheServer) {
    for (uint32_t mode : {0u, 7u}) {
        SCOPED_TRACE(mode);
        Manager().ProxyMode = mode;
        Manager().Proxy = L"127.0.0.1:1";  // ignored outside mode 2
        OpenHttpSession();
        ASSERT_TRUE(Get(FaultUrl(L"/file?size=3&tag=" + tag))) << WideToUtf8(error);
    }
    // Mode 2 without a proxy and mode 3 without a script fall back to automatic.
    Manager().ProxyMode = 2;
    Manager().Proxy.clear();
    OpenHttpSession();
    ASSERT_TRUE(Get(FaultUrl(L"/file?size=3&tag=" + tag))) << WideToUtf8(error);
    Manager().ProxyMode = 3;
    OpenHttpSession();
    ASSERT_TRUE(Get(FaultUrl(L"/file?size=3&tag=" + tag))) << WideToUtf8(error);
    auto log = RequestsWithTag(tag);
    ASSERT_EQ(log.size(), 4u);
    for (const auto& r : log) EXPECT_EQ(r.target.rfind("/file?", 0), 0u) << "direct, not through a proxy";
}

TEST_F(HttpRequestTest, ProxyScriptIsResolvedPerRequest) {
    Manager().ProxyMode = 3;
    Manager().PacUrl = FaultUrl(L"/pac?proxy=127.0.0.1:" + std::to_wstring(test::Servers().fault) +
                                L"&tag=" + tag);
    OpenHttpSession();
    bool ok = Get(L"http://127.0.0.2:1/file?size=10&tag=" + tag);
    auto log = RequestsWithTag(tag);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].target.rfind("/pac?", 0), 0u) << "the script is fetched for the request";
    if (!ok && test::UnderWine()) {
        // Wine resolves the script but ignores WINHTTP_OPTION_PROXY set on a request.
        EXPECT_EQ(error, L"Cannot connect to the server");
        GTEST_SKIP() << "Wine's WinHTTP ignores a proxy set on a request";
    }
    ASSERT_TRUE(ok) << WideToUtf8(error);
    log.erase(log.begin());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "http://127.0.0.2:1/file?size=10&tag=" + WideToUtf8(tag));
}

}  // namespace
}  // namespace vonu
