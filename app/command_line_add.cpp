/*
 * Carries out a parsed command-line add. RunCommandLineAdd merges the addresses given on the line
 * with those read from a list file and checks the request as a whole. It then sends one hand-over
 * record per address to the running program's main window, starting that program first when none
 * is found. Every problem becomes one English sentence in the outcome, and any sentence makes the
 * exit code 1. WriteErrorLines puts those sentences on standard error, falling back to the
 * parent's console.
 */
#include "app/command_line_add.h"

#include <windows.h>

#include "browser/main_program.h"
#include "model/checksum.h"
#include "model/text_encoding.h"
#include "model/unique_handle.h"
#include "tools/link_extraction.h"
#include "ui/hand_over_record.h"

namespace vonu {
namespace {

// The first call, given no buffer, returns the size needed including the terminating null. The
// second call returns the length written without it, so a result not below n means the buffer was
// too small. On that or any failure the path is returned as given.
std::wstring FullPath(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (written == 0 || written >= n) return path;
    full.resize(written);
    return full;
}

// What is wrong with the request as a whole (nothing is sent then); empty when nothing.
std::vector<std::wstring> RequestErrors(const AddRequest& r, size_t addressCount) {
    // The checks use the merged count: /name= with one address on the line plus two from a list
    // file gives 3 and is refused.
    std::vector<std::wstring> errors;
    if (r.start && r.later) errors.push_back(L"/start and /later cannot be used together.");
    if (!r.name.empty() && addressCount > 1) errors.push_back(L"/name= can be used with one address only.");
    if (!r.checksum.empty()) {
        if (addressCount > 1) errors.push_back(L"/checksum= can be used with one address only.");
        const ChecksumParse parsed = ParseChecksum(r.checksum);
        if (!parsed.ok) errors.push_back(parsed.error);
    }
    return errors;
}

// An empty answer means no reply came. kUnknownQueueAnswer means the named queue is missing, and
// any other value gets the general refusal.
std::wstring RefusalReason(std::optional<LRESULT> answer, const std::wstring& queue) {
    if (!answer) return L"Vonu did not answer";
    if (*answer == kUnknownQueueAnswer) return L"there is no queue named \"" + queue + L"\"";
    return L"Vonu refused it (ten addresses are already waiting for their dialog, or Vonu is closing)";
}

}  // namespace

AddOutcome RunCommandLineAdd(const AddRequest& request) {
    AddOutcome out;
    out.sentences = request.refused;
    // A copy, so that list-file addresses can be appended after the line's own, keeping their
    // order.
    std::vector<std::wstring> addresses = request.addresses;
    if (!request.input.empty()) {
        std::wstring text;
        if (!ReadTextFile(FullPath(request.input), text)) {
            out.sentences.push_back(L"The list file \"" + request.input + L"\" cannot be read.");
        } else {
            const std::vector<std::wstring> links = ExtractLinks(text);
            if (links.empty())
                out.sentences.push_back(L"The list file \"" + request.input + L"\" holds no download address.");
            addresses.insert(addresses.end(), links.begin(), links.end());
        }
    }
    // Only when nothing else was reported, so an unreadable list file does not also get this
    // sentence.
    if (addresses.empty() && out.sentences.empty()) out.sentences.push_back(L"No download address was given.");
    const std::vector<std::wstring> errors = RequestErrors(request, addresses.size());
    // Any request error stops before anything is sent; the sentences gathered so far stay ahead of
    // the errors.
    if (!errors.empty()) {
        out.sentences.insert(out.sentences.end(), errors.begin(), errors.end());
        out.exitCode = 1;
        return out;
    }

    HandOver h;
    h.fileName = request.name;
    HandOverChoices choices;
    // Made absolute here, because the running program would resolve a relative path against its
    // own folder.
    choices.folder = request.folder.empty() ? std::wstring() : FullPath(request.folder);
    choices.queue = request.queue;
    choices.checksum = request.checksum;
    // An empty action leaves the choice to the running program.
    choices.action = request.start ? kStartAction : request.later ? kLaterAction : L"";
    // The window is searched for, or the program started, only when there is an address; a failed
    // start leaves it null, so each address is reported.
    HWND window = addresses.empty() ? nullptr : FindOwnMainWindow();
    if (!addresses.empty() && !window) window = StartMainProgram();
    for (const std::wstring& address : addresses) {
        if (!window) {
            out.sentences.push_back(L"Not added: " + address + L" (Vonu did not start).");
            continue;
        }
        h.address = address;
        const std::optional<LRESULT> answer = SendHandOver(window, kCommandLineHandOverId, CommandLineRecordText(h, choices));
        // Only an answer of exactly 1 counts as taken; an empty optional never equals 1.
        if (answer != 1) out.sentences.push_back(L"Not added: " + address + L" (" + RefusalReason(answer, choices.queue) + L").");
    }
    // Sentences from refused arguments also give 1, even when every address was taken.
    out.exitCode = out.sentences.empty() ? 0 : 1;
    return out;
}

void WriteErrorLines(const std::vector<std::wstring>& sentences) {
    if (sentences.empty()) return;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    FileHandle opened;
    // A GUI program gets no console of its own: a handle given at its start (a pipe, a file)
    // is used as it is, else the console of the program that started it, if any.
    if (!error || error == INVALID_HANDLE_VALUE) {
        // Without a parent console the sentences are dropped.
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
        opened.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
        if (!opened) return;
        error = opened.get();
    }
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle. A console gets UTF-16 text, while a pipe
    // or file gets UTF-8 bytes.
    const bool console = GetConsoleMode(error, &mode) != 0;
    for (const std::wstring& sentence : sentences) {
        const std::wstring line = sentence + L"\r\n";
        DWORD written = 0;
        if (console) {
            WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        } else {
            const std::string bytes = WideToUtf8(line);
            WriteFile(error, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        }
    }
}

}  // namespace vonu
