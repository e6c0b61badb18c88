// Remote control with 10,000 downloads in the list (bench/bench_list.h) and the real main
// window: a client on a loopback socket asks tellActive over HTTP, as web front ends do
// (goal: under 50 ms, median round trip); and the main window's 250 ms tick is timed with no
// client and then while a client polls tellActive and getGlobalStat every 100 ms (goal: the
// poll adds under 1 ms to the median tick). Needs a display (scripts/bench.sh starts Xvfb).
#include <winsock2.h>

#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/bench_list.h"
#include "model/download_manager.h"
#include "remote/rpc_server.h"
#include "ui/main_window.h"

using namespace vonu;

namespace {

// The requests carry this as "token:bench-token" in their first parameter, and the server is given
// the same text as its secret.
constexpr char kSecret[] = "bench-token";
// Every tenth call also times a tellWaiting, so 100 calls give 10 tellWaiting samples (i = 0, 10,
// ..., 90).
constexpr int kCalls = 100;
constexpr int kTicks = 120;
constexpr DWORD kTickSpacingMs = 50;  // ticks come closer than the window's 250 ms, for more samples

// `more` is pasted after the token unchanged, so it must begin with a comma: ",0,10000" gives
// params ["token:bench-token",0,10000]. Content-Length counts the body's bytes.
std::string Post(const std::string& method, const std::string& more = "") {
    const std::string body = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"" + method + "\",\"params\":[\"token:" +
                             kSecret + "\"" + more + "]}";
    return "POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// One keep-alive connection: sends a request, reads its whole answer; the answer's body size.
class Client {
public:
    // A failed connect is only recorded in ok_; the destructor still closes the socket.
    explicit Client(uint16_t port) {
        s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { closesocket(s_); }
    bool ok() const { return ok_; }
    // Returns the body's size once headers and Content-Length bytes of body have arrived, or 0
    // when recv fails or the peer closes first. With the header end at offset 100 and
    // "Content-Length: 500", want is 100 + 4 + 500 = 604, the loop stops at 604 bytes read, and
    // 604 - 100 - 4 = 500 is returned.
    size_t Ask(const std::string& request) {
        send(s_, request.data(), static_cast<int>(request.size()), 0);
        std::string in;
        char buffer[65536];
        size_t want = std::string::npos;
        while (want == std::string::npos || in.size() < want) {
            const int n = recv(s_, buffer, sizeof buffer, 0);
            if (n <= 0) return 0;
            in.append(buffer, static_cast<size_t>(n));
            const size_t end = in.find("\r\n\r\n");
            const size_t at = in.find("Content-Length: ");
            // The header is taken only when it lies before the blank line, so the same text inside
            // a body does not count; an absent header gives npos, which is never below end. stoul
            // reads the digits after the 16-character prefix and stops at the CR.
            if (want == std::string::npos && end != std::string::npos && at < end)
                want = end + 4 + std::stoul(in.substr(at + 16));
        }
        return want - in.find("\r\n\r\n") - 4;
    }

private:
    SOCKET s_ = INVALID_SOCKET;
    bool ok_ = false;
};

struct Ticks {
    double median = 0, p95 = 0;
};

// Only RunWindowTick is inside the timed span; the progress step before it, the message pump and
// the spacing sleep are not. `first` offsets the progress index so a second run keeps the numbers
// moving.
Ticks TimeTicks(HWND window, DownloadManager& m, int first) {
    std::vector<double> t;
    for (int i = 0; i < kTicks; ++i) {
        bench::MakeProgress(m, first + i);
        const double t0 = bench::NowMs();
        RunWindowTick(window);
        t.push_back(bench::NowMs() - t0);
        bench::PumpMessages();
        Sleep(kTickSpacingMs);
    }
    return {bench::Percentile(t, 0.5), bench::Percentile(t, 0.95)};
}

}  // namespace

int wmain() {
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &gdiplusInput, nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xC0FF};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps two runs from sharing one list.ini and settings.ini.
    const std::wstring folder = std::wstring(temp) + L"vonu-remote-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);

    // The list is filled before the window and the server are made from the same manager.
    DownloadManager& m = Manager();
    bench::FillList(m);
    HWND window = CreateMainWindow(GetModuleHandleW(nullptr), folder);
    if (!window) {
        std::printf("the main window could not be made\n");
        return 1;
    }
    // Without this, the window's own ticks would run between the timed ones.
    KillTimer(window, 1);  // the bench runs the ticks itself
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    bench::PumpMessages();

    RpcServerConfig config;
    config.port = 0;
    config.secret = kSecret;
    config.dataFolder = folder;
    std::wstring error;
    std::unique_ptr<RpcServer> server = RpcServer::Start(m, config, error);
    if (!server) {
        std::printf("the server did not start\n");
        return 1;
    }
    // Port 0 was asked for, so the port the client must use is read back from the server.
    const uint16_t port = server->Port();

    // tellActive and a whole list, answered while the window ticks on this thread.
    std::vector<double> active, waiting;
    size_t activeBytes = 0, waitingBytes = 0;
    // The client runs on its own thread so that this thread can keep pumping the window's messages
    // while the server answers.
    std::thread caller([&] {
        Client c(port);
        if (!c.ok()) return;
        for (int i = 0; i < kCalls; ++i) {
            double t0 = bench::NowMs();
            activeBytes = c.Ask(Post("aria2.tellActive"));
            active.push_back(bench::NowMs() - t0);
            if (i % 10 == 0) {
                t0 = bench::NowMs();
                waitingBytes = c.Ask(Post("aria2.tellWaiting", ",0,10000"));
                waiting.push_back(bench::NowMs() - t0);
            }
            Sleep(20);
        }
    });
    // Pumps for at most 10000 rounds of about 10 ms, leaving early once kCalls samples are in.
    for (int i = 0; caller.joinable() && i < 10000 && active.size() < static_cast<size_t>(kCalls); ++i) {
        bench::PumpMessages();
        Sleep(10);
    }
    caller.join();
    // Every Ask is timed even when it fails, so an empty list means only that the client never
    // connected.
    if (active.empty()) {
        std::printf("the client could not connect\n");
        return 1;
    }

    // The baseline without a client comes first; the polled run then takes the same number of
    // ticks with progress indexes 120 to 239.
    const Ticks alone = TimeTicks(window, m, 0);
    std::atomic<bool> polling{true};
    int polls = 0;
    // Each round asks tellActive and getGlobalStat and pauses 100 ms; `polls` counts rounds and is
    // read only after the join.
    std::thread poller([&] {
        Client c(port);
        while (polling.load() && c.ok()) {
            c.Ask(Post("aria2.tellActive"));
            c.Ask(Post("aria2.getGlobalStat"));
            ++polls;
            Sleep(100);
        }
    });
    const Ticks polled = TimeTicks(window, m, kTicks);
    polling = false;
    poller.join();
    // Destroying the server is timed and reported as its stop and join.
    const double t0 = bench::NowMs();
    server.reset();
    const double stopped = bench::NowMs() - t0;

    const double median = bench::Percentile(active, 0.5);
    std::printf("downloads in the list              %d (%d running)\n", bench::kDownloads, bench::kRunning);
    std::printf("tellActive round trip (median)     %.2f ms (%zu bytes of JSON)\n", median, activeBytes);
    std::printf("tellActive round trip (95th pct)   %.2f ms\n", bench::Percentile(active, 0.95));
    std::printf("tellWaiting 0..10000 (median)      %.2f ms (%zu bytes of JSON)\n", bench::Percentile(waiting, 0.5),
                waitingBytes);
    std::printf("window tick, no client (median)    %.2f ms (95th percentile %.2f ms)\n", alone.median, alone.p95);
    std::printf("window tick, polled (median)       %.2f ms (95th percentile %.2f ms, %d polls)\n", polled.median,
                polled.p95, polls);
    // For example, a polled median of 2.40 ms against 2.10 ms alone adds 0.30 ms, under the 1 ms
    // goal.
    const double added = polled.median - alone.median;
    std::printf("added to the median tick           %.2f ms\n", added);
    std::printf("server stop and join               %.1f ms\n", stopped);

    DestroyWindow(window);
    bench::PumpMessages();
    // Only these two files are deleted, and RemoveDirectoryW fails if anything else is left in the
    // folder.
    for (const wchar_t* name : {L"\\list.ini", L"\\settings.ini"}) DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
    WSACleanup();
    Gdiplus::GdiplusShutdown(token);
    // Exit code 0 only when both goals are met; a missed goal gives 1, as do the setup failures
    // above.
    const bool met = median < 50 && added < 1;
    std::printf("goals: tellActive under 50 ms, under 1 ms added to the tick: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
