/*
 * Turns downloads into aria2's status view: ids become 16-digit hex GIDs and back, and an item's
 * state and progress are copied under the manager lock into a plain RemoteStatus. StatusOf and
 * StatusesIn take the lock and call StatusOfLocked for one item or for each item of a list.
 * AppendStatusJson later writes that copy as a JSON status object with no lock held.
 */
#include "remote/aria2_status.h"

#include <algorithm>
#include <mutex>

#include "model/decimal.h"
#include "model/json_value.h"

namespace vonu {
namespace {

// Gives the text as a JSON string, ready to be placed as a member value.
std::string Quoted(std::wstring_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

// aria2 sends its numbers as JSON strings, so 42 is written as "42" with the quotes.
std::string Number(int64_t n) {
    std::string text = "\"";
    text += std::to_string(n);
    text += '"';
    return text;
}

}  // namespace

// The id is read as unsigned 32 bits and zero-padded to 16 lowercase hex digits: 255 gives
// 00000000000000ff.
std::wstring GidOf(int32_t id) {
    wchar_t text[17];
    _snwprintf(text, 17, L"%016llx", static_cast<unsigned long long>(static_cast<uint32_t>(id)));
    text[16] = L'\0';
    return text;
}

// Digits are folded in four bits at a time, and a negative digit value rejects the text. Zero and
// values above the largest int32_t are refused too, so 00000000000000ff gives 255.
std::optional<int32_t> IdOfGid(std::wstring_view gid) {
    if (gid.size() != 16) return std::nullopt;
    uint64_t value = 0;
    for (wchar_t c : gid) {
        const int d = HexDigitValue(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(d);
    }
    if (value == 0 || value > 0x7FFFFFFF) return std::nullopt;
    return static_cast<int32_t>(value);
}

RemoteStatus StatusOfLocked(const DownloadItem& item) {
    RemoteStatus s;
    s.id = item.id;
    switch (item.state) {
        case DownloadState::Complete:
            s.status = L"complete";
            break;
        case DownloadState::Error:
            s.status = L"error";
            break;
        case DownloadState::Queued:
            s.status = L"waiting";
            break;
        case DownloadState::Downloading:
            s.status = L"active";
            break;
        case DownloadState::Stopped:
            s.status = L"paused";
            break;
    }
    // A negative size counts as unknown and shows as 0.
    s.totalLength = std::max<int64_t>(item.size, 0);
    s.completedLength = item.DownloadedBytes();
    // Speed and connections stay 0 unless the download is active. Connections counts the segments
    // whose busy flag is non-zero.
    if (s.status == L"active") {
        s.downloadSpeed = static_cast<int64_t>(item.speed);
        s.connections = static_cast<int32_t>(std::count_if(item.segmentBusy.begin(), item.segmentBusy.end(), [](uint8_t b) { return b != 0; }));
    }
    s.path = item.path;
    s.address = item.url;
    if (item.state == DownloadState::Error) s.errorMessage = item.lastError;
    return s;
}

std::optional<RemoteStatus> StatusOf(DownloadManager& m, int32_t id) {
    std::lock_guard guard(m.lock);
    const std::shared_ptr<DownloadItem> item = m.FindLocked(id);
    if (!item) return std::nullopt;
    return StatusOfLocked(*item);
}

std::vector<RemoteStatus> StatusesIn(DownloadManager& m, StatusList list) {
    std::vector<RemoteStatus> out;
    std::lock_guard guard(m.lock);
    for (const auto& item : m.downloads) {
        // The state alone decides the list, so a long list is passed over without copying.
        const DownloadState state = item->state;
        const bool wanted = list == StatusList::Active    ? state == DownloadState::Downloading
                            : list == StatusList::Waiting ? state == DownloadState::Queued || state == DownloadState::Stopped
                                                          : state == DownloadState::Complete || state == DownloadState::Error;
        if (wanted) out.push_back(StatusOfLocked(*item));
    }
    return out;
}

void AppendStatusJson(std::string& out, const RemoteStatus& s, const std::vector<std::wstring>& keys) {
    // dir is the path up to its last backslash, so C:\d\a.zip gives C:\d. A path with no backslash
    // gives an empty dir.
    const size_t slash = s.path.find_last_of(L'\\');
    const std::wstring dir = slash == std::wstring::npos ? std::wstring() : s.path.substr(0, slash);
    // The download is shown as one file in one piece whose length is the whole size, and upload
    // values are always 0.
    const std::pair<const wchar_t*, std::string> members[] = {
        {L"gid", Quoted(GidOf(s.id))},
        {L"status", Quoted(s.status)},
        {L"totalLength", Number(s.totalLength)},
        {L"completedLength", Number(s.completedLength)},
        {L"uploadLength", "\"0\""},
        {L"downloadSpeed", Number(s.downloadSpeed)},
        {L"uploadSpeed", "\"0\""},
        {L"connections", Number(s.connections)},
        {L"numPieces", "\"1\""},
        {L"pieceLength", Number(s.totalLength)},
        {L"dir", Quoted(dir)},
        {L"errorCode", s.status == L"error" ? "\"1\"" : "\"0\""},
        {L"errorMessage", Quoted(s.errorMessage)},
        {L"files", "[{\"index\":\"1\",\"path\":" + Quoted(s.path) + ",\"length\":" + Number(s.totalLength) +
                       ",\"completedLength\":" + Number(s.completedLength) +
                       ",\"selected\":\"true\",\"uris\":[{\"uri\":" + Quoted(s.address) +
                       ",\"status\":\"used\"}]}]"},
    };
    out += '{';
    bool first = true;
    for (const auto& [name, value] : members) {
        // With a key list, members not named in it are skipped, and `first` puts commas only
        // between the members that are written.
        if (!keys.empty() && std::find(keys.begin(), keys.end(), name) == keys.end()) continue;
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, name);
        out += ':';
        out += value;
    }
    out += '}';
}

}  // namespace vonu
