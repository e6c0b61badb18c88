/*
 * Tests the URL helpers and the network error texts through their public functions only, with
 * fixed inputs and expected outputs. The URL cases cover percent-encoding, reading header values
 * as UTF-8, building request paths, splitting and resolving addresses, and converting
 * international host names. A local helper reproduces how header bytes arrive as wide text so
 * those cases use realistic input. The error cases check fixed sentences, the numeric fallback and
 * trimmed system texts.
 */
#include "engine/url.h"

#include <gtest/gtest.h>

#include "engine/http_errors.h"

namespace vonu {
namespace {

TEST(UrlTest, EncodePathEncodesOnlyWhatMustBe) {
    // Spaces and non-ASCII characters become percent-encoded UTF-8 bytes, so é becomes the two
    // bytes %C3%A9.
    EXPECT_EQ(EncodePath(L"/a b/caf\u00e9.txt"), L"/a%20b/caf%C3%A9.txt");
    EXPECT_EQ(EncodePath(L"/a%20b"), L"/a%20b");  // already encoded: unchanged
    // Quotes and angle brackets are encoded, but ?, &, = and an existing %41 stay as they are, so
    // query delimiters survive.
    EXPECT_EQ(EncodePath(L"/\"<x>\"?q=1&r=%41"), L"/%22%3Cx%3E%22?q=1&r=%41");
    // A character outside the BMP is held as a surrogate pair in wchar_t and must come out as one
    // four-byte UTF-8 sequence.
    EXPECT_EQ(EncodePath(L"/\U0001F600"), L"/%F0%9F%98%80");
    EXPECT_EQ(EncodePath(L"/\u0645"), L"/%D9%85");
}

// What WinHTTP hands over for header bytes: each byte read in the ANSI code page.
std::wstring AnsiReading(const std::string& bytes) {
    // The first call, with a null buffer, returns the length needed and the second call fills the
    // buffer. With empty input n is 0 and the result is empty.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

TEST(UrlTest, HeaderValuesOfUtf8BytesAreReadAsUtf8) {
    const std::string utf8 = "/my file \xC3\xA9 \xE2\x82\xAC.bin";  // "/my file é €.bin"
    const std::wstring wanted = L"/my file \u00e9 \u20ac.bin";
    // The same UTF-8 bytes are checked twice: once read through the ANSI code page and once as
    // Latin-1 with one wchar_t per byte. Both readings must be recognised.
    EXPECT_EQ(HeaderValueAsUtf8(AnsiReading(utf8)), wanted) << "read in the ANSI code page";
    std::wstring latin1;
    for (unsigned char byte : utf8) latin1 += static_cast<wchar_t>(byte);
    EXPECT_EQ(HeaderValueAsUtf8(latin1), wanted) << "read as Latin-1";
    // Anything else stays as it was read.
    for (const std::wstring& kept : {AnsiReading("/caf\xE9.bin"), AnsiReading("/\x80\xE9"), std::wstring(L"/plain a b"),
                                     std::wstring(L"/\u0645\u00e9"), std::wstring()}) {
        // These include an empty string and text that already holds real wide characters.
        EXPECT_EQ(HeaderValueAsUtf8(kept), kept);
    }
}

TEST(UrlTest, RequestPathCutsTheFragmentAndStartsWithSlash) {
    // Empty input becomes "/", a query alone gains a leading slash, and the fragment is cut before
    // encoding. That is why the space in "f g" never shows up as %20.
    EXPECT_EQ(RequestPath(L""), L"/");
    EXPECT_EQ(RequestPath(L"/a#frag"), L"/a");
    EXPECT_EQ(RequestPath(L"?x=1"), L"/?x=1");
    EXPECT_EQ(RequestPath(L"/p q?x=1#f g"), L"/p%20q?x=1");
}

TEST(UrlTest, CrackAddressTakesHttpAndHttpsOnly) {
    AddressParts p;
    // Unlike RequestPath, CrackAddress keeps the fragment in path and keeps the host's case.
    ASSERT_TRUE(CrackAddress(L"https://u:pw@Example.com:8443/a/b?c=d#e", p));
    EXPECT_TRUE(p.secure);
    EXPECT_EQ(p.host, L"Example.com");
    EXPECT_EQ(p.port, 8443);
    EXPECT_EQ(p.user, L"u");
    EXPECT_EQ(p.password, L"pw");
    EXPECT_EQ(p.path, L"/a/b?c=d#e");
    ASSERT_TRUE(CrackAddress(L"http://h", p));
    // With no port given, the scheme default applies, and the path stays empty rather than
    // becoming "/".
    EXPECT_EQ(p.port, 80);
    EXPECT_EQ(p.path, L"");
    EXPECT_FALSE(CrackAddress(L"ftp://h/a", p));
    EXPECT_FALSE(CrackAddress(L"not an address", p));
    // An address with an empty host is rejected.
    EXPECT_FALSE(CrackAddress(L"http:///path", p));
    EXPECT_FALSE(CrackAddress(L"", p));
}

TEST(UrlTest, InternationalHostsGoOutInPunycode) {
    EXPECT_EQ(AsciiHost(L"b\u00fccher.example"), L"xn--bcher-kva.example");
    EXPECT_EQ(AsciiHost(L"plain.example"), L"plain.example");
}

TEST(UrlTest, ResolveAddressTable) {
    struct Case {
        const wchar_t* base;
        const wchar_t* reference;
        const wchar_t* expected;
    };
    // The cases cover dot segments, scheme-relative and absolute references, and query-only
    // references. They also check that slashes inside a query or after ? are not treated as
    // folders.
    const Case cases[] = {
        {L"http://h/p/q/r", L"../b?x=1", L"http://h/p/b?x=1"},
        {L"https://h/a", L"//cdn/z", L"https://cdn/z"},
        {L"http://h/a/b", L"ftp://other/x", L"ftp://other/x"},
        {L"http://h:81/a/b?old=1", L"/root", L"http://h:81/root"},
        {L"http://h/a/b?old=1", L"?new=2", L"http://h/a/b?new=2"},
        {L"http://h", L"x.ts", L"http://h/x.ts"},
        {L"http://h", L"?q", L"http://h/?q"},
        {L"http://h/a/", L"./b/./c", L"http://h/a/b/c"},
        {L"http://h/a/b", L"../../../../x", L"http://h/x"},  // never above the root
        {L"http://h/a/b", L"..", L"http://h/"},
        {L"http://h/a/b/c", L"../", L"http://h/a/"},
        {L"http://h/a/b?q=/x/y", L"z", L"http://h/a/z"},  // a slash in the query is not a folder
        {L"http://h/a/b", L"c?d=../e", L"http://h/a/c?d=../e"},
        {L"http://h/a/b#f", L"c#g", L"http://h/a/c#g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base << " ref " << c.reference);
        EXPECT_EQ(ResolveAddress(c.base, c.reference), c.expected);
    }
}

TEST(HttpErrorsTest, FixedSentencesAndSystemTexts) {
    // Different codes can map to the same sentence.
    const std::pair<uint32_t, const wchar_t*> fixed[] = {
        {12002, L"Connection timed out"},
        {10060, L"Connection timed out"},
        {12007, L"Server name not found"},
        {12017, L"Cancelled"},
        {12029, L"Cannot connect to the server"},
        {10061, L"Cannot connect to the server"},
        {12030, L"Connection to the server was reset"},
        {12175, L"Secure connection failed (certificate problem)"},
    };
    for (const auto& [code, sentence] : fixed) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ErrorTextFor(code), sentence);
    }
    // A code without text anywhere.
    EXPECT_EQ(ErrorTextFor(0x2ABCDEF), L"Error 44813807");
    // A system text loses its full stop and line break.
    std::wstring denied = ErrorTextFor(ERROR_ACCESS_DENIED);
    // This check comes first because back() on an empty string is undefined.
    ASSERT_FALSE(denied.empty());
    EXPECT_NE(denied.back(), L'.');
    EXPECT_NE(denied.back(), L'\n');
    // The fallback writes the code in decimal: 0x2ABCDEF gives "Error 44813807".
    EXPECT_EQ(denied.find(L"Error 5"), std::wstring::npos) << "the system has a text for code 5";
}

}  // namespace
}  // namespace vonu
