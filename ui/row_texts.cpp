/*
 * Builds the main list's cell texts for one download snapshot, and copies into a RowInputs the
 * numbers and flags those texts come from, so a caller can compare two RowInputs to tell whether a
 * row needs new texts.
 */
#include "ui/row_texts.h"

#include "l10n/display_format.h"
#include "l10n/localization.h"
#include "model/download_types.h"

namespace vonu {

RowTexts MakeRowTexts(const DownloadSnapshot& d, const std::wstring* knownDate) {
    const bool downloading = d.state == DownloadState::Downloading;
    RowTexts t;
    t[kColumnName] = d.fileName;
    // A negative size is an unknown one: a video then shows "Video", any other download leaves the
    // cell empty.
    if (d.size >= 0)
        t[kColumnSize] = SizeText(d.size);
    else if (d.video)
        t[kColumnSize] = Translate(L"Video");
    t[kColumnStatus] = StatusText(d);
    if (downloading) {
        t[kColumnRemaining] = TimeLeftText(d);
        t[kColumnSpeed] = SpeedText(d.speed);
    }
    // Without a ready text, a download never started (lastStart 0) shows the time it was added.
    t[kColumnDate] = knownDate ? *knownDate : DateText(d.lastStart != 0 ? d.lastStart : d.added);
    t[kColumnDescription] = d.description;
    return t;
}

RowInputs RowInputsOf(const DownloadSnapshot& d) {
    RowInputs in;
    in.size = d.size;
    in.downloaded = d.downloaded;
    in.added = d.added;
    in.lastStart = d.lastStart;
    in.speed = d.speed;
    in.state = d.state;
    in.partCount = d.partCount;
    in.partsDone = d.partsDone;
    in.video = d.video;
    in.scanning = d.scanning;
    in.probing = d.probing;
    in.probeWaiting = d.probeWaiting;
    in.awaitingAddress = d.awaitingAddress;
    return in;
}

}  // namespace vonu
