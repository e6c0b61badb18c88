// The segment arithmetic of a transfer, without threads, files or network: the first split
// of a file, the merge of saved segments on resume, and the choice of work for a connection
// (free work first, else a piece of the busy segment due to end last).
#pragma once

#include <cstdint>
#include <vector>

#include "model/download_manager.h"

namespace vonu {

inline constexpr int64_t kMiB = 1048576;
inline constexpr int64_t kMinSplit = 2 * kMiB;  // a segment is split only with this much left

// Fresh segments. Resumable with a known size above 0: one per whole MiB, at most
// `connections`, at least one, of equal length (the last takes the remainder). Otherwise one
// segment over the whole file, open-ended (end -1) when the size is unknown or 0.
std::vector<Segment> InitialSegments(int64_t size, bool resumable, int32_t connections);

// Saved segments for a resumed run: sorted by start, and a finished segment absorbs the one
// right after it (start, that one's end, that one's next), so no finished byte is lost and
// no gap appears.
std::vector<Segment> MergeResumedSegments(std::vector<Segment> segments);

// A run whose server answered a range from byte 0 with the whole file (200) goes on as for a
// server without ranges: the item is no longer resumable, segment `whole` (the one that
// starts at 0) spans the file again from byte 0, and every other segment becomes empty and
// finished, so a connection on one ends at its next step without writing. Indexes stay
// valid while connections run. The caller holds the manager lock.
void TakeWholeFileLocked(DownloadItem& item, size_t whole);

// Drops the empty segments TakeWholeFileLocked left, once no connection holds an index.
void DropEmptySegments(std::vector<Segment>& segments);

// PickSegment's answers besides an index.
inline constexpr int kNoWork = -1;
inline constexpr int kServerLimitReached = -2;

// The next piece of work for a connection of `item`: an index into its segments with that
// segment's busy flag now set, kNoWork, or kServerLimitReached when the connections already
// open to the item's host, over every running download, reach the limit for that host.
// Free work first. Otherwise a busy segment is split: once its connections have run
// kPaceMs, by their speeds — the segment due to end last (its bytes left over its
// connection's speed), when that is a second or more away, keeps what its own connection
// fetches in the time the new one, at the typical (median) speed, fetches the rest, so
// both end together and a slow connection's range moves to a fast one; before that, the
// second half of the segment with the most left, at least kMinSplit. `nowMs` is
// GetTickCount64's clock. Takes the manager lock (and, inside it, the category lock for the
// limit).
int PickSegment(DownloadManager& m, DownloadItem& item);

// The same, for a caller that holds the manager lock.
int PickSegmentLocked(DownloadManager& m, DownloadItem& item);
int PickSegmentLocked(DownloadManager& m, DownloadItem& item, uint64_t nowMs);

inline constexpr uint64_t kPaceMs = 500;  // a connection's speed is judged after this long

}  // namespace vonu
