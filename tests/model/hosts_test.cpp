#include "model/hosts.h"

#include <windows.h>

#include <string>

#include "model/text_case.h"

#include <gtest/gtest.h>

namespace vonu {
namespace {

TEST(Hosts, HostOfAddress) {
    const struct {
        const wchar_t* address;
        const wchar_t* host;
    } cases[] = {
        {L"https://User:Secret@Dl.Example.COM:8443/path/file.zip?x=1#top", L"dl.example.com"},
        {L"http://[2001:DB8::1]:8080/a/b", L"[2001:db8::1]:8080"},
        {L"http://[::1]/", L"[::1]"},
        {L"ftp://files.example.org", L"files.example.org"},
        {L"http://host?q=a/b", L"host"},
        {L"http://host#x/y", L"host"},
        {L"http://a@b@c.example/", L"c.example"},
        {L"http://host:80", L"host"},
        {L"example.com/file.zip", L""},
        {L"", L""},
        {L"http://", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(HostOfAddress(c.address), c.host);
    }
}

TEST(Hosts, PatternMatchesHost) {
    const struct {
        const wchar_t* pattern;
        const wchar_t* host;
        bool match;
    } cases[] = {
        {L"example.com", L"example.com", true},
        {L"example.com", L"dl.example.com", true},
        {L"*.example.com", L"example.com", true},
        {L"*.example.com", L"dl.example.com", true},
        {L"example.com", L"badexample.com", false},
        {L"example.com", L"example.com.evil.net", false},
        {L"example.com", L"example.co", false},
        {L"EXAMPLE.Com/ ", L"dl.example.com", true},
        {L"https://example.com/files/list/", L"dl.example.com", true},
        {L"https://example.com/files/list/", L"example.org", false},
        {L"", L"example.com", false},
        {L"*.", L"example.com", false},
        {L" / ", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.pattern) + L" ~ " + c.host);
        EXPECT_EQ(PatternMatchesHost(c.pattern, c.host), c.match);
    }
}

TEST(Hosts, LoginForHostTakesTheFirstMatchInListOrder) {
    DownloadManager m;
    m.logins = {{L"other.net", L"nobody", L"x"},
                {L"https://example.com/members/area", L"alice", L"first"},
                {L"dl.example.com", L"bob", L"second"}};
    for (const wchar_t* host : {L"example.com", L"dl.example.com"}) {
        SCOPED_TRACE(host);
        auto login = LoginForHost(m, host);
        ASSERT_TRUE(login.has_value());
        EXPECT_EQ(login->user, L"alice");
        EXPECT_EQ(login->password, L"first");
    }
    EXPECT_FALSE(LoginForHost(m, L"example.org").has_value());
    EXPECT_FALSE(LoginForHost(m, L"").has_value());
}

TEST(Hosts, LimitForHostFallsBackToMaxPerServer) {
    DownloadManager m;
    m.MaxPerServer = 8;
    m.serverLimits = {{L"example.com", 3}, {L"dl.example.com", 5}};
    EXPECT_EQ(LimitForHost(m, L"dl.example.com"), 3) << "the first matching entry wins";
    EXPECT_EQ(LimitForHost(m, L"example.com"), 3);
    EXPECT_EQ(LimitForHost(m, L"mirror.example.org"), 8);
    m.MaxPerServer = 0;
    EXPECT_EQ(LimitForHost(m, L"mirror.example.org"), 0) << "0 is no limit";
}

}  // namespace
// The quick comparison of ASCII characters gives the system's answer (the ordinal comparison
// without case) for every pair, also where one side is not ASCII: the dotless i, the long s
// and the Kelvin sign, whose cases touch ASCII letters, and Arabic.
TEST(TextCase, EqualsNoCaseAgreesWithTheSystem) {
    const std::wstring texts[] = {L"C:\\Down\\img_12.jpg", L"c:\\down\\IMG_12.JPG", L"C:\\Down\\img_13.jpg",
                                  L"C:\\Down\\img_12.jpG ", L"file", L"FILE", L"f\u0131le", L"f\u0130le",
                                  L"\u017Fize", L"SIZE", L"\u212Aey", L"key", L"KEY", L"\u0645\u0644\u0641",
                                  L"\u0645\u0644\u0641", L"[a]", L"{A}", L"@", L"`", L""};
    for (const std::wstring& a : texts)
        for (const std::wstring& b : texts) {
            SCOPED_TRACE(testing::Message() << a.size() << " / " << b.size());
            const bool system = a.size() == b.size() &&
                                (a.empty() || CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                                   static_cast<int>(b.size()), TRUE) == CSTR_EQUAL);
            EXPECT_EQ(EqualsNoCase(a, b), system);
        }
    EXPECT_TRUE(EqualsNoCase(L"C:\\Down\\img_12.jpg", L"c:\\down\\IMG_12.JPG"));
    EXPECT_FALSE(EqualsNoCase(L"[a]", L"{A}")) << "brackets are not letters";
}

}  // namespace vonu
