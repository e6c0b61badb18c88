/*
 * Reads the file digest a server names in its headers, plus standalone base64 helpers.
 * DigestFromHeaders tries each header in a fixed order and returns the first that yields a digest.
 * Each header parser splits its members at commas, matches the algorithm key and hands the base64
 * to Consider. Consider decodes the base64 strictly, checks the decoded length for the algorithm
 * and keeps only a stronger result, so a bad member just drops out. The functions share no state.
 */
#include "engine/server_digest.h"

#include <vector>

#include "model/text_case.h"

namespace vonu {
namespace {

// Only spaces and tabs are stripped, from both ends.
std::wstring_view Trimmed(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.remove_suffix(1);
    return s;
}

// Only the standard alphabet: the URL alphabet's "-" and "_", and any "=" left inside the text,
// give -1 and make the decode fail.
int Base64Value(wchar_t c) {
    if (c >= L'A' && c <= L'Z') return c - L'A';
    if (c >= L'a' && c <= L'z') return c - L'a' + 26;
    if (c >= L'0' && c <= L'9') return c - L'0' + 52;
    if (c == L'+') return 62;
    if (c == L'/') return 63;
    return -1;
}

// None ranks 0, so any valid digest beats an empty best; of two equal ranks the first one met
// stays, since Consider needs a strict win.
int Strength(DigestAlgorithm a) {
    switch (a) {
        case DigestAlgorithm::Sha512:
            return 4;
        case DigestAlgorithm::Sha256:
            return 3;
        case DigestAlgorithm::Sha1:
            return 2;
        case DigestAlgorithm::Md5:
            return 1;
        case DigestAlgorithm::None:
            break;
    }
    return 0;
}

// Keeps `candidate` when its bytes have its algorithm's length and it is stronger.
void Consider(ExpectedDigest& best, DigestAlgorithm algorithm, std::wstring_view base64) {
    ExpectedDigest d;
    d.algorithm = algorithm;
    // A bad or wrong-length member returns here and leaves `best` untouched.
    if (!DecodeBase64Strict(base64, d.bytes) || d.bytes.size() != DigestLength(algorithm)) return;
    if (Strength(algorithm) > Strength(best.algorithm)) best = std::move(d);
}

// Splits a list at commas (no member of these headers holds one inside its value).
template <class F>
void ForEachMember(std::wstring_view list, F each) {
    // "a, b" yields "a" and "b"; ",," yields an empty member, which callers drop for lack of "=".
    // A trailing comma leaves an empty list, so no empty member follows it.
    while (!list.empty()) {
        const size_t comma = list.find(L',');
        each(Trimmed(list.substr(0, comma)));
        if (comma == std::wstring_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

// RFC 9530: a dictionary of lower-case keys, each a byte sequence ":base64:", perhaps with
// parameters after ";".
ExpectedDigest FromReprDigest(std::wstring_view header) {
    ExpectedDigest best;
    ForEachMember(header, [&](std::wstring_view member) {
        const size_t eq = member.find(L'=');
        if (eq == std::wstring_view::npos) return;
        const std::wstring_view key = Trimmed(member.substr(0, eq));
        std::wstring_view value = Trimmed(member.substr(eq + 1));
        if (const size_t semicolon = value.find(L';'); semicolon != std::wstring_view::npos)
            value = Trimmed(value.substr(0, semicolon));
        // "::" passes this check but decodes to zero bytes, which fails the length check in
        // Consider.
        if (value.size() < 2 || value.front() != L':' || value.back() != L':') return;
        value = value.substr(1, value.size() - 2);
        // The keys are compared as written here, with no case folding, unlike FromDigest.
        if (key == L"sha-256") Consider(best, DigestAlgorithm::Sha256, value);
        if (key == L"sha-512") Consider(best, DigestAlgorithm::Sha512, value);
    });
    return best;
}

// RFC 3230: "algorithm=base64" members, the algorithm's name without case.
ExpectedDigest FromDigest(std::wstring_view header) {
    ExpectedDigest best;
    ForEachMember(header, [&](std::wstring_view member) {
        const size_t eq = member.find(L'=');
        if (eq == std::wstring_view::npos) return;
        // Lower-cased so that "SHA-256" and "MD5" match.
        const std::wstring key = LowerAscii(Trimmed(member.substr(0, eq)));
        const std::wstring_view value = Trimmed(member.substr(eq + 1));
        if (key == L"sha-256") Consider(best, DigestAlgorithm::Sha256, value);
        if (key == L"sha-512") Consider(best, DigestAlgorithm::Sha512, value);
        if (key == L"md5") Consider(best, DigestAlgorithm::Md5, value);
    });
    return best;
}

}  // namespace

bool DecodeBase64Strict(std::wstring_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    size_t padding = 0;
    // At most two "=" are removed; a third stays in the text and fails in Base64Value.
    while (!text.empty() && text.back() == L'=' && padding < 2) {
        text.remove_suffix(1);
        ++padding;
    }
    // One leftover character holds only 6 bits, too few for a byte. "QQ=" fails the next check: 2
    // characters plus 1 pad is not a multiple of 4.
    if (text.size() % 4 == 1) return false;
    if (padding && (text.size() + padding) % 4 != 0) return false;
    uint32_t bits = 0;
    int held = 0;
    for (const wchar_t c : text) {
        const int v = Base64Value(c);
        if (v < 0) return false;
        // Trace for "QQ" (both 16): bits becomes 1040 and held 12, so one byte 1040>>4 = 65 is
        // emitted and 4 bits stay held. 1040 & 15 is 0, so the decode succeeds. High bits that
        // shift out of `bits` are never read again.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    // The bits left over must be zero: otherwise the text is not what an encoder writes.
    return (bits & ((1u << held) - 1)) == 0;
}

std::string EncodeBase64(std::string_view bytes, bool urlSafe) {
    const char* alphabet = urlSafe ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                                   : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(v >> shift) & 63];
    }
    // A tail of 1 byte gives 2 characters and "=="; a tail of 2 gives 3 characters and "=". For
    // example, the single byte 65 encodes to "QQ==".
    const size_t left = bytes.size() - i;
    if (left) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (left == 2) out += alphabet[(v >> 6) & 63];
        if (!urlSafe) out.append(3 - left, '=');
    }
    return out;
}

ExpectedDigest DigestFromHeaders(const DigestHeaders& headers, unsigned status) {
    auto usable = [](const std::wstring& h) { return !h.empty() && h.size() <= kDigestHeaderCap; };
    // A usable Repr-Digest wins outright, even when Digest holds a stronger algorithm. The next
    // header is tried only when this one yields None.
    if (usable(headers.reprDigest)) {
        if (ExpectedDigest d = FromReprDigest(headers.reprDigest); d.algorithm != DigestAlgorithm::None) return d;
    }
    if (usable(headers.digest)) {
        if (ExpectedDigest d = FromDigest(headers.digest); d.algorithm != DigestAlgorithm::None) return d;
    }
    ExpectedDigest md5;
    // Any status other than 200 skips Content-MD5, so the result is None.
    if (status == 200 && usable(headers.contentMd5))
        Consider(md5, DigestAlgorithm::Md5, Trimmed(headers.contentMd5));
    return md5;
}

}  // namespace vonu
