// The transfer benchmark's WinHTTP floor: reads a file from an HTTP server with WinHTTP and
// nothing else — one HEAD for the size, then one ranged GET per connection on a thread of
// its own, 1 MiB per WinHttpReadData, each range written through its own file handle. What
// any download manager built on WinHTTP pays at least, under the same platform.
//   floor_winhttp.exe HOST PORT PATH OUTFILE CONNECTIONS
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "bench/floor_common.h"

using namespace vonu::bench;

namespace {

struct Handle {
    HINTERNET h = nullptr;
    ~Handle() {
        if (h) WinHttpCloseHandle(h);
    }
};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A request on `connection` sent and answered; null when it failed.
HINTERNET Send(HINTERNET connection, const wchar_t* verb, const std::wstring& path, const std::wstring& headers) {
    HINTERNET r = WinHttpOpenRequest(connection, verb, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (!r) return nullptr;
    if (!WinHttpSendRequest(r, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(r, nullptr)) {
        WinHttpCloseHandle(r);
        return nullptr;
    }
    return r;
}

int64_t ContentLength(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return -1;
    return _wtoi64(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    FloorArgs a;
    if (!ParseFloorArgs(argc, argv, a)) {
        std::fprintf(stderr, "usage: floor_winhttp.exe HOST PORT PATH OUTFILE CONNECTIONS\n");
        return 2;
    }
    Handle session{WinHttpOpen(L"floor/1", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0)};
    Handle connection{session.h ? WinHttpConnect(session.h, Wide(a.host).c_str(), static_cast<INTERNET_PORT>(a.port), 0)
                                : nullptr};
    if (!connection.h) return 1;
    const std::wstring path = Wide(a.path);
    Handle head{Send(connection.h, L"HEAD", path, L"")};
    const int64_t size = head.h ? ContentLength(head.h) : -1;
    if (size <= 0) {
        std::fprintf(stderr, "no size from HEAD\n");
        return 1;
    }
    const bool ok = FetchInRanges(a, size, [&](int64_t first, int64_t last, HANDLE file) {
        Handle r{Send(connection.h, L"GET", path,
                      L"Range: bytes=" + std::to_wstring(first) + L"-" + std::to_wstring(last))};
        if (!r.h) return false;
        std::vector<char> buffer(kFloorRead);
        int64_t left = last - first + 1;
        while (left > 0) {
            DWORD got = 0;
            if (!WinHttpReadData(r.h, buffer.data(), kFloorRead, &got) || got == 0) return false;
            if (!WriteAll(file, buffer.data(), got)) return false;
            left -= got;
        }
        return left == 0;
    });
    std::printf("%lld bytes, %d connections, processor %.2f s\n", static_cast<long long>(size), a.connections,
                ProcessCpuSeconds());
    return ok ? 0 : 1;
}
