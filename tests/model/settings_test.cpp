/*
 * Tests how LoadSettings and SaveSettings move a DownloadManager's options to and from a UTF-16
 * settings.ini. They cover defaults that survive a missing or damaged file, clamping of numeric
 * options, and round trips of non-ASCII, quoted and blank-edged text. They also check the key
 * order of a first save and that a failed save reports itself in its WriteResult. Each test works
 * in its own TempFolder: the manager is seeded as at start-up, the file's text or raw bytes are
 * written, then LoadSettings runs. Loading is checked never to create or rewrite the file, and a
 * first save leaves out UpdateUrl and ServerLimits.
 */
#include "model/settings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "model/text_encoding.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using test::WriteUtf16File;

// A manager as start-up has it before settings.ini is read.
void PrepareDefaults(DownloadManager& m) {
    // Only the scanner pair and BaseDir are seeded here; every other field keeps what constructing
    // the manager gives it, such as MaxConn 8 and RemotePort 6800, which the missing-file test
    // checks.
    m.ScanExe = DefaultScanExe();
    m.ScanArgs = DefaultScanArgs();
    m.BaseDir = L"C:\\Users\\me\\Downloads";
}

// Writes iniText as a UTF-16 file, loads it into a freshly seeded manager and returns the manager
// by pointer, so callers bind a reference to it.
std::unique_ptr<DownloadManager> LoadFrom(const std::wstring& iniText, const TempFolder& dir) {
    WriteUtf16File(dir.File(L"settings.ini"), iniText);
    auto m = std::make_unique<DownloadManager>();
    PrepareDefaults(*m);
    LoadSettings(*m, dir.File(L"settings.ini"));
    return m;
}

TEST(Settings, DefaultScannerIsDefenderWithQuotedFile) {
    std::wstring exe = DefaultScanExe();
    // No '%' may remain, so any environment variables in the scanner's path are already expanded
    // when DefaultScanExe returns.
    EXPECT_EQ(exe.find(L'%'), std::wstring::npos) << "environment variables are expanded";
    EXPECT_NE(exe.find(L"\\Windows Defender\\MpCmdRun.exe"), std::wstring::npos);
    EXPECT_EQ(DefaultScanArgs(), L"-Scan -ScanType 3 -File \"[file]\"");
}

TEST(Settings, MissingFileKeepsDefaultsAndWritesNothing) {
    TempFolder dir;
    DownloadManager m;
    PrepareDefaults(m);
    LoadSettings(m, dir.File(L"settings.ini"));
    // With no file, every field keeps its constructed or seeded value, and the asserts below show
    // the loader creates no file.
    EXPECT_EQ(m.MaxConn, 8u);
    EXPECT_EQ(m.BaseDir, L"C:\\Users\\me\\Downloads");
    EXPECT_TRUE(m.ChecksumFiles) << "checksum files are looked for unless switched off";
    EXPECT_FALSE(m.RemoteOn) << "remote control is off unless turned on";
    EXPECT_EQ(m.RemotePort, 6800u);
    EXPECT_TRUE(m.RemoteLocalOnly);
    EXPECT_FALSE(test::FileExists(dir.File(L"settings.ini")));
}

// One clamping case: the key lines written under [Main] and the values expected after loading; a
// key left out of line keeps its default of 0.
struct ClampCase {
    const wchar_t* line;
    uint32_t maxConn, maxActive, proxyMode;
    int32_t maxPerServer;
};

TEST(Settings, NumbersAreClamped) {
    const ClampCase cases[] = {
        {L"MaxConn=0\r\nMaxActive=0\r\nProxyMode=-1\r\nMaxPerServer=-5", 1, 1, 0, 0},
        {L"MaxConn=100\r\nMaxActive=50\r\nProxyMode=7\r\nMaxPerServer=33", 32, 10, 3, 32},
        {L"MaxConn=16\r\nMaxActive=4\r\nProxyMode=2\r\nMaxPerServer=6", 16, 4, 2, 6},
        {L"MaxConn=99999999999999999999999\r\nMaxActive=-99999999999999999999", 32, 1, 0, 0},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.line);
        TempFolder dir;
        // Each case gets a fresh folder and file, so no value carries over from the case before.
        auto loaded = LoadFrom(std::wstring(L"[Main]\r\n") + c.line + L"\r\n", dir);
        const DownloadManager& m = *loaded;
        EXPECT_EQ(m.MaxConn, c.maxConn);
        EXPECT_EQ(m.MaxActive, c.maxActive);
        EXPECT_EQ(m.ProxyMode, c.proxyMode);
        EXPECT_EQ(m.MaxPerServer, c.maxPerServer);
    }
}

TEST(Settings, ValuesLoadAndEmptyStringsKeepDefaults) {
    TempFolder dir;
    auto loaded = LoadFrom(
        L"[Main]\r\nSpeedLimitKB=-20\r\nLimiterOn=5\r\nShowProgress=0\r\nShowComplete=0\r\n"
        L"BaseDir=\r\nClipboard=0\r\nMinToTray=0\r\nLanguage=ar\r\nProxy=proxy.lan:8080\r\n"
        L"ScanOn=1\r\nScanExe=\r\nScanArgs=\r\nCheckUpdates=0\r\nLastUpdateCheck=1796000000123\r\n"
        L"SkipVersion=1.3.0\r\nSound=1\r\nPacUrl=http://wpad/wpad.dat\r\nUpdateUrl=http://127.0.0.1/u.json\r\n"
        L"ServerLimits=example.com:2\r\nChecksumFiles=0\r\nRemoteOn=1\r\nRemotePort=99999\r\n"
        L"RemoteToken=abc-_XYZ\r\nRemoteLocalOnly=0\r\n",
        dir);
    DownloadManager& m = *loaded;
    EXPECT_FALSE(m.ChecksumFiles);
    EXPECT_TRUE(m.RemoteOn);
    // RemotePort=99999 is above 65535 and comes back as 65535.
    EXPECT_EQ(m.RemotePort, 65535u) << "a port is clamped to what exists";
    EXPECT_EQ(m.RemoteToken, L"abc-_XYZ");
    EXPECT_FALSE(m.RemoteLocalOnly);
    EXPECT_EQ(m.SpeedLimitKB, -20) << "the speed limit is not clamped";
    EXPECT_TRUE(m.LimiterOn) << "any non-zero value is on";
    EXPECT_FALSE(m.ShowProgress);
    EXPECT_FALSE(m.ShowComplete);
    // An empty BaseDir, ScanExe or ScanArgs keeps the value the manager held before loading, while
    // non-empty texts such as Language and Proxy replace theirs.
    EXPECT_EQ(m.BaseDir, L"C:\\Users\\me\\Downloads");
    EXPECT_FALSE(m.Clipboard);
    EXPECT_FALSE(m.MinToTray);
    EXPECT_EQ(m.Language, L"ar");
    EXPECT_EQ(m.Proxy, L"proxy.lan:8080");
    EXPECT_TRUE(m.ScanOn);
    EXPECT_EQ(m.ScanExe, DefaultScanExe());
    EXPECT_EQ(m.ScanArgs, DefaultScanArgs());
    EXPECT_FALSE(m.CheckUpdates);
    EXPECT_EQ(m.LastUpdateCheck, 1796000000123LL);
    EXPECT_EQ(m.SkipVersion, L"1.3.0");
    EXPECT_TRUE(m.Sound);
    EXPECT_EQ(m.PacUrl, L"http://wpad/wpad.dat");
    EXPECT_EQ(m.UpdateUrl, L"http://127.0.0.1/u.json");
}

TEST(Settings, ArabicFolderSurvivesSaveAndLoad) {
    TempFolder dir;
    DownloadManager m;
    PrepareDefaults(m);
    // A non-ASCII folder, a non-default count, a boolean and a negative 64-bit number must all
    // come back unchanged from one save and load.
    m.BaseDir = L"D:\\تنزيلات";
    m.MaxConn = 12;
    m.LimiterOn = true;
    m.LastUpdateCheck = -7;
    SaveSettings(m, dir.File(L"settings.ini"));

    DownloadManager back;
    PrepareDefaults(back);
    LoadSettings(back, dir.File(L"settings.ini"));
    EXPECT_EQ(back.BaseDir, L"D:\\تنزيلات");
    EXPECT_EQ(back.MaxConn, 12u);
    EXPECT_TRUE(back.LimiterOn);
    EXPECT_EQ(back.LastUpdateCheck, -7);
}

// The profile functions drop one pair of quotes around a value and the blanks at its ends:
// texts typed that way still come back as typed.
TEST(Settings, QuotedAndBlankEdgedTextsComeBackAsTyped) {
    const wchar_t* typed[] = {L"\"[file]\"", L"'[file]'", L" -x \"[file]\" ", L"\"a\" b \"c\"", L"\"", L"plain \"[file]\""};
    for (const wchar_t* args : typed) {
        SCOPED_TRACE(WideToUtf8(args));
        TempFolder dir;
        DownloadManager m;
        PrepareDefaults(m);
        m.ScanArgs = args;
        m.Proxy = args;
        // Saving must succeed, or the load below would only show the seeded defaults.
        ASSERT_TRUE(SaveSettings(m, dir.File(L"settings.ini")).ok);
        DownloadManager back;
        PrepareDefaults(back);
        LoadSettings(back, dir.File(L"settings.ini"));
        EXPECT_EQ(back.ScanArgs, args);
        EXPECT_EQ(back.Proxy, args);
    }
}

TEST(Settings, AFailedSaveSaysSo) {
    TempFolder dir;
    DownloadManager m;
    PrepareDefaults(m);
    // A folder where the file must go: nothing can be written there, even as root.
    ASSERT_TRUE(CreateDirectoryW(dir.File(L"settings.ini").c_str(), nullptr));
    // The failure is reported in the returned WriteResult, with ok false and a non-empty error
    // text.
    const WriteResult saved = SaveSettings(m, dir.File(L"settings.ini"));
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.error.empty());
}

TEST(Settings, FirstSaveCreatesUtf16FileWithMainSectionInWriterOrder) {
    TempFolder dir;
    DownloadManager m;
    PrepareDefaults(m);
    // UpdateUrl is set in memory only to show that a save does not write it.
    m.UpdateUrl = L"http://never.written/";
    SaveSettings(m, dir.File(L"settings.ini"));
    std::string bytes = ReadBytes(dir.File(L"settings.ini"));
    ASSERT_GE(bytes.size(), 2u);
    // The file must begin with the two-byte UTF-16 byte-order mark.
    ASSERT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    // The rest of the bytes are read back as 16-bit code units; (size - 2) / 2 drops a trailing
    // odd byte.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_EQ(text.rfind(L"[Main]\r\n", 0), 0u) << "the file starts with the section";
    EXPECT_EQ(text.find(L"UpdateUrl"), std::wstring::npos);
    EXPECT_EQ(text.find(L"ServerLimits"), std::wstring::npos);
    const wchar_t* order[] = {L"MaxConn=8",     L"MaxActive=3",   L"SpeedLimitKB=0", L"LimiterOn=0",
                              L"ShowProgress=1", L"ShowComplete=1", L"BaseDir=",       L"Clipboard=1",
                              L"MinToTray=1",   L"Language=",     L"ProxyMode=0",    L"Proxy=",
                              L"ScanOn=0",      L"ScanExe=",      L"ScanArgs=",      L"CheckUpdates=1",
                              L"LastUpdateCheck=0", L"SkipVersion=", L"Sound=0",     L"MaxPerServer=0",
                              L"PacUrl=",       L"ChecksumFiles=1", L"RemoteOn=0",     L"RemotePort=6800",
                              L"RemoteToken=",  L"RemoteLocalOnly=1"};
    size_t at = 0;
    for (const wchar_t* key : order) {
        SCOPED_TRACE(key);
        // Each key is searched right after a line break and from the end of the last match, so
        // keys must appear in this order, and "Proxy=" cannot match inside "ProxyMode=0".
        size_t found = text.find(std::wstring(L"\r\n") + key, at);
        ASSERT_NE(found, std::wstring::npos);
        // Moving one past the match start lets the next search begin inside the matched line,
        // while its own leading line break stays findable.
        at = found + 1;
    }
}

TEST(Settings, UpdateUrlSurvivesEverySave) {
    TempFolder dir;
    // The file is written once; each of the three rounds loads it, changes UpdateUrl in memory and
    // saves, and the next round must still read the first address.
    WriteUtf16File(dir.File(L"settings.ini"), L"[Main]\r\nUpdateUrl=http://127.0.0.1:9/update.json\r\n");
    for (int i = 0; i < 3; ++i) {
        DownloadManager m;
        PrepareDefaults(m);
        LoadSettings(m, dir.File(L"settings.ini"));
        EXPECT_EQ(m.UpdateUrl, L"http://127.0.0.1:9/update.json");
        m.UpdateUrl = L"http://changed.in.memory/";
        SaveSettings(m, dir.File(L"settings.ini"));
    }
}

// Damaged files load with defaults and clamps, never crash, and are left as they are.
TEST(Settings, BadFilesLoadWithDefaultsAndAreNotRewritten) {
    // 5000 characters, far more than the lengths the checks below allow for BaseDir and Language.
    const std::wstring longValue(5000, L'x');
    struct Case {
        const char* name;
        std::string bytes;
    };
    auto utf16 = [](const std::wstring& t) {
        // Prefixes the byte-order mark and appends the text's 16-bit units as raw bytes.
        std::string b = "\xFF\xFE";
        b.append(reinterpret_cast<const char*>(t.data()), t.size() * 2);
        return b;
    };
    std::string truncated = utf16(L"[Main]\r\nMaxConn=4\r\nMaxActive=5\r\nShowProgr");
    truncated.pop_back();  // cut in the middle of a UTF-16 code unit
    const Case cases[] = {
        {"truncated", truncated},
        {"ansi", "[Main]\r\nMaxConn=4\r\nMaxActive=5\r\nShowProgress=abc\r\nProxyMode=x7\r\n"},
        {"garbage numbers", std::string("")},
        {"over-long strings", utf16(L"[Main]\r\nMaxConn=4\r\nMaxActive=5\r\nBaseDir=" + longValue +
                                    L"\r\nLanguage=" + longValue + L"\r\n")},
        {"binary", std::string("\x00\x01\xFF\xFE[\x00M\x00", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::string bytes = c.bytes;
        if (std::string(c.name) == "garbage numbers")
            bytes = utf16(L"[Main]\r\nMaxConn=4\r\nMaxActive=5\r\nShowProgress=yes\r\nCheckUpdates=\r\n"
                          L"LastUpdateCheck=soon\r\nMaxPerServer=--3\r\nSpeedLimitKB=12kb\r\n");
        // Raw bytes go to disk unchanged, so a file without a byte-order mark or with an odd
        // length reaches LoadSettings as it is.
        WriteBytes(dir.File(L"settings.ini"), bytes);
        DownloadManager m;
        PrepareDefaults(m);
        LoadSettings(m, dir.File(L"settings.ini"));
        // Whatever the damage, MaxConn stays in 1 to 32 and MaxActive in 1 to 10.
        EXPECT_GE(m.MaxConn, 1u);
        EXPECT_LE(m.MaxConn, 32u);
        EXPECT_GE(m.MaxActive, 1u);
        EXPECT_LE(m.MaxActive, 10u);
        EXPECT_LE(m.BaseDir.size(), 519u) << "read into a buffer of 520 characters";
        EXPECT_LE(m.Language.size(), 1023u);
        EXPECT_EQ(test::ReadBytes(dir.File(L"settings.ini")), bytes) << "loading never rewrites the file";
        // Every case but the binary one still yields the MaxConn and MaxActive written before the
        // damage.
        if (std::string(c.name) != "binary") {
            EXPECT_EQ(m.MaxConn, 4u);
            EXPECT_EQ(m.MaxActive, 5u);
            EXPECT_TRUE(m.ShowProgress) << "an unreadable boolean keeps its default";
        }
        if (std::string(c.name) == "garbage numbers") {
            EXPECT_TRUE(m.CheckUpdates);
            // "soon" and "--3" read as 0, and an empty CheckUpdates keeps its default of true.
            EXPECT_EQ(m.LastUpdateCheck, 0);
            EXPECT_EQ(m.MaxPerServer, 0);
            // "12kb" gives 12, the number before the letters.
            EXPECT_EQ(m.SpeedLimitKB, 12) << "a leading number is read as the profile functions do";
        }
    }
}

}  // namespace
}  // namespace vonu
