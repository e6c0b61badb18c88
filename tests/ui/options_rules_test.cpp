// What the Options dialog and the category, site login and server limit dialogs take from
// what was typed, and what they refuse: numbers, folders that would land elsewhere than the
// text says, category names that are no folder name, hosts typed with a scheme, user, port
// or path, and the server limits list's merge rule.
#include "ui/options_rules.h"

#include <gtest/gtest.h>

#include "model/text_encoding.h"

namespace vonu {
namespace {

std::string Narrow(const std::wstring& t) { return WideToUtf8(t); }

TEST(OptionsRules, NumbersAreWholeDigitsWithinTheirRange) {
    const struct {
        const wchar_t* typed;
        NumberVerdict verdict;
        int64_t value;
    } cases[] = {
        {L"", NumberVerdict::NotInteger, 0},         {L"  ", NumberVerdict::NotInteger, 0},
        {L"abc", NumberVerdict::NotInteger, 0},      {L"1.5", NumberVerdict::NotInteger, 0},
        {L"-1", NumberVerdict::NotInteger, 0},       {L"+3", NumberVerdict::NotInteger, 0},
        {L"1,000", NumberVerdict::NotInteger, 0},    {L"٣", NumberVerdict::NotInteger, 0},
        {L"0", NumberVerdict::OutOfRange, 0},        {L"1", NumberVerdict::Ok, 1},
        {L" 10 ", NumberVerdict::Ok, 10},            {L"11", NumberVerdict::OutOfRange, 0},
        {L"0010", NumberVerdict::Ok, 10},            {L"99999999999999999999999", NumberVerdict::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        const NumberCheck n = CheckNumber(c.typed, 1, 10);
        EXPECT_EQ(n.verdict, c.verdict);
        if (c.verdict == NumberVerdict::Ok) {
            EXPECT_EQ(n.value, c.value);
        }
    }
    EXPECT_EQ(CheckNumber(L"10000000", 0, 10000000).verdict, NumberVerdict::Ok);
    EXPECT_EQ(CheckNumber(L"10000001", 0, 10000000).verdict, NumberVerdict::OutOfRange);
    EXPECT_EQ(CheckNumber(L"0", 0, 32).verdict, NumberVerdict::Ok);
    EXPECT_EQ(RangeMessage(L"Enter an integer between %1 and %2.", 0, 10000000),
              L"Enter an integer between 0 and 10000000.");
}

TEST(OptionsRules, LanguageChoiceFollowsTheStoredCodeThenTheRunningInterface) {
    const struct {
        const wchar_t* stored;
        bool arabicInterface;
        bool arabic;
    } cases[] = {
        {L"", false, false}, {L"", true, true},     {L"ar", false, true}, {L"ar", true, true},
        {L"en", true, false}, {L"en", false, false}, {L"fr", true, true}, {L"fr", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArabicChosenAtOpening(c.stored, c.arabicInterface), c.arabic)
            << Narrow(c.stored) << " with the interface in " << (c.arabicInterface ? "Arabic" : "English");
}

TEST(OptionsRules, ConnectionChoiceShowsEightForAValueNotInTheList) {
    EXPECT_EQ(kConnectionChoices[ConnectionChoiceIndex(6)], 8);
    EXPECT_EQ(kConnectionChoices[ConnectionChoiceIndex(0)], 8);
    EXPECT_EQ(kConnectionChoices[ConnectionChoiceIndex(24)], 24);
    EXPECT_EQ(kConnectionChoices[ConnectionChoiceIndex(1)], 1);
}

TEST(OptionsRules, OnlyFullFoldersThatNameWhatTheySayAreUsable) {
    const struct {
        const wchar_t* folder;
        bool usable;
    } cases[] = {
        {L"C:\\Downloads", true},    {L"d:\\a\\b c\\", true},     {L"C:\\", true},
        {L"\\\\server\\share\\x", true}, {L"C:\\تنزيلات", true},   {L"C:\\a.b\\c", true},
        {L"", false},                {L"Downloads", false},       {L"C:foo", false},
        {L"C:", false},              {L"\\Downloads", false},     {L"..\\x", false},
        {L"C:\\a\\..\\..\\Windows", false}, {L"C:\\a\\.", false}, {L"C:\\a.\\b", false},
        {L"C:\\a \\b", false},       {L"C:\\NUL", false},         {L"C:\\x\\con.txt", false},
        {L"C:\\com1\\x", false},     {L"C:\\a\\\\b", false},      {L"C:\\a*b", false},
        {L"C:\\a:b", false},         {L"\\\\?\\C:\\x", false},    {L"\\\\.\\pipe", false},
        {L"C:/Downloads", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.folder));
        EXPECT_EQ(IsUsableFolder(c.folder), c.usable);
    }
    EXPECT_EQ(WithoutTrailingSlash(L"C:\\a\\\\"), L"C:\\a");
    EXPECT_EQ(WithoutTrailingSlash(L"C:\\"), L"C:\\");
}

TEST(OptionsRules, CategoryNamesAreOneFolderName) {
    for (const wchar_t* good : {L"Books", L"e-books 2", L"كتب", L"a.b"})
        EXPECT_TRUE(IsUsableCategoryName(good)) << Narrow(good);
    for (const wchar_t* bad : {L"", L".", L"..", L"Books.", L"Books ", L"CON", L"nul", L"Lpt3", L"aux.x",
                               L"a\\b", L"a/b", L"a:b", L"a*", L"a?", L"a\"b", L"<a>", L"a|b", L"a\tb"})
        EXPECT_FALSE(IsUsableCategoryName(bad)) << Narrow(bad);
}

TEST(OptionsRules, FileTypesAndTheDefaultFolder) {
    EXPECT_EQ(NormalizeFileTypes(L" .EPUB, Mobi;azw3 "), L"epub mobi azw3");
    EXPECT_EQ(NormalizeFileTypes(L"  ;,. "), L"");
    EXPECT_EQ(StoredCategoryFolder(L"c:\\users\\me\\DOWNLOADS\\books", L"C:\\Users\\me\\Downloads", L"Books"), L"");
    EXPECT_EQ(StoredCategoryFolder(L"C:\\Users\\me\\Downloads\\Books\\", L"C:\\Users\\me\\Downloads", L"Books"), L"");
    EXPECT_EQ(StoredCategoryFolder(L"C:\\Users\\me\\Downloads", L"C:\\Users\\me\\Downloads", L"General"), L"");
    EXPECT_EQ(StoredCategoryFolder(L"D:\\Books", L"C:\\Users\\me\\Downloads", L"Books"), L"D:\\Books");
}

TEST(OptionsRules, HostsLoseSchemeUserPortAndPath) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"  https://Files.Example.com/dl/x?y#z ", L"Files.Example.com"},
        {L"ftp://me:secret@ftp.example.org:2121/pub", L"ftp.example.org"},
        {L"me@example.net", L"example.net"},
        {L"example.net:8080", L"example.net"},
        {L"*.example.com/", L"*.example.com"},
        {L"http://[::1]:8080/x", L"[::1]"},
        {L"[fe80::1]", L"[fe80::1]"},
        {L"https:///path", L""},
        {L"   ", L""},
    };
    for (const auto& [typed, host] : cases) {
        SCOPED_TRACE(Narrow(typed));
        EXPECT_EQ(HostPart(typed), host);
    }
    EXPECT_TRUE(HostBreaksLimitList(L"a;b"));
    EXPECT_TRUE(HostBreaksLimitList(L"a=b"));
    EXPECT_FALSE(HostBreaksLimitList(L"dl.example.com"));
}

TEST(OptionsRules, ServerLimitsAreClampedAndMergedByHostIgnoringCase) {
    std::vector<ServerLimit> limits = {{L"a.example", 4}};
    EXPECT_EQ(AddServerLimit(limits, L"dl.example.com", L"50"), 1u);
    EXPECT_EQ(limits[1].limit, 32);
    EXPECT_EQ(AddServerLimit(limits, L"DL.EXAMPLE.COM", L"3"), 1u) << "the same host changes its row";
    EXPECT_EQ(limits.size(), 2u);
    EXPECT_EQ(limits[1].limit, 3);
    EXPECT_EQ(limits[1].host, L"dl.example.com");
    const std::pair<const wchar_t*, int32_t> typed[] = {{L"", 1}, {L"0", 1}, {L"x", 1}, {L"99999999999999999999999", 32}};
    for (const auto& [text, limit] : typed) {
        SCOPED_TRACE(Narrow(text));
        AddServerLimit(limits, L"b.example", text);
        EXPECT_EQ(limits.back().limit, limit);
    }
}

}  // namespace
}  // namespace vonu
