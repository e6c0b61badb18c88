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
#include "bench/bench_list.h"
#include "l10n/language.h"
#include "manager/tick.h"
#include "model/download_manager.h"
#include "model/list_file.h"
#include "ui/main_window.h"

using namespace vonu;
using bench::FillList;
using bench::kDownloads;
using bench::kRunning;
using bench::MakeProgress;

namespace {

constexpr int kTicks = 200;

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
