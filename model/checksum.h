// A download's expected digest as a value: which algorithm, which bytes, and the one text
// form list.ini keeps ("sha256:" followed by lower-case hex). Plain functions of text, usable
// on any thread; no locks.
//
// The algorithm is told apart by the number of hex digits (32 MD5, 40 SHA-1, 64 SHA-256,
// 128 SHA-512); a prefix such as "sha256:" or "SHA-256:" may name it and must agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vonu {

enum class DigestAlgorithm { None, Md5, Sha1, Sha256, Sha512 };

struct ExpectedDigest {
    DigestAlgorithm algorithm = DigestAlgorithm::None;  // None: no expected value
    std::vector<uint8_t> bytes;

    bool operator==(const ExpectedDigest&) const = default;
};

struct ChecksumParse {
    bool ok = false;
    ExpectedDigest digest;  // algorithm None when the text was blank
    std::wstring error;     // one English sentence when !ok
};

// Where a download's expected digest came from, as list.ini keeps it; a checksum file is
// named by its address instead.
inline constexpr wchar_t kChecksumFromUser[] = L"you";
inline constexpr wchar_t kChecksumFromServer[] = L"server";

// The length in bytes of the algorithm's digest (0 for None).
size_t DigestLength(DigestAlgorithm algorithm);
// "MD5", "SHA-1", "SHA-256", "SHA-512"; empty for None.
const wchar_t* DigestAlgorithmName(DigestAlgorithm algorithm);

// What a user typed: blanks around it and after the prefix's colon are ignored, and case.
// A blank text is no checksum (ok, algorithm None); anything else that is not one of the
// forms above is refused with a sentence.
ChecksumParse ParseChecksum(std::wstring_view typed);

// The stored form: "md5:", "sha1:", "sha256:" or "sha512:" and lower-case hex; empty for None.
std::wstring ChecksumText(const ExpectedDigest& digest);
// A stored text back as a value; anything but a valid checksum (a hand-edited list) is none.
ExpectedDigest StoredChecksum(std::wstring_view text);
// The load rule of the Checksum key: the stored form again, or empty when it is not valid.
std::wstring CanonicalChecksumText(std::wstring_view text);

// Lower-case hex of the bytes.
std::wstring HexText(const std::vector<uint8_t>& bytes);

}  // namespace vonu
