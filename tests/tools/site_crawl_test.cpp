// The site grabber's crawl against a small site on the loopback nginx: a loop, a chain
// deeper than the depth limit, another site (the same server reached as "localhost", which
// counts as a different site), 500 page links of which 400 are visited, hostile links, a
// 3 MiB "&amp;amp;..." link, and Stop during a page that trickles in.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/http_session.h"
#include "model/download_manager.h"
#include "model/text_encoding.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_servers.h"
#include "tools/site_crawl.h"

namespace vonu {
namespace {

using test::Servers;

// Tests the site grabber's crawl, first through its helpers for a link's site, extension, wanted
// types and address, then through whole crawls of pages written into a fresh folder on the
// loopback nginx. Each SiteCrawl test gets its own tag folder in SetUp, writes pages with Page and
// reads the outcome from a SearchState: pages read, results in the order found, an error text and
// the done flag. RunCrawl runs a crawl in the calling thread. StartCrawl runs it in the background
// on the same DownloadManager; the test ends it with StopSearch and then EndCrawls.
TEST(SiteHelpers, SiteExtensionAndTypes) {
    EXPECT_EQ(SiteOf(L"https://WWW.Example.com:8080/a?b#c"), L"example.com:8080");
    EXPECT_EQ(SiteOf(L"http://h?q"), L"h");
    EXPECT_EQ(SiteOf(L"no scheme"), L"");
    EXPECT_EQ(SiteOf(L"a:"), L"");
    // The query and fragment are ignored and the extension is lowercased, so "B.ZIP?x=1.exe#y.pdf"
    // gives "zip". A name ending in a bare dot gives none, and an address with no path takes its
    // extension from the host.
    const struct {
        std::wstring address, extension;
    } cases[] = {
        {L"http://h/a/B.ZIP?x=1.exe#y.pdf", L"zip"}, {L"http://h/a.b/c", L""}, {L"http://host.example.org", L"org"},
        {L"http://h/", L""},                         {L"http://h/a.", L""},   {L"http://h/page.HTML", L"html"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.address), c.extension) << c.address;
    // Commas, spaces and dots all separate types, and case folds duplicates together, so "zip, .
    // pdf ZIP" gives two types and separators alone give an empty set.
    EXPECT_EQ(WantedTypes(L"zip, . pdf ZIP"), (std::set<std::wstring>{L"zip", L"pdf"}));
    EXPECT_TRUE(WantedTypes(L" ,. ").empty());
}

TEST(SiteHelpers, LinkValues) {
    const std::wstring base = L"http://h/dir/page.html";
    // Both layers of the entity are undone, leaving one plain '&'.
    EXPECT_EQ(LinkAddress(base, "a.zip?x=1&amp;amp;y=2"), L"http://h/dir/a.zip?x=1&y=2");
    EXPECT_EQ(LinkAddress(base, " \tb\r\n.zip "), L"http://h/dir/b.zip");
    // Going above the root with ".." stops at the root.
    EXPECT_EQ(LinkAddress(base, "../../../up.zip"), L"http://h/up.zip");
    EXPECT_EQ(LinkAddress(base, "//cdn.example/x.zip"), L"http://cdn.example/x.zip");
    // Only http and https addresses are kept; the scheme check ignores case, and a blank link
    // gives an empty address.
    for (const char* refused : {"JavaScript:go()", "mailto:a@b.zip", "DATA:image/png,x", "tel:1", "ftp://h/a.zip", "   "})
        EXPECT_EQ(LinkAddress(base, refused), L"") << refused;
    // The link's bytes are read as UTF-8, so C3 A9 becomes one wide character.
    EXPECT_EQ(LinkAddress(base, "caf\xC3\xA9.zip"), L"http://h/dir/caf\x00E9.zip");
    EXPECT_FALSE(LinkAddress(base, "\xFF\xFE.zip").empty());  // not UTF-8: replaced, not a crash
}

// The rule is "undo &amp; until none is left"; the pass must give what that loop gives.
TEST(SiteHelpers, AmpersandEntitiesUndoneInOnePass) {
    // "&amp" without its semicolon and the capitalised "&AMP;" are not entities and stay. Traced,
    // "&amp;amp;x&amp;amp" gives "&" then "x", then "&amp" whose tail has no semicolon.
    const struct {
        std::wstring link, want;
    } cases[] = {
        {L"", L""},
        {L"a&b", L"a&b"},
        {L"&amp;", L"&"},
        {L"&amp;amp;amp;", L"&"},
        {L"x=1&amp;y=2&amp;amp;z", L"x=1&y=2&z"},
        {L"&&amp;", L"&&"},
        {L"&amp;&amp;", L"&&"},
        {L"&am", L"&am"},
        {L"&amp", L"&amp"},
        {L"&amp;amp", L"&amp"},
        {L"&AMP;", L"&AMP;"},
        {L"amp;&amp;amp", L"amp;&amp"},
        {L"&amp;amp;x&amp;amp", L"&x&amp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.link));
        EXPECT_EQ(UndoAmpersandEntities(c.link), c.want);
    }
    // Every text of up to 7 characters from the letters that matter, against the loop itself.
    auto undoRepeatedly = [](std::wstring link) {
        // The reference loop erases the "amp;" after the '&' and searches again from the start, so
        // an entity formed by an earlier erase is undone too.
        for (size_t at; (at = link.find(L"&amp;")) != std::wstring::npos;) link.erase(at + 1, 4);
        return link;
    };
    // Six symbols over lengths 0 to 7 give 1 + 6 + ... + 6^7 = 335,923 texts.
    const std::wstring letters = L"&amp;x";
    for (size_t length = 0; length <= 7; ++length) {
        std::vector<size_t> digits(length, 0);
        // The digits count in base 6 like an odometer, lowest digit first. When a carry runs past
        // the last digit, every text of this length has been tried. For length 0 the empty text is
        // tried once, then k == length ends the loop.
        for (;;) {
            std::wstring link;
            for (size_t d : digits) link += letters[d];
            ASSERT_EQ(UndoAmpersandEntities(link), undoRepeatedly(link)) << WideToUtf8(link);
            size_t k = 0;
            while (k < length && ++digits[k] == letters.size()) digits[k++] = 0;
            if (k == length) break;
        }
    }
}

class SiteCrawl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Servers().ok) << Servers().error;
        // The HTTP session is opened only when none is open yet, so later tests reuse it.
        if (!HttpSession()) OpenHttpSession();
        tag_ = test::UniqueTag();
        folder_ = Servers().files + L"\\" + tag_;
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    }
    void Page(const std::wstring& name, const std::string& html) { test::WriteBytes(folder_ + L"\\" + name, html); }
    std::wstring Url(const std::wstring& name) { return test::NginxUrl(L"/files/" + tag_ + L"/" + name); }
    // The same server under another name: another site to the crawl.
    std::string OtherSite(const std::string& name) {
        // Pages reached this way are not followed (ext.html's extonly.zip is never found), but
        // files linked from them are still listed, as far.zip is.
        return "http://localhost:" + std::to_string(Servers().http) + "/files/" + WideToUtf8(tag_) + "/" + name;
    }
    std::shared_ptr<SearchState> Crawl(const std::wstring& start, int depth, std::set<std::wstring> types = {L"zip"}) {
        auto state = std::make_shared<SearchState>();
        // RunCrawl returns only after the crawl has ended, so the state can be read at once.
        RunCrawl(manager_, *state, {start, depth, true, std::move(types)});
        return state;
    }
    static std::vector<std::wstring> Files(const SearchState& s) {
        std::vector<std::wstring> files;
        for (const CrawlResult& r : s.results) files.push_back(r.file);
        return files;
    }

    DownloadManager manager_;
    std::wstring tag_, folder_;
};

TEST_F(SiteCrawl, FindsTheSitesFilesAndStaysOnIt) {
    // A 10 KiB data: image link is refused as an address and adds no page and no file.
    const std::string image = "data:image/png;base64," + std::string(10 * 1024, 'Q');
    Page(L"index.html",
         "<html><a href=\"a.html\">a</a> <A HREF = 'A.ZIP#x'>A</A> <a href='deep1.html'>deep</a>\n"
         "<a href=\"javascript:get('x.zip')\">j</a> <a href='MAILTO:me@x.zip'>m</a>\n"
         "<img src=\"" + image + "\"> <img srcset=\"set.zip 1x\">\n"
         "<a href=\"f.zip?a=1&amp;amp;b=2\">f</a> <a href='" + OtherSite("ext.html") + "'>ext</a>\n"
         "<a href='" + OtherSite("far.zip") + "'>far</a> <a href=\"../../../up.zip\">up</a>\n"
         "<a href=\" pad\r\nded.zip \">pad</a> <a href='bin.html'>bin</a></html>");
    Page(L"a.html", "<a href='b.html'>b</a><a href='a.zip'>a</a>");
    Page(L"b.html", "<a href='a.html'>back</a><a href='b.zip'>b</a><a href='A.ZIP'>again</a>");
    for (int n = 1; n <= 4; ++n)
        Page(L"deep" + std::to_wstring(n) + L".html", "<a href='deep" + std::to_string(n + 1) +
                                                          ".html'>next</a><a href='deep" + std::to_string(n) +
                                                          ".zip'>f</a>");
    Page(L"ext.html", "<a href='extonly.zip'>x</a>");
    std::string binary;
    // 300,000 bytes of non-HTML noise: the crawl reads bin.html as a page but finds nothing in it.
    for (int i = 0; i < 300000; ++i) binary += static_cast<char>((i * 131 + i / 7) & 0xFF);
    Page(L"bin.html", binary);

    auto s = Crawl(Url(L"index.html"), 3);
    EXPECT_TRUE(s->done);
    EXPECT_EQ(s->error, L"");
    EXPECT_EQ(s->pages, 7);  // index, a, deep1, bin, b, deep2, deep3: deep4 is one level too deep
    const std::wstring up = test::NginxUrl(L"/up.zip");
    // Files come page by page in visiting order: index's first, in document order, then a, deep1,
    // b, deep2 and deep3. Duplicates are dropped, so b.html's A.ZIP adds nothing. Script, mail and
    // srcset links add nothing either.
    const std::vector<std::wstring> want = {
        Url(L"A.ZIP"),   Url(L"f.zip?a=1&b=2"), Utf8ToWide(OtherSite("far.zip")), up, Url(L"padded.zip"),
        Url(L"a.zip"),   Url(L"deep1.zip"),     Url(L"b.zip"),                    Url(L"deep2.zip"),
        Url(L"deep3.zip")};
    EXPECT_EQ(Files(*s), want);
    ASSERT_FALSE(s->results.empty());
    EXPECT_EQ(s->results[0].page, Url(L"index.html"));  // the first page that linked it

    // At depth 0 only the start page is read, so only its own five files are listed.
    auto only = Crawl(Url(L"index.html"), 0);
    EXPECT_EQ(only->pages, 1);
    EXPECT_EQ(Files(*only), std::vector<std::wstring>(want.begin(), want.begin() + 5));
}

TEST_F(SiteCrawl, VisitsAtMostFourHundredPages) {
    std::string many;
    for (int n = 0; n < 500; ++n) {
        many += "<a href='p" + std::to_string(n) + ".html'>p</a>\n";
        Page(L"p" + std::to_wstring(n) + L".html", "<a href='p" + std::to_string(n) + ".zip'>f</a>");
    }
    Page(L"many.html", many);
    auto s = Crawl(Url(L"many.html"), 1);
    // many.html counts as one of the 400 pages, so only p0 to p398 are visited, and each adds one
    // file.
    EXPECT_EQ(s->pages, 400);
    ASSERT_EQ(s->results.size(), 399u);
    EXPECT_EQ(s->results.back().file, Url(L"p398.zip"));
}

TEST_F(SiteCrawl, KeepsAtMostFiveThousandFiles) {
    std::string page;
    for (int n = 0; n < 6000; ++n) page += "<a href='f" + std::to_string(n) + ".zip'>f</a>";
    Page(L"files.html", page);
    auto s = Crawl(Url(L"files.html"), 0);
    // Files past the cap are dropped and the first found are kept, as the last kept file shows:
    // f4999.
    ASSERT_EQ(s->results.size(), kCrawlMostResults);
    EXPECT_EQ(s->results.back().file, Url(L"f4999.zip"));
}

TEST_F(SiteCrawl, StartPageFailuresAndCaps) {
    // A start page that cannot be read ends the crawl with an error and no pages read.
    auto loop = Crawl(test::FaultUrl(L"/loop?tag=" + tag_), 1);
    EXPECT_TRUE(loop->done);
    EXPECT_EQ(loop->pages, 0);
    EXPECT_NE(loop->error, L"");

    auto missing = Crawl(Url(L"missing.html"), 1);
    EXPECT_EQ(missing->pages, 0);
    EXPECT_NE(missing->error, L"");

    // A body without end is read to the page cap and then looked at (it is no page).
    auto endless = Crawl(test::FaultUrl(L"/endless?tag=" + tag_), 1);
    EXPECT_EQ(endless->pages, 1);
    EXPECT_EQ(endless->error, L"");
}

TEST_F(SiteCrawl, StopEndsAPageBeingRead) {
    auto state = std::make_shared<SearchState>();
    // The state is shared with the background crawl, which is why it is held by a shared_ptr.
    ASSERT_TRUE(StartCrawl(manager_, state,
                           {test::FaultUrl(L"/trickle?chunk=8192&pause=20&tag=" + tag_), 1, true, {L"zip"}}));
    Sleep(300);
    EXPECT_FALSE(state->done);
    const auto asked = std::chrono::steady_clock::now();
    // Stop must end a read that is still trickling in within 3 s; the delay is printed, not
    // checked.
    StopSearch(manager_, *state);
    EXPECT_TRUE(test::WaitUntilTrue(3000, [&] { return state->done.load(); }));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("the crawl ended %lld ms after Stop\n", static_cast<long long>(took.count()));
    // Every background crawl on manager_ is ended before the test's manager_ goes away.
    EndCrawls(manager_);
}

// A page whose one link is a 3 MiB "&amp;amp;..." chain: it is looked at in its length's
// time, with the chain undone, and a Stop that comes while the page is being looked at is
// honoured at once.
TEST_F(SiteCrawl, AThreeMebibyteAmpersandLinkIsCheapAndStoppable) {
    std::string value = "big.zip?a=1&";
    // (3 MiB - 200) / 4 = 786,382 copies of "amp;", which keeps the page just under 3 MiB with its
    // prefix and tags.
    const size_t chain = (3 * 1024 * 1024 - 200) / 4;
    // One reservation keeps the 786,382 appends from reallocating again and again.
    value.reserve(value.size() + chain * 4 + 8);
    for (size_t k = 0; k < chain; ++k) value += "amp;";
    value += "b=2";
    Page(L"big.html", "<a href=\"" + value + "\">big</a> <a href='after.zip'>after</a>");
    value.clear();

    auto whole = std::make_shared<SearchState>();
    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartCrawl(manager_, whole, {Url(L"big.html"), 0, true, {L"zip"}}));
    EXPECT_TRUE(test::WaitUntilTrue(20000, [&] { return whole->done.load(); }));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    std::printf("the crawl of the 3 MiB link took %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_EQ(whole->pages, 1);
    // The whole chain collapses to the single '&' between a=1 and b=2.
    EXPECT_EQ(Files(*whole), (std::vector<std::wstring>{Url(L"big.zip?a=1&b=2"), Url(L"after.zip")}));

    // Stop as soon as the page has arrived.
    auto stopped = std::make_shared<SearchState>();
    ASSERT_TRUE(StartCrawl(manager_, stopped, {Url(L"big.html"), 0, true, {L"zip"}}));
    ASSERT_TRUE(test::WaitUntilTrue(20000, [&] {
        // pages is read under the state's lock, since the crawl thread writes it; done is read
        // with a plain atomic load.
        std::lock_guard guard(stopped->lock);
        return stopped->pages == 1;
    }));
    began = std::chrono::steady_clock::now();
    // This Stop arrives while the huge link is being looked at and must end the crawl within 3 s.
    StopSearch(manager_, *stopped);
    EXPECT_TRUE(test::WaitUntilTrue(3000, [&] { return stopped->done.load(); }));
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    std::printf("the crawl ended %lld ms after Stop\n", static_cast<long long>(took.count()));
    EndCrawls(manager_);
}

}  // namespace
}  // namespace vonu
