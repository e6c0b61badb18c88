// What the two floor readers of the transfer benchmark share: arguments, the target file
// (each connection writes its range through a handle of its own, positioned once, with plain
// WriteFile calls, as the engine writes), the split into ranges, and the report line with
// wall and processor time. Bench-only; one thread per connection.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vonu::bench {

constexpr DWORD kFloorRead = 1024 * 1024;  // bytes per read call

struct FloorArgs {
    std::string host;
    int port = 0;
    std::string path;
    std::wstring out;
    int connections = 8;
};

// floor_*.exe HOST PORT PATH OUTFILE CONNECTIONS
inline bool ParseFloorArgs(int argc, wchar_t** argv, FloorArgs& a) {
    if (argc != 6) return false;
    auto narrow = [](const wchar_t* w) {
        std::string s;
        for (; *w; ++w) s += static_cast<char>(*w);
        return s;
    };
    a.host = narrow(argv[1]);
    a.port = _wtoi(argv[2]);
    a.path = narrow(argv[3]);
    a.out = argv[4];
    a.connections = _wtoi(argv[5]);
    return a.port > 0 && a.connections > 0;
}

// Creates the file at its full size, then runs `fetch(first, last, file)` for each range on
// a thread of its own, each with its own handle positioned at `first`. True when every
// range arrived whole.
inline bool FetchInRanges(const FloorArgs& a, int64_t size,
                          const std::function<bool(int64_t, int64_t, HANDLE)>& fetch) {
    HANDLE file = CreateFileW(a.out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!sized) return false;
    std::vector<std::thread> threads;
    std::vector<char> ok(static_cast<size_t>(a.connections), 0);
    const int64_t part = size / a.connections;
    for (int c = 0; c < a.connections; ++c) {
        const int64_t first = part * c, last = c == a.connections - 1 ? size - 1 : part * (c + 1) - 1;
        threads.emplace_back([&, c, first, last] {
            HANDLE h = CreateFileW(a.out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) return;
            LARGE_INTEGER at;
            at.QuadPart = first;
            ok[static_cast<size_t>(c)] = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && fetch(first, last, h);
            CloseHandle(h);
        });
    }
    for (std::thread& t : threads) t.join();
    for (char good : ok)
        if (!good) return false;
    return true;
}

// Writes all of `data` at the handle's position.
inline bool WriteAll(HANDLE file, const char* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

inline double ProcessCpuSeconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto s = [](const FILETIME& f) {
        return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
    };
    return s(kernel) + s(user);
}

}  // namespace vonu::bench
