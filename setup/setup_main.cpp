// Vonu-Setup.exe: the installer wizard, or with "/uninstall" the uninstaller.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <knownfolders.h>

#include "l10n/language.h"
#include "model/data_folder.h"
#include "setup/install_folder.h"
#include "setup/setup_command_line.h"
#include "setup/setup_texts.h"
#include "setup/setup_ui.h"
#include "setup/uninstaller.h"
#include "setup/wizard.h"
#include "setup/carried_files.h"

namespace {

// Picks the uninstaller, the elevated copy or the ordinary wizard from the command line, and
// returns the process exit code.
int Run(HINSTANCE instance) {
    using namespace vonu;
    // Setup runs from a download folder: never load a library from there.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // An empty string removes the current folder from the DLL search order, in addition to the
    // System32-only default set above.
    SetDllDirectoryW(L"");
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // COM is initialized before any branch; wWinMain's CoUninitialize balances it on every return
    // path.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const SetupCommandLine line = ParseSetupCommandLine(GetCommandLineW());
    if (line.uninstall) return RunUninstaller(instance, line);

    // The language is set before the install folder is looked up; each branch below may then
    // replace it.
    SetArabicInterface(ChooseArabicInterface(L"", GetUserDefaultUILanguage()));
    WizardStart start;
    start.folder = DefaultInstallFolder();
    // The elevated copy asks nothing: language, folder and options come from its command line, and
    // only the value "1" turns an option on.
    if (line.elevated) {
        SetArabicInterface(line.lang == L"ar");
        // The folder is checked again here: this copy starts in System32, and its command line
        // is not the wizard's own word.
        const FolderCheck check = CheckInstallFolder(line.dir, LongestInstalledName());
        if (!check.ok) {
            std::wstring text = SetupText(L"Choose a folder for Vonu.");
            if (!check.reason.empty()) text += L"\r\n\r\n" + SetupText(check.reason);
            ShowSetupMessage(nullptr, text.c_str(), MB_OK | MB_ICONINFORMATION);
            // This distinct exit code reaches the process that started the copy and is waiting for
            // it.
            return kElevatedFolderRefused;
        }
        start.elevated = true;
        start.folder = check.folder;
        start.desktop = line.desktop == L"1";
        start.startMenu = line.startMenu == L"1";
        start.autorun = line.autorun == L"1";
    } else {
        wchar_t language[16] = {};
        // Reads Main/Language from Vonu's roaming settings.ini; a missing file or key leaves
        // `language` empty.
        const std::wstring settings = KnownFolderPath(FOLDERID_RoamingAppData) + L"\\Vonu\\settings.ini";
        GetPrivateProfileStringW(L"Main", L"Language", L"", language, 16, settings.c_str());
        SetArabicInterface(StoredLanguageIsArabic(language, GetUserDefaultUILanguage()));
        // Declining the language dialog ends setup with exit code 1, before the wizard starts.
        if (!ChooseSetupLanguage(instance)) return 1;
    }
    return RunWizard(instance, start);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const int code = Run(instance);
    CoUninitialize();
    return code;
}
