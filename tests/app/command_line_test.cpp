/*
 * Checks ParseCommandLine on raw command-line strings, and the two language choosers on pairs of a
 * setting and a Windows UI language, without starting any process. The old switches (host,
 * restart, tray, updated) are found as case-sensitive substrings anywhere in the line. Addresses
 * and the add options are read only as whole arguments, and once the line holds any of them the
 * switches are read only from the other arguments. Each test is a table of cases run in a loop,
 * with SCOPED_TRACE naming the row that fails.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "l10n/language.h"

namespace vonu {
namespace {

TEST(CommandLine, SwitchesAreSubstringsAnywhere) {
    struct Case {
        const wchar_t* line;
        bool host, restart, tray, updated;
    } const cases[] = {
        {L"\"C:\\Vonu\\Vonu.exe\"", false, false, false, false},
        {L"Vonu.exe /tray", false, false, true, false},
        {L"Vonu.exe /restart /updated", false, true, false, true},
        {L"Vonu.exe /tray chrome-extension://abcdefghijklmnop/", true, false, true, false},
        {L"Vonu.exe --parent-window=0 chrome-extension://id/ /tray", true, false, true, false},
        {L"Vonu.exe C:\\x\\manifest.json integration@vonu.app", true, false, false, false},
        {L"Vonu.exe /TRAY /Restart Chrome-Extension://x/", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandLine r = ParseCommandLine(c.line);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.restart, c.restart);
        EXPECT_EQ(r.tray, c.tray);
        EXPECT_EQ(r.updated, c.updated);
    }
}

// Addresses are whole arguments with a download scheme; what they hold never turns a switch
// on, and a line without addresses or add options is searched whole as before.
TEST(CommandLine, AddressesAreWholeArgumentsAndLeaveTheSwitchesAlone) {
    // refused counts the arguments that were turned away as addresses. requested is on when there
    // is any address, any refused argument or any add option.
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> addresses;
        size_t refused;
        bool requested, restart, tray;
    } const cases[] = {
        {L"Vonu.exe http://h/a.zip", {L"http://h/a.zip"}, 0, true, false, false},
        {L"Vonu.exe HTTPS://h/a.zip ftp://h/b.iso", {L"HTTPS://h/a.zip", L"ftp://h/b.iso"}, 0, true, false, false},
        {L"Vonu.exe http://h/restart/tray.zip", {L"http://h/restart/tray.zip"}, 0, true, false, false},
        {L"Vonu.exe /tray http://h/a.zip", {L"http://h/a.zip"}, 0, true, false, true},
        {L"\"C:\\Program Files\\Vonu\\Vonu.exe\" \"http://h/a b.zip\"", {}, 1, true, false, false},
        {L"Vonu.exe xhttp://h/a.zip", {}, 1, true, false, false},
        {L"Vonu.exe mailto:me@h", {}, 0, false, false, false},
        {L"Vonu.exe http://", {}, 1, true, false, false},
        {L"Vonu.exe file:///C:/a.zip http://h/b", {L"http://h/b"}, 1, true, false, false},
        {L"Vonu.exe www.h.com/a.zip", {}, 0, false, false, false},
        {L"Vonu.exe /restart/tray", {}, 0, false, true, true},
        {L"Vonu.exe --x=/tray", {}, 0, false, false, true},
        {L"Vonu.exe /later", {}, 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine r = ParseCommandLine(c.line);
        // Every row here has no browser origin, so host stays off throughout.
        EXPECT_FALSE(r.host);
        EXPECT_EQ(r.add.addresses, c.addresses);
        EXPECT_EQ(r.add.refused.size(), c.refused);
        EXPECT_EQ(r.add.requested, c.requested);
        EXPECT_EQ(r.restart, c.restart);
        EXPECT_EQ(r.tray, c.tray);
    }
}

TEST(CommandLine, AddOptionsAreWholeArguments) {
    // The quotes around "/folder=..." are removed and the space is kept. /start and /later are
    // both recorded; the parser does not refuse the pair.
    const CommandLine r = ParseCommandLine(
        L"Vonu.exe \"/folder=C:\\My Files\" /name=x.bin /queue=Night /checksum=sha256:00 /input=list.txt /start "
        L"/later http://h/a");
    EXPECT_EQ(r.add.folder, L"C:\\My Files");
    EXPECT_EQ(r.add.name, L"x.bin");
    EXPECT_EQ(r.add.queue, L"Night");
    EXPECT_EQ(r.add.checksum, L"sha256:00");
    EXPECT_EQ(r.add.input, L"list.txt");
    EXPECT_TRUE(r.add.start);
    EXPECT_TRUE(r.add.later);
    // Only whole arguments: a switch inside another argument is no option.
    const CommandLine other = ParseCommandLine(L"Vonu.exe /started x/later /Folder=C:\\x");
    EXPECT_FALSE(other.add.requested);
    EXPECT_FALSE(other.add.start);
    EXPECT_FALSE(other.add.later);
    EXPECT_TRUE(other.add.folder.empty());
    // The browser's start never reaches the add: the host runs first.
    const CommandLine host = ParseCommandLine(L"Vonu.exe chrome-extension://id/ http://h/a");
    EXPECT_TRUE(host.host);
    EXPECT_FALSE(host.add.requested);
}

TEST(Language, SettingWinsOverTheUserInterfaceLanguage) {
    const LANGID arabicWindows = MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_EGYPT);
    const LANGID englishWindows = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    struct Case {
        const wchar_t* setting;
        LANGID ui;
        bool arabic;
    } const cases[] = {
        {L"ar", englishWindows, true},  {L"en", arabicWindows, false}, {L"", arabicWindows, true},
        {L"", englishWindows, false},   {L"fr", arabicWindows, true},  {L"AR", englishWindows, false},
        {L"", MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_SAUDI_ARABIA), true},
    };
    // An explicit "ar" or "en" wins over Windows. An empty setting follows any Arabic sublanguage.
    // "fr" falls back to the UI language, giving Arabic on Arabic Windows. "AR" is not taken as
    // "ar".
    for (const Case& c : cases) {
        // Each wide character is narrowed one by one, which keeps the ASCII settings in this table
        // readable in the trace.
        SCOPED_TRACE(testing::Message() << "setting '" << std::string(c.setting, c.setting + wcslen(c.setting))
                                        << "' ui " << c.ui);
        EXPECT_EQ(ChooseArabicInterface(c.setting, c.ui), c.arabic);
    }
}

// Setup, the uninstaller and the host read the stored value themselves: only an empty one
// follows Windows, and a value the program never writes reads as English.
TEST(Language, StoredValueOutsideTheProgram) {
    const LANGID arabicWindows = MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_EGYPT);
    const LANGID englishWindows = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    struct Case {
        const wchar_t* stored;
        LANGID ui;
        bool arabic;
    } const cases[] = {
        {L"ar", englishWindows, true},  {L"ar", arabicWindows, true},   {L"en", arabicWindows, false},
        {L"", arabicWindows, true},     {L"", englishWindows, false},   {L"fr", arabicWindows, false},
        {L"AR", arabicWindows, false},  {L"ar ", arabicWindows, false}, {L"fr", englishWindows, false},
    };
    // Unlike ChooseArabicInterface, only the exact "ar" is Arabic here. "fr" on Arabic Windows
    // reads as English, and so do "AR" and "ar " with its trailing space.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored '" << std::string(c.stored, c.stored + wcslen(c.stored))
                                        << "' ui " << c.ui);
        EXPECT_EQ(StoredLanguageIsArabic(c.stored, c.ui), c.arabic);
    }
}

}  // namespace
}  // namespace vonu
