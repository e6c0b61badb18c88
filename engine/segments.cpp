#include "engine/segments.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "model/hosts.h"

namespace vonu {

std::vector<Segment> InitialSegments(int64_t size, bool resumable, int32_t connections) {
    if (resumable && size > 0) {
        int64_t count = std::min<int64_t>(size / kMiB, std::max(connections, 1));
        count = std::max<int64_t>(count, 1);
        const int64_t length = size / count;
        std::vector<Segment> out;
        out.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            Segment s;
            s.start = i * length;
            s.end = (i == count - 1) ? size - 1 : s.start + length - 1;
            s.next = s.start;
            out.push_back(s);
        }
        return out;
    }
    return {Segment{0, size >= 1 ? size - 1 : -1, 0}};
}

std::vector<Segment> MergeResumedSegments(std::vector<Segment> segments) {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.start < b.start; });
    std::vector<Segment> kept;
    kept.reserve(segments.size());
    for (const Segment& s : segments) {
        if (!kept.empty() && kept.back().Finished() && kept.back().end + 1 == s.start) {
            kept.back().end = s.end;
            kept.back().next = s.next;
        } else {
            kept.push_back(s);
        }
    }
    return kept;
}

void TakeWholeFileLocked(DownloadItem& item, size_t whole) {
    item.resumable = false;
    item.endReached = false;
    for (size_t i = 0; i < item.segments.size(); ++i) {
        Segment& s = item.segments[i];
        if (i == whole)
            s = Segment{0, item.size >= 1 ? item.size - 1 : -1, 0};
        else
            s = Segment{s.start, s.start - 1, s.start};  // never the one at 0, so end >= 0
    }
}

void DropEmptySegments(std::vector<Segment>& segments) {
    std::erase_if(segments, [](const Segment& s) { return s.end >= 0 && s.end == s.start - 1; });
}

namespace {

constexpr int64_t kMinPiece = 256 * 1024;  // the least a split by speed hands over
constexpr int64_t kKeepMin = 64 * 1024;    // the least the old connection keeps: its read in flight
constexpr double kWorthMs = 1000;          // a segment due to end sooner is not split by speed

bool SegmentHasWork(const DownloadItem& item, const Segment& s) {
    return s.end < 0 ? !item.endReached : s.next <= s.end;
}

// Marks segment i as taken by a connection now, from its next byte.
int Take(DownloadItem& item, size_t i, uint64_t now) {
    item.segmentBusy[i] = 1;
    item.segmentPace.resize(item.segments.size());
    item.segmentPace[i] = {item.segments[i].start, item.segments[i].next, now};
    return static_cast<int>(i);
}

// Bytes per millisecond of the connection on segment i since it took it; negative while
// that is unknown (too recent, or the entry is stale).
double PaceOf(const DownloadItem& item, size_t i, uint64_t now) {
    if (i >= item.segmentPace.size()) return -1;
    const SegmentPace& p = item.segmentPace[i];
    if (p.start != item.segments[i].start || now < p.tick + kPaceMs) return -1;
    return static_cast<double>(item.segments[i].next - p.next) / static_cast<double>(now - p.tick);
}

// Splits busy segment `best` so that it keeps `keep` bytes; the rest becomes a new segment,
// taken now. Its index.
int SplitOff(DownloadItem& item, size_t best, int64_t keep, uint64_t now) {
    Segment& old = item.segments[best];
    Segment added;
    added.start = old.next + keep;
    added.end = old.end;
    added.next = added.start;
    old.end = added.start - 1;
    item.segments.push_back(added);
    item.segmentBusy.push_back(0);
    return Take(item, item.segments.size() - 1, now);
}

// SplitByPace's answer when no busy connection's speed is known yet.
constexpr int kNoPaceYet = -100;

// The split by speed: the new segment's index, kNoWork when nothing is worth splitting, or
// kNoPaceYet.
int SplitByPace(DownloadItem& item, uint64_t now) {
    std::vector<double> known;
    for (size_t i = 0; i < item.segments.size(); ++i) {
        if (!item.segmentBusy[i] || item.segments[i].end < 0) continue;
        const double pace = PaceOf(item, i, now);
        if (pace >= 0) known.push_back(pace);
    }
    if (known.empty()) return kNoPaceYet;
    std::nth_element(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(known.size() / 2), known.end());
    const double typical = known[known.size() / 2];
    if (typical <= 0) return kNoPaceYet;  // nothing moves: no speed to plan with
    int best = -1;
    double bestMs = 0, bestPace = 0;
    for (size_t i = 0; i < item.segments.size(); ++i) {
        const Segment& s = item.segments[i];
        if (!item.segmentBusy[i] || s.end < 0) continue;
        double pace = PaceOf(item, i, now);
        if (pace < 0) pace = typical;
        const int64_t left = s.end - s.next + 1;
        const double ms = pace > 0 ? static_cast<double>(left) / pace : 1e300;  // a stalled one never ends
        if (left > 0 && ms > bestMs) {
            bestMs = ms;
            best = static_cast<int>(i);
            bestPace = pace;
        }
    }
    if (best < 0 || bestMs < kWorthMs) return kNoWork;
    const Segment& s = item.segments[static_cast<size_t>(best)];
    const int64_t left = s.end - s.next + 1;
    const int64_t keep =
        std::max(kKeepMin, static_cast<int64_t>(static_cast<double>(left) * bestPace / (bestPace + typical)));
    if (left - keep < kMinPiece) return kNoWork;
    return SplitOff(item, static_cast<size_t>(best), keep, now);
}

}  // namespace

int PickSegmentLocked(DownloadManager& m, DownloadItem& item) { return PickSegmentLocked(m, item, GetTickCount64()); }

int PickSegmentLocked(DownloadManager& m, DownloadItem& item, uint64_t now) {
    if (item.cancel) return kNoWork;
    item.segmentBusy.resize(item.segments.size(), 0);

    const std::wstring host = HostOfAddress(item.url);
    const int32_t limit = LimitForHost(m, host);
    if (limit > 0) {
        int32_t open = 0;
        for (const auto& other : m.downloads) {
            if (!other->workerRunning || HostOfAddress(other->url) != host) continue;
            for (uint8_t busy : other->segmentBusy) open += busy ? 1 : 0;
        }
        // An item that runs without being in the list (a removed one ending) still counts.
        if (std::find_if(m.downloads.begin(), m.downloads.end(),
                         [&](const auto& d) { return d.get() == &item; }) == m.downloads.end())
            for (uint8_t busy : item.segmentBusy) open += busy ? 1 : 0;
        if (open >= limit) return kServerLimitReached;
    }

    for (size_t i = 0; i < item.segments.size(); ++i) {
        if (item.segmentBusy[i] || !SegmentHasWork(item, item.segments[i])) continue;
        return Take(item, i, now);
    }

    if (!item.resumable) return kNoWork;
    if (const int byPace = SplitByPace(item, now); byPace != kNoPaceYet) return byPace;
    int best = -1;
    int64_t bestLeft = 0;
    for (size_t i = 0; i < item.segments.size(); ++i) {
        const Segment& s = item.segments[i];
        if (!item.segmentBusy[i] || s.end < 0) continue;
        const int64_t left = s.end - s.next + 1;
        if (left > bestLeft) {
            bestLeft = left;
            best = static_cast<int>(i);
        }
    }
    if (best < 0 || bestLeft < kMinSplit) return kNoWork;
    return SplitOff(item, static_cast<size_t>(best), bestLeft / 2, now);
}

int PickSegment(DownloadManager& m, DownloadItem& item) {
    std::lock_guard guard(m.lock);
    return PickSegmentLocked(m, item);
}

}  // namespace vonu
