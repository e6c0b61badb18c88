// The JSON reader remote control parses requests with: what it accepts, what it refuses
// (with nesting refused before it recurses any deeper), and strings both ways.
#include "model/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace vonu {
namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonValue, AcceptsJsonAndNothingElse) {
    struct Case {
        std::string text;
        bool ok;
    } const cases[] = {
        {"{\"a\":[1,-2.5e3,true,false,null,\"x\"]}", true},
        {"  [ ]  ", true},
        {"\"\\u00e9\\n\\/\"", true},
        {"0", true},
        {"", false},
        {"{", false},
        {"[1,]", false},
        {"{\"a\" 1}", false},
        {"{\"a\":1,}", false},
        {"01", false},
        {"1.", false},
        {"-", false},
        {"tru", false},
        {"\"unterminated", false},
        {"\"tab\there\"", false},
        {"\"\\x\"", false},
        {"\"\\u12\"", false},
        {"[1] [2]", false},
        {"{\"a\":1}x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonParse p = ParseJson(c.text, 32);
        EXPECT_EQ(p.value.has_value(), c.ok);
        EXPECT_FALSE(p.tooDeep);
    }
}

TEST(JsonValue, NestingIsRefusedPastTheLimit) {
    EXPECT_TRUE(ParseJson(Nested(32), 32).value);
    const JsonParse deep = ParseJson(Nested(33), 32);
    EXPECT_FALSE(deep.value);
    EXPECT_TRUE(deep.tooDeep);
    // Far deeper than any stack would take by recursion: refused all the same.
    const JsonParse huge = ParseJson(std::string(1000000, '['), 32);
    EXPECT_FALSE(huge.value);
    EXPECT_TRUE(huge.tooDeep);
    const JsonParse objects = ParseJson("{\"a\":{\"a\":{\"a\":1}}}", 3);
    EXPECT_FALSE(objects.value);
    EXPECT_TRUE(objects.tooDeep);
}

TEST(JsonValue, MembersAndStrings) {
    const JsonParse p = ParseJson("{\"k\":\"caf\xC3\xA9 \\ud83d\\ude00\",\"k\":\"last\",\"n\":12.5,\"a\":[1,2]}", 32);
    ASSERT_TRUE(p.value);
    ASSERT_TRUE(p.value->Find(L"k"));
    EXPECT_EQ(p.value->Find(L"k")->text, L"last") << "a member given twice keeps its last value";
    EXPECT_EQ(p.value->members[0].second.text, L"caf\u00e9 \xD83D\xDE00");
    EXPECT_EQ(p.value->Find(L"n")->number, 12.5);
    EXPECT_EQ(p.value->Find(L"a")->items.size(), 2u);
    EXPECT_EQ(p.value->Find(L"missing"), nullptr);

    std::string out;
    AppendJsonString(out, L"a\"b\\c\n\x01\u00e9");
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\u000a\\u0001\xC3\xA9\"");
    const JsonParse back = ParseJson(out, 1);
    ASSERT_TRUE(back.value);
    EXPECT_EQ(back.value->text, L"a\"b\\c\n\x01\u00e9");
}

}  // namespace
}  // namespace vonu
