/*
 * Checks how DigestFromHeaders picks an expected checksum from a response's Repr-Digest, Digest
 * and Content-MD5 values and its status, and how DecodeBase64Strict accepts or refuses input. Each
 * table case passes one header triple and a status, and turns the result into its stored text with
 * ChecksumText. An empty result means no checksum was taken. The cases show the order of
 * preference: a valid Repr-Digest wins, then Digest, then Content-MD5. Within a header the
 * strongest valid algorithm wins, and broken entries are skipped.
 */
#include "engine/server_digest.h"

#include <gtest/gtest.h>

#include "model/text_encoding.h"

namespace vonu {
namespace {

// Base64 of the "abc" test vectors (from Python's hashlib).
const std::wstring kMd5 = L"kAFQmDzST7DWlj99KOF/cg==";
const std::wstring kSha1 = L"qZk+NkcGgWq6PiVxeFDCbJzQ2J0=";
const std::wstring kSha256 = L"ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=";
const std::wstring kSha512 = L"3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==";
// The stored text is the algorithm name, a colon and lower-case hex; the tests below expect it for
// the base64 constants above.
const std::wstring kHexMd5 = L"md5:900150983cd24fb0d6963f7d28e17f72";
const std::wstring kHexSha256 = L"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::wstring kHexSha512 =
    L"sha512:ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
    L"454d4423643ce80e2a9ac94fa54ca49f";

TEST(ServerDigest, HeadersToTheExpectedDigest) {
    struct Case {
        const char* name;
        // Field order, as the cases use it: Repr-Digest value, Digest value, Content-MD5 value.
        DigestHeaders headers;
        // Content-MD5 is taken only on a 200, because on a 206 it describes the part, not the
        // file.
        unsigned status;
        std::wstring want;  // the stored form; empty: none
    };
    // A valid entry followed by 10240 filler characters: the whole header is dropped, not just the
    // tail, so the valid entry is not used either.
    const std::wstring longHeader = L"sha-256=:" + kSha256 + L":, " + std::wstring(10240, L'x');
    const Case cases[] = {
        {"repr sha-256", {L"sha-256=:" + kSha256 + L":", L"", L""}, 206, kHexSha256},
        {"repr sha-512", {L"sha-512=:" + kSha512 + L":", L"", L""}, 200, kHexSha512},
        {"repr two algorithms: the strongest", {L"sha-256=:" + kSha256 + L":, sha-512=:" + kSha512 + L":", L"", L""}, 200,
         kHexSha512},
        {"repr strongest is broken: the valid one", {L"sha-512=:AAAA:, sha-256=:" + kSha256 + L":", L"", L""}, 200,
         kHexSha256},
        {"repr with a parameter", {L"sha-256=:" + kSha256 + L":;x=1", L"", L""}, 200, kHexSha256},
        {"repr unknown algorithm only", {L"sha3-256=:" + kSha256 + L":", L"", L""}, 200, L""},
        {"repr upper-case key is another key", {L"SHA-256=:" + kSha256 + L":", L"", L""}, 200, L""},
        {"repr without colons", {L"sha-256=" + kSha256, L"", L""}, 200, L""},
        {"repr bad base64", {L"sha-256=:" + kSha256.substr(0, 10) + L"!" + kSha256.substr(11) + L":", L"", L""}, 200,
         L""},
        {"repr wrong length (an MD5 under sha-256)", {L"sha-256=:" + kMd5 + L":", L"", L""}, 200, L""},
        {"repr broken, digest valid", {L"sha-256=:zz:", L"SHA-256=" + kSha256, L""}, 200, kHexSha256},
        {"repr wins over digest", {L"sha-256=:" + kSha256 + L":", L"SHA-512=" + kSha512, L""}, 200, kHexSha256},
        {"10 KB header ignored whole", {longHeader, L"", L""}, 200, L""},
        {"digest sha-256", {L"", L"SHA-256=" + kSha256, L""}, 206, kHexSha256},
        {"digest lower case", {L"", L"sha-256=" + kSha256, L""}, 200, kHexSha256},
        {"digest md5 and sha-512: the strongest", {L"", L"MD5=" + kMd5 + L",SHA-512=" + kSha512, L""}, 200, kHexSha512},
        {"digest md5", {L"", L"MD5=" + kMd5, L""}, 206, kHexMd5},
        {"digest sha (sha-1) is not taken", {L"", L"SHA=" + kSha1, L""}, 200, L""},
        {"digest unpadded base64", {L"", L"SHA-256=" + kSha256.substr(0, kSha256.size() - 1), L""}, 200, kHexSha256},
        {"digest padding inside", {L"", L"MD5=kAFQ=mDzST7DWlj99KOF/cg=", L""}, 200, L""},
        {"content-md5 on a 200", {L"", L"", kMd5}, 200, kHexMd5},
        {"content-md5 on a 206 is the part's", {L"", L"", kMd5}, 206, L""},
        {"content-md5 of the wrong length", {L"", L"", kSha256}, 200, L""},
        {"digest broken, content-md5 valid", {L"", L"SHA-256=:", kMd5}, 200, kHexMd5},
        {"nothing", {L"", L"", L""}, 200, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ChecksumText of "no digest" is expected to be empty, matching the empty want.
        EXPECT_EQ(ChecksumText(DigestFromHeaders(c.headers, c.status)), c.want);
    }
}

// Padding may be left off but must be correct when present, and the same output vector is reused
// and refilled on each success.
TEST(ServerDigest, StrictBase64) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(DecodeBase64Strict(L"YWJj", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_TRUE(DecodeBase64Strict(L"YWI=", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ab");
    // Two characters carry one whole byte, so unpadded "YQ" decodes to a single byte.
    EXPECT_TRUE(DecodeBase64Strict(L"YQ", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a");
    // Refused: a lone character, padding before data, a space, non-zero spare bits, surplus
    // padding and a non-ASCII character.
    for (const wchar_t* bad : {L"Y", L"YWJ=j", L"YW J", L"YR==", L"YWJj====", L"YW\u00e9j"}) {
        SCOPED_TRACE(WideToUtf8(bad));
        EXPECT_FALSE(DecodeBase64Strict(bad, bytes));
    }
}

}  // namespace
}  // namespace vonu
