#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "l10n/display_format.h"
#include "model/text_encoding.h"
#include "tests/support/language_scope.h"

namespace vonu {
namespace {

using test::LanguageScope;

// Converts wide text to UTF-8 so that a failed Arabic comparison shows the actual text readably in
// the gtest message.
std::string Show(std::wstring_view text) { return WideToUtf8(text); }

// A one-character string holding U+200F, the right-to-left mark; the Arabic size, speed and time
// tables prepend it to the expected text.
const std::wstring RLM(1, L'\u200F');

// Sets only the state and the two byte counts. A size of -1 is how these tests express an unknown
// size.
DownloadSnapshot Download(DownloadState state, int64_t size, int64_t downloaded) {
    DownloadSnapshot d;
    d.state = state;
    d.size = size;
    d.downloaded = downloaded;
    return d;
}

// Gives a video download an unknown byte size of -1, so its percent and time left must come from
// partsDone out of partCount, as the PercentDone and TimeLeftText cases show.
DownloadSnapshot VideoDownload(DownloadState state, int32_t parts, int32_t done, int64_t downloaded) {
    DownloadSnapshot d = Download(state, -1, downloaded);
    d.video = true;
    d.partCount = parts;
    d.partsDone = done;
    return d;
}

// Units change at powers of 1024: 1023 stays in bytes and 1024 becomes 1.00 KB. 1048575 shows as
// 1024.00 KB because 1023.999 rounds up to two decimals without switching units. GB is the largest
// unit, so 3 TiB shows as 3072.00 GB. A negative size gives empty text in both languages.
TEST(SizeText, UnitBoundariesInBothLanguages) {
    const struct {
        int64_t bytes;
        const wchar_t* english;
        const wchar_t* arabic;  // after the right-to-left mark
    } cases[] = {
        {-1, L"", L""},
        {0, L"0 Bytes", L"0 بايت"},
        {1023, L"1023 Bytes", L"1023 بايت"},
        {1024, L"1.00 KB", L"1.00 ك.ب"},
        {1048575, L"1024.00 KB", L"1024.00 ك.ب"},
        {1048576, L"1.00 MB", L"1.00 م.ب"},
        {1073741823, L"1024.00 MB", L"1024.00 م.ب"},
        {1073741824, L"1.00 GB", L"1.00 ج.ب"},
        {5LL * 1073741824 / 2, L"2.50 GB", L"2.50 ج.ب"},
        {1099511627776LL * 3, L"3072.00 GB", L"3072.00 ج.ب"},
    };
    // English is checked in its own block so that its LanguageScope ends before the Arabic one is
    // created.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        {
            LanguageScope english(false);
            EXPECT_EQ(SizeText(c.bytes), c.english);
        }
        LanguageScope arabic(true);
        // An empty expected Arabic value, the -1 case, must stay empty with no right-to-left mark
        // added.
        EXPECT_EQ(SizeText(c.bytes), *c.arabic ? RLM + c.arabic : std::wstring()) << Show(SizeText(c.bytes));
    }
}

// Speeds are bytes per second and show as KB below 1048576. For example, 500 / 1024 = 0.488 shows
// as 0.49 KB/sec, and a speed of 0 shows as 0.00 KB/sec rather than empty text.
TEST(SpeedText, KilobytesBelowOneMegabyteEachSecond) {
    const struct {
        double speed;
        const wchar_t* english;
        const wchar_t* arabic;
    } cases[] = {
        {0, L"0.00 KB/sec", L"0.00 ك.ب/ث"},
        {500, L"0.49 KB/sec", L"0.49 ك.ب/ث"},
        {1048575, L"1024.00 KB/sec", L"1024.00 ك.ب/ث"},
        {1048576, L"1.00 MB/sec", L"1.00 م.ب/ث"},
        {12.5 * 1048576, L"12.50 MB/sec", L"12.50 م.ب/ث"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        {
            LanguageScope english(false);
            EXPECT_EQ(SpeedText(c.speed), c.english);
        }
        LanguageScope arabic(true);
        EXPECT_EQ(SpeedText(c.speed), RLM + c.arabic);
    }
}

// The form changes at 60 seconds (min and sec), 3600 (hr and min) and 86400 (days and hr). Each
// form shows only its two largest units, so 90000 seconds is 1 day 1 hr and the rest is dropped.
TEST(TimeLeftText, ThresholdsOfEachForm) {
    const struct {
        int64_t seconds;
        const wchar_t* english;
        const wchar_t* arabic;
    } cases[] = {
        {0, L"0 sec", L"0 ثانية"},
        {59, L"59 sec", L"59 ثانية"},
        {60, L"1 min 0 sec", L"1 دقيقة 0 ثانية"},
        {3599, L"59 min 59 sec", L"59 دقيقة 59 ثانية"},
        {3600, L"1 hr 0 min", L"1 ساعة 0 دقيقة"},
        {86399, L"23 hr 59 min", L"23 ساعة 59 دقيقة"},
        {86400, L"1 days 0 hr", L"1 يوم 0 ساعة"},
        {90000, L"1 days 1 hr", L"1 يوم 1 ساعة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // 1000 bytes per second, so the remainder in bytes is the seconds times 1000.
        DownloadSnapshot d =
            Download(DownloadState::Downloading, 10'000'000'000LL, 10'000'000'000LL - c.seconds * 1000);
        // At 1000 bytes per second the remainder is seconds × 1000 bytes. For example, the 3599
        // case leaves 3,599,000 bytes, which gives exactly 59 min 59 sec.
        d.speed = 1000;
        {
            LanguageScope english(false);
            EXPECT_EQ(TimeLeftText(d), c.english);
        }
        LanguageScope arabic(true);
        EXPECT_EQ(TimeLeftText(d), RLM + c.arabic) << Show(TimeLeftText(d));
    }
}

TEST(TimeLeftText, FractionsOfASecondAreCutOff) {
    LanguageScope english(false);
    DownloadSnapshot d = Download(DownloadState::Downloading, 1000, 0);
    // The estimate truncates instead of rounding: 1000 bytes at 17 bytes per second is 58.82 s,
    // which shows as 58.
    d.speed = 17;  // 58.8 s
    EXPECT_EQ(TimeLeftText(d), L"58 sec");
}

TEST(TimeLeftText, EmptyWithoutASpeedOrARemainder) {
    // Each step sets one condition that must blank the estimate and then restores it, so each
    // check tests only that one condition.
    LanguageScope english(false);
    DownloadSnapshot d = Download(DownloadState::Downloading, 1000, 500);
    d.speed = 0.5;
    EXPECT_EQ(TimeLeftText(d), L"") << "below 1 byte per second";
    d.speed = 100;
    d.state = DownloadState::Stopped;
    EXPECT_EQ(TimeLeftText(d), L"") << "not downloading";
    d.state = DownloadState::Downloading;
    d.scanning = true;
    EXPECT_EQ(TimeLeftText(d), L"") << "antivirus scan";
    d.scanning = false;
    d.size = -1;
    EXPECT_EQ(TimeLeftText(d), L"") << "unknown size";
    d.size = 0;
    EXPECT_EQ(TimeLeftText(d), L"") << "zero size";
    // 500 bytes arrived against 400 announced gives a negative remainder, which shows as 0 sec.
    d.size = 400;  // more arrived than announced: no negative time
    EXPECT_EQ(TimeLeftText(d), L"0 sec");
}

TEST(TimeLeftText, VideoEstimatesFromTheAveragePart) {
    LanguageScope english(false);
    DownloadSnapshot d = VideoDownload(DownloadState::Downloading, 10, 0, 0);
    d.speed = 1000;
    // With no part finished there is no average part size to estimate from, so the text is empty.
    EXPECT_EQ(TimeLeftText(d), L"") << "no part done yet";
    // 400,000 bytes over 4 parts is 100,000 bytes a part. The 6 remaining parts make 600,000
    // bytes, which at 1000 bytes per second is 600 s, shown as 10 min 0 sec.
    d = VideoDownload(DownloadState::Downloading, 10, 4, 400'000);  // 100 kB a part, 6 to go
    d.speed = 1000;
    EXPECT_EQ(TimeLeftText(d), L"10 min 0 sec");
}

TEST(PercentDone, StatesSizesAndVideo) {
    // Complete always gives 100, whatever the size or parts. A video uses partsDone/partCount, so
    // 2 of 8 gives 25. An unknown or zero size gives 0. More bytes than the size, 9000 of 4000, is
    // capped at 100.
    EXPECT_EQ(PercentDone(Download(DownloadState::Complete, -1, 0)), 100.0);
    EXPECT_EQ(PercentDone(VideoDownload(DownloadState::Complete, 8, 3, 10)), 100.0);
    EXPECT_EQ(PercentDone(VideoDownload(DownloadState::Downloading, 8, 2, 10)), 25.0);
    EXPECT_EQ(PercentDone(Download(DownloadState::Downloading, -1, 5000)), 0.0);
    EXPECT_EQ(PercentDone(Download(DownloadState::Downloading, 0, 5000)), 0.0);
    EXPECT_EQ(PercentDone(Download(DownloadState::Downloading, 4000, 1000)), 25.0);
    EXPECT_EQ(PercentDone(Download(DownloadState::Stopped, 4000, 9000)), 100.0);
}

TEST(StatusText, EveryStateInBothLanguages) {
    // Starts from a Downloading snapshot at 1000 of 8000 bytes, which is 12.50%, and lets the
    // lambda set flags on it.
    auto downloading = [](auto change) {
        DownloadSnapshot d = Download(DownloadState::Downloading, 8000, 1000);
        change(d);
        return d;
    };
    // Starts from an otherwise empty snapshot in the given state, for cases whose flags matter
    // outside Downloading.
    auto with = [](DownloadState state, auto change) {
        DownloadSnapshot d = Download(state, -1, 0);
        change(d);
        return d;
    };
    const struct {
        const char* name;
        DownloadSnapshot d;
        const wchar_t* english;
        const wchar_t* arabic;
    } cases[] = {
        {"queued", Download(DownloadState::Queued, 100, 0), L"Queued", L"في الانتظار"},
        {"scanning before probing", downloading([](auto& d) { d.scanning = d.probing = true; }), L"Scanning",
         L"جارٍ الفحص"},
        {"probing", downloading([](auto& d) { d.probing = true; }), L"Connecting", L"جارٍ الاتصال"},
        {"downloading, size known", downloading([](auto&) {}), L"12.50%", L"12.50%"},
        {"downloading, unknown size", Download(DownloadState::Downloading, -1, 2048), L"2.00 KB",
         L"\u200F2.00 ك.ب"},
        {"downloading video", VideoDownload(DownloadState::Downloading, 3, 1, 50), L"33.33%", L"33.33%"},
        {"stopped, nothing yet", Download(DownloadState::Stopped, 100, 0), L"Stopped", L"متوقف"},
        {"stopped, size unknown", Download(DownloadState::Stopped, -1, 100), L"Stopped", L"متوقف"},
        {"stopped, one byte", Download(DownloadState::Stopped, 1'000'000, 1), L"0.00%", L"0.00%"},
        {"stopped video with parts", VideoDownload(DownloadState::Stopped, 4, 1, 0), L"25.00%", L"25.00%"},
        {"complete video", VideoDownload(DownloadState::Complete, 4, 4, 0), L"Complete", L"مكتمل"},
        {"error", Download(DownloadState::Error, 100, 50), L"Error", L"خطأ"},
        // An added download whose probe waits in the pool, idle or in a queue; once started
        // it is connecting.
        {"stopped, probe waiting", with(DownloadState::Stopped, [](auto& d) { d.probing = d.probeWaiting = true; }),
         L"Waiting", L"في الانتظار"},
        {"queued, probe waiting", with(DownloadState::Queued, [](auto& d) { d.probing = d.probeWaiting = true; }),
         L"Waiting", L"في الانتظار"},
        {"started, probe waiting", downloading([](auto& d) { d.probing = d.probeWaiting = true; }), L"Connecting",
         L"جارٍ الاتصال"},
        {"verifying", downloading([](auto& d) { d.verifying = true; }), L"Verifying", L"جارٍ التحقق"},
        // "Refresh address" waits for the browser; once started it shows its progress again.
        {"error, waiting for a fresh address", with(DownloadState::Error, [](auto& d) { d.awaitingAddress = true; }),
         L"Waiting for a fresh address", L"في انتظار عنوان جديد"},
        {"stopped, waiting for a fresh address",
         with(DownloadState::Stopped, [](auto& d) { d.awaitingAddress = true; }), L"Waiting for a fresh address",
         L"في انتظار عنوان جديد"},
        {"started while waiting", downloading([](auto& d) { d.awaitingAddress = true; }), L"12.50%", L"12.50%"},
        {"complete and verified",
         [] {
             // A Complete item whose stored checksum is well formed and verified shows the
             // algorithm name taken from the stored prefix.
             DownloadSnapshot d = Download(DownloadState::Complete, 100, 100);
             d.checksum = L"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
             d.verified = true;
             return d;
         }(),
         L"Verified (SHA-256)", L"تم التحقق (SHA-256)"},
        {"complete, checksum not checked",
         [] {
             // A checksum that was stored but not verified leaves the plain Complete status.
             DownloadSnapshot d = Download(DownloadState::Complete, 100, 100);
             d.checksum = L"md5:900150983cd24fb0d6963f7d28e17f72";
             return d;
         }(),
         L"Complete", L"مكتمل"},
        {"unknown state",
         [] {
             DownloadSnapshot d;
             // A state value outside the enum gives empty text rather than some fallback word.
             d.state = static_cast<DownloadState>(9);  // from a newer list.ini, say
             return d;
         }(),
         L"", L""},
    };
    // The rows show the order in which flags win. Scanning beats probing. A waiting probe reads
    // Waiting except in Downloading, where it reads Connecting. awaitingAddress shows only when
    // not downloading. A byte count shown for an unknown size carries the right-to-left mark, and
    // percentages do not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            LanguageScope english(false);
            EXPECT_EQ(StatusText(c.d), c.english);
        }
        LanguageScope arabic(true);
        EXPECT_EQ(StatusText(c.d), c.arabic) << Show(StatusText(c.d));
    }
}

// The checksum line of the properties and the completion window: the verified state and where
// the value came from, as whole translated phrases; nothing for a download without a value
// (or with a stored value that is not a checksum, or no known source).
TEST(ChecksumLine, VerifiedStateAndSourceInBothLanguages) {
    const std::wstring sha256 = L"sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::wstring file = L"https://example.org/pub/SHA256SUMS";
    const struct {
        const char* name;
        std::wstring checksum, from;
        bool verified;
        const wchar_t* english;
        const wchar_t* arabic;
    } cases[] = {
        {"verified, the user's", sha256, L"you", true, L"Verified (SHA-256)    Given by you",
         L"تم التحقق (SHA-256)    أدخلته أنت"},
        {"verified, the server's", L"md5:900150983cd24fb0d6963f7d28e17f72", L"server", true,
         L"Verified (MD5)    Named by the server", L"تم التحقق (MD5)    أرسله الخادم"},
        {"still to check, a checksum file's", sha256, file, false, L"From https://example.org/pub/SHA256SUMS",
         L"من https://example.org/pub/SHA256SUMS"},
        {"none", L"", L"", false, L"", L""},
        {"not a checksum (edited by hand)", L"sha256:abc", L"you", true, L"", L""},
        {"verified, source unknown", sha256, L"", true, L"Verified (SHA-256)", L"تم التحقق (SHA-256)"},
    };
    // The verified phrase and the source phrase are joined by four spaces. The sources "you" and
    // "server" become translated phrases, and any other source follows "From" as given. Unverified
    // text shows only the source. A value that does not parse as a checksum, such as sha256:abc,
    // gives empty text even when marked verified.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DownloadRecord d;
        d.checksum = c.checksum;
        d.checksumFrom = c.from;
        d.verified = c.verified;
        {
            LanguageScope english(false);
            EXPECT_EQ(ChecksumLine(d), c.english);
        }
        LanguageScope arabic(true);
        EXPECT_EQ(ChecksumLine(d), c.arabic) << Show(ChecksumLine(d));
    }
}

// No checksum expected because a checksum file named the file twice: the properties say so;
// an expected value's line wins over an old note.
TEST(ChecksumLine, PropertiesNoteAFileNamedTwice) {
    DownloadSnapshot d;
    // With no expected value, checksumConflict alone produces the "Not checked" sentence, which
    // names the source given there.
    d.checksumConflict = L"https://example.org/pub/SHA256SUMS";
    {
        LanguageScope english(false);
        EXPECT_EQ(PropertiesChecksumLine(d),
                  L"Not checked: https://example.org/pub/SHA256SUMS names this file twice with two values");
    }
    {
        LanguageScope arabic(true);
        EXPECT_EQ(PropertiesChecksumLine(d),
                  L"لم يُتحقق منه: https://example.org/pub/SHA256SUMS يذكر هذا الملف مرتين بقيمتين مختلفتين");
    }
    // Once a checksum and its source are set, the unverified source phrase replaces the note, even
    // though checksumConflict is still set.
    LanguageScope english(false);
    d.checksum = L"md5:900150983cd24fb0d6963f7d28e17f72";
    d.checksumFrom = L"you";
    EXPECT_EQ(PropertiesChecksumLine(d), L"Given by you");
}

// A FILETIME for a local wall-clock time, as the program stores times (UTC FILETIME).
int64_t FileTimeOfLocal(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    // The 30 seconds must not appear, since the text shows only hours and minutes.
    // SystemTimeToFileTime ignores the day-of-week field, which is left as 0.
    SYSTEMTIME local{year, month, 0, day, hour, minute, 30, 0};
    FILETIME localTime{}, utc{};
    EXPECT_TRUE(SystemTimeToFileTime(&local, &localTime));
    // Going from local time to UTC here, while DateText converts back, keeps the expected
    // wall-clock text true in any time zone. The return packs the two 32-bit halves into one count
    // of 100-nanosecond units.
    EXPECT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    return (static_cast<int64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

TEST(DateText, BothLocales) {
    // English uses an abbreviated month, a two-digit day and 12-hour time with AM/PM, with two
    // spaces before the time. Arabic starts with the right-to-left mark, puts the day first
    // without a leading zero and spells out the month. Zero and negative times give empty text.
    const int64_t afternoon = FileTimeOfLocal(2026, 3, 5, 14, 7);
    const int64_t morning = FileTimeOfLocal(2026, 12, 25, 9, 30);
    {
        LanguageScope english(false);
        EXPECT_EQ(DateText(afternoon), L"Mar 05 2026  02:07 PM");
        EXPECT_EQ(DateText(morning), L"Dec 25 2026  09:30 AM");
        EXPECT_EQ(DateText(0), L"");
        EXPECT_EQ(DateText(-5), L"");
    }
    LanguageScope arabic(true);
    EXPECT_EQ(DateText(afternoon), L"\u200F5 مارس 2026  02:07 م") << Show(DateText(afternoon));
    EXPECT_EQ(DateText(morning), L"\u200F25 ديسمبر 2026  09:30 ص") << Show(DateText(morning));
    EXPECT_EQ(DateText(0), L"");
}

}  // namespace
}  // namespace vonu
