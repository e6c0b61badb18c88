// Which waiting download a fresh address resumes: the rule as a table, and the list reader.
#include "model/fresh_address.h"

#include <gtest/gtest.h>

#include <mutex>

#include "model/text_encoding.h"

namespace vonu {
namespace {

constexpr wchar_t kEtag[] = L"\"4194304-31\"";
constexpr wchar_t kDate[] = L"Wed, 15 Nov 2023 22:13:20 GMT";

FreshCandidate Waiting(int32_t id) {
    return FreshCandidate{id, L"Movie.mkv", 4194304, kEtag, DownloadState::Error, false, true, false, 1048576};
}

FreshFile Fresh() { return FreshFile{L"https://cdn.example/movie.mkv?token=new", L"movie.MKV", 4194304, kEtag}; }

TEST(FreshAddress, OneWaitingDownloadOfTheSameFileIsChosen) {
    struct Case {
        const char* what;
        void (*change)(FreshFile&, FreshCandidate&);
        bool fits;
    } const cases[] = {
        {"same name (case aside), size and ETag", [](FreshFile&, FreshCandidate&) {}, true},
        {"stopped", [](FreshFile&, FreshCandidate& c) { c.state = DownloadState::Stopped; }, true},
        {"queued", [](FreshFile&, FreshCandidate& c) { c.state = DownloadState::Queued; }, true},
        {"plain http", [](FreshFile& f, FreshCandidate&) { f.address = L"HTTP://cdn.example/m"; }, true},
        {"the fresh answer names no validator", [](FreshFile& f, FreshCandidate&) { f.validator.clear(); }, true},
        {"the download kept none", [](FreshFile&, FreshCandidate& c) { c.validator.clear(); }, true},
        {"an ETag against a date cannot tell", [](FreshFile& f, FreshCandidate&) { f.validator = kDate; }, true},
        {"the same date", [](FreshFile& f, FreshCandidate& c) { f.validator = c.validator = kDate; }, true},
        {"another ETag", [](FreshFile& f, FreshCandidate&) { f.validator = L"\"4194304-32\""; }, false},
        {"another date",
         [](FreshFile& f, FreshCandidate& c) {
             c.validator = kDate;
             f.validator = L"Thu, 16 Nov 2023 22:13:20 GMT";
         },
         false},
        {"another size", [](FreshFile& f, FreshCandidate&) { f.size = 4194305; }, false},
        {"unknown size on both", [](FreshFile& f, FreshCandidate& c) { f.size = c.size = -1; }, false},
        {"another name", [](FreshFile& f, FreshCandidate&) { f.fileName = L"movie (2).mkv"; }, false},
        {"no name", [](FreshFile& f, FreshCandidate& c) { f.fileName = c.fileName = L""; }, false},
        {"ftp address", [](FreshFile& f, FreshCandidate&) { f.address = L"ftp://cdn.example/movie.mkv"; }, false},
        {"file address", [](FreshFile& f, FreshCandidate&) { f.address = L"file:///C:/movie.mkv"; }, false},
        {"complete", [](FreshFile&, FreshCandidate& c) { c.state = DownloadState::Complete; }, false},
        {"downloading", [](FreshFile&, FreshCandidate& c) { c.state = DownloadState::Downloading; }, false},
        {"its worker still ends", [](FreshFile&, FreshCandidate& c) { c.running = true; }, false},
        {"not resumable", [](FreshFile&, FreshCandidate& c) { c.resumable = false; }, false},
        {"a video", [](FreshFile&, FreshCandidate& c) { c.video = true; }, false},
        {"nothing fetched yet", [](FreshFile&, FreshCandidate& c) { c.downloaded = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshFile fresh = Fresh();
        FreshCandidate waiting = Waiting(7);
        c.change(fresh, waiting);
        EXPECT_EQ(FreshAddressFits(fresh, waiting), c.fits);
        const FreshMatch match = MatchFreshAddress(fresh, {waiting});
        EXPECT_EQ(match.kind, c.fits ? FreshMatchKind::One : FreshMatchKind::None);
        EXPECT_EQ(match.id, c.fits ? 7 : 0);
    }
}

TEST(FreshAddress, TwoFittingDownloadsPickNoneAndTheFreshOneItselfNeverCounts) {
    FreshCandidate other = Waiting(9);
    other.fileName = L"other.mkv";
    EXPECT_EQ(MatchFreshAddress(Fresh(), {Waiting(3), other}).id, 3);
    EXPECT_EQ(MatchFreshAddress(Fresh(), {Waiting(3), other, Waiting(4)}).kind, FreshMatchKind::Several);
    EXPECT_EQ(MatchFreshAddress(Fresh(), {Waiting(3), other, Waiting(4)}).id, 0);
    EXPECT_EQ(MatchFreshAddress(Fresh(), {Waiting(3), Waiting(4)}, 4).id, 3);
}

TEST(FreshAddress, TheListIsReadForAProbedFreshDownloadOnly) {
    DownloadManager m;
    auto add = [&](int32_t id, const std::wstring& url) {
        auto d = std::make_shared<DownloadItem>();
        d->id = id;
        d->url = url;
        d->fileName = L"movie.mkv";
        d->size = 4194304;
        d->validator = kEtag;
        d->resumable = true;
        d->probed = true;
        m.downloads.push_back(d);
        return d;
    };
    auto waiting = add(1, L"https://cdn.example/movie.mkv?token=old");
    waiting->state = DownloadState::Error;
    waiting->segments = {Segment{0, 4194303, 1048576}};
    auto fresh = add(2, L"https://cdn.example/movie.mkv?token=new");
    std::lock_guard guard(m.lock);
    EXPECT_EQ(MatchFreshAddressLocked(m, 2).id, 1);
    EXPECT_EQ(MatchFreshAddressLocked(m, 3).kind, FreshMatchKind::None) << "unknown id";
    fresh->probing.store(true);
    EXPECT_EQ(MatchFreshAddressLocked(m, 2).kind, FreshMatchKind::None) << "its probe has not ended";
    fresh->probing.store(false);
    fresh->probed = false;
    EXPECT_EQ(MatchFreshAddressLocked(m, 2).kind, FreshMatchKind::None) << "its probe failed";
    fresh->probed = true;
    waiting->workerRunning.store(true);
    EXPECT_EQ(MatchFreshAddressLocked(m, 2).kind, FreshMatchKind::None) << "its run is still ending";
}

}  // namespace
}  // namespace vonu
