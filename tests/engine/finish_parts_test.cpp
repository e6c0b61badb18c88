// The pieces of finishing that stand on their own: running an outside program hidden, and
// the zone mark.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/version_repair.h"
#include "engine/run_hidden.h"
#include "engine/zone_mark.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

using test::TempFolder;

std::wstring StandIn() { return ProgramFolder() + L"\\scanner_standin.exe"; }

TEST(RunHidden, ReturnsTheExitCodeAndPassesTheCommandLine) {
    TempFolder dir;
    const std::wstring exe = dir.File(L"MpCmdRun.exe");
    ASSERT_TRUE(CopyFileW(StandIn().c_str(), exe.c_str(), FALSE));
    for (int code : {0, 2, 7}) {
        SCOPED_TRACE(code);
        SetEnvironmentVariableW(L"VONU_STANDIN_EXIT", std::to_wstring(code).c_str());
        const std::wstring line = L"\"" + exe + L"\" -Scan -File \"C:\\a b\\f.zip\"";
        EXPECT_EQ(RunHidden(line, 30000), code);
        std::string args = test::ReadBytes(exe + L".args");
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / 2), line);
    }
    SetEnvironmentVariableW(L"VONU_STANDIN_EXIT", nullptr);
}

TEST(RunHidden, MissingProgramAndTimeOutGiveMinusOne) {
    EXPECT_EQ(RunHidden(L"\"C:\\no\\such\\scanner.exe\" x", 5000), -1);

    TempFolder dir;
    const std::wstring exe = dir.File(L"slow.exe");
    ASSERT_TRUE(CopyFileW(StandIn().c_str(), exe.c_str(), FALSE));
    SetEnvironmentVariableW(L"VONU_STANDIN_SLEEP_MS", L"60000");
    const ULONGLONG began = GetTickCount64();
    EXPECT_EQ(RunHidden(L"\"" + exe + L"\"", 500), -1);
    EXPECT_LT(GetTickCount64() - began, 30000u) << "the program is ended at the time-out, not awaited";
    SetEnvironmentVariableW(L"VONU_STANDIN_SLEEP_MS", nullptr);
    EXPECT_TRUE(DeleteFileW(exe.c_str())) << "the ended program no longer holds its file";
}

TEST(ZoneMark, AddressesLoseUserInformationAndLineBreaks) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } const cases[] = {
        {L"https://example.com/a.zip", L"https://example.com/a.zip"},
        {L"ftp://user:secret@files.example.com/pub/x.iso", L"ftp://files.example.com/pub/x.iso"},
        {L"https://a@b:p@c@host.test:8443/x?y@z", L"https://host.test:8443/x?y@z"},
        {L"https://host.test/path@x", L"https://host.test/path@x"},
        {L"https://host.test?q=a@b", L"https://host.test?q=a@b"},
        {L"https://me@host.test#f@g", L"https://host.test#f@g"},
        {L"http://host/a\r\nb", L"http://host/a  b"},
        {L"mailto:me@example.com", L"mailto:me@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in, c.in + wcslen(c.in)));
        EXPECT_EQ(CleanAddressForMark(c.in), c.out);
    }
}

TEST(ZoneMark, LinesInOrderAndWrittenAsUtf8) {
    EXPECT_EQ(ZoneMarkText(L"https://u:p@h.test/f", L"https://page.test/"),
              L"[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://page.test/\r\nHostUrl=https://h.test/f\r\n");
    EXPECT_EQ(ZoneMarkText(L"https://h.test/f", L""), L"[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://h.test/f\r\n");

    TempFolder dir;
    const std::wstring file = dir.File(L"report.pdf");
    test::WriteBytes(file, "%PDF");
    WriteZoneMark(file, L"https://h.test/تقرير.pdf", L"");
    // Under Wine the stream is an ordinary file of that literal name; reading it back by the
    // same name works on both.
    EXPECT_EQ(test::ReadBytes(file + L":Zone.Identifier"),
              "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://h.test/\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1.pdf\r\n");
    EXPECT_EQ(test::ReadBytes(file), "%PDF") << "the file's own data is untouched";
}

}  // namespace
}  // namespace vonu
