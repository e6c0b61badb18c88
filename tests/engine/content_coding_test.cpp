// Which Content-Encoding values leave an answer's body the file's own bytes.
#include "engine/content_coding.h"

#include <gtest/gtest.h>

#include <string>

namespace vonu {
namespace {

// The table fixes the rule for IsIdentityCoding: an empty value, or a list made only of "identity"
// entries, counts as the file's own bytes; case does not matter, and spaces and an empty trailing
// entry are allowed. Any other coding anywhere in the list, or a longer name such as "identityx",
// does not count.
TEST(ContentCoding, OnlyIdentityOrNoCodingIsTheFilesBytes) {
    struct Case {
        const wchar_t* value;
        bool identity;
    } const cases[] = {
        {L"", true},
        {L"identity", true},
        {L"Identity", true},
        {L" identity , IDENTITY ", true},
        {L"identity,", true},
        {L"gzip", false},
        {L"x-gzip", false},
        {L"br", false},
        {L"deflate", false},
        {L"compress", false},
        {L"zstd", false},
        {L"identity, gzip", false},
        {L"gzip, identity", false},
        {L"identityx", false},
        {L"something-new", false},
    };
    for (const Case& c : cases) {
        // Casts each wide character to a byte for the trace, which is enough for these ASCII
        // values.
        SCOPED_TRACE(testing::Message() << std::string(c.value, c.value + wcslen(c.value)));
        EXPECT_EQ(IsIdentityCoding(c.value), c.identity);
    }
}

}  // namespace
}  // namespace vonu
