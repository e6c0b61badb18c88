/*
 * Finds and reads checksum files published next to a download. FindPublishedChecksum takes the
 * download's folder and name from its address and fetches all sibling names ChecksumFileNames
 * lists at once. It then walks the results in list order and hands each body to
 * DigestFromChecksumFile. That function decodes the bytes with TextOf, reads BSD, GNU or
 * bare-value lines, and keeps only a value for the exact file name in the expected algorithm. The
 * first usable value becomes the item's checksum, and a file that gives two values stops the
 * search.
 */
#include "engine/published_checksum.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "engine/fetch.h"
#include "engine/naming.h"
#include "model/hosts.h"
#include "model/text_case.h"
#include "model/text_encoding.h"

namespace vonu {
namespace {

std::wstring_view Trimmed(std::wstring_view s) {
    while (!s.empty() && (s.front() == L' ' || s.front() == L'\t' || s.front() == L'\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t' || s.back() == L'\r')) s.remove_suffix(1);
    return s;
}

std::wstring TextOf(std::string_view bytes) {
    // The cap applies to bytes before decoding, so UTF-16 text yields at most half as many
    // characters.
    if (bytes.size() > kChecksumFileCap) bytes = bytes.substr(0, kChecksumFileCap);
    auto utf16 = [&](bool little) {
        std::wstring text;
        text.reserve(bytes.size() / 2);
        // The loop starts at 2 to skip the byte-order mark, and a trailing odd byte is dropped.
        // For example, FF FE 41 00 gives L"A".
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<uint8_t>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<uint8_t>(bytes[little ? i + 1 : i]);
            text.push_back(static_cast<wchar_t>(lo | (hi << 8)));
        }
        return text;
    };
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE)
        return utf16(true);
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF)
        return utf16(false);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return Utf8ToWide(bytes);
}

// The value, when `hex` is one of the algorithm's length.
bool ValueOf(std::wstring_view hex, DigestAlgorithm algorithm, ExpectedDigest& out) {
    const ChecksumParse parsed = ParseChecksum(hex);
    if (!parsed.ok || parsed.digest.algorithm != algorithm) return false;
    // ParseChecksum also takes a prefix; a checksum file's value is bare hex.
    if (hex.find(L':') != std::wstring_view::npos) return false;
    out = parsed.digest;
    return true;
}

std::wstring_view WithoutDotSlash(std::wstring_view name) {
    if (name.starts_with(L"./")) name.remove_prefix(2);
    return name;
}

DigestAlgorithm BsdAlgorithm(std::wstring_view tag) {
    // Tags compare lowercased, so "SHA256" matches. An unknown tag gives None, which no entry of
    // ChecksumFileNames uses.
    const std::wstring t = LowerAscii(tag);
    if (t == L"sha256" || t == L"sha2-256") return DigestAlgorithm::Sha256;
    if (t == L"sha512" || t == L"sha2-512") return DigestAlgorithm::Sha512;
    if (t == L"sha1") return DigestAlgorithm::Sha1;
    if (t == L"md5") return DigestAlgorithm::Md5;
    return DigestAlgorithm::None;
}

}  // namespace

std::vector<ChecksumFileName> ChecksumFileNames(const std::wstring& fileName) {
    return {
        {fileName + L".sha256", DigestAlgorithm::Sha256, true},
        {fileName + L".sha256sum", DigestAlgorithm::Sha256, true},
        {fileName + L".sha512", DigestAlgorithm::Sha512, true},
        {fileName + L".md5", DigestAlgorithm::Md5, true},
        {L"SHA256SUMS", DigestAlgorithm::Sha256, false},
        {L"sha256sums.txt", DigestAlgorithm::Sha256, false},
    };
}

ExpectedDigest DigestFromChecksumFile(std::string_view bytes, const ChecksumFileName& from,
                                      const std::wstring& fileName, bool* namedTwice) {
    const std::wstring text = TextOf(bytes);
    const std::wstring_view all(text);
    // Only the first 64 characters, trimmed, are checked for a leading '<'.
    if (Trimmed(all.substr(0, std::min<size_t>(all.size(), 64))).starts_with(L"<")) return {};  // an HTML page
    ExpectedDigest found, bare;
    int bareLines = 0;
    bool twoValues = false;
    auto take = [&](const ExpectedDigest& d) {
        // The same value twice is accepted. A different one marks the file ambiguous.
        if (found.algorithm != DigestAlgorithm::None && found != d) twoValues = true;
        found = d;
    };
    // "<=" lets a last line without LF be read. A trailing LF gives one extra empty line, which is
    // skipped.
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find(L'\n', at);
        if (end == std::wstring_view::npos) end = all.size();
        const std::wstring_view line = Trimmed(all.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == L'#') continue;
        ExpectedDigest d;
        // BSD: "SHA256 (NAME) = HASH".
        if (const size_t open = line.find(L" ("), close = line.rfind(L") = ");
            open != std::wstring_view::npos && close != std::wstring_view::npos && close > open) {
            if (BsdAlgorithm(line.substr(0, open)) == from.algorithm &&
                WithoutDotSlash(line.substr(open + 2, close - open - 2)) == fileName &&
                ValueOf(Trimmed(line.substr(close + 4)), from.algorithm, d))
                take(d);
            continue;
        }
        // GNU: the value, one space, then a space (text) or "*" (binary), then the name.
        const size_t space = line.find(L' ');
        // A line with no space can only be a bare value, and it counts only in a file meant for
        // one file.
        if (space == std::wstring_view::npos) {
            if (from.forOneFile && ValueOf(line, from.algorithm, d)) {
                bare = d;
                ++bareLines;
            }
            continue;
        }
        // For example, "ab12...  app.zip" or "ab12... *app.zip". The name compares exactly, case
        // included, after one "./" is removed.
        if (space + 1 >= line.size() || (line[space + 1] != L' ' && line[space + 1] != L'*')) continue;
        if (WithoutDotSlash(line.substr(space + 2)) != fileName) continue;
        if (ValueOf(line.substr(0, space), from.algorithm, d)) take(d);
    }
    if (namedTwice) *namedTwice = twoValues;
    if (twoValues) return {};
    if (found.algorithm != DigestAlgorithm::None) return found;
    // A line naming the file beats bare values. Bare values count only when exactly one line holds
    // one, so two bare lines give none.
    return bareLines == 1 ? bare : ExpectedDigest{};
}

void FindPublishedChecksum(DownloadManager& m, DownloadItem& item) {
    std::wstring address;
    {
        std::lock_guard guard(m.lock);
        // The search is skipped when the setting is off, a checksum exists already (the user's or
        // the server's), or the item is a video.
        if (!m.ChecksumFiles || !item.checksum.empty() || item.video) return;
        address = item.url;
    }
    address = address.substr(0, address.find_first_of(L"?#"));
    const size_t scheme = address.find(L"://");
    const size_t slash = address.rfind(L'/');
    if (scheme == std::wstring::npos || slash == std::wstring::npos || slash < scheme + 3 ||
        address.find(L'/', scheme + 3) == std::wstring::npos)
        return;
    const std::wstring folder = address.substr(0, slash + 1);
    // rawName keeps the address's encoding for building sibling addresses; fileName is decoded for
    // matching names inside the files. For example, ".../app%20v1.zip" asks for
    // "app%20v1.zip.sha256" and looks for lines naming "app v1.zip".
    const std::wstring rawName = address.substr(slash + 1);
    const std::wstring fileName = NameFromAddress(address);
    if (rawName.empty() || fileName.empty()) return;
    // All at once: each missing file costs a round trip, and one after another they would
    // hold up the download's start by all of them. The first in order that answers decides.
    const std::vector<ChecksumFileName> siblings = ChecksumFileNames(rawName);
    struct Fetched {
        bool ok = false;
        std::string bytes;
    };
    // Each slot is written only by its own thread, and all threads are joined before any slot is
    // read.
    std::vector<Fetched> fetched(siblings.size());
    auto fetch = [&](size_t i) {
        std::wstring error;
        fetched[i].ok = FetchHereToMemory(m, item, folder + siblings[i].name, fetched[i].bytes, error, kChecksumFileCap);
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < siblings.size(); ++i) {
        try {
            threads.emplace_back(fetch, i);
        } catch (const std::system_error&) {
            fetch(i);  // no thread to be had: this one in turn
        }
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < siblings.size(); ++i) {
        // Cancellation is checked per sibling, so a cancel during the fetches stores nothing.
        if (item.cancel.load()) return;
        if (!fetched[i].ok) continue;
        const ChecksumFileName& sibling = siblings[i];
        const std::wstring siblingAddress = folder + sibling.name;
        bool namedTwice = false;
        const ExpectedDigest d = DigestFromChecksumFile(fetched[i].bytes, sibling, fileName, &namedTwice);
        // The conflict stops the search even if a later file would give one clean value.
        if (namedTwice) {
            // Which of the two is the file's is anybody's guess: none is expected, and the
            // properties say why.
            std::lock_guard guard(m.lock);
            item.checksumConflict = siblingAddress;
            return;
        }
        if (d.algorithm == DigestAlgorithm::None) continue;
        std::lock_guard guard(m.lock);
        // The lock was not held during the fetches, so the item is checked again before storing.
        if (!item.checksum.empty()) return;  // the user typed one meanwhile
        item.checksum = ChecksumText(d);
        item.checksumFrom = siblingAddress;
        m.listDirty = true;
        return;
    }
}

}  // namespace vonu
