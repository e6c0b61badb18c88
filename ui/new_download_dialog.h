// "New Download" for a download the add-from-address flow has just created: its address,
// category, target path ("..." picks one with a save-file dialog), description, the checksum
// the finished file must have (optional; model/checksum.h says what is accepted) and an
// information line that a 250 ms timer fills from the probe (size, resumability, or why the
// probe failed). The probe's proposed path is applied once, and only when the user has not
// typed a path; a category the user picked before the probe reports is kept.
//
// "Download Now" and "Save for Later" close the dialog only when the path passes the checks
// (ui/save_path_check.h) and, when the name is taken, the user accepts the free name shown;
// they then store path, category and description on the download (which fixes the path
// against a late probe result), and a typed checksum as the user's. A checksum that is not
// one is refused first with its sentence. Cancel and the close box change nothing: the
// caller removes the download. Modal to `owner`; uses the IDD_NEW_DOWNLOAD resource. User-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vonu {

enum class NewDownloadChoice { DownloadNow, SaveForLater, Cancel, ResumeUnfinished };

// fromOutside: the address came from outside the program (clipboard, drop, browser) or the
// main window is hidden; the dialog then opens topmost and in the foreground, and "Download
// Now" and "Save for Later" stay disabled (and refuse any command) until it has been visible
// for a second, so a key meant for another window cannot confirm a download; the focus then
// moves to "Download Now" unless the user has put it elsewhere.
//
// Once the probe has ended and the address fits exactly one waiting download
// (model/fresh_address.h), "Resume the unfinished download" shows as the first button; it
// hands the address to that download (manager/fresh_address_resume.h; the old address goes into
// its description when "Keep the old address in the description" is ticked), which also removes
// this one, and returns ResumeUnfinished with the resumed download's id in `resumedId` (the
// caller starts it). A mismatch found then is said and the dialog stays. An address that fits
// two or more says so on the information line and offers none.
NewDownloadChoice ShowNewDownloadDialog(HWND owner, int32_t id, bool fromOutside, int32_t* resumedId = nullptr);

}  // namespace vonu
