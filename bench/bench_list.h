// The list the window and remote-control benchmarks measure with: 10,000 downloads of 8
// segments each in the built-in categories, the first 50 running, a third of the rest
// complete and the others stopped part way; and the progress running downloads make between
// two ticks. Benchmarks only; call without holding the manager lock.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "model/categories.h"
#include "model/download_manager.h"
#include "model/list_file.h"

namespace vonu::bench {

inline constexpr int kDownloads = 10000;
inline constexpr int kRunning = 50;

inline void FillList(DownloadManager& m) {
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
inline void MakeProgress(DownloadManager& m, int step) {
    std::lock_guard guard(m.lock);
    for (int i = 0; i < kRunning; ++i) {
        DownloadItem& d = *m.downloads[i];
        for (Segment& s : d.segments) s.next = std::min(s.end + 1, s.next + 32768);
        d.speed = 1048576.0 + (step % 7) * 1000 + i;
    }
}

}  // namespace vonu::bench
