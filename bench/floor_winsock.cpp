// The transfer benchmark's socket floor: the same reads as floor_winhttp.exe with Winsock
// alone — plain HTTP/1.1 over one blocking socket per connection, 1 MiB per recv, no HTTP
// library between. Beside the WinHTTP floor it shows what the HTTP stack itself costs on
// this platform.
//   floor_winsock.exe HOST PORT PATH OUTFILE CONNECTIONS
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/floor_common.h"

using namespace vonu::bench;

namespace {

struct Socket {
    SOCKET s = INVALID_SOCKET;
    ~Socket() {
        if (s != INVALID_SOCKET) closesocket(s);
    }
};

bool Connect(Socket& sock, const FloorArgs& a) {
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(a.host.c_str(), std::to_string(a.port).c_str(), &hints, &found) != 0) return false;
    sock.s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const bool ok = sock.s != INVALID_SOCKET && connect(sock.s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
    freeaddrinfo(found);
    return ok;
}

bool SendAll(SOCKET s, const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
        const int n = send(s, text.data() + sent, static_cast<int>(text.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Sends the request and reads up to the end of the header; the body bytes read with it are
// left in `body`. The header text, empty on failure.
std::string Exchange(SOCKET s, const std::string& request, std::string& body) {
    if (!SendAll(s, request)) return {};
    std::string got;
    char chunk[16384];
    for (;;) {
        const size_t end = got.find("\r\n\r\n");
        if (end != std::string::npos) {
            body = got.substr(end + 4);
            return got.substr(0, end + 4);
        }
        if (got.size() > 65536) return {};
        const int n = recv(s, chunk, sizeof chunk, 0);
        if (n <= 0) return {};
        got.append(chunk, static_cast<size_t>(n));
    }
}

std::string Request(const FloorArgs& a, const char* verb, const std::string& extra) {
    return std::string(verb) + " " + a.path + " HTTP/1.1\r\nHost: " + a.host + ":" + std::to_string(a.port) +
           "\r\n" + extra + "Connection: close\r\n\r\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    FloorArgs a;
    if (!ParseFloorArgs(argc, argv, a)) {
        std::fprintf(stderr, "usage: floor_winsock.exe HOST PORT PATH OUTFILE CONNECTIONS\n");
        return 2;
    }
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    int64_t size = -1;
    {
        Socket sock;
        std::string body;
        const std::string header = Connect(sock, a) ? Exchange(sock.s, Request(a, "HEAD", ""), body) : "";
        const size_t at = header.find("Content-Length: ");
        if (at != std::string::npos) size = _atoi64(header.c_str() + at + 16);
    }
    if (size <= 0) {
        std::fprintf(stderr, "no size from HEAD\n");
        return 1;
    }
    const bool ok = FetchInRanges(a, size, [&](int64_t first, int64_t last, HANDLE file) {
        Socket sock;
        if (!Connect(sock, a)) return false;
        std::string body;
        const std::string header = Exchange(
            sock.s, Request(a, "GET", "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last) + "\r\n"),
            body);
        if (header.compare(0, 12, "HTTP/1.1 206") != 0) return false;
        int64_t left = last - first + 1 - static_cast<int64_t>(body.size());
        if (!WriteAll(file, body.data(), static_cast<DWORD>(body.size()))) return false;
        std::vector<char> buffer(kFloorRead);
        while (left > 0) {
            const int n = recv(sock.s, buffer.data(), static_cast<int>(kFloorRead), 0);
            if (n <= 0 || !WriteAll(file, buffer.data(), static_cast<DWORD>(n))) return false;
            left -= n;
        }
        return left == 0;
    });
    WSACleanup();
    std::printf("%lld bytes, %d connections, processor %.2f s\n", static_cast<long long>(size), a.connections,
                ProcessCpuSeconds());
    return ok ? 0 : 1;
}
