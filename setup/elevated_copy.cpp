/*
 * Checks whether files can be created in a folder, and otherwise runs this program again elevated
 * and waits for it. RunElevatedCopy blocks its caller until the copy exits. Meanwhile it
 * dispatches the calling thread's messages, so that thread's windows keep responding.
 */
#include "setup/elevated_copy.h"

#include <shellapi.h>
#include <shlobj.h>

#include "browser/program_file.h"
#include "model/unique_handle.h"

namespace vonu {

bool FolderIsWritable(const std::wstring& folder) {
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // An existing folder is reported as an error by SHCreateDirectoryExW, yet it still counts as
    // present.
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) return false;
    // The probe is not shared and is deleted when its handle closes on return. A folder that
    // refuses writing gives an invalid handle, and so false.
    FileHandle check(CreateFileW((folder + L"\\vonu-setup-check.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(check);
}

bool RunElevatedCopy(const std::wstring& parameters, HWND hide, DWORD* exitCode) {
    const std::wstring self = UncutProgramPath();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = hide;
    info.lpVerb = L"runas";
    info.lpFile = self.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // Without a process handle there is nothing to wait on, so that case also counts as not
    // started.
    if (self.empty() || !ShellExecuteExW(&info) || !info.hProcess) return false;
    // The handle is closed when `process` goes out of scope, on every return after this point.
    KernelHandle process(info.hProcess);
    if (hide) ShowWindow(hide, SW_HIDE);
    for (;;) {
        // Wakes when the copy exits or when any message arrives for this thread; after the
        // messages are dispatched, the wait starts again.
        const DWORD woke = MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    GetExitCodeProcess(process.get(), exitCode);
    return true;
}

}  // namespace vonu
