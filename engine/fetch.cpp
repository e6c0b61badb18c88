/*
 * Pulls whole HTTP bodies into memory over WinHTTP. FetchToMemory sends its GET through
 * SendGetFollowingRedirects and passes the open record to ReadBodyToMemory, which owns and
 * releases it from then on. FetchHereToMemory makes each hop itself with SendGet so every hop can
 * be held to the first scheme and host. FetchUpdateFile reads with neither the limiter nor the
 * manager lock and adds each piece to a progress counter. All of them read through ReadPiece and
 * check a cancel flag between pieces.
 */
#include "engine/fetch.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/http_errors.h"
#include "engine/http_request.h"
#include "engine/speed_limiter.h"
#include "engine/url.h"
#include "model/decimal.h"
#include "model/download_manager.h"
#include "model/hosts.h"
#include "model/text_case.h"

namespace vonu {

namespace {

// Size of the read buffer and the most one read takes. A byte cap is checked only after a whole
// piece is appended, so a result can pass the cap by less than this.
constexpr DWORD kChunk = 65536;
// Checked with ">", so a body of exactly 64 MiB is accepted and one more byte fails.
constexpr size_t kUpdateCap = 67108864;  // 64 MiB

// -1 when absent or not a decimal number.
int64_t ContentLength(const RequestRecord& record) {
    return DigitsOnly(HeaderText(record, WINHTTP_QUERY_CONTENT_LENGTH)).value_or(-1);
}

// One piece of the body: waits until some data is there (or the body ends), then reads what
// has arrived, at most 64 KiB. Reading only what is available keeps a stop prompt on every
// platform: a read of a whole buffer may wait for the buffer to fill.
bool ReadPiece(const RequestRecord& record, std::vector<char>& buffer, DWORD& got) {
    // Reset first, so an end of body (nothing available) reaches the caller as success with 0
    // bytes.
    got = 0;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(record.request, &available)) return false;
    if (available == 0) return true;  // end of the body
    return WinHttpReadData(record.request, buffer.data(), std::min(available, kChunk), &got) != FALSE;
}

// Removes, under the manager lock, exactly the bytes this fetch added to the shared total.
// `counted` grows only when countedBytes is non-null, so a fetch that counts nothing returns here
// before touching the pointer.
void TakeBack(DownloadManager& m, int64_t* countedBytes, int64_t counted) {
    if (counted == 0) return;
    std::lock_guard guard(m.lock);
    *countedBytes -= counted;
}

}  // namespace

bool FetchToMemory(DownloadManager& m, DownloadItem& item, const std::wstring& address, std::string& bytes,
                   std::wstring& error, bool countProgress, std::wstring* finalAddress, std::wstring* contentType,
                   size_t byteCap) {
    // The item itself serves as the run. With countProgress false, nullptr is passed, so the
    // pieces skip both the limiter and the count.
    return FetchToMemory(m, item, HeadersOf(m, item), address, bytes, error,
                         countProgress ? &item.videoBytes : nullptr, finalAddress, contentType, byteCap);
}

namespace {

// Reads the body of a sent request into `bytes` (see FetchToMemory) and releases the record.
bool ReadBodyToMemory(DownloadManager& m, DownloadRun& run, RequestRecord& record, std::string& bytes,
                      std::wstring& error, int64_t* countedBytes, size_t byteCap) {
    // From here on, every exit releases the record, because the caller hands it over.
    if (run.cancel.load()) {
        error = L"Cancelled";
        ReleaseRequest(record);
        return false;
    }
    // A value of -1 turns off the short-body check below.
    const int64_t announced = ContentLength(record);
    std::vector<char> buffer(kChunk);
    int64_t counted = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadPiece(record, buffer, got)) {
            // Read before anything else runs, so the code still belongs to the failed read. A stop
            // that closes the request also makes the read fail, and that case is reported as
            // "Cancelled".
            DWORD code = GetLastError();
            error = run.cancel.load() ? std::wstring(L"Cancelled") : ErrorTextFor(code);
            TakeBack(m, countedBytes, counted);
            ReleaseRequest(record);
            return false;
        }
        if (got == 0) {
            // For example, with a Content-Length of 1000 and only 900 bytes before the end, the
            // fetch fails and its 900 counted bytes are taken back.
            if (announced >= 0 && static_cast<int64_t>(bytes.size()) < announced) {
                error = L"The server sent less data than it announced";
                TakeBack(m, countedBytes, counted);
                ReleaseRequest(record);
                return false;
            }
            ReleaseRequest(record);
            return true;
        }
        if (countedBytes) {
            // May wait for the limiter, which is why the lock is taken only after it.
            TakeBytes(got, run.cancel);  // no lock held here, as the limiter requires
            std::lock_guard guard(m.lock);
            *countedBytes += got;
            counted += got;
        }
        bytes.append(buffer.data(), got);
        // For example, with a byteCap of 100000, the second 64 KiB piece brings the size to
        // 131072. That counts as success, and the counted bytes stay counted.
        if (bytes.size() >= byteCap) {
            ReleaseRequest(record);
            return true;
        }
        if (run.cancel.load()) {
            error = L"Cancelled";
            TakeBack(m, countedBytes, counted);
            ReleaseRequest(record);
            return false;
        }
    }
}

}  // namespace

bool FetchToMemory(DownloadManager& m, DownloadRun& run, const RequestHeaders& headers, const std::wstring& address,
                   std::string& bytes, std::wstring& error, int64_t* countedBytes, std::wstring* finalAddress,
                   std::wstring* contentType, size_t byteCap) {
    // Cleared first, so the result never keeps bytes from an earlier use.
    bytes.clear();
    RequestRecord record;
    DWORD status = 0;
    if (!SendGetFollowingRedirects(m, run, headers, address, -1, -1, record, status, error)) {
        ReleaseRequest(record);
        return false;
    }
    if (finalAddress) *finalAddress = FinalAddress(record);
    if (contentType) *contentType = HeaderText(record, WINHTTP_QUERY_CONTENT_TYPE);
    return ReadBodyToMemory(m, run, record, bytes, error, countedBytes, byteCap);
}

bool FetchHereToMemory(DownloadManager& m, DownloadItem& item, const std::wstring& address, std::string& bytes,
                       std::wstring& error, size_t byteCap) {
    bytes.clear();
    const RequestHeaders headers = HeadersOf(m, item);
    // Every hop is compared with this first host, not with the host of the hop before it.
    const std::wstring origin = HostOfAddress(address);
    std::wstring current = address;
    for (int redirects = 0;; ++redirects) {
        RequestRecord record;
        DWORD status = 0;
        std::wstring location;
        if (!SendGet(m, item, headers, current, origin, -1, -1, record, status, location, error)) {
            ReleaseRequest(record);
            return false;
        }
        // An empty location means the final answer. Only 200 is accepted, so even a 206 fails
        // here.
        if (location.empty()) {
            if (status != 200) {
                error = L"HTTP " + std::to_wstring(status);
                ReleaseRequest(record);
                return false;
            }
            // nullptr: nothing is counted or passed through the limiter.
            return ReadBodyToMemory(m, item, record, bytes, error, nullptr, byteCap);
        }
        ReleaseRequest(record);
        const std::wstring next = ResolveAddress(current, location);
        // Compares the schemes as the text before "://", ignoring case. A hop without "://" fails.
        // The check "redirects >= 5" lets exactly five redirects through and refuses the sixth.
        const size_t a = current.find(L"://"), b = next.find(L"://");
        if (redirects >= 5 || a == std::wstring::npos || b == std::wstring::npos ||
            !EqualsNoCase(current.substr(0, a), next.substr(0, b)) || !EqualsNoCase(HostOfAddress(next), origin)) {
            error = L"The server redirected to another host";
            return false;
        }
        // The fragment is dropped before the next request.
        current = next.substr(0, next.find(L'#'));
    }
}

namespace {

bool FetchUpdateFileIn(DownloadRun& run, const std::atomic<bool>& cancel, const std::wstring& address,
                       std::string& bytes, std::atomic<int64_t>& progress, std::atomic<int64_t>& contentLength,
                       std::wstring& error) {
    bytes.clear();
    contentLength = -1;
    RequestRecord record;
    DWORD status = 0;
    // Uses the global manager with no extra headers.
    if (!SendGetFollowingRedirects(Manager(), run, {}, address, -1, -1, record, status, error)) return false;
    // Set as soon as the headers arrive, so a watching thread sees the length before any byte.
    contentLength = ContentLength(record);
    if (cancel.load()) {
        error = L"Cancelled";
        return false;
    }
    std::vector<char> buffer(kChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadPiece(record, buffer, got)) {
            const DWORD code = GetLastError();
            error = cancel.load() ? std::wstring(L"Cancelled") : ErrorTextFor(code);
            return false;
        }
        if (got == 0) {
            if (contentLength >= 0 && static_cast<int64_t>(bytes.size()) < contentLength) {
                error = L"The server sent less data than it announced";
                return false;
            }
            return true;
        }
        bytes.append(buffer.data(), got);
        // Only added to, never reset here: the caller sets the starting value.
        progress.fetch_add(got);
        if (bytes.size() > kUpdateCap) {
            error = L"Download failed";
            return false;
        }
        if (cancel.load()) {
            error = L"Cancelled";
            return false;
        }
    }
}

}  // namespace

bool FetchUpdateFile(const std::wstring& address, std::string& bytes, std::atomic<int64_t>& progress,
                     int64_t& contentLength, const std::atomic<bool>& cancel, std::wstring& error) {
    // No other code sees this run, so only `cancel` can stop the fetch.
    DownloadRun run;  // this form stops through `cancel`, not through its requests
    std::atomic<int64_t> length{-1};
    const bool ok = FetchUpdateFileIn(run, cancel, address, bytes, progress, length, error);
    // Copies the atomic into the caller's plain integer once the fetch has ended.
    contentLength = length;
    return ok;
}

bool FetchUpdateFile(DownloadRun& run, const std::wstring& address, std::string& bytes,
                     std::atomic<int64_t>& progress, std::atomic<int64_t>& contentLength, std::wstring& error) {
    return FetchUpdateFileIn(run, run.cancel, address, bytes, progress, contentLength, error);
}

}  // namespace vonu
