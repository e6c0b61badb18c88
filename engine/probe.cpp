/*
 * Creates downloads and learns about their addresses before any data is fetched. AddDownload
 * builds an item, then lists it with a free path through UniquePath's claim callback and queues
 * ProbeDownload in the probe pool. ProbeDownload sends one request without the manager lock and
 * reads size, range support, validator, digest and name from the answer. It switches to
 * ProbePlaylist when the address or content type turns out to be HLS. StoreProbeFindings writes
 * the results under the lock and, when the name or category changed, looks for a new free path
 * with the lock released.
 */
#include "engine/probe.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/ftp_probe.h"
#include "engine/http_request.h"
#include "engine/naming.h"
#include "engine/playlist.h"
#include "engine/published_checksum.h"
#include "engine/server_digest.h"
#include "engine/url.h"
#include "model/categories.h"
#include "model/decimal.h"
#include "model/hosts.h"
#include "model/text_case.h"
#include "model/download_manager.h"
#include "model/probe_pool.h"

namespace vonu {

namespace {

// FILETIME counts 100-nanosecond intervals since 1601 UTC; its two 32-bit halves are joined into
// one 64-bit value.
int64_t FileTimeNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The decimal digits at `from` as a number; -1 when there are none or they overflow.
int64_t LeadingNumber(const std::wstring& text, size_t from) { return DigitsAt(text, from).value_or(-1); }

// A name whose extension is missing or longer than 5 characters is a poor guess.
bool PoorName(const std::wstring& name) {
    size_t dot = name.rfind(L'.');
    // size - dot is the extension length plus one. For example, "a.torrent" gives 9 - 1 = 8, which
    // is poor, and "a.zip" gives 4, which is not.
    return name.empty() || dot == std::wstring::npos || name.size() - dot > 6;
}

}  // namespace

int32_t AddDownload(const std::wstring& address, const DownloadOptions& options) {
    auto item = std::make_shared<DownloadItem>();
    DownloadManager& m = Manager();
    item->url = address;
    item->referrer = options.referrer;
    item->cookie = options.cookie;
    item->userAgent = options.userAgent;
    item->added = FileTimeNow();
    // The given file name wins over the address's last component. Either way it is sanitized, so
    // an empty result becomes "download".
    item->fileName = SanitizeFileName(options.fileName.empty() ? NameFromAddress(address) : options.fileName);
    item->video = IsPlaylistAddress(address);
    item->category = CategoryForFileName(m, item->fileName);
    item->state = DownloadState::Stopped;
    item->userFolder = options.folder;
    item->userPath = options.keepName && !options.fileName.empty();
    if (!options.checksum.empty()) {
        const ChecksumParse parsed = ParseChecksum(options.checksum);
        if (parsed.ok && parsed.digest.algorithm != DigestAlgorithm::None) {
            item->checksum = ChecksumText(parsed.digest);
            item->checksumFrom = kChecksumFromUser;
        }
    }
    // Set before the item is listed, so no window shows it as idle and unprobed.
    item->probing.exchange(true);
    item->probeWaiting.exchange(true);
    const std::wstring folder = options.folder.empty() ? FolderForCategory(m, item->category) : options.folder;
    const std::wstring wanted = folder + L"\\" + item->fileName;
    // The item joins the list in the same hold of the lock that found its path free.
    (void)UniquePath(m, wanted, 0, [&](const std::wstring& path) {
        item->id = m.nextDownloadId++;
        item->connections = options.connections > 0 ? options.connections : static_cast<int32_t>(m.MaxConn);
        item->path = path;
        m.downloads.push_back(item);
        m.listDirty = true;
        m.listSaveNow = true;
    });
    const int32_t id = item->id;
    // The probe's result is dropped here. A failed probe leaves its error in the item's lastError.
    QueueProbe(m, std::move(item), [](DownloadManager& manager, DownloadItem& probed) {
        (void)ProbeDownload(manager, probed);
    });
    return id;
}

void StoreProbeFindings(DownloadManager& m, DownloadItem& item, const ProbeFindings& found) {
    std::wstring wanted;
    {
        std::lock_guard guard(m.lock);
        item.size = found.size;
        item.resumable = found.resumable;
        item.probed = true;
        item.validator = found.validator;
        // The user's value stands; the server's is taken again at every probe, so a file
        // replaced on the server brings its own.
        if (item.checksum.empty() || item.checksumFrom == kChecksumFromServer) {
            item.checksum = ChecksumText(found.serverDigest);
            item.checksumFrom = item.checksum.empty() ? std::wstring() : std::wstring(kChecksumFromServer);
        }
        item.lastError.clear();
        m.listDirty = true;
        const std::wstring category = found.category.empty() ? CategoryForFileName(m, found.name) : found.category;
        // The name compares without case, the category exactly. On a match the item returns with
        // its path untouched and no free-path search runs.
        if (item.userPath || (EqualsNoCase(found.name, item.fileName) && category == item.category)) return;
        item.fileName = found.name;
        item.category = category;
        wanted = (item.userFolder.empty() ? FolderForCategory(m, category) : item.userFolder) + L"\\" + found.name;
    }
    (void)UniquePath(m, wanted, item.id, [&](const std::wstring& path) {
        if (!item.userPath) item.path = path;
    });
}

bool ProbeDownload(DownloadManager& m, DownloadItem& item) {
    std::wstring address;
    bool video = false;
    {
        std::lock_guard guard(m.lock);
        address = item.url;
        video = item.video;
    }
    if (video) return ProbePlaylist(m, item);
    if (IsFtpAddress(address)) {
        item.probing.exchange(true);
        std::wstring error;
        const bool ok = ProbeFtp(m, item, error);
        {
            std::lock_guard guard(m.lock);
            if (!ok && !item.cancel.load()) item.lastError = error;
            m.listDirty = true;
        }
        item.probing.exchange(false);
        return ok;
    }

    item.probing.exchange(true);
    int64_t size = -1;
    bool resumable = false;
    std::wstring name, error, validator;
    ExpectedDigest serverDigest;
    RequestRecord record;
    DWORD status = 0;
    const bool ok = SendGetFollowingRedirects(m, item, address, 0, 0, record, status, error);
    if (ok) {
        if (status == 206) {
            std::wstring range = HeaderText(record, WINHTTP_QUERY_CONTENT_RANGE);
            size_t slash = range.find(L'/');
            if (slash != std::wstring::npos) {
                size = LeadingNumber(range, slash + 1);
                resumable = size >= 0;
            }
        } else if (status == 200) {
            std::wstring length = HeaderText(record, WINHTTP_QUERY_CONTENT_LENGTH);
            size = LeadingNumber(length, 0);
        }
        validator = AnswerValidator(record);
        serverDigest = DigestFromHeaders({HeaderNamed(record, L"Repr-Digest"), HeaderNamed(record, L"Digest"),
                                          HeaderNamed(record, L"Content-MD5")},
                                         status);
        // A content type containing "mpegurl" marks the item as video even when its address does
        // not end in ".m3u8".
        if (LowerAscii(HeaderText(record, WINHTTP_QUERY_CONTENT_TYPE)).find(L"mpegurl") != std::wstring::npos) {
            std::lock_guard guard(m.lock);
            item.video = true;
        }
        name = NameFromContentDisposition(HeaderText(record, WINHTTP_QUERY_CONTENT_DISPOSITION));
        if (name.empty()) {
            std::wstring final = FinalAddress(record);
            name = NameFromAddress(final.empty() ? address : final);
        }
        {
            std::lock_guard guard(m.lock);
            // A poor guess gives way to the current name when that has a dot. For example, a
            // server name "get" loses to a current "setup.exe".
            if (PoorName(name) && item.fileName.find(L'.') != std::wstring::npos) name = item.fileName;
        }
        name = SanitizeFileName(name);
    }
    ReleaseRequest(record);

    bool nowVideo = false;
    {
        std::lock_guard guard(m.lock);
        nowVideo = item.video;
    }
    if (ok && nowVideo) {
        // ProbePlaylist sets the flag again and clears it when done.
        item.probing.exchange(false);
        return ProbePlaylist(m, item);
    }

    if (ok) {
        StoreProbeFindings(m, item, {size, resumable, name, {}, validator, serverDigest});
        // This runs after the findings are stored, so a digest the server named is already the
        // item's checksum and the search returns at once.
        FindPublishedChecksum(m, item);
    } else {
        std::lock_guard guard(m.lock);
        if (!item.cancel.load()) item.lastError = error;
        m.listDirty = true;
    }
    item.probing.exchange(false);
    return ok;
}

}  // namespace vonu
