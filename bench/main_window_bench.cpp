// The main window's 250 ms tick with 10,000 downloads in the list: manager tick, snapshot of
// every download, list refresh (rows, status bar, tree labels, toolbar states). 50 of the
// downloads make progress between ticks, as running downloads do. Goal: a tick costs under
// 10 ms (median) for the ticks that do not save the list; the 95th percentile shows the
// ticks that also send the tray tip (at most once a second); every 8th tick
// also writes list.ini when it changed (running downloads change it), reported on its own. Needs a display
// (scripts/bench.sh starts Xvfb). `main_window_bench ar` runs it in the Arabic interface, every
// window mirrored as the program makes them, where the list paints without its double buffer.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "l10n/language.h"
#include "manager/tick.h"
#include "model/categories.h"
#include "model/download_manager.h"
#include "model/list_file.h"
#include "ui/main_window.h"

using namespace vonu;

namespace {

constexpr int kDownloads = 10000;
constexpr int kRunning = 50;
constexpr int kTicks = 200;

void FillList(DownloadManager& m) {
    const wchar_t* extensions[] = {L".zip", L".pdf", L".mp4", L".iso", L".mp3", L".exe", L".txt", L""};
    const wchar_t* categories[] = {L"Compressed", L"Documents", L"Video",   L"Programs",
                                   L"Music",      L"Programs",  L"General", L"General"};
    std::lock_guard guard(m.lock);
    m.categories = BuiltInCategories();
    DownloadQueue q;
    q.id = 1;
    q.name = kDefaultQueueName;
    m.queues = {q};
    for (int i = 0; i < kDownloads; ++i) {
        auto d = std::make_shared<DownloadItem>();
        d->id = m.nextDownloadId++;
        const int kind = i % 8;
        d->fileName = L"download-" + std::to_wstring(i) + extensions[kind];
        d->path = L"C:\\Downloads\\" + d->fileName;
        d->url = L"https://files.example.org/" + d->fileName;
        d->category = categories[kind];
        d->size = 64LL * 1048576 + i;
        for (int s = 0; s < 8; ++s) {
            const int64_t start = d->size / 8 * s;
            const int64_t end = s == 7 ? d->size - 1 : d->size / 8 * (s + 1) - 1;
            d->segments.push_back({start, end, i < kRunning ? start : (i % 3 == 0 ? end + 1 : start + 1000)});
        }
        d->state = i < kRunning ? DownloadState::Downloading
                                : (i % 3 == 0 ? DownloadState::Complete : DownloadState::Stopped);
        d->added = 134405910000000000LL + i * 10000000LL;
        d->lastStart = i % 2 ? d->added : 0;
        m.downloads.push_back(d);
    }
}

// What running downloads do between ticks: more bytes and a new speed.
void MakeProgress(DownloadManager& m, int step) {
    std::lock_guard guard(m.lock);
    for (int i = 0; i < kRunning; ++i) {
        DownloadItem& d = *m.downloads[i];
        for (Segment& s : d.segments) s.next = std::min(s.end + 1, s.next + 32768);
        d.speed = 1048576.0 + (step % 7) * 1000 + i;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool arabic = argc > 1 && std::wstring(argv[1]) == L"ar";
    if (arabic) {
        SetArabicInterface(true);
        SetProcessDefaultLayout(LAYOUT_RTL);  // as start-up does, before any window
    }
    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &gdiplusInput, nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xC0FF};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"vonu-window-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);

    DownloadManager& m = Manager();
    FillList(m);

    const double created = bench::NowMs();
    HWND window = CreateMainWindow(GetModuleHandleW(nullptr), folder);
    if (!window) {
        std::printf("the main window could not be made\n");
        return 1;
    }
    const double firstFill = bench::NowMs() - created;  // creation includes the first refresh of 10,000 rows
    KillTimer(window, 1);                      // the bench runs the ticks itself, so it knows which one saves
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    bench::PumpMessages();

    std::vector<double> ticks, saveTicks, paints;
    for (int i = 0; i < kTicks; ++i) {
        MakeProgress(m, i);
        const double t0 = bench::NowMs();
        RunWindowTick(window);
        const double t1 = bench::NowMs();
        UpdateWindow(window);  // paint what the tick invalidated, as the message loop would
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        const double t2 = bench::NowMs();
        ((i + 1) % 8 == 0 ? saveTicks : ticks).push_back(t1 - t0);  // every 8th tick saves the list
        paints.push_back(t2 - t1);
        bench::PumpMessages();
    }
    std::vector<double> snapshots;
    std::vector<double> managerTicks;
    std::vector<DownloadSnapshot> all;
    for (int i = 0; i < 50; ++i) {
        double t0 = bench::NowMs();
        m.SnapshotAllInto(all);
        snapshots.push_back(bench::NowMs() - t0);
        t0 = bench::NowMs();
        Tick(m);
        managerTicks.push_back(bench::NowMs() - t0);
    }
    const double median = bench::Percentile(ticks, 0.5), p95 = bench::Percentile(ticks, 0.95);
    std::printf("interface                        %s\n", arabic ? "Arabic (mirrored)" : "English");
    std::printf("downloads in the list            %d (%d making progress)\n", kDownloads, kRunning);
    std::printf("window creation + first refresh  %.1f ms\n", firstFill);
    std::printf("window tick (median)             %.2f ms\n", median);
    std::printf("window tick (95th percentile)    %.2f ms\n", p95);
    std::printf("window tick (max)                %.2f ms\n", bench::Percentile(ticks, 1.0));
    std::printf("of it, manager tick (median)     %.2f ms\n", bench::Percentile(managerTicks, 0.5));
    std::printf("of it, snapshot of all (median)  %.2f ms\n", bench::Percentile(snapshots, 0.5));
    std::printf("tick with the 2 s list save      %.2f ms (median of %zu; the save itself is list_bench's)\n",
                bench::Percentile(saveTicks, 0.5), saveTicks.size());
    std::printf("repaint after a tick (median)    %.2f ms\n", bench::Percentile(paints, 0.5));

    DestroyWindow(window);
    bench::PumpMessages();
    for (const wchar_t* name : {L"\\list.ini", L"\\settings.ini"}) DeleteFileW((folder + name).c_str());
    RemoveDirectoryW(folder.c_str());
    Gdiplus::GdiplusShutdown(token);
    const bool met = median < 10;
    std::printf("goal: median tick under 10 ms: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
