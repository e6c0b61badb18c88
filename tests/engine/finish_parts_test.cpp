// The pieces of finishing that stand on their own: running an outside program hidden, the
// zone mark, and the digests of the checksum check.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/version_repair.h"
#include "engine/file_digest.h"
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

namespace vonu {
namespace {

// The published test vectors of each algorithm (empty input, "abc", a million "a"), through
// the system's providers, from memory and from a file read in pieces.
TEST(FileDigest, KnownVectorsFromMemoryAndFromAFile) {
    struct Case {
        DigestAlgorithm algorithm;
        std::string input;
        const wchar_t* hex;
    };
    const std::string million(1000000, 'a');
    const Case cases[] = {
        {DigestAlgorithm::Md5, "", L"d41d8cd98f00b204e9800998ecf8427e"},
        {DigestAlgorithm::Md5, "abc", L"900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::Sha1, "", L"da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {DigestAlgorithm::Sha1, "abc", L"a9993e364706816aba3e25717850c26c9cd0d89d"},
        {DigestAlgorithm::Sha1, million, L"34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {DigestAlgorithm::Sha256, "", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestAlgorithm::Sha256, "abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::Sha256, million, L"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {DigestAlgorithm::Sha512, "",
         L"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
         L"63b931bd47417a81a538327af927da3e"},
        {DigestAlgorithm::Sha512, "abc",
         L"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
         L"454d4423643ce80e2a9ac94fa54ca49f"},
    };
    TempFolder dir;
    const std::atomic<bool> running{false};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << DigestAlgorithmName(c.algorithm) << " of " << c.input.size() << " bytes");
        const auto fromMemory = DigestOfBytes(c.algorithm, c.input);
        ASSERT_TRUE(fromMemory);
        EXPECT_EQ(HexText(*fromMemory), c.hex);
        const std::wstring path = dir.File(L"input.bin");
        test::WriteBytes(path, c.input);
        int64_t last = -1;
        const FileDigestResult r = DigestOfFile(path, c.algorithm, running, [&](int64_t done) { last = done; });
        ASSERT_TRUE(r.ok) << std::string(r.error.begin(), r.error.end());
        EXPECT_EQ(HexText(r.digest), c.hex);
        EXPECT_EQ(last, c.input.empty() ? -1 : static_cast<int64_t>(c.input.size())) << "progress ends at the size";
    }
    EXPECT_FALSE(DigestOfBytes(DigestAlgorithm::None, "abc"));
}

// The stop flag is looked at before every piece: set before, nothing is read; set after the
// first piece of a 5 MiB file, the check ends there.
TEST(FileDigest, StopEndsTheCheckAndAMissingFileIsASentence) {
    TempFolder dir;
    const std::wstring path = dir.File(L"five.bin");
    test::WriteBytes(path, std::string(5 << 20, 'x'));
    std::atomic<bool> cancel{true};
    int calls = 0;
    FileDigestResult r = DigestOfFile(path, DigestAlgorithm::Sha256, cancel, [&](int64_t) { ++calls; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(calls, 0);

    cancel = false;
    r = DigestOfFile(path, DigestAlgorithm::Sha256, cancel, [&](int64_t done) {
        ++calls;
        EXPECT_EQ(done, 1 << 20);
        cancel = true;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 1);

    cancel = false;
    r = DigestOfFile(dir.File(L"absent.bin"), DigestAlgorithm::Sha256, cancel, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.error.rfind(L"Cannot read the file to check it: ", 0), 0u);
}

}  // namespace
}  // namespace vonu
