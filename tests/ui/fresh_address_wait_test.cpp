// The page "Refresh address" opens in the browser.
#include "ui/fresh_address_wait.h"

#include <gtest/gtest.h>

#include <mutex>

#include "model/download_manager.h"
#include "model/text_encoding.h"

namespace vonu {
namespace {

TEST(RefreshPage, TheReferrerElseTheSiteRootAndNeverAnythingButAWebPage) {
    struct Case {
        const wchar_t* referrer;
        const wchar_t* address;
        const wchar_t* page;
    } const cases[] = {
        {L"https://files.example/share/abc", L"https://cdn.example/f.bin?sig=1", L"https://files.example/share/abc"},
        {L"", L"https://cdn.example/a/b/f.bin?sig=1&expires=2", L"https://cdn.example/"},
        {L"", L"http://cdn.example:8080/f.bin", L"http://cdn.example:8080/"},
        {L"", L"https://cdn.example:443/f.bin", L"https://cdn.example/"},
        {L"", L"https://user:secret@cdn.example/f.bin", L"https://cdn.example/"},  // no credentials
        {L"file:///C:/Windows/System32/calc.exe", L"https://cdn.example/f.bin", L"https://cdn.example/"},
        {L"C:\\Windows\\System32\\calc.exe", L"http://127.0.0.1:8000/f.bin", L"http://127.0.0.1:8000/"},
        {L"javascript:alert(1)", L"ftp://files.example/f.bin", L""},
        {L"", L"ftp://files.example/f.bin", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.referrer) + " | " + WideToUtf8(c.address));
        EXPECT_EQ(RefreshPageFor(c.referrer, c.address), c.page);
    }
}

TEST(FreshAddressWait, OnlyAHandOverReceivedSinceAWaitBeganAnswersIt) {
    DownloadManager& m = Manager();
    auto waiting = std::make_shared<DownloadItem>();
    waiting->id = 1;
    {
        std::lock_guard guard(m.lock);
        m.downloads.push_back(waiting);
    }
    EXPECT_FALSE(FreshAddressAwaited(5000)) << "no wait";
    {
        std::lock_guard guard(m.lock);
        waiting->freshAddressSince = 1000;
    }
    EXPECT_FALSE(FreshAddressAwaited(999)) << "received before the wait began";
    EXPECT_TRUE(FreshAddressAwaited(1000));
    EXPECT_TRUE(FreshAddressAwaited(700000));
    std::lock_guard guard(m.lock);
    m.downloads.clear();
}

}  // namespace
}  // namespace vonu
