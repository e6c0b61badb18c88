// The hand-over record: how the native messaging host passes one browser download to the
// running main window. A WM_COPYDATA message whose data word is kHandOverId and whose data
// is UTF-16 text ended by a NUL: address, referrer, file name, cookie and user agent,
// separated by U+001F. The byte count includes the NUL; the receiver accepts 2 to
// kMaxHandOverBytes bytes. Shared by the sender (browser/native_host.h) and the receiver
// (ui/hand_overs.h).
//
// The command line (app/command_line_add.h) sends the same record under its own data word,
// kCommandLineHandOverId, with four more fields after the five: folder, queue name, checksum
// and what to do (empty: the New Download dialog; kStartAction, kLaterAction: no dialog).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vonu {

inline constexpr ULONG_PTR kHandOverId = 0x48415531;  // in memory the bytes 31 55 41 48
inline constexpr ULONG_PTR kCommandLineHandOverId = 0x4C435531;  // in memory 31 55 43 4C
inline constexpr wchar_t kHandOverSeparator = L'\x1F';
inline constexpr DWORD kMaxHandOverBytes = 0x40000;
// Posted to the main window with both parameters zero: take the next pending hand-over.
inline constexpr UINT kNextHandOverMessage = WM_APP + 3;

inline constexpr wchar_t kStartAction[] = L"start";
inline constexpr wchar_t kLaterAction[] = L"later";

// What the receiver answers a command-line record with, besides 0 (refused: not an address,
// the pending list is full, the program is exiting) and 1 (taken).
inline constexpr LRESULT kUnknownQueueAnswer = 2;

struct HandOver {
    std::wstring address;
    std::wstring referrer;
    std::wstring fileName;
    std::wstring cookie;
    std::wstring userAgent;
    uint64_t receivedAt = 0;  // GetTickCount64 when the main window took it; not in the record
};

// What a command-line record adds: the user's choices for the download.
struct HandOverChoices {
    std::wstring folder;    // empty: the category's
    std::wstring queue;     // a queue's name; empty: none named
    std::wstring checksum;  // as typed; empty: none
    std::wstring action;    // empty, kStartAction or kLaterAction
};

// A record as the receiver read it.
struct ReceivedHandOver : HandOver {
    HandOverChoices choices;
    bool fromCommandLine = false;
};

// The five fields joined by the separator, without the NUL (send size() + 1 characters).
std::wstring HandOverRecordText(const HandOver& h);
// The nine fields of a command-line record, the same way.
std::wstring CommandLineRecordText(const HandOver& h, const HandOverChoices& c);

// Nothing for a null record, another data word or a byte count out of range. Otherwise the
// text (byte count / 2 units, an odd last byte ignored, cut at its first NUL) split at every
// separator into exactly five fields (nine for kCommandLineHandOverId): extra ones dropped,
// missing ones empty.
std::optional<ReceivedHandOver> ReadHandOverRecord(const COPYDATASTRUCT* record);

}  // namespace vonu
