/*
 * Turns an HLS address into a download's part list. ProbePlaylist fetches the playlist without the
 * manager lock and, for a master playlist, goes one level down to the variant ChooseVariant picks
 * by bandwidth. ParseMediaPlaylist then reads the media playlist, resolving each segment against
 * the address the fetch ended at and tracking the key and IV in force. The parts, keys and map
 * address are moved into the item under the lock, and StoreProbeFindings names the item.
 */
#include "engine/playlist.h"

#include <windows.h>

#include <mutex>

#include "engine/ffmpeg.h"
#include "engine/fetch.h"
#include "engine/naming.h"
#include "engine/probe.h"
#include "engine/url.h"
#include "model/categories.h"
#include "model/decimal.h"
#include "model/download_manager.h"
#include "model/text_case.h"
#include "model/text_encoding.h"

namespace vonu {

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Leading decimal digits; 0 for none or for more than 63 bits (a playlist cannot make us wrap).
int64_t DecimalPrefix(std::wstring_view text) {
    size_t i = 0;
    return DigitsAt(text, i).value_or(0);
}

// IV=0x + 32 hex digits; false for anything else (the IV then comes from the sequence).
bool ParseIv(const std::wstring& text, std::array<uint8_t, 16>& iv) {
    // The length 34 is the two-character prefix plus two hex digits for each of the 16 IV bytes.
    // The bytes are built in a copy, so a bad digit halfway leaves the caller's iv unchanged.
    if (text.size() != 34 || (text[1] != L'x' && text[1] != L'X')) return false;
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; ++i) {
        const int hi = HexDigitValue(text[2 + 2 * i]), lo = HexDigitValue(text[3 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    iv = bytes;
    return true;
}

bool Contains(const std::string& body, const char* text) { return body.find(text) != std::string::npos; }

// One fetch of a playlist; the body past the cap is refused, never parsed cut short.
bool FetchPlaylist(DownloadManager& m, DownloadItem& item, const std::wstring& address, std::string& body, std::wstring& base,
                   std::wstring& error) {
    std::wstring finalAddress;
    if (!FetchToMemory(m, item, address, body, error, false, &finalAddress, nullptr, kPlaylistCap)) return false;
    // A body of kPlaylistCap bytes or more counts as too large, even one of exactly that size, and
    // is cleared.
    if (body.size() >= kPlaylistCap) {
        body.clear();
        error = kPlaylistTooLarge;
        return false;
    }
    // Relative segment and key addresses resolve against where the playlist was finally served
    // from. An empty final address falls back to the one asked for.
    base = finalAddress.empty() ? address : finalAddress;
    return true;
}

}  // namespace

std::wstring PlaylistAttribute(std::wstring_view line, std::wstring_view name) {
    std::wstring key(name);
    key += L'=';
    size_t at = 0;
    // A match counts only at the line's start or right after ':' or ','. In
    // "AVERAGE-BANDWIDTH=1,BANDWIDTH=2" the first hit for BANDWIDTH= follows '-' and is skipped,
    // so the value is "2".
    while ((at = line.find(key, at)) != std::wstring_view::npos) {
        if (at == 0 || line[at - 1] == L':' || line[at - 1] == L',') break;
        ++at;
    }
    if (at == std::wstring_view::npos) return {};
    size_t from = at + key.size();
    size_t to;
    // A quoted value runs to the next quote, so commas inside it stay. An unclosed quote, or an
    // unquoted last value, runs to the line's end.
    if (from < line.size() && line[from] == L'"') {
        ++from;
        to = line.find(L'"', from);
    } else {
        to = line.find(L',', from);
    }
    if (to == std::wstring_view::npos) to = line.size();
    return std::wstring(line.substr(from, to - from));
}

std::vector<std::wstring> PlaylistLines(const std::string& body) {
    // The whole body is decoded first and then split on LF. Trailing CR and spaces are trimmed, so
    // lines of a CR LF playlist equal tags such as "#EXT-X-ENDLIST". A final LF adds no empty
    // line.
    const std::wstring text = Utf8ToWide(body);
    std::vector<std::wstring> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find(L'\n', from);
        if (end == std::wstring::npos) end = text.size();
        size_t last = end;
        while (last > from && (text[last - 1] == L'\r' || text[last - 1] == L' ')) --last;
        lines.emplace_back(text, from, last - from);
        from = end + 1;
    }
    return lines;
}

bool IsMasterPlaylist(const std::string& body) { return body.size() >= 17 && Contains(body, "#EXT-X-STREAM-INF"); }

std::wstring ChooseVariant(const std::string& body, const std::wstring& base) {
    // best starts at -1, so the first variant wins even without BANDWIDTH (read as 0). Later
    // variants must be strictly higher: for 800000, 2500000, 2500000 the second is chosen.
    int64_t best = -1, current = 0;
    bool expectAddress = false;
    std::wstring chosen;
    for (const std::wstring& line : PlaylistLines(body)) {
        if (StartsWith(line, L"#EXT-X-STREAM-INF:")) {
            current = DecimalPrefix(PlaylistAttribute(line, L"BANDWIDTH"));
            expectAddress = true;
        } else if (expectAddress && !line.empty() && line[0] != L'#') {
            if (current > best) {
                chosen = ResolveAddress(base, line);
                best = current;
            }
            expectAddress = false;
        }
    }
    return chosen;
}

bool ParseMediaPlaylist(const std::string& body, const std::wstring& base, MediaPlaylist& out, std::wstring& error) {
    // out is reset on entry and on every failure, so a caller never sees a half-filled playlist.
    out = MediaPlaylist{};
    if (body.size() < 7 || !Contains(body, "#EXTM3U")) {
        error = kNotAPlaylist;
        return false;
    }
    int32_t keyIndex = -1;
    bool explicitIv = false, endMarker = false, isProtected = false;
    std::array<uint8_t, 16> iv{};
    uint64_t sequence = 0;  // unsigned: a huge first number wraps instead of overflowing
    for (const std::wstring& line : PlaylistLines(body)) {
        if (line.empty()) continue;
        if (StartsWith(line, L"#EXT-X-MEDIA-SEQUENCE:")) {
            // 22 is the length of "#EXT-X-MEDIA-SEQUENCE:". The digits after it number the next
            // segment.
            sequence = static_cast<uint64_t>(DecimalPrefix(std::wstring_view(line).substr(22)));
        } else if (StartsWith(line, L"#EXT-X-KEY:")) {
            const std::wstring method = PlaylistAttribute(line, L"METHOD");
            // NONE ends encryption for the segments that follow. AES-128 adds a key whose index
            // later parts carry. Any other method marks the video protected, which fails the parse
            // at the end.
            if (method == L"NONE") {
                keyIndex = -1;
                explicitIv = false;
            } else if (method == L"AES-128") {
                const std::wstring uri = PlaylistAttribute(line, L"URI");
                out.keys.push_back(VideoKey{uri.empty() ? std::wstring() : ResolveAddress(base, uri), false, {}});
                keyIndex = static_cast<int32_t>(out.keys.size() - 1);
                explicitIv = ParseIv(PlaylistAttribute(line, L"IV"), iv);
                // Without a valid IV the stored IV is zeroed and parts record explicitIv false, so
                // their IV comes from their sequence number.
                if (!explicitIv) iv = {};
            } else {
                isProtected = true;
            }
        } else if (StartsWith(line, L"#EXT-X-MAP:")) {
            const std::wstring uri = PlaylistAttribute(line, L"URI");
            out.mapAddress = uri.empty() ? std::wstring() : ResolveAddress(base, uri);
        } else if (line == L"#EXT-X-ENDLIST") {
            endMarker = true;
        } else if (line[0] == L'#') {
            continue;
        } else {
            if (out.parts.size() >= kMaxVideoParts) {
                out = MediaPlaylist{};
                error = kTooManyParts;
                return false;
            }
            VideoPart part;
            part.address = ResolveAddress(base, line);
            part.keyIndex = keyIndex;
            part.explicitIv = explicitIv;
            part.iv = explicitIv ? iv : std::array<uint8_t, 16>{};
            part.sequence = static_cast<int64_t>(sequence);
            out.parts.push_back(std::move(part));
            ++sequence;
        }
    }
    // Protection is reported before a missing end marker, which is reported before no parts. A
    // playlist without #EXT-X-ENDLIST is taken as live and refused.
    if (isProtected)
        error = kProtectedVideo;
    else if (!endMarker)
        error = kLiveStream;
    else if (out.parts.empty())
        error = kNoParts;
    else
        return true;
    out = MediaPlaylist{};
    return false;
}

bool ProbePlaylist(DownloadManager& m, DownloadItem& item) {
    item.probing.exchange(true);
    std::wstring url;
    {
        std::lock_guard guard(m.lock);
        url = item.url;
    }

    std::string body;
    std::wstring base, error;
    MediaPlaylist playlist;
    bool ok = FetchPlaylist(m, item, url, body, base, error);
    if (ok && IsMasterPlaylist(body)) {
        const std::wstring variant = ChooseVariant(body, base);
        if (variant.empty()) {
            error = kNoVideoFound;
            ok = false;
        } else {
            ok = FetchPlaylist(m, item, variant, body, base, error);
            // One level only: a variant that is a master again has no parts to offer.
            if (ok && IsMasterPlaylist(body)) {
                error = kNoVideoFound;
                ok = false;
            }
        }
    }
    if (ok) ok = ParseMediaPlaylist(body, base, playlist, error);
    body = std::string();

    // FindFfmpeg is asked only after a successful parse with no map address; a map address alone
    // already gives ".mp4".
    const std::wstring ffmpeg = ok && playlist.mapAddress.empty() ? FindFfmpeg() : std::wstring();
    if (!ok) {
        std::lock_guard guard(m.lock);
        if (!item.cancel.load()) item.lastError = error;
        m.listDirty = true;
        item.probing.exchange(false);
        return false;
    }
    std::wstring name;
    {
        std::lock_guard guard(m.lock);
        item.parts = std::move(playlist.parts);
        item.keys = std::move(playlist.keys);
        item.mapAddress = std::move(playlist.mapAddress);
        item.partCount = static_cast<int32_t>(item.parts.size());
        const size_t dot = item.fileName.rfind(L'.');
        // For example, "master.m3u8" gives stem "master", which becomes "video". The name is then
        // "video.mp4" when ffmpeg or a map address exists, else "video.ts".
        std::wstring stem = dot == std::wstring::npos ? item.fileName : item.fileName.substr(0, dot);
        const std::wstring lower = LowerAscii(stem);
        if (stem.empty() || lower == L"index" || lower == L"master" || lower == L"playlist") stem = L"video";
        name = SanitizeFileName(stem + (!item.mapAddress.empty() || !ffmpeg.empty() ? L".mp4" : L".ts"));
    }
    // The findings are size -1 (unknown), resumable, and category "Video". StoreProbeFindings
    // takes the lock itself, after the guard above is gone.
    StoreProbeFindings(m, item, {-1, true, name, L"Video", {}, {}});
    item.probing.exchange(false);
    return ok;
}

}  // namespace vonu
