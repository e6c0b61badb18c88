// The hand-over record and the main window's receiving side, in this process: the record's
// checks and fields, the pending list (duplicates, the limit of ten, refusal while exiting),
// and an address already in the list, which takes the hand-over's cookie, referrer and user
// agent. Also the integration dialog's browser lookup and page addresses.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "model/download_manager.h"
#include "tests/support/temp_folder.h"
#include "ui/browser_dialog.h"
#include "ui/hand_over_record.h"
#include "ui/hand_overs.h"

namespace vonu {
namespace {

using namespace test;

COPYDATASTRUCT Record(const std::wstring& text, ULONG_PTR id = kHandOverId, DWORD bytes = 0) {
    COPYDATASTRUCT c{};
    c.dwData = id;
    c.cbData = bytes ? bytes : static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    c.lpData = const_cast<wchar_t*>(text.c_str());
    return c;
}

// Puts kHandOverSeparator before every field but the first. For example, {L"a", L"b"} gives "a",
// the separator, then "b".
std::wstring Fields(std::initializer_list<const wchar_t*> fields) {
    std::wstring text;
    for (const wchar_t* f : fields) {
        if (!text.empty() || f != *fields.begin()) text += kHandOverSeparator;
        text += f;
    }
    return text;
}

// The text is the five fields in the order address, referrer, file name, cookie, user agent,
// joined by 0x1F. Reading it back restores each field.
TEST(HandOverRecord, JoinsAndSplitsFiveFields) {
    const HandOver h{L"http://h/a", L"http://h/page", L"a.zip", L"c=1; d=2", L"Agent/1"};
    const std::wstring text = HandOverRecordText(h);
    EXPECT_EQ(text, L"http://h/a\x1Fhttp://h/page\x1F" L"a.zip\x1F" L"c=1; d=2\x1F" L"Agent/1");
    const COPYDATASTRUCT c = Record(text);
    const std::optional<HandOver> back = ReadHandOverRecord(&c);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->address, h.address);
    EXPECT_EQ(back->referrer, h.referrer);
    EXPECT_EQ(back->fileName, h.fileName);
    EXPECT_EQ(back->cookie, h.cookie);
    EXPECT_EQ(back->userAgent, h.userAgent);
}

// Each of these is refused: a null pointer, a foreign dwData id, a byte count of 1 (too small for
// even a NUL), a count past kMaxHandOverBytes, and a null lpData.
TEST(HandOverRecord, RefusesWhatIsNotARecord) {
    const std::wstring text = L"http://h/a";
    EXPECT_FALSE(ReadHandOverRecord(nullptr));
    COPYDATASTRUCT c = Record(text, 0x48415539);
    EXPECT_FALSE(ReadHandOverRecord(&c));
    c = Record(text, kHandOverId, 1);
    EXPECT_FALSE(ReadHandOverRecord(&c));
    c = Record(text, kHandOverId, kMaxHandOverBytes + 1);
    EXPECT_FALSE(ReadHandOverRecord(&c));
    c = Record(text);
    c.lpData = nullptr;
    EXPECT_FALSE(ReadHandOverRecord(&c));
    // The smallest record is an empty text with its NUL; the largest kMaxHandOverBytes.
    c = Record(L"");
    // Two bytes, only the NUL, is accepted and gives an empty address.
    ASSERT_TRUE(ReadHandOverRecord(&c));
    EXPECT_EQ(ReadHandOverRecord(&c)->address, L"");
    // kMaxHandOverBytes / 2 - 1 characters plus the NUL come to exactly kMaxHandOverBytes bytes,
    // the largest record accepted.
    const std::wstring big(kMaxHandOverBytes / 2 - 1, L'a');
    c = Record(big);
    ASSERT_TRUE(ReadHandOverRecord(&c));
    EXPECT_EQ(ReadHandOverRecord(&c)->address.size(), big.size());
}

TEST(HandOverRecord, OddCountsMissingNulsAndFieldCounts) {
    // An odd last byte is ignored; a text without NUL ends at the byte count.
    std::wstring text = L"http://h/abc";
    COPYDATASTRUCT c = Record(text, kHandOverId, 2 * 10 + 1);
    EXPECT_EQ(ReadHandOverRecord(&c)->address, L"http://h/a");
    // The text ends at its first NUL.
    text = std::wstring(L"http://h/a\0\x1Fref", 15);
    c = Record(text, kHandOverId, 2 * 15);
    EXPECT_EQ(ReadHandOverRecord(&c)->address, L"http://h/a");
    EXPECT_EQ(ReadHandOverRecord(&c)->referrer, L"");
    // Missing separators: the other fields are empty; extra fields are dropped.
    text = L"http://h/a";
    c = Record(text);
    EXPECT_EQ(ReadHandOverRecord(&c)->userAgent, L"");
    // Seven fields are sent. The fifth still lands in userAgent, and the sixth and seventh are
    // dropped.
    text = Fields({L"http://h/a", L"r", L"f", L"c", L"ua", L"sixth", L"seventh"});
    c = Record(text);
    EXPECT_EQ(ReadHandOverRecord(&c)->userAgent, L"ua");
    text = Fields({L"http://h/a", L"", L"", L"", L""});
    c = Record(text);
    EXPECT_EQ(ReadHandOverRecord(&c)->cookie, L"");
}

// A record sent with kCommandLineHandOverId carries, after the five fields, the folder, queue,
// checksum and action. It is marked fromCommandLine.
TEST(HandOverRecord, TheCommandLinesRecordCarriesTheChoices) {
    const HandOver h{L"ftp://h/a.iso", L"", L"a.iso", L"", L""};
    const HandOverChoices choices{L"C:\\Files", L"Night queue", L"sha256:00", kLaterAction};
    const std::wstring text = CommandLineRecordText(h, choices);
    COPYDATASTRUCT c = Record(text, kCommandLineHandOverId);
    const std::optional<ReceivedHandOver> back = ReadHandOverRecord(&c);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->fromCommandLine);
    EXPECT_EQ(back->address, h.address);
    EXPECT_EQ(back->fileName, L"a.iso");
    EXPECT_EQ(back->choices.folder, L"C:\\Files");
    EXPECT_EQ(back->choices.queue, L"Night queue");
    EXPECT_EQ(back->choices.checksum, L"sha256:00");
    EXPECT_EQ(back->choices.action, kLaterAction);
    // The browser's record never carries choices: its fields past the fifth are dropped.
    c = Record(text);
    EXPECT_FALSE(ReadHandOverRecord(&c)->fromCommandLine);
    EXPECT_TRUE(ReadHandOverRecord(&c)->choices.queue.empty());
}

class HandOverReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        // A message-only window (HWND_MESSAGE) gives ReceiveHandOver a target for the
        // kNextHandOverMessage it posts, with nothing shown on screen.
        w_.window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(w_.window, nullptr);
    }
    void TearDown() override {
        // Manager() is shared by every test in the process, so its list is emptied under its lock.
        // Otherwise one test's items would match addresses in the next.
        DownloadManager& m = Manager();
        {
            std::lock_guard guard(m.lock);
            m.downloads.clear();
        }
        DestroyWindow(w_.window);
    }
    LRESULT Receive(const std::wstring& text) {
        const COPYDATASTRUCT c = Record(text);
        return ReceiveHandOver(w_, &c);
    }
    // The item gets an old referrer and user agent and no cookie, so a test can see whether a
    // hand-over replaced them.
    std::shared_ptr<DownloadItem> AddItem(const std::wstring& url, DownloadState state) {
        auto item = std::make_shared<DownloadItem>();
        DownloadManager& m = Manager();
        std::lock_guard guard(m.lock);
        item->id = m.nextDownloadId++;
        item->url = url;
        item->state = state;
        item->referrer = L"http://old/page";
        item->userAgent = L"Old/1";
        m.downloads.push_back(item);
        return item;
    }
    MainWindow w_;
};

TEST_F(HandOverReceiverTest, KeepsAcceptedAddressesInOrder) {
    EXPECT_EQ(Receive(Fields({L"http://h/1", L"http://h/", L"one.zip", L"c=1", L"UA/1"})), 1);
    EXPECT_EQ(Receive(L"HTTPS://h/2"), 1);  // the scheme's case does not matter here
    ASSERT_EQ(w_.pendingHandOvers.size(), 2u);
    EXPECT_EQ(w_.pendingHandOvers[0].address, L"http://h/1");
    EXPECT_EQ(w_.pendingHandOvers[0].fileName, L"one.zip");
    EXPECT_EQ(w_.pendingHandOvers[0].cookie, L"c=1");
    EXPECT_EQ(w_.pendingHandOvers[1].address, L"HTTPS://h/2");
    MSG msg;
    // Accepting a hand-over posts kNextHandOverMessage to the window. PM_REMOVE also keeps it from
    // reaching a later test.
    EXPECT_TRUE(PeekMessageW(&msg, w_.window, kNextHandOverMessage, kNextHandOverMessage, PM_REMOVE));
}

// Each is answered 0: a scheme other than http or https, "http:/" with one slash, an empty
// address, a foreign id, and a null struct.
TEST_F(HandOverReceiverTest, RefusesOtherAddressesAndRecords) {
    EXPECT_EQ(Receive(L"ftp://h/a"), 0);
    EXPECT_EQ(Receive(L"http:/h/a"), 0);
    EXPECT_EQ(Receive(L""), 0);
    const std::wstring text = L"http://h/a";
    COPYDATASTRUCT c = Record(text, 1);
    EXPECT_EQ(ReceiveHandOver(w_, &c), 0);
    EXPECT_EQ(ReceiveHandOver(w_, nullptr), 0);
    EXPECT_TRUE(w_.pendingHandOvers.empty());
}

// A repeated address is still answered 1 but is queued only once. A change of letter case makes it
// a new address.
TEST_F(HandOverReceiverTest, TheSameAddressIsPendingOnce) {
    EXPECT_EQ(Receive(L"http://h/a"), 1);
    EXPECT_EQ(Receive(L"http://h/a"), 1);
    EXPECT_EQ(w_.pendingHandOvers.size(), 1u);
    EXPECT_EQ(Receive(L"http://h/A"), 1);  // addresses compare exactly
    EXPECT_EQ(w_.pendingHandOvers.size(), 2u);
}

// The pending list holds at most ten hand-overs.
TEST_F(HandOverReceiverTest, TheEleventhIsRefused) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Receive(L"http://h/" + std::to_wstring(i)), 1);
    EXPECT_EQ(Receive(L"http://h/10"), 0);
    EXPECT_EQ(w_.pendingHandOvers.size(), 10u);
    // Still "yes" for one already pending.
    EXPECT_EQ(Receive(L"http://h/3"), 1);
}

// Either flag alone is enough to refuse, and nothing is queued.
TEST_F(HandOverReceiverTest, RefusedWhileExitingOrShutDown) {
    w_.exiting = true;
    EXPECT_EQ(Receive(L"http://h/a"), 0);
    w_.exiting = false;
    w_.shutDown = true;
    EXPECT_EQ(Receive(L"http://h/a"), 0);
    EXPECT_TRUE(w_.pendingHandOvers.empty());
}

// For a Queued, Stopped or Error item of the same address, the hand-over puts no dialog in the
// pending list. Instead it copies its cookie, referrer and user agent onto the item and sets
// listDirty. The list is cleared each round, so every state starts alone.
TEST_F(HandOverReceiverTest, AnUnfinishedDownloadTakesTheBrowsersContext) {
    for (DownloadState state : {DownloadState::Queued, DownloadState::Stopped, DownloadState::Error}) {
        SCOPED_TRACE(static_cast<int>(state));
        auto item = AddItem(L"http://h/file.zip", state);
        EXPECT_EQ(Receive(Fields({L"http://h/file.zip", L"http://h/new-page", L"", L"s=9", L"New/2"})), 1);
        EXPECT_TRUE(w_.pendingHandOvers.empty());
        std::lock_guard guard(Manager().lock);
        EXPECT_EQ(item->cookie, L"s=9");
        EXPECT_EQ(item->referrer, L"http://h/new-page");
        EXPECT_EQ(item->userAgent, L"New/2");
        EXPECT_TRUE(Manager().listDirty);
        Manager().downloads.clear();
    }
}

// A Downloading item keeps its empty cookie and old referrer, and the hand-over is still answered
// 1 without being queued.
TEST_F(HandOverReceiverTest, ARunningDownloadKeepsItsContext) {
    auto item = AddItem(L"http://h/file.zip", DownloadState::Downloading);
    EXPECT_EQ(Receive(Fields({L"http://h/file.zip", L"http://h/new-page", L"", L"s=9", L"New/2"})), 1);
    EXPECT_TRUE(w_.pendingHandOvers.empty());
    std::lock_guard guard(Manager().lock);
    EXPECT_EQ(item->cookie, L"");
    EXPECT_EQ(item->referrer, L"http://old/page");
}

// The command line's records: FTP too, its queue must exist, and "later" and "start" add at
// once without waiting in the pending list for a dialog.
TEST_F(HandOverReceiverTest, CommandLineRecordsAddWithTheirChoices) {
    auto receive = [this](const std::wstring& address, const HandOverChoices& choices) {
        const std::wstring text = CommandLineRecordText(HandOver{address, L"", L"", L"", L""}, choices);
        const COPYDATASTRUCT c = Record(text, kCommandLineHandOverId);
        return ReceiveHandOver(w_, &c);
    };
    TempFolder data;
    // The add writes list.ini there, so it goes to a temporary folder.
    w_.dataFolder = data.path();  // where the add saves list.ini
    {
        std::lock_guard guard(Manager().lock);
        // Two queues, ids 1 and 2. The test matches "Night" by name, not by id.
        Manager().queues.assign(2, DownloadQueue{});
        Manager().queues[0].id = 1;
        Manager().queues[0].name = L"Default queue";
        Manager().queues[1].id = 2;
        Manager().queues[1].name = L"Night";
    }
    // FTP is accepted from the command line. With no action, it waits in the pending list like a
    // browser hand-over.
    EXPECT_EQ(receive(L"ftp://127.0.0.1:9/a.iso", {L"", L"", L"", L""}), 1);
    EXPECT_EQ(w_.pendingHandOvers.size(), 1u) << "no action: it waits for New Download";
    // An unknown queue name gets kUnknownQueueAnswer, and nothing is added.
    EXPECT_EQ(receive(L"http://127.0.0.1:9/b.zip", {L"", L"Nowhere", L"", kLaterAction}), kUnknownQueueAnswer);
    EXPECT_EQ(receive(L"http://127.0.0.1:9/b.zip", {L"", L"night", L"", kLaterAction}), 1);
    EXPECT_EQ(w_.pendingHandOvers.size(), 1u) << "an action adds at once";
    std::shared_ptr<DownloadItem> added;
    {
        std::lock_guard guard(Manager().lock);
        ASSERT_EQ(Manager().downloads.size(), 1u);
        added = Manager().downloads[0];
        EXPECT_EQ(added->url, L"http://127.0.0.1:9/b.zip");
        EXPECT_EQ(added->state, DownloadState::Queued);
        EXPECT_EQ(added->queueId, 2) << "queue names compare without letter case";
    }
    // The address is already unfinished in the list, so a second "later" is answered 1 and adds
    // nothing.
    EXPECT_EQ(receive(L"http://127.0.0.1:9/b.zip", {L"", L"", L"", kLaterAction}), 1);
    EXPECT_EQ(Manager().SnapshotAll().size(), 1u) << "the unfinished download of that address is not added twice";
    // Waits up to 30 s (300 × 100 ms) for the item's probe to end, so it does not run on after the
    // test clears the list.
    for (int i = 0; i < 300 && added->probing.load(); ++i) Sleep(100);
    std::lock_guard guard(Manager().lock);
    // Emptied so that later tests see no queues.
    Manager().queues.clear();
}

// A Complete item does not stop a new hand-over of its address: it goes to the pending list for a
// dialog.
TEST_F(HandOverReceiverTest, ACompleteDownloadIsHandedOnAgain) {
    AddItem(L"http://h/file.zip", DownloadState::Complete);
    EXPECT_EQ(Receive(L"http://h/file.zip"), 1);
    EXPECT_EQ(w_.pendingHandOvers.size(), 1u);
}

// The second argument decides whether the "/en" folder is left out of the page address.
TEST(BrowserDialog, ExtensionPageAddresses) {
    EXPECT_EQ(ExtensionPageAddress(L"chrome", false), L"https://vonu.app/en/extension.html?b=chrome");
    EXPECT_EQ(ExtensionPageAddress(L"edge", true), L"https://vonu.app/extension.html?b=edge");
}

// The default value of the App Paths key may be quoted and is returned without quotes. A path to a
// file that does not exist (gone.exe is never created) and a missing key both give an empty
// string. "MZ" is written only so the file exists.
TEST(BrowserDialog, FindsBrowsersThroughAppPaths) {
    TempFolder folder;
    const std::wstring exe = folder.File(L"fake-browser.exe");
    WriteBytes(exe, "MZ");
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\vonu-test-browser.exe";
    const std::wstring quoted = L"\"" + exe + L"\"";
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, quoted.c_str(),
                    static_cast<DWORD>((quoted.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(FindBrowser(L"vonu-test-browser.exe"), exe);
    const std::wstring gone = folder.File(L"gone.exe");
    RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, gone.c_str(),
                    static_cast<DWORD>((gone.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(FindBrowser(L"vonu-test-browser.exe"), L"");
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    EXPECT_EQ(FindBrowser(L"vonu-test-browser.exe"), L"");
}

}  // namespace
}  // namespace vonu
