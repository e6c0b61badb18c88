// The update check against real servers on loopback: descriptions served by nginx over
// HTTPS (localhost, the test CA) and plain HTTP, signed at test time with the throw-away key
// the check is given; the address rule, the signature rule, what cannot be read, and a
// redirect from https to http. (A stalled server and the close that ends a fetch blocked on
// it are the engine's FetchTest.AStopAgainstAStalledServerEndsCancelled.)
#include <gtest/gtest.h>

#include <windows.h>


#include "engine/http_request.h"
#include "model/text_encoding.h"
#include "tests/engine/http_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/update/update_fixtures.h"
#include "update/update_check.h"

namespace vonu {
namespace {

using test::Fixtures;
using test::SignedCase;

class UpdateCheckTest : public test::HttpServersTest {
protected:
    void SetUp() override {
        HttpServersTest::SetUp();
        ASSERT_TRUE(Fixtures().ok) << WideToUtf8(Fixtures().error);
        folder_ = test::Servers().files + L"\\" + tag;
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << GetLastError();
        unit_ = Fixtures().signedCases.at(L"unit");
    }
    void TearDown() override {
        test::RemoveTree(folder_);
        HttpServersTest::TearDown();
    }
    // Serves `text` as NAME and returns its path below the server root.
    std::wstring Serve(const std::wstring& name, const std::string& text) {
        test::WriteBytes(folder_ + L"\\" + name, text);
        return L"/files/" + tag + L"/" + name;
    }
    UpdateResult Check(const std::wstring& address, bool arabic = false) {
        DownloadItem run;
        return CheckForUpdate(address, VerificationKey(Fixtures().testKey), arabic, run);
    }

    std::wstring folder_;
    SignedCase unit_;
};

TEST_F(UpdateCheckTest, ASignedDescriptionOverHttpsIsAccepted) {
    const std::string json = test::DescriptionJson(
        unit_, L"https://localhost/Vonu.exe", L"https://vonu.app/r", R"(["Faster", "Safer"])", R"(["أسرع"])");
    const UpdateResult r = Check(test::HttpsUrl(Serve(L"update.json", json)));
    EXPECT_TRUE(r.ok) << WideToUtf8(r.error);
    EXPECT_EQ(r.error, L"");
    EXPECT_EQ(r.version, unit_.version);
    EXPECT_EQ(r.date, L"2026-12-10");
    EXPECT_EQ(r.page, L"https://vonu.app/r");
    EXPECT_EQ(r.exe, L"https://localhost/Vonu.exe");
    EXPECT_EQ(r.sha256, unit_.sha256);
    EXPECT_EQ(r.signature, unit_.signature);
    EXPECT_EQ(r.size, unit_.size);
    EXPECT_EQ(r.notes, (std::vector<std::wstring>{L"Faster", L"Safer"}));

    const UpdateResult arabic = Check(test::HttpsUrl(L"/files/" + tag + L"/update.json"), true);
    EXPECT_TRUE(arabic.ok);
    EXPECT_EQ(arabic.notes, (std::vector<std::wstring>{L"\u0623\u0633\u0631\u0639"}));

    // Arabic with an empty notes_ar: the English notes.
    const UpdateResult fallback = Check(
        test::HttpsUrl(Serve(L"no-ar.json", test::DescriptionJson(unit_, L"https://localhost/Vonu.exe"))),
        true);
    EXPECT_TRUE(fallback.ok);
    EXPECT_EQ(fallback.notes, (std::vector<std::wstring>{L"Faster downloads", L"Fewer crashes"}));
}

TEST_F(UpdateCheckTest, SignatureRule) {
    std::wstring upper = unit_.sha256;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    SignedCase upperCase = unit_, sizeChanged = unit_, unsignedOne = unit_, zero = unit_;
    upperCase.sha256 = upper;
    sizeChanged.size += 1;
    unsignedOne.signature.clear();
    zero.size = 0;
    const std::string asString = [&] {
        std::string j = test::DescriptionJson(unit_, L"https://localhost/Vonu.exe");
        const std::string number = "\"size\": " + std::to_string(unit_.size);
        return j.replace(j.find(number), number.size(), "\"size\": \"" + std::to_string(unit_.size) + "\"");
    }();
    struct Case {
        const char* name;
        std::string json;
        bool ok;
    } const cases[] = {
        {"sha256 in upper case", test::DescriptionJson(upperCase, L"https://localhost/Vonu.exe"), true},
        {"one digit of size changed", test::DescriptionJson(sizeChanged, L"https://localhost/Vonu.exe"),
         false},
        {"size as a string", asString, false},
        {"no signature", test::DescriptionJson(unsignedOne, L"https://localhost/Vonu.exe"), false},
        {"size 0", test::DescriptionJson(zero, L"https://localhost/Vonu.exe"), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateResult r = Check(test::HttpsUrl(Serve(L"sig" + std::to_wstring(n++) + L".json", c.json)));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.error, c.ok ? L"" : L"The update is not signed by Vonu, so it was ignored");
    }
    // The maker's own sample is signed by the maker, not by the key this check trusts.
    const UpdateResult maker = Check(
        test::HttpsUrl(Serve(L"maker.json", test::ReadBytes(test::SampleFile(L"maker-signed-sample.json")))));
    EXPECT_FALSE(maker.ok);
    EXPECT_EQ(maker.error, L"The update is not signed by Vonu, so it was ignored");
}

TEST_F(UpdateCheckTest, AddressRule) {
    const std::wstring httpExe = L"http://localhost/Vonu.exe";
    const std::string plain = test::DescriptionJson(unit_, httpExe);
    const std::wstring path = Serve(L"http-exe.json", plain);
    const std::wstring notSecure = L"The update address is not secure";

    EXPECT_EQ(Check(test::HttpsUrl(path)).error, notSecure)
        << "an http exe from a description that is not local";
    const UpdateResult local = Check(test::NginxUrl(path));  // http://127.0.0.1:port
    EXPECT_TRUE(local.ok) << WideToUtf8(local.error);
    const std::wstring localhost = L"http://localhost:" + std::to_wstring(test::Servers().http) + path;
    EXPECT_TRUE(Check(localhost).ok);
    // The host is compared whole, not as the start of the address: "127.1" reaches the same
    // server but is not one of the two local names.
    const std::wstring port = std::to_wstring(test::Servers().http);
    const std::wstring elsewhere = L"http://127.1:" + port + path;
    const UpdateResult viaUser = Check(L"http://localhost:" + port + L"@127.1:" + port + path);
    EXPECT_EQ(viaUser.error, notSecure);
    // A local address whose answer came from elsewhere.
    const UpdateResult redirected = Check(test::FaultUrl(L"/location?to=" + elsewhere + L"&tag=" + tag));
    EXPECT_EQ(redirected.error, notSecure);
    // "https://" is matched exactly.
    for (const wchar_t* exe : {L"HTTPS://localhost/Vonu.exe", L"https:/", L"ftp://localhost/Vonu.exe"}) {
        SCOPED_TRACE(WideToUtf8(exe));
        EXPECT_EQ(Check(test::HttpsUrl(Serve(L"exe.json", test::DescriptionJson(unit_, exe)))).error,
                  notSecure);
    }

    struct Case {
        const wchar_t* address;
        bool local;
    } const addresses[] = {
        {L"http://localhost/update.json", true},
        {L"http://LocalHost:8080/update.json", true},
        {L"http://127.0.0.1/", true},
        {L"http://127.0.0.1:1/x?y#z", true},
        {L"http://user:pass@localhost/", true},
        {L"http://localhost", true},
        {L"https://localhost/", false},
        {L"HTTP://localhost/", false},
        {L"http://localhost.evil.test/", false},
        {L"http://localhost@evil/", false},
        {L"http://localhost:80@evil/update.json", false},
        {L"http://127.0.0.1.evil.test/", false},
        {L"http://127.0.0.2/", false},
        {L"http://[::1]/", false},
        {L"http://evil/?http://localhost/", false},
        {L"http://evil/#@localhost", false},
        {L"", false},
    };
    for (const Case& c : addresses) {
        SCOPED_TRACE(WideToUtf8(c.address));
        EXPECT_EQ(IsLocalTestAddress(c.address), c.local);
    }
    EXPECT_TRUE(UpdateAddressAllowed(L"https://x/", L"https://far/", L"https://far/"));
    EXPECT_FALSE(UpdateAddressAllowed(L"http://x/", L"http://localhost/", L"http://far/"))
        << "a local address that sent the answer from elsewhere";
}

TEST_F(UpdateCheckTest, WhatCannotBeRead) {
    std::string big = test::DescriptionJson(unit_, L"https://localhost/Vonu.exe");
    big.insert(1, "\"padding\": \"" + std::string(300000, 'x') + "\",");
    struct Case {
        const char* name;
        std::string body;
    } const cases[] = {
        {"no version", R"({"size": 5})"},
        {"262 KiB of [", R"({"version":"1.3.0","x":)" + std::string(262144, '[')},
        {"cut at the cap", big},
        {"an HTML page", "<html><body>Not found</body></html>"},
        {"empty", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateResult r = Check(test::HttpsUrl(Serve(L"bad" + std::to_wstring(n++) + L".json", c.body)));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, L"The update information could not be read");
    }
}

TEST_F(UpdateCheckTest, FetchFailuresKeepTheirSentence) {
    EXPECT_EQ(Check(test::HttpsUrl(L"/to-http")).error,
              L"The server redirected to an address that is not secure");
    EXPECT_EQ(Check(test::HttpsUrl(L"/files/" + tag + L"/missing.json")).error,
              L"HTTP 404: file not found on the server");
    EXPECT_EQ(Check(L"not an address").error, L"Invalid address");
}

TEST_F(UpdateCheckTest, APostedResultIsTakenOnceAndNothingElseIsTakenForOne) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto result = std::make_unique<UpdateResult>();
    result->version = L"9.9";
    const UpdateResult* posted = result.get();
    PostUpdateResult(window, true, std::move(result));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, window, kUpdateCheckMessage, kUpdateCheckMessage, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(TakePostedUpdateResult(0x1234), nullptr) << "a value another program posted";
    std::unique_ptr<UpdateResult> taken = TakePostedUpdateResult(msg.lParam);
    ASSERT_EQ(taken.get(), posted);
    EXPECT_EQ(taken->version, L"9.9");
    EXPECT_EQ(TakePostedUpdateResult(msg.lParam), nullptr) << "taken once";
    DestroyWindow(window);
    PostUpdateResult(window, false, std::make_unique<UpdateResult>());  // no window: freed, not leaked
}

}  // namespace
}  // namespace vonu
