/*
 * Turns download numbers and states into display text, choosing the English or Arabic form through
 * IsArabicInterface on each call. Sizes and speeds pick a unit by comparing against binary
 * thresholds and print the quotient with two decimals. Progress and time left read a
 * DownloadSnapshot: a video counts finished parts, anything else counts bytes against the size.
 * The checksum texts build on one another: ChecksumLine joins the verified and source texts, and
 * PropertiesChecksumLine falls back to a conflict note.
 */
#include "l10n/display_format.h"

#include <windows.h>

#include <algorithm>

#include "l10n/language.h"
#include "l10n/localization.h"
#include "l10n/text_format.h"
#include "model/checksum.h"

namespace vonu {
namespace {

constexpr int64_t kKB = 1024;
constexpr int64_t kMB = 1024 * kKB;
constexpr int64_t kGB = 1024 * kMB;

// One format per interface language; each takes a single number, %lld for bytes and %.2f for the
// scaled units.
struct UnitForms {
    const wchar_t* english;
    const wchar_t* arabic;
};
constexpr UnitForms kBytes{L"%lld Bytes", L"\u200F%lld بايت"};
constexpr UnitForms kKilobytes{L"%.2f KB", L"\u200F%.2f ك.ب"};
constexpr UnitForms kMegabytes{L"%.2f MB", L"\u200F%.2f م.ب"};
constexpr UnitForms kGigabytes{L"%.2f GB", L"\u200F%.2f ج.ب"};
constexpr UnitForms kKilobytesPerSecond{L"%.2f KB/sec", L"\u200F%.2f ك.ب/ث"};
constexpr UnitForms kMegabytesPerSecond{L"%.2f MB/sec", L"\u200F%.2f م.ب/ث"};

const wchar_t* Form(const UnitForms& forms) { return IsArabicInterface() ? forms.arabic : forms.english; }

// Two decimals and a literal percent sign: 33.333 becomes "33.33%".
std::wstring PercentText(const DownloadSnapshot& d) { return FormatText(L"%.2f%%", PercentDone(d)); }

}  // namespace

std::wstring SizeText(int64_t bytes) {
    if (bytes < 0) return {};
    // Below 1024 the exact byte count is shown; larger values are divided as doubles. Example:
    // 1536 bytes is at least kKB and below kMB, so 1536 / 1024 gives "1.50 KB".
    if (bytes < kKB) return FormatText(Form(kBytes), static_cast<long long>(bytes));
    const double b = static_cast<double>(bytes);
    if (bytes < kMB) return FormatText(Form(kKilobytes), b / kKB);
    if (bytes < kGB) return FormatText(Form(kMegabytes), b / kMB);
    return FormatText(Form(kGigabytes), b / kGB);
}

std::wstring SpeedText(double bytesPerSecond) {
    // Any speed below 1 MB/sec, zero included, shows in KB: 512 bytes/sec gives "0.50 KB/sec".
    if (bytesPerSecond < kMB) return FormatText(Form(kKilobytesPerSecond), bytesPerSecond / kKB);
    return FormatText(Form(kMegabytesPerSecond), bytesPerSecond / kMB);
}

std::wstring TimeLeftText(const DownloadSnapshot& d) {
    // Written as !(speed >= 1.0) so that a NaN speed is also rejected, along with anything under
    // one byte per second.
    if (d.state != DownloadState::Downloading || !(d.speed >= 1.0) || d.scanning) return {};

    double remaining = 0;
    // A video's remainder is its average bytes per finished part times the parts left. Example: 40
    // MB over 4 of 10 parts gives 10 MB per part, so 60 MB remain.
    if (d.video && d.partCount >= 1) {
        if (d.partsDone <= 0) return {};
        const double perPart = static_cast<double>(d.downloaded) / d.partsDone;
        remaining = perPart * std::max(0, d.partCount - d.partsDone);
    } else {
        if (d.size <= 0) return {};
        // A server that sends more than it announced must not give a negative time.
        remaining = static_cast<double>(std::max<int64_t>(0, d.size - d.downloaded));
    }
    // Truncated to whole seconds; the remainder is never negative, so seconds is 0 or more.
    const long long seconds = static_cast<long long>(remaining / d.speed);

    std::wstring text;
    if (seconds <= 59) {
        text = FormatText(Translate(L"%lld sec"), seconds);
    } else if (seconds < 3600) {
        text = FormatText(Translate(L"%lld min %lld sec"), seconds / 60, seconds % 60);
    } else if (seconds < 86400) {
        // Example: 3725 seconds gives 3725 / 3600 = 1 hr and (3725 % 3600) / 60 = 2 min.
        text = FormatText(Translate(L"%lld hr %lld min"), seconds / 3600, (seconds % 3600) / 60);
    } else {
        text = FormatText(Translate(L"%lld days %lld hr"), seconds / 86400, (seconds % 86400) / 3600);
    }
    // The mark is added after translation, so every translated form gets it.
    if (IsArabicInterface()) text.insert(text.begin(), kRightToLeftMark);
    return text;
}

std::wstring DateText(int64_t fileTime) {
    if (fileTime <= 0) return {};
    // The value is split into FILETIME's low and high 32-bit halves. It is a UTC time and is
    // converted to local time before formatting.
    FILETIME utc{static_cast<DWORD>(fileTime & 0xFFFFFFFF),
                 static_cast<DWORD>(static_cast<uint64_t>(fileTime) >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return {};

    const bool arabic = IsArabicInterface();
    // The invariant locale keeps English month names whatever the system language is.
    const wchar_t* locale = arabic ? L"ar-EG" : LOCALE_NAME_INVARIANT;
    wchar_t date[64] = {};
    wchar_t clock[64] = {};
    if (!GetDateFormatEx(locale, 0, &time, arabic ? L"d MMMM yyyy" : L"MMM dd yyyy", date, 64, nullptr))
        return {};
    if (!GetTimeFormatEx(locale, TIME_NOSECONDS, &time, L"hh:mm tt", clock, 64)) return {};
    // Lists draw their cells in a left-to-right paragraph even when mirrored: without the
    // mark the leading day stands apart at the far end ("ديسمبر 2026 09:30 ص ... 1").
    return FormatText(arabic ? L"\u200F%s  %s" : L"%s  %s", date, clock);
}

double PercentDone(const DownloadSnapshot& d) {
    if (d.state == DownloadState::Complete) return 100.0;
    // Example: a video with 3 of 8 parts done gives 37.5.
    if (d.video && d.partCount > 0) return d.partsDone * 100.0 / d.partCount;
    if (d.size <= 0) return 0.0;
    // Capped at 100 when more bytes arrived than the size names.
    return std::min(100.0, static_cast<double>(d.downloaded) * 100.0 / static_cast<double>(d.size));
}

std::wstring VerifiedText(const DownloadRecord& d) {
    const ExpectedDigest digest = StoredChecksum(d.checksum);
    // Empty unless the verified flag is set and the stored checksum names an algorithm.
    if (!d.verified || digest.algorithm == DigestAlgorithm::None) return {};
    return FormatText(Translate(L"Verified (%s)"), DigestAlgorithmName(digest.algorithm));
}

std::wstring ChecksumSourceText(const DownloadRecord& d) {
    if (StoredChecksum(d.checksum).algorithm == DigestAlgorithm::None || d.checksumFrom.empty()) return {};
    // Any value other than the two markers is taken as the checksum file's address.
    if (d.checksumFrom == kChecksumFromUser) return Translate(L"Given by you");
    if (d.checksumFrom == kChecksumFromServer) return Translate(L"Named by the server");
    return FormatText(Translate(L"From %s"), d.checksumFrom.c_str());
}

std::wstring ChecksumLine(const DownloadRecord& d) {
    const std::wstring verified = VerifiedText(d);
    const std::wstring source = ChecksumSourceText(d);
    // When either part is empty, the other one, possibly also empty, stands alone.
    if (verified.empty() || source.empty()) return verified.empty() ? source : verified;
    return verified + L"    " + source;
}

std::wstring PropertiesChecksumLine(const DownloadSnapshot& d) {
    std::wstring line = ChecksumLine(d);
    // The conflict note appears only when ChecksumLine is empty and a conflict was recorded.
    if (!line.empty() || d.checksumConflict.empty()) return line;
    return FormatText(Translate(L"Not checked: %s names this file twice with two values"), d.checksumConflict.c_str());
}

double VerifiedPercent(const DownloadSnapshot& d) {
    if (!d.verifying || d.size <= 0) return 0.0;
    return std::clamp(static_cast<double>(d.verifiedBytes) * 100.0 / static_cast<double>(d.size), 0.0, 100.0);
}

std::wstring StatusText(const DownloadSnapshot& d) {
    // An added download whose probe waits its turn in the probe pool.
    if (d.probeWaiting && d.state != DownloadState::Downloading && d.state != DownloadState::Complete)
        return Translate(L"Waiting");
    // Both waiting notes give way to Downloading and Complete, which show their own progress or
    // result.
    if (d.awaitingAddress && d.state != DownloadState::Downloading && d.state != DownloadState::Complete)
        return Translate(L"Waiting for a fresh address");
    switch (d.state) {
        case DownloadState::Queued:
            return Translate(L"Queued");
        case DownloadState::Downloading:
            // The first of scanning, verifying and probing that holds replaces the percentage.
            if (d.scanning) return Translate(L"Scanning");
            if (d.verifying) return Translate(L"Verifying");
            if (d.probing) return Translate(L"Connecting");
            // A known size (0 included) or a video shows a percentage; an unknown size shows the
            // bytes so far.
            if (d.size >= 0 || d.video) return PercentText(d);
            return SizeText(d.downloaded);
        case DownloadState::Stopped:
            // A stopped download keeps its percentage while its progress can be measured.
            if ((d.downloaded > 0 && d.size > 0) || d.partsDone > 0) return PercentText(d);
            return Translate(L"Stopped");
        case DownloadState::Complete:
            // VerifiedText is still empty when the stored checksum names no algorithm.
            if (d.verified) return VerifiedText(d);
            return Translate(L"Complete");
        case DownloadState::Error:
            return Translate(L"Error");
    }
    // Reached only for a state value outside the listed cases.
    return {};
}

}  // namespace vonu
