#include "browser/native_host.h"

#include "browser/native_message.h"
#include "browser/main_program.h"
#include "l10n/language.h"
#include "ui/hand_over_record.h"
#include "ui/main_window_search.h"

namespace vonu {
namespace {

// The Language key read straight from settings.ini: the data folder is only looked at,
// never created, and nothing else of the settings is loaded.
std::string PingLanguage() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ExpandEnvironmentStringsW(L"%APPDATA%\\Vonu\\settings.ini", path, MAX_PATH * 2);
    wchar_t value[8] = {};
    if (n > 0 && n <= MAX_PATH * 2) GetPrivateProfileStringW(L"Main", L"Language", L"", value, 8, path);
    return StoredLanguageIsArabic(value, GetUserDefaultUILanguage()) ? "ar" : "en";
}

// "running" says whether the program runs, not where: no window is looked for, so a ping
// loads no window DLLs (see ProgramRunning).
std::string PingReply() {
    const bool running = ProgramRunning();
    return std::string("{\"ok\":true,\"running\":") + (running ? "true" : "false") + ",\"lang\":\"" +
           PingLanguage() + "\"}";
}

bool IsWebAddress(const std::wstring& url) {
    return url.starts_with(L"http://") || url.starts_with(L"https://");
}

std::string HandOverReply(std::string_view request) {
    HandOver h;
    h.address = JsonStringField(request, "url");
    if (!IsWebAddress(h.address)) return kUnsupportedAddress;
    h.userAgent = JsonStringField(request, "ua");
    h.cookie = JsonStringField(request, "cookie");
    h.fileName = JsonStringField(request, "filename");
    h.referrer = JsonStringField(request, "referrer");
    const std::wstring record = HandOverRecordText(h);
    HWND window = FindOwnMainWindow();
    if (!window) window = StartMainProgram();
    if (!window) return kDidNotStart;
    return SendHandOver(window, kHandOverId, record).value_or(0) != 0 ? kHandOverAccepted : kDidNotAnswer;
}

}  // namespace

void ServeNativeRequest(HANDLE input, HANDLE output) {
    const std::optional<std::string> request = ReadNativeMessage(input);
    if (!request) return;
    const std::string reply = IsPingRequest(*request) ? PingReply() : HandOverReply(*request);
    (void)WriteNativeMessage(output, reply);  // a failed reply is nobody's to hear
    FlushFileBuffers(output);
}

void RunNativeHost() { ServeNativeRequest(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)); }

}  // namespace vonu
