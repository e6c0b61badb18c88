// The text forms of the numbers, times and states the user sees, so every window shows the
// same ones. Each has an English and an Arabic form, picked by the Arabic-interface flag;
// the Arabic size, speed and time-left forms start with U+200F (right-to-left mark) so the
// number keeps its place in mirrored controls. Units are binary (1 KB = 1024 bytes).
// User-interface thread (they use the translation lookup).
#pragma once

#include <cstdint>
#include <string>

#include "model/download_snapshot.h"

namespace vonu {

inline constexpr wchar_t kRightToLeftMark = L'\u200F';

// "1023 Bytes", "1.00 KB", "1024.00 KB", "1.00 MB", "2.50 GB"; empty below 0 (unknown).
std::wstring SizeText(int64_t bytes);
// Bytes per second: "0.49 KB/sec" below 1 MB/sec, else "1.00 MB/sec".
std::wstring SpeedText(double bytesPerSecond);
// "59 sec", "1 min 0 sec", "1 hr 0 min", "1 days 1 hr"; empty unless downloading at a
// known speed with a known remainder.
std::wstring TimeLeftText(const DownloadSnapshot& download);
// Local date and time, "Mar 05 2026  02:07 PM" (English) or "5 مارس 2026  02:07 م"
// (Arabic, locale ar-EG); empty for a zero or negative FILETIME.
std::wstring DateText(int64_t fileTime);
// 0 to 100.
double PercentDone(const DownloadSnapshot& download);
// "Verified (SHA-256)" for a download whose finished file matched its checksum; else empty.
std::wstring VerifiedText(const DownloadRecord& download);
// Where the expected checksum came from: "Given by you", "Named by the server", or "From "
// and the checksum file's address; empty when none is expected (or its source is unknown).
std::wstring ChecksumSourceText(const DownloadRecord& download);
// The checksum line of the file's properties and the completion window: the verified text
// and, four spaces on, the source for a verified file; the source alone for one still to be
// checked; empty when no checksum is expected.
std::wstring ChecksumLine(const DownloadRecord& download);
// The file properties' checksum line: ChecksumLine, or, when none is expected because a
// checksum file named the file twice with two values, a note that says so with its address.
std::wstring PropertiesChecksumLine(const DownloadSnapshot& download);
// How much of the finished file the check has hashed, 0 to 100; 0 unless it is verifying.
double VerifiedPercent(const DownloadSnapshot& download);
// The list's status column: a state word, a percentage ("12.50%") or, for a download of
// unknown size, the bytes so far; "Waiting" for an idle download whose probe waits its turn.
std::wstring StatusText(const DownloadSnapshot& download);

}  // namespace vonu
