/*
 * Checks that typed checksums parse into a stored "algorithm:hex" text or are refused with one
 * fixed sentence for each kind of fault. Checks too that stored text loads back into a digest.
 * ParseChecksum gives a digest that ChecksumText turns into the stored form, and StoredChecksum
 * and CanonicalChecksumText read stored text back.
 */
#include "model/checksum.h"

#include <gtest/gtest.h>

namespace vonu {
namespace {

const std::wstring kMd5 = L"900150983cd24fb0d6963f7d28e17f72";                   // MD5("abc")
const std::wstring kSha1 = L"a9993e364706816aba3e25717850c26c9cd0d89d";           // SHA-1("abc")
const std::wstring kSha256 = L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::wstring kSha512 =
    L"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
    L"454d4423643ce80e2a9ac94fa54ca49f";

std::wstring Upper(std::wstring s) {
    // Upper-cases ASCII letters only, to build the capital forms of digits and prefixes that users
    // may type.
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    return s;
}

// What the user may type, and what the program makes of it: the stored form, or the sentence
// that refuses it.
TEST(Checksum, ParsesWhatUsersTypeAndRefusesTheRest) {
    const std::wstring kLength =
        L"A checksum has 32 (MD5), 40 (SHA-1), 64 (SHA-256) or 128 (SHA-512) hexadecimal digits.";
    const std::wstring kDigits = L"A checksum is written in hexadecimal digits (0-9 and a-f).";
    const std::wstring kPrefix = L"The checksum's prefix names no known algorithm (md5, sha1, sha256 or sha512).";
    const std::wstring kDisagree = L"The checksum's length does not match the algorithm its prefix names.";
    struct Case {
        std::wstring typed;
        std::wstring stored;  // empty with an error: refused; empty without: no checksum
        std::wstring error;
    };
    // Without a prefix the algorithm follows from the digit count. A prefix may be in any case and
    // have a hyphen, and surrounding whitespace is trimmed. Empty or all-whitespace input is no
    // checksum and no error. A bare "sha256:" is a length error, and an inner space or a
    // full-width digit is a digit error.
    const Case cases[] = {
        {kMd5, L"md5:" + kMd5, L""},
        {kSha1, L"sha1:" + kSha1, L""},
        {kSha256, L"sha256:" + kSha256, L""},
        {kSha512, L"sha512:" + kSha512, L""},
        {Upper(kSha256), L"sha256:" + kSha256, L""},
        {L"  \t" + kSha256 + L" \r\n", L"sha256:" + kSha256, L""},
        {L"sha256:" + kSha256, L"sha256:" + kSha256, L""},
        {L"SHA-256: " + Upper(kSha256), L"sha256:" + kSha256, L""},
        {L"Sha512:" + kSha512, L"sha512:" + kSha512, L""},
        {L"md5:" + kMd5, L"md5:" + kMd5, L""},
        {L"SHA-1:" + kSha1, L"sha1:" + kSha1, L""},
        {L"", L"", L""},
        {L"  \t ", L"", L""},
        {L"sha256:" + kSha1, L"", kDisagree},
        {L"md5:" + kSha256, L"", kDisagree},
        {L"sha3:" + kSha256, L"", kPrefix},
        {L":" + kSha256, L"", kPrefix},
        {kSha256.substr(0, 63), L"", kLength},
        {kSha256.substr(0, 62), L"", kLength},
        {kSha256 + L"00", L"", kLength},
        {kSha256.substr(0, 63) + L"g", L"", kDigits},
        {kSha256.substr(0, 32) + L" " + kSha256.substr(32), L"", kDigits},
        {L"sha256:", L"", kLength},
        {std::wstring(5000, L'a'), L"", kLength},
        {L"https://example.com/file.iso.sha256", L"", kPrefix},
        {L"\uff10" + kMd5.substr(1), L"", kDigits},  // a full-width digit is not hex
    };
    for (const Case& c : cases) {
        // Narrows each wide character to a char for the trace, which reads correctly only for
        // ASCII input.
        SCOPED_TRACE(testing::Message() << std::string(c.typed.begin(), c.typed.end()));
        const ChecksumParse r = ParseChecksum(c.typed);
        // Success holds exactly when the case names no error sentence. Refused input and empty
        // input both give empty stored text.
        EXPECT_EQ(r.ok, c.error.empty());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(ChecksumText(r.digest), c.stored);
        if (r.ok) {
            // A parsed digest holds the algorithm's byte count, for example 32 bytes from
            // SHA-256's 64 hex digits.
            EXPECT_EQ(r.digest.bytes.size(), DigestLength(r.digest.algorithm));
        }
    }
}

TEST(Checksum, StoredFormLoadsBackAndInvalidTextIsNone) {
    // Stored text whose digit count does not match its prefix loads as algorithm None, and
    // CanonicalChecksumText gives empty text for invalid input. Valid input becomes lower case
    // with the plain prefix.
    const ExpectedDigest d = StoredChecksum(L"sha256:" + kSha256);
    EXPECT_EQ(d.algorithm, DigestAlgorithm::Sha256);
    EXPECT_EQ(d.bytes.front(), 0xba);
    EXPECT_EQ(d.bytes.back(), 0xad);
    EXPECT_STREQ(DigestAlgorithmName(d.algorithm), L"SHA-256");
    EXPECT_EQ(HexText(d.bytes), kSha256);
    EXPECT_EQ(CanonicalChecksumText(L"SHA-512:" + Upper(kSha512)), L"sha512:" + kSha512);
    EXPECT_EQ(CanonicalChecksumText(L"sha256:xyz"), L"");
    EXPECT_EQ(StoredChecksum(L"sha256:" + kSha1).algorithm, DigestAlgorithm::None);
}

}  // namespace
}  // namespace vonu
