// Stand-in for the user's default browser, for "Refresh address" (a real browser cannot be
// the shell's default here). The test registers it as the http and https handler; the shell
// starts it with the page to open, which it records in a file beside itself (its own path +
// ".args", UTF-16). It then waits up to 60 s for the page's fresh link to appear in its own
// path + ".link" (UTF-16; the test writes it when the user would click the link on the page)
// and hands that link over as the extension does: the real Vonu.exe started as the native
// messaging host, one frame written, the reply read. Exit code 0 when the host answered ok.
#include <windows.h>

#include <string>

#include "model/text_encoding.h"
#include "tests/browser/host_process.h"

namespace {

std::wstring ReadUtf16(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::wstring text(4096, L'\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    text.resize(read / sizeof(wchar_t));
    if (!text.empty() && text.front() == 0xFEFF) text.erase(0, 1);
    return text;
}

void WriteUtf16(const std::wstring& path, const std::wstring& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring page = argc > 1 ? argv[argc - 1] : L"";
    WriteUtf16(std::wstring(self) + L".args", page);
    std::wstring link;
    for (int waited = 0; waited < 60000 && link.empty(); waited += 100) {
        link = ReadUtf16(std::wstring(self) + L".link");
        if (link.empty()) Sleep(100);
    }
    if (link.empty()) return 2;
    const std::string json = "{\"url\":\"" + vonu::WideToUtf8(link) + "\",\"referrer\":\"" + vonu::WideToUtf8(page) +
                             "\",\"filename\":\"\",\"cookie\":\"\",\"ua\":\"FreshLinkBrowser/1\"}";
    const auto reply = vonu::test::AskHost(vonu::test::NativeFrame(json), L"", 30000);
    return reply && *reply == "{\"ok\":true}" ? 0 : 1;
}
