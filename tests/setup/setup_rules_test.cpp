// The setup program's rules that need no installation: its command line, the install folder
// checks and the Browse rule, the space lines, its text table, which folder the uninstaller
// removes and how it deletes itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "model/data_folder.h"
#include "model/text_case.h"
#include "setup/carried_files.h"
#include "setup/install_folder.h"
#include "setup/setup_command_line.h"
#include "setup/setup_texts.h"
#include "setup/uninstall_steps.h"
#include "setup/uninstaller.h"
#include "tests/support/language_scope.h"
#include "tests/support/temp_folder.h"

namespace vonu {
namespace {

// Each row gives a raw command line and the fields ParseSetupCommandLine must fill. An empty
// string means the switch was absent. The first token is the program path, so switch-like text
// inside a quoted path adds nothing (third row). A quoted /dir value is kept whole. An
// unterminated quote runs to the end of the line. Look-alike switches such as /uninstalled or
// /elevatedx, and a /dir with no "=", set nothing.
TEST(SetupCommandLine, ReadsSwitchesAndKeepsQuotedValuesWhole) {
    // The expected fields, in the same order as the values in each table row.
    struct Case {
        const wchar_t* line;
        bool uninstall, elevated;
        const wchar_t *lang, *dir, *desktop, *startMenu, *autorun;
    };
    const Case cases[] = {
        {L"\"C:\\x\\Vonu-Setup.exe\" /elevated /lang=ar /dir=\"C:\\My Apps\\Vonu\" /desktop=0 /startmenu=1 /autorun=0",
         false, true, L"ar", L"C:\\My Apps\\Vonu", L"0", L"1", L"0"},
        // A folder that holds switch-like text does not add switches of its own.
        {L"\"C:\\x\\Vonu-Setup.exe\" /elevated /dir=\"C:\\x /autorun=1 /uninstall\" /autorun=0", false, true, L"",
         L"C:\\x /autorun=1 /uninstall", L"", L"", L"0"},
        {L"\"C:\\a /uninstall /elevated\\Vonu-Setup.exe\"", false, false, L"", L"", L"", L"", L""},
        {L"\"C:\\Apps\\Vonu\\Uninstall.exe\" /uninstall", true, false, L"", L"", L"", L"", L""},
        {L"Vonu-Setup.exe /uninstall /dir=C:\\Vonu /lang=en", true, false, L"en", L"C:\\Vonu", L"", L"", L""},
        {L"Vonu-Setup.exe /dir=\"C:\\unterminated", false, false, L"", L"C:\\unterminated", L"", L"", L""},
        {L"Vonu-Setup.exe /uninstalled /elevatedx /dir", false, false, L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        // Prints the failing command line with any failed expectation, so the row that broke can
        // be found.
        SCOPED_TRACE(testing::Message() << c.line);
        const SetupCommandLine got = ParseSetupCommandLine(c.line);
        EXPECT_EQ(got.uninstall, c.uninstall);
        EXPECT_EQ(got.elevated, c.elevated);
        EXPECT_EQ(got.lang, c.lang);
        EXPECT_EQ(got.dir, c.dir);
        EXPECT_EQ(got.desktop, c.desktop);
        EXPECT_EQ(got.startMenu, c.startMenu);
        EXPECT_EQ(got.autorun, c.autorun);
    }
    std::wstring out;
    // QuotedSwitch wraps the value in double quotes after "/name=", so a folder with spaces stays
    // one value when the command line is parsed again.
    EXPECT_TRUE(QuotedSwitch(L"dir", L"C:\\My Apps\\Vonu", &out));
    EXPECT_EQ(out, L"/dir=\"C:\\My Apps\\Vonu\"");
    // A value that holds a double quote is refused. Its quote would end the value early, and the
    // rest would read as new switches like /autorun=1.
    EXPECT_FALSE(QuotedSwitch(L"dir", L"C:\\x\" /autorun=1", &out));
}

TEST(InstallFolder, TakesOnlyFullPathsThatNameOneFolder) {
    // Passed as the length of the longest name setup will put inside the folder, so the length
    // rule counts the folder plus that name.
    constexpr size_t kLongest = 40;
    // deep is 225 characters, which passes on its own. Adding a separator and a 40-character name
    // makes 266, which the check refuses. tooLong is 303 characters and is refused by itself.
    const std::wstring deep = L"C:\\" + std::wstring(222, L'a');  // a path of its own, but not with its files
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'b');
    struct Case {
        std::wstring typed;
        const wchar_t* folder;  // null: refused
        const wchar_t* reasonStart;
    };
    // Blank input is refused with no reason at all. Paths that are relative, drive-relative, drive
    // roots, above the root, in a device namespace, or a bare server or share are refused as not
    // full. A trailing dot or space in a name falls under the device-name reason. Accepted input
    // comes back with trailing separators and spaces trimmed, forward slashes turned to
    // backslashes, dots resolved and letter case kept.
    const Case cases[] = {
        {L"", nullptr, L""},
        {L"  \\\\ ", nullptr, L""},
        {L"Vonu", nullptr, L"Type the full path"},
        {L"C:", nullptr, L"Type the full path"},
        {L"C:foo", nullptr, L"Type the full path"},
        {L"\\foo", nullptr, L"Type the full path"},
        {L"C:\\", nullptr, L"Type the full path"},
        {L"C:\\Vonu\\..\\..", nullptr, L"Type the full path"},
        {L"\\\\?\\C:\\Vonu", nullptr, L"Type the full path"},
        {L"\\\\.\\C:\\Vonu", nullptr, L"Type the full path"},
        {L"\\\\server", nullptr, L"Type the full path"},
        {L"\\\\server\\share", nullptr, L"Type the full path"},
        {L"C:\\Apps\\Vo\"nu", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps\\<Vonu>", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps|Vonu", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps\\Vonu*", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps\\Vonu?", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps\\Vonu:stream", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps\\Vo\tnu", nullptr, L"A folder name cannot contain"},
        {L"C:\\Apps\\CON", nullptr, L"A folder name cannot be a device name"},
        {L"C:\\nul.txt\\Vonu", nullptr, L"A folder name cannot be a device name"},
        {L"C:\\Apps\\com1 \\Vonu", nullptr, L"A folder name cannot be a device name"},
        {L"C:\\Apps.\\Vonu", nullptr, L"A folder name cannot be a device name"},
        {L"C:\\Apps \\Vonu", nullptr, L"A folder name cannot be a device name"},
        {L"C:\\Vonu...", nullptr, L"A folder name cannot be a device name"},
        {deep, nullptr, L"This path is too long"},
        {tooLong, nullptr, L"This path is too long"},
        {L"C:\\Program Files\\Vonu\\\\  ", L"C:\\Program Files\\Vonu", L""},
        {L"C:/Tools/Vonu", L"C:\\Tools\\Vonu", L""},
        {L"c:\\Apps\\.\\old\\..\\Vonu", L"c:\\Apps\\Vonu", L""},
        {L"C:\\Apps\\console\\Vonu.app", L"C:\\Apps\\console\\Vonu.app", L""},
        {L"\\\\server\\share\\Vonu", L"\\\\server\\share\\Vonu", L""},
        {L"D:\\ڤونو", L"D:\\ڤونو", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "typed: " << c.typed);
        const FolderCheck got = CheckInstallFolder(c.typed, kLongest);
        // ok must be true exactly when the row names a folder.
        EXPECT_EQ(got.ok, c.folder != nullptr);
        if (c.folder) {
            EXPECT_EQ(got.folder, c.folder);
        }
        EXPECT_TRUE(got.reason.starts_with(c.reasonStart)) << got.reason;
        // starts_with with an empty prefix is always true. This line is what makes an empty
        // expected reason mean an empty actual reason.
        EXPECT_EQ(got.reason.empty(), std::wstring_view(c.reasonStart).empty());
    }

    test::TempFolder temp;
    // A plain file named Vonu stands where the folder would go, which gets a reason of its own.
    test::WriteBytes(temp.File(L"Vonu"), "a file, not a folder");
    const FolderCheck inTheWay = CheckInstallFolder(temp.File(L"Vonu"), kLongest);
    EXPECT_FALSE(inTheWay.ok);
    EXPECT_TRUE(inTheWay.reason.starts_with(L"A file of this name is in the way")) << inTheWay.reason;
    // An existing folder is accepted here, and its trailing backslash is trimmed. Files already in
    // it are judged separately by ForeignFiles.
    const FolderCheck existing = CheckInstallFolder(temp.path() + L"\\", kLongest);
    EXPECT_TRUE(existing.ok);
}

// The system's own folders of this prefix: Windows and everything in it, and the roots that
// programs and the user's files share (a folder of its own inside them is fine).
TEST(InstallFolder, RefusesTheSystemsOwnFolders) {
    constexpr size_t kLongest = 40;
    const std::wstring windowsReason = L"Vonu cannot be installed in the Windows folder.";
    const std::wstring sharedReason = L"This folder is shared with other programs or files.";
    const std::wstring windows = KnownFolderPath(FOLDERID_Windows);
    ASSERT_FALSE(windows.empty());
    std::wstring upper = windows;
    // An uppercase copy of the Windows path shows the comparison ignores letter case.
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // Windows itself, any folder below it, and a path whose ".." still resolves inside Windows are
    // all refused.
    std::vector<std::pair<std::wstring, std::wstring>> refused = {
        {windows, windowsReason},
        {upper + L"\\", windowsReason},
        {windows + L"\\System32\\Vonu", windowsReason},
        {windows + L"\\Temp\\..\\Vonu", windowsReason},
    };
    // A sibling whose name only begins with the Windows path, and a path that ".." leads out of
    // Windows, are both accepted. So containment is judged whole name by whole name after
    // resolving.
    std::vector<std::wstring> taken = {windows + L"2\\Vonu", windows + L"\\..\\Tools\\Vonu"};
    std::vector<std::wstring> shared = {UserProgramsFolder()};
    for (const GUID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramData, &FOLDERID_Profile})
        shared.push_back(KnownFolderPath(*id));
    for (const std::wstring& root : shared) {
        if (root.empty()) continue;
        refused.push_back({root, sharedReason});
        refused.push_back({root + L"\\", sharedReason});
        // root\Vonu\.. resolves back to the root itself, so it is refused like the root.
        refused.push_back({root + L"\\Vonu\\..", sharedReason});
        // A folder of its own inside a shared root is accepted.
        taken.push_back(root + L"\\Vonu");
        wchar_t shortForm[MAX_PATH] = {};
        // GetShortPathNameW returns 0 on failure, and a count of MAX_PATH or more when the buffer
        // is too small. Only a written short form that differs from the long one is tested, and it
        // must be refused like the long form.
        const DWORD n = GetShortPathNameW(root.c_str(), shortForm, MAX_PATH);
        if (n > 0 && n < MAX_PATH && !EqualsNoCase(shortForm, root)) refused.push_back({shortForm, sharedReason});
    }
    for (const auto& [typed, reason] : refused) {
        SCOPED_TRACE(testing::Message() << "typed: " << typed);
        const FolderCheck got = CheckInstallFolder(typed, kLongest);
        EXPECT_FALSE(got.ok);
        EXPECT_TRUE(got.reason.starts_with(reason)) << got.reason;
    }
    for (const std::wstring& typed : taken) {
        SCOPED_TRACE(testing::Message() << "typed: " << typed);
        const FolderCheck got = CheckInstallFolder(typed, kLongest);
        EXPECT_TRUE(got.ok) << got.reason;
    }
    // The drive root stays refused as no folder of its own.
    EXPECT_TRUE(CheckInstallFolder(windows.substr(0, 3), kLongest).reason.starts_with(L"Type the full path"));
}

// The files in a folder that no installation of Vonu put there: the carried files, the
// uninstaller, the host manifests and the leftovers of an interrupted installation are
// Vonu's, in any letter case; anything else is named, at any depth, up to the count asked.
TEST(InstallFolder, ForeignFilesAreWhatNoInstallationWrote) {
    test::TempFolder temp;
    const std::vector<std::wstring> carried = CarriedNames();
    ASSERT_GE(carried.size(), 2u);
    std::vector<std::wstring> folders = SubfoldersOf(carried);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) CreateDirectoryW(temp.File(*it).c_str(), nullptr);
    for (const std::wstring& name : carried) test::WriteBytes(temp.File(name), "vonu");
    // Vonu's own names count in any case: an uppercase uninstaller, leftovers with .new, .old.exe
    // or .tmp, and the host manifests.
    for (const std::wstring& name : {std::wstring(L"UNINSTALL.EXE"), std::wstring(L"Vonu.exe.new"),
                                     std::wstring(L"Vonu.old.exe"), std::wstring(L"com.vonu.downloader.json"),
                                     std::wstring(L"com.vonu.downloader.firefox.json.tmp")})
        test::WriteBytes(temp.File(name), "vonu");
    EXPECT_TRUE(ForeignFiles(temp.path(), carried, 10).empty());

    CreateDirectoryW(temp.File(L"game").c_str(), nullptr);
    // A carried name plus ".bak" is foreign, since only exact names count. A file in a subfolder
    // is reported by its relative path.
    const std::vector<std::wstring> others = {L"readme.txt", carried[1] + L".bak", L"game\\data.pak"};
    for (const std::wstring& name : others) test::WriteBytes(temp.File(name), "not vonu's");
    std::vector<std::wstring> found = ForeignFiles(temp.path(), carried, 10);
    // The order of the results is not fixed, so both lists are sorted before they are compared.
    std::sort(found.begin(), found.end());
    std::vector<std::wstring> want = others;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
    // The count asked caps the list at two even though three foreign files exist.
    EXPECT_EQ(ForeignFiles(temp.path(), carried, 2).size(), 2u);
    // A folder that does not exist yields an empty list rather than a failure.
    EXPECT_TRUE(ForeignFiles(temp.File(L"missing"), carried, 10).empty());
}

TEST(InstallFolder, BrowseAddsVonuOnceAndSpaceLinesUseTheirUnits) {
    // Browse appends \Vonu, but not to a folder already named Vonu in any letter case. A drive
    // root gets no doubled separator.
    EXPECT_EQ(WithVonuFolder(L"C:\\Tools"), L"C:\\Tools\\Vonu");
    EXPECT_EQ(WithVonuFolder(L"C:\\Tools\\"), L"C:\\Tools\\Vonu");
    EXPECT_EQ(WithVonuFolder(L"C:\\Tools\\vONu"), L"C:\\Tools\\vONu");
    EXPECT_EQ(WithVonuFolder(L"D:\\"), L"D:\\Vonu");

    // 3565158 bytes is 3.39999 MB in binary units, shown to one decimal as 3.4 MB.
    EXPECT_EQ(SpaceText(3 * 1048576ull + 419430, false), L"3.4 MB");
    // One byte below 1 GB still shows in MB, as 1024.0. GB starts at exactly 1073741824 bytes.
    EXPECT_EQ(SpaceText(1073741823ull, false), L"1024.0 MB");
    EXPECT_EQ(SpaceText(1073741824ull * 3 / 2, false), L"1.5 GB");
    // The Arabic form starts with U+200F, the right-to-left mark, and uses the Arabic unit names.
    EXPECT_EQ(SpaceText(3 * 1048576ull + 419430, true), L"\u200F3.4 م.ب");
    EXPECT_EQ(SpaceText(1073741824ull * 3 / 2, true), L"\u200F1.5 ج.ب");

    test::TempFolder temp;
    // A folder that does not exist yet asks its nearest existing parent.
    EXPECT_TRUE(FreeSpaceFor(temp.path() + L"\\not\\yet\\there").has_value());
}

TEST(SetupTexts, ArabicRowsOnlyWithTheFlagAndNeverForTheEmptyText) {
    {
        // Arabic rows apply only inside this block.
        test::LanguageScope arabic(true);
        EXPECT_STREQ(SetupText(L"Vonu Setup"), L"إعداد ڤونو");
        EXPECT_STREQ(SetupText(L"Close Vonu, then try again."), L"أغلق ڤونو ثم حاول مرة أخرى.");
        // The empty text maps to the empty text, never to a row.
        EXPECT_STREQ(SetupText(L""), L"");
        // A text with no row comes back unchanged.
        EXPECT_STREQ(SetupText(L"No such row"), L"No such row");
        EXPECT_NE(std::wstring(LicenceIntro()), L"");
        // FillIn puts the argument where the translated row has %s.
        EXPECT_EQ(FillIn(SetupText(L"Version %s"), L"1.2.0"), L"الإصدار 1.2.0");
    }
    test::LanguageScope english(false);
    EXPECT_STREQ(SetupText(L"Vonu Setup"), L"Vonu Setup");
    EXPECT_STREQ(LicenceIntro(), L"");
}

TEST(Uninstaller, RemovesTheRecordedInstallationUnlessItIsTheInstalledUninstaller) {
    // When the running program is an Uninstall.exe, in any letter case, its own folder wins over
    // the recorded one.
    EXPECT_EQ(FolderToUninstall(L"C:\\Apps\\Vonu\\Uninstall.exe", L"D:\\Other\\Vonu"), L"C:\\Apps\\Vonu");
    EXPECT_EQ(FolderToUninstall(L"C:\\Apps\\Vonu\\UNINSTALL.EXE", L""), L"C:\\Apps\\Vonu");
    // Vonu-Setup.exe /uninstall from the Downloads folder never takes Downloads for the installation.
    EXPECT_EQ(FolderToUninstall(L"C:\\Users\\u\\Downloads\\Vonu-Setup.exe", L"C:\\Apps\\Vonu"), L"C:\\Apps\\Vonu");
    // A setup program started from elsewhere with no recorded installation gets an empty folder,
    // meaning there is nothing to remove.
    EXPECT_EQ(FolderToUninstall(L"C:\\Users\\u\\Downloads\\Vonu-Setup.exe", L""), L"");

    EXPECT_EQ(SelfDeleteCommand(L"C:\\windows\\system32", L"C:\\Temp\\Vonu-Uninstall.exe"),
              L"\"C:\\windows\\system32\\cmd.exe\" /c \"\"C:\\windows\\system32\\ping.exe\" 127.0.0.1 -n 3 > nul & "
              L"del /f /q \"C:\\Temp\\Vonu-Uninstall.exe\"\"");
}

TEST(CarriedFiles, ProgramFirstAndEveryFolderBeforeItsParent) {
    ASSERT_FALSE(CarriedFiles().empty());
    // The program is the first carried file, under resource 3000.
    EXPECT_EQ(CarriedFiles().front().resource, 3000);
    EXPECT_STREQ(CarriedFiles().front().name, L"Vonu.exe");
    const std::vector<std::wstring> folders = SubfoldersOf(CarriedNames());
    for (const CarriedFile& f : CarriedFiles()) {
        const std::wstring name = f.name;
        const size_t slash = name.rfind(L'\\');
        if (slash != std::wstring::npos) {
            // Every carried file's parent folder appears in SubfoldersOf.
            EXPECT_NE(std::find(folders.begin(), folders.end(), name.substr(0, slash)), folders.end()) << name;
        }
    }
    // No folder may come after a folder that contains it, so deeper folders always come first.
    for (size_t i = 0; i < folders.size(); ++i)
        for (size_t j = i + 1; j < folders.size(); ++j)
            EXPECT_FALSE(folders[j].starts_with(folders[i] + L"\\")) << folders[j] << " comes after its parent " << folders[i];
    // The example lists siblings in their first-seen order (en before ar) and each parent after
    // all its children.
    EXPECT_EQ(SubfoldersOf({L"Vonu.exe", L"extension\\manifest.json", L"extension\\_locales\\en\\messages.json",
                            L"extension\\_locales\\ar\\messages.json"}),
              (std::vector<std::wstring>{L"extension\\_locales\\en", L"extension\\_locales\\ar", L"extension\\_locales",
                                         L"extension"}));
    // The length allowance covers leftover names too. "Uninstall.exe.new" is 17 characters.
    EXPECT_GE(LongestInstalledName(), std::wstring_view(L"Uninstall.exe.new").size());
}

}  // namespace
}  // namespace vonu
