// The file's digest as a server names it in the answer's headers, for a download whose user
// gave none: `Repr-Digest` (sha-256 or sha-512 as a byte sequence ":base64:"), else the
// older `Digest` (SHA-256=, SHA-512= or MD5= with base64), else `Content-MD5` on a 200.
// `Content-Digest` is never read: it covers one message (a 206's part), not the file.
//
// Plain functions of text; any thread, no locks. Every value comes from outside: a header
// longer than kDigestHeaderCap is ignored whole, and a member whose base64 is bad or whose
// length is not its algorithm's is skipped. Of several valid members the strongest wins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/checksum.h"

namespace vonu {

inline constexpr size_t kDigestHeaderCap = 4096;

struct DigestHeaders {
    std::wstring reprDigest;  // Repr-Digest
    std::wstring digest;      // Digest
    std::wstring contentMd5;  // Content-MD5
};

// algorithm None when the headers name no usable digest.
ExpectedDigest DigestFromHeaders(const DigestHeaders& headers, unsigned status);

// Strict base64: the standard alphabet, "=" padding optional but only at the end, unused
// bits zero. False on anything else.
bool DecodeBase64Strict(std::wstring_view text, std::vector<uint8_t>& bytes);

// Base64 of the bytes with "=" padding; urlSafe: the URL alphabet ("-" and "_") without
// padding (RFC 4648 section 5).
std::string EncodeBase64(std::string_view bytes, bool urlSafe = false);

}  // namespace vonu
