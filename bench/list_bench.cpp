// Saving and loading list.ini with 10,000 downloads of 8 segments each: time and size.
// Run by `make bench` (scripts/bench.sh) under Wine; prints one line per figure.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "model/data_folder.h"
#include "model/ini_file.h"
#include "model/list_file.h"

using namespace vonu;

namespace {

// Turns two performance-counter readings into milliseconds by dividing the tick difference by the
// counter frequency, which is queried on every call; at a 10 MHz frequency, 10,000 ticks come out
// as 1.0 ms.
double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart;
}

// Takes the vector by value so the sort leaves the caller's samples in order, and needs at least
// one sample; with the 11 rounds used here it returns the 6th smallest, and for an even count the
// upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds the list that is saved: two queues, then downloads with ids 1..count whose states cycle
// through the first five DownloadState values (i % 5), with every third download in queue 2.
void Fill(DownloadManager& m, int count) {
    m.queues.push_back({1, L"Default queue", 3});
    m.queues.push_back({2, L"Night", 2, false, true, 1380, 127, true, 420, 1});
    for (int i = 1; i <= count; ++i) {
        auto d = std::make_shared<DownloadItem>();
        d->id = i;
        const std::wstring name = L"ubuntu-24.04.1-desktop-amd64-part" + std::to_wstring(i) + L".iso";
        d->url = L"https://releases.example.com/pub/releases/24.04.1/images/" + name + L"?mirror=eu-west&token=abcdef0123456789";
        d->referrer = L"https://releases.example.com/downloads/desktop";
        d->userAgent = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36";
        d->fileName = name;
        d->path = L"C:\\Users\\someone\\Downloads\\Compressed\\" + name;
        d->category = L"Compressed";
        d->description = L"Desktop image for the office machines";
        d->size = 6'114'656'256LL + i;
        d->resumable = d->probed = true;
        d->state = static_cast<DownloadState>(i % 5);
        d->added = 134'000'000'000'000'000LL + i;
        d->lastStart = 134'000'000'500'000'000LL + i;
        d->connections = 8;
        d->queueId = i % 3 == 0 ? 2 : 1;
        // The size is split into 8 parts and the last segment takes the remainder; for download 1
        // (size 6,114,656,257) the part is 764,332,032, so the last segment ends at 6,114,656,256,
        // one byte longer than the others.
        const int64_t part = d->size / 8;
        for (int s = 0; s < 8; ++s) {
            int64_t start = part * s, end = s == 7 ? d->size - 1 : part * (s + 1) - 1;
            // Each segment's next byte sits partway in, so the segments are partly done; segment 0
            // of download 1 is 0..764,332,031 with next at 382,166,015.
            d->segments.push_back({start, end, start + (end - start) / (s + 2)});
        }
        m.downloads.push_back(d);
    }
    // The next ids continue past the ids already used, so a later add gets an id not yet in the
    // list.
    m.nextDownloadId = count + 1;
    m.nextQueueId = 3;
}

}  // namespace

int wmain() {
    wchar_t base[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder = std::wstring(base) + L"vonu-list-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);

    // An odd number of rounds lets Median pick a single middle value.
    constexpr int kDownloads = 10000, kRounds = 11;
    DownloadManager m;
    Fill(m, kDownloads);

    std::vector<double> saves, loads, holds;
    for (int r = 0; r < kRounds; ++r) {
        // Since the last save, 50 downloads made progress, as while they run.
        for (int i = 0; i < 50; ++i)
            for (Segment& s : m.downloads[static_cast<size_t>(r * 50 + i) % m.downloads.size()]->segments)
                s.next = std::min(s.end + 1, s.next + 65536);
        {
            // What a save holds the manager lock for: the copy of the list.
            std::lock_guard writing(m.listWriteLock);
            // listWriteLock is taken before the manager lock, and only the copy runs between the
            // two counter readings, so the figure is the time the manager lock stays held.
            LARGE_INTEGER a, b;
            std::lock_guard guard(m.lock);
            QueryPerformanceCounter(&a);
            CopyListLocked(m);
            QueryPerformanceCounter(&b);
            holds.push_back(Ms(a, b));
        }
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        // The timed save includes writing the file; any failure ends the bench with exit code 1
        // before further figures are taken.
        WriteResult w = SaveList(m, folder, true);
        QueryPerformanceCounter(&b);
        if (!w.ok) {
            fwprintf(stderr, L"save failed: %ls\n", w.error.c_str());
            return 1;
        }
        saves.push_back(Ms(a, b));
    }
    WIN32_FILE_ATTRIBUTE_DATA info{};
    // The size is read after the last save; if the call fails, info stays zeroed and 0.0 MB is
    // printed.
    GetFileAttributesExW(ListPath(folder).c_str(), GetFileExInfoStandard, &info);
    const double megabytes = ((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) / 1e6;

    size_t loaded = 0;
    for (int r = 0; r < kRounds; ++r) {
        // A new manager for each round, so the load starts empty and loaded counts only what came
        // from the file.
        DownloadManager back;
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        LoadListResult l = LoadList(back, folder);
        QueryPerformanceCounter(&b);
        if (!l.ok) {
            fwprintf(stderr, L"load failed: %ls\n", l.error.c_str());
            return 1;
        }
        loaded = back.downloads.size();
        loads.push_back(Ms(a, b));
    }

    std::vector<double> parses;
    for (int r = 0; r < kRounds; ++r) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        // Times reading and splitting the file on its own; the result is discarded.
        IniReadResult file = ReadIniFile(ListPath(folder), 262144);
        QueryPerformanceCounter(&b);
        parses.push_back(Ms(a, b));
    }

    // For comparison: the system's profile functions, which search the file once per key.
    // Only the first 50 downloads' 21 keys are read; the figure is extrapolated.
    std::vector<wchar_t> value(262144);
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    const wchar_t* keys[] = {L"Url", L"File", L"Referer", L"UA", L"Path", L"Cat", L"Desc", L"Err", L"Size", L"Added", L"Last",
                             L"Res", L"Probed", L"UserPath", L"Eof", L"Hls", L"State", L"Conn", L"Queue", L"Parts", L"Segs"};
    constexpr int kProfileSample = 50;
    for (int i = 1; i <= kProfileSample; ++i) {
        // Spreads the sampled sections over the whole file: with 10,000 downloads and 50 samples
        // these are D200, D400, ... D10000.
        const std::wstring section = L"D" + std::to_wstring(i * (kDownloads / kProfileSample));
        for (const wchar_t* k : keys)
            GetPrivateProfileStringW(section.c_str(), k, L"", value.data(), static_cast<DWORD>(value.size()),
                                     ListPath(folder).c_str());
    }
    QueryPerformanceCounter(&b);
    // Scales the time for 50 sections up to all 10,000: 0.5 s for the sample would print as about
    // 100,000 ms.
    const double profileMs = Ms(a, b) / kProfileSample * kDownloads;

    wprintf(L"list.ini with %d downloads x 8 segments: %.1f MB\n", kDownloads, megabytes);
    wprintf(L"  save: median %.1f ms, best %.1f ms (%d rounds, goal under 100 ms)\n", Median(saves),
            *std::min_element(saves.begin(), saves.end()), kRounds);
    // The first copy is left out of the warm figures and printed separately.
    const std::vector<double> warm(holds.begin() + 1, holds.end());
    wprintf(L"    of which the manager lock is held: median %.1f ms, best %.1f ms, most %.1f ms (goal under 5 ms; "
            L"the first copy, %.1f ms, allocates)\n",
            Median(warm), *std::min_element(warm.begin(), warm.end()), *std::max_element(warm.begin(), warm.end()),
            holds.front());
    wprintf(L"  load: median %.1f ms, best %.1f ms (%zu downloads back)\n", Median(loads),
            *std::min_element(loads.begin(), loads.end()), loaded);
    wprintf(L"    of which reading and splitting the file: median %.1f ms\n", Median(parses));
    wprintf(L"  the same load through GetPrivateProfileStringW would take about %.0f ms (from %d sections)\n",
            profileMs, kProfileSample);

    DeleteFileW(ListPath(folder).c_str());
    RemoveDirectoryW(folder.c_str());
    // The exit code depends only on every download coming back; the time goals are printed but do
    // not fail the run.
    return loaded == static_cast<size_t>(kDownloads) ? 0 : 1;
}
