// The link tools on big input: the links of a 16 MiB web page (the linear scanner and the
// making of addresses, with a 100 KB inline image among them), the addresses in 16 MiB of
// text, the import of a file of 1,000,000 addresses into the batch list's virtual rows, and,
// given the test servers' nginx, the crawl of a 400-page site on it and the batch list's "Add
// to queue" of 10,000 addresses on it (their probes through the probe pool). Goals under
// Wine: the first two and Select none on the million rows under one second each (the
// import itself is reported); the 10,000 added in under two seconds with at most 16 probe
// threads. Run by `make bench` (scripts/bench.sh); prints one line per figure.
//   links_bench.exe [NGINX_PORT FILES_FOLDER]
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "engine/http_session.h"
#include "model/categories.h"
#include "model/download_manager.h"
#include "model/probe_pool.h"
#include "tools/batch_dialogs.h"
#include "tools/checked_list.h"
#include "tools/link_extraction.h"
#include "tools/link_scanner.h"
#include "tools/site_crawl.h"

using namespace vonu;
using bench::NowMs;

namespace {

constexpr double kGoalMs = 1000;

bool Report(const char* what, double ms, size_t count, bool goal = true) {
    std::printf("%-52s %8.1f ms  (%zu)%s\n", what, ms, count, goal && ms >= kGoalMs ? "  MISSED the 1 s goal" : "");
    return !goal || ms < kGoalMs;
}

std::string BigPage() {
    std::string page = "<html><body><img src=\"data:image/png;base64," + std::string(100 * 1024, 'Q') + "\">";
    for (int i = 0; page.size() < kLinkFileCap; ++i)
        page += "<p>Some text of the page " + std::to_string(i) + " <a href=\"files/part" + std::to_string(i) +
                ".zip?x=1&amp;y=2\">part</a> <img SRC = 'img/" + std::to_string(i) + ".png'></p>\n";
    page.resize(kLinkFileCap);
    return page;
}

bool PageLinks() {
    const std::string page = BigPage();
    const double start = NowMs();
    size_t found = 0;
    ScanPageLinks(page, [&](std::string_view value) {
        if (!LinkAddress(L"https://example.com/dir/index.html", value).empty()) ++found;
        return true;
    });
    return Report("links of a 16 MiB page, made addresses", NowMs() - start, found);
}

bool TextLinks() {
    std::wstring text;
    for (int i = 0; text.size() * 2 < kLinkFileCap; ++i)
        text += L"See https://example.com/files/part" + std::to_wstring(i) + L".zip, or (ftp://mirror/" +
                std::to_wstring(i) + L".iso).\r\n";
    const double start = NowMs();
    const size_t found = ExtractLinks(text).size();
    return Report("addresses in 16 MiB of text", NowMs() - start, found);
}

// The batch list's virtual rows answer their list view through the dialog, here a plain
// parent window.
LRESULT CALLBACK RowsParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        if (auto* rows = reinterpret_cast<CheckedList*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            rows->OnNotify(*reinterpret_cast<NMHDR*>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// "Import links" of a file with 1,000,000 addresses (just under the 16 MiB the import
// reads), as the program runs it: reading and decoding, finding the addresses, making the
// rows' file texts and ticks, filling the batch list and its first paint; then Select none
// and reading the ticks back.
bool ImportMillion() {
    std::string bytes;
    for (int i = 1; i <= 1000000; ++i) bytes += "http://h/" + std::to_string(i) + "\n";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"vonu-links-bench-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    if (f != INVALID_HANDLE_VALUE) WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW kind{};
    kind.lpfnWndProc = RowsParentProc;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"VonuBenchRowsParent";
    RegisterClassW(&kind);
    HWND parent = CreateWindowExW(0, kind.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 820, 620, nullptr,
                                  nullptr, kind.hInstance, nullptr);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, 0, 0, 800,
                                600, parent, reinterpret_cast<HMENU>(1), kind.hInstance, nullptr);
    if (!parent || !list) return Report("batch list: no list view", 0, 0);
    CheckedList rows;
    rows.Attach(list);
    SetWindowLongPtrW(parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&rows));

    const double start = NowMs();
    std::wstring text;
    const bool read = ReadTextFile(path, text);
    const std::vector<std::wstring> links = ExtractLinks(text);
    const double found = NowMs() - start;
    std::vector<std::wstring> files;
    files.reserve(links.size());
    for (const std::wstring& a : links) files.push_back(BatchFileText(a));
    rows.Append(files, links, std::vector<bool>(links.size(), true));
    UpdateWindow(list);
    bench::PumpMessages();
    const double filled = NowMs() - start;
    const double tickStart = NowMs();
    rows.TickAll(false);
    UpdateWindow(list);
    const size_t ticked = rows.TickedAddresses().size() + static_cast<size_t>(rows.Ticked());
    const double untick = NowMs() - tickStart;
    DestroyWindow(parent);
    DeleteFileW(path.c_str());
    if (!read || rows.Rows() != 1000000 || ticked != 0) {
        std::printf("batch list: the import of 1,000,000 addresses went wrong (read %d, %d rows)\n", read, rows.Rows());
        return false;
    }
    std::printf("%-52s %8.1f ms  (%.1f MB)\n", "import: read and find 1,000,000 addresses", found, bytes.size() / 1e6);
    const bool ok = Report("import: ... and show them in the batch list", filled, static_cast<size_t>(rows.Rows()), false);
    return Report("batch list: Select none and read the ticks", untick, static_cast<size_t>(rows.Rows())) && ok;
}

bool Crawl(int port, const std::wstring& files) {
    const std::wstring folder = files + L"\\links-bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    auto write = [&](const std::wstring& name, const std::string& text) {
        HANDLE f = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote = 0;
        if (f != INVALID_HANDLE_VALUE) WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    };
    std::string index;
    for (int n = 0; n < 500; ++n) {
        index += "<a href='p" + std::to_string(n) + ".html'>page</a>\n";
        write(L"p" + std::to_wstring(n) + L".html",
              "<html><a href='p" + std::to_string(n) + ".zip'>f</a><a href='index.html'>up</a></html>");
    }
    write(L"index.html", index);
    OpenHttpSession();
    DownloadManager m;
    SearchState state;
    const std::wstring start = L"http://127.0.0.1:" + std::to_wstring(port) + L"/files/links-bench/index.html";
    const double began = NowMs();
    RunCrawl(m, state, {start, 1, true, {L"zip"}});
    const double took = NowMs() - began;
    CloseHttpSession();
    std::printf("%-52s %8.1f ms  (%d pages, %zu files)\n", "crawl of a 400-page site on the loopback nginx", took,
                state.pages, state.results.size());
    return state.pages == 400;
}

// Threads of this process now.
int ThreadsNow() {
    HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (all == INVALID_HANDLE_VALUE) return -1;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    for (BOOL more = Thread32First(all, &t); more; more = Thread32Next(all, &t))
        if (t.th32OwnerProcessID == self) ++count;
    CloseHandle(all);
    return count;
}

// "Add to queue" of 10,000 addresses on the loopback nginx (all answer 404 at once, so the
// probes are quick), as the batch list runs it on the window's thread: the wall time of the
// adding (the window waits that long), the probe pool's peak threads, the process's peak
// threads while the probes run, and the time until the last probe ended.
bool AddTenThousand(int port) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vonu-links-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    OpenHttpSession();
    DownloadManager& m = Manager();
    {
        std::lock_guard guard(m.categoryLock);
        m.categories = BuiltInCategories();
        m.BaseDir = folder;
    }
    {
        std::lock_guard guard(m.lock);
        DownloadQueue q;
        q.id = 1;
        q.name = L"Main queue";
        m.queues.push_back(q);
    }
    std::vector<std::wstring> addresses;
    for (int i = 1; i <= 10000; ++i)
        addresses.push_back(L"http://127.0.0.1:" + std::to_wstring(port) + L"/files/links-bench/photos/img_" +
                            std::to_wstring(i) + L".jpg");
    const int before = ThreadsNow();
    std::atomic<bool> done{false};
    std::atomic<int> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            peak = std::max(peak.load(), ThreadsNow());
            Sleep(100);  // a snapshot of the system's threads costs Wine a server round trip
        }
    });
    FILETIME created, ended, kernelBefore, userBefore, kernelAfter, userAfter;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernelBefore, &userBefore);
    const double start = NowMs();
    AddToQueue(addresses, 1, false);
    const double added = NowMs() - start;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernelAfter, &userAfter);
    auto ms = [](const FILETIME& f) {
        return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    const double cpu = ms(kernelAfter) - ms(kernelBefore) + ms(userAfter) - ms(userBefore);
    std::vector<std::shared_ptr<DownloadItem>> items;
    {
        std::lock_guard guard(m.lock);
        items = m.downloads;
    }
    for (const auto& item : items) WaitForProbe(*item);
    const double probed = NowMs() - start;
    done = true;
    sampler.join();
    StopProbePool();
    CloseHttpSession();
    RemoveDirectoryW(folder.c_str());

    const ProbePoolCounts pool = ProbePoolNow();
    const bool fast = added < 2 * kGoalMs;
    const bool few = pool.peakThreads <= 16;
    std::printf("%-52s %8.1f ms  (%zu)%s\n", "batch list: Add to queue of 10,000 addresses", added, items.size(),
                fast ? "" : "  MISSED the 2 s goal");
    std::printf("%-52s %8.1f ms\n", "  processor time of the adding thread", cpu);
    std::printf("%-52s %8d     (at most 16)%s\n", "  probe pool threads at most at once", pool.peakThreads,
                few ? "" : "  MISSED");
    std::printf("%-52s %8d     (%d before, sampler included)\n", "  process threads at most while probing",
                peak.load(), before + 1);
    std::printf("%-52s %8.1f ms  (%d probes at most at once)\n", "  until every probe had ended", probed,
                pool.peakRunning);
    return fast && few;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool ok = PageLinks();
    ok = TextLinks() && ok;
    ok = ImportMillion() && ok;
    if (argc == 3) ok = Crawl(_wtoi(argv[1]), argv[2]) && ok;
    if (argc == 3) ok = AddTenThousand(_wtoi(argv[1])) && ok;
    return ok ? 0 : 1;
}
