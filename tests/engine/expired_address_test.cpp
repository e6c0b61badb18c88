// Which answers to a resumed download say its address expired.
#include "engine/expired_address.h"

#include <gtest/gtest.h>

#include "model/text_encoding.h"

namespace vonu {
namespace {

TEST(ExpiredAddress, RefusalsAndRedirectsToAPageButNotTheFileOrPassingFaults) {
    struct Case {
        uint32_t status;
        bool redirected;
        const wchar_t* contentType;
        bool expired;
    } const cases[] = {
        {401, false, L"", true},
        {403, false, L"text/plain", true},
        {404, false, L"text/html", true},
        {410, true, L"", true},
        {200, true, L"text/html; charset=utf-8", true},
        {200, true, L" TEXT/HTML ", true},
        {200, true, L"application/xhtml+xml", true},
        {206, true, L"text/html", false},  // the range asked for, from a page file on a CDN
        {200, false, L"text/html", false},  // the address itself answers a page: not a redirect
        {200, true, L"application/octet-stream", false},
        {200, true, L"text/htmlx", false},
        {302, true, L"text/html", false},  // a redirect not followed to its end is no answer
        {500, false, L"text/html", false},
        {503, true, L"text/html", false},
        {429, false, L"", false},
        {400, false, L"", false},
        {0, false, L"", false},  // no answer at all (a network failure)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << (c.redirected ? " redirected " : " ") << WideToUtf8(c.contentType));
        EXPECT_EQ(AnswerShowsExpiredAddress(c.status, c.redirected, c.contentType), c.expired);
    }
}

}  // namespace
}  // namespace vonu
