/*
 * Turns a download snapshot into the translated texts and table rows the progress window shows.
 * MakeProgressTexts assembles the window's lines from small helpers that each pick a message by
 * the download's state and flags, and MakeConnectionRows gives each segment a number, its received
 * size and a state word. Each function depends only on the snapshot, so the window can rebuild
 * everything on every refresh and compare it with what it already shows. PauseButtonResumes is
 * shared with the window so the button's label and its action agree.
 */
#include "ui/progress_texts.h"

#include <algorithm>

#include "l10n/display_format.h"
#include "l10n/localization.h"
#include "l10n/text_format.h"

namespace vonu {
namespace {

std::wstring StatusLine(const DownloadSnapshot& d) {
    switch (d.state) {
        case DownloadState::Queued:
            return Translate(L"Waiting in queue");
        case DownloadState::Downloading:
            // The scan is tested first, so it wins over verifying, probing and video.
            if (d.scanning) return Translate(L"Checking the file with the antivirus...");
            // The run is still live while its finished file is hashed.
            if (d.verifying) {
                // An unknown size has no percentage to show.
                if (d.size <= 0) return Translate(L"Verifying\u2026");
                // The doubled percent sign prints one percent sign after the number.
                return FormatText(Translate(L"Verifying\u2026  (%.0f%%)"), VerifiedPercent(d));
            }
            if (d.probing) return Translate(L"Getting file information...");
            if (d.video) return Translate(L"Receiving video parts...");
            // Until a segment is busy no connection is transferring, so the run reads as
            // connecting.
            return d.busySegments.empty() ? Translate(L"Connecting...") : Translate(L"Downloading...");
        case DownloadState::Stopped:
            return Translate(L"Paused");
        case DownloadState::Complete:
            return Translate(L"Complete");
        case DownloadState::Error:
            return std::wstring(Translate(L"Error: ")) + TranslateMessageText(d.lastError);
    }
    // Reached only by a state value outside the listed ones, which gives an empty line.
    return {};
}

std::wstring SizeLine(const DownloadSnapshot& d) {
    // An unfinished video shows its part count; a complete video falls through to its byte size.
    if (d.video && d.state != DownloadState::Complete)
        return FormatText(Translate(L"Video stream, %d parts"), d.partCount);
    // Only a negative size is unknown; a size of 0 is formatted as a size.
    if (d.size < 0) return Translate(L"Unknown");
    return SizeText(d.size);
}

std::wstring DownloadedLine(const DownloadSnapshot& d) {
    if (d.video)
        return FormatText(Translate(L"%s  (%d of %d parts)"), SizeText(d.downloaded).c_str(), d.partsDone,
                          d.partCount);
    return FormatText(Translate(L"%s  (%.2f %%)"), SizeText(d.downloaded).c_str(), PercentDone(d));
}

std::wstring CanResumeLine(const DownloadSnapshot& d) {
    // Until the server has been probed, whether it can resume is not known.
    if (!d.probed) return Translate(L"Checking");
    return d.resumable ? Translate(L"Yes") : Translate(L"No");
}

}  // namespace

bool PauseButtonResumes(const DownloadSnapshot& d) {
    const DownloadState s = d.state;
    // Complete also counts, so a finished download's button reads Resume; MakeProgressTexts
    // disables it and PauseOrResume starts nothing for it.
    return s == DownloadState::Stopped || s == DownloadState::Error || s == DownloadState::Complete;
}

ProgressTexts MakeProgressTexts(const DownloadSnapshot& d) {
    ProgressTexts t;
    t.title = FormatText(L"%.0f%% %s", PercentDone(d), d.fileName.c_str());
    t.address = d.url;
    t.path = d.path;
    t.status = StatusLine(d);
    t.size = SizeLine(d);
    t.downloaded = DownloadedLine(d);
    // The speed stays empty unless the download is running.
    if (d.state == DownloadState::Downloading) t.speed = SpeedText(d.speed);
    t.remaining = TimeLeftText(d);
    t.canResume = CanResumeLine(d);
    t.pauseButton = PauseButtonResumes(d) ? Translate(L"Resume") : Translate(L"Pause");
    t.pauseEnabled = d.state != DownloadState::Complete;
    return t;
}

std::vector<ConnectionRow> MakeConnectionRows(const DownloadSnapshot& d) {
    std::vector<ConnectionRow> rows;
    rows.reserve(d.segments.size());
    const bool complete = d.state == DownloadState::Complete;
    const bool downloading = d.state == DownloadState::Downloading;
    for (size_t i = 0; i < d.segments.size(); ++i) {
        const Segment& s = d.segments[i];
        ConnectionRow row;
        row.number = std::to_wstring(i + 1);
        // The bytes this segment has received so far.
        row.downloaded = SizeText(s.next - s.start);
        const bool busy =
            std::binary_search(d.busySegments.begin(), d.busySegments.end(), static_cast<int32_t>(i));
        // The checks run in order: a busy connection, then a finished segment or a complete
        // download, then waiting while the run is live, otherwise stopped.
        if (busy)
            row.info = Translate(L"Downloading...");
        else if (s.Finished() || complete)
            row.info = Translate(L"Done");
        else if (downloading)
            row.info = Translate(L"Waiting");
        else
            row.info = Translate(L"Stopped");
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vonu
