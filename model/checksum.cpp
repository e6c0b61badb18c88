/*
 * Parses a typed or stored checksum into an algorithm and bytes, and writes the stored form back.
 * The kAlgorithms table gives each algorithm's digest length, shown name, stored prefix and dashed
 * spelling, and every function looks its row up there. ParseChecksum trims the text, reads an
 * optional prefix, checks the hex and picks the algorithm by digit count. StoredChecksum and
 * CanonicalChecksumText reuse it, so loading accepts the same forms as typing.
 */
#include "model/checksum.h"

#include "model/text_case.h"

namespace vonu {
namespace {

struct AlgorithmRow {
    DigestAlgorithm algorithm;
    size_t length;
    const wchar_t* name;    // as shown
    const wchar_t* stored;  // the prefix list.ini writes
    const wchar_t* dashed;  // the other spelling a prefix may have
};

constexpr AlgorithmRow kAlgorithms[] = {
    {DigestAlgorithm::Md5, 16, L"MD5", L"md5", L"md-5"},
    {DigestAlgorithm::Sha1, 20, L"SHA-1", L"sha1", L"sha-1"},
    {DigestAlgorithm::Sha256, 32, L"SHA-256", L"sha256", L"sha-256"},
    {DigestAlgorithm::Sha512, 64, L"SHA-512", L"sha512", L"sha-512"},
};

const AlgorithmRow* RowFor(DigestAlgorithm algorithm) {
    for (const AlgorithmRow& row : kAlgorithms)
        if (row.algorithm == algorithm) return &row;
    return nullptr;
}

// Besides ASCII white space, the no-break space U+00A0 and the ideographic space U+3000 count as
// blanks.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0xA0 || c == 0x3000; }

std::wstring_view Trimmed(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

ChecksumParse Refused(const wchar_t* sentence) {
    ChecksumParse r;
    r.error = sentence;
    return r;
}

constexpr wchar_t kBadLength[] =
    L"A checksum has 32 (MD5), 40 (SHA-1), 64 (SHA-256) or 128 (SHA-512) hexadecimal digits.";

}  // namespace

size_t DigestLength(DigestAlgorithm algorithm) {
    const AlgorithmRow* row = RowFor(algorithm);
    return row ? row->length : 0;
}

const wchar_t* DigestAlgorithmName(DigestAlgorithm algorithm) {
    const AlgorithmRow* row = RowFor(algorithm);
    return row ? row->name : L"";
}

ChecksumParse ParseChecksum(std::wstring_view typed) {
    std::wstring_view text = Trimmed(typed);
    if (text.empty()) {
        ChecksumParse none;
        none.ok = true;
        return none;
    }
    // Bounded before any work: the longest valid form is a prefix and 128 digits.
    if (text.size() > 200) return Refused(kBadLength);

    DigestAlgorithm named = DigestAlgorithm::None;
    if (const size_t colon = text.find(L':'); colon != std::wstring_view::npos) {
        // The prefix is trimmed and lower-cased, so " SHA-256 :" matches the dashed spelling
        // "sha-256".
        const std::wstring prefix = LowerAscii(Trimmed(text.substr(0, colon)));
        for (const AlgorithmRow& row : kAlgorithms)
            if (prefix == row.stored || prefix == row.dashed) named = row.algorithm;
        if (named == DigestAlgorithm::None)
            return Refused(L"The checksum's prefix names no known algorithm (md5, sha1, sha256 or sha512).");
        text = Trimmed(text.substr(colon + 1));
    }

    ChecksumParse r;
    for (const wchar_t c : text)
        if (HexValue(c) < 0) return Refused(L"A checksum is written in hexadecimal digits (0-9 and a-f).");
    if (text.size() % 2 != 0) return Refused(kBadLength);
    for (const AlgorithmRow& row : kAlgorithms)
        if (row.length * 2 == text.size()) r.digest.algorithm = row.algorithm;
    if (r.digest.algorithm == DigestAlgorithm::None) return Refused(kBadLength);
    // A prefix must agree with the length, so "md5:" followed by 64 digits is refused.
    if (named != DigestAlgorithm::None && named != r.digest.algorithm)
        return Refused(L"The checksum's length does not match the algorithm its prefix names.");
    for (size_t i = 0; i < text.size(); i += 2)
        r.digest.bytes.push_back(static_cast<uint8_t>(HexValue(text[i]) * 16 + HexValue(text[i + 1])));
    r.ok = true;
    return r;
}

std::wstring HexText(const std::vector<uint8_t>& bytes) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        // The high nibble is written first, so byte 163 gives "a3".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::wstring ChecksumText(const ExpectedDigest& digest) {
    const AlgorithmRow* row = RowFor(digest.algorithm);
    // A None digest, or one whose byte count does not match its algorithm, has no text form.
    if (!row || digest.bytes.size() != row->length) return {};
    return std::wstring(row->stored) + L":" + HexText(digest.bytes);
}

ExpectedDigest StoredChecksum(std::wstring_view text) {
    const ChecksumParse parsed = ParseChecksum(text);
    // Any refusal, such as a hand-edited bad value, becomes an empty digest of algorithm None.
    return parsed.ok ? parsed.digest : ExpectedDigest{};
}

// Parsing and writing again turns "SHA-256: AB..." into "sha256:ab...", and invalid text into an
// empty string.
std::wstring CanonicalChecksumText(std::wstring_view text) { return ChecksumText(StoredChecksum(text)); }

}  // namespace vonu
