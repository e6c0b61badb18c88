/*
 * Removes, on a best-effort basis, what an installation put on disk and in the per-user registry.
 * InstallationFileNames builds the one list of names that belong to an installation.
 * RemoveProgramFiles deletes the names on that list, and ForeignFiles counts everything outside it
 * as not the program's, so both use the same idea of ownership. RemoveProgramFiles keeps the
 * uninstaller until every other file is gone, then removes folders that are empty.
 * RemoveRegistration and RemoveOwnData clear registry keys and known data files without following
 * anything outside their folder.
 */
#include "setup/uninstall_steps.h"

#include <windows.h>

#include <unordered_set>

#include "browser/host_manifests.h"
#include "model/run_entry.h"
#include "model/text_case.h"
#include "setup/carried_files.h"
#include "setup/install_folder.h"
#include "setup/shortcuts.h"

namespace vonu {
namespace {

void DeleteQuietly(const std::wstring& path) {
    // Clearing the attributes first lets a read-only file be deleted. Both results are ignored, so
    // callers check afterwards with GetFileAttributesW whether the file is gone.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

}  // namespace

std::vector<std::wstring> InstallationFileNames(const std::vector<std::wstring>& installed) {
    std::vector<std::wstring> names;
    // A file with its leftovers from an interrupted installation.
    auto withLeftovers = [&](const std::wstring& name) {
        // Each name gives three entries, for example "a.dll", "a.dll.new" and "a.dll.old".
        for (const wchar_t* suffix : {L"", L".new", L".old"}) names.push_back(name + suffix);
    };
    // With two installed names the list ends with 6 + 3 + 1 + 4 = 14 entries. Duplicates are
    // harmless because deleting a missing file only fails quietly.
    for (const std::wstring& name : installed) withLeftovers(name);
    withLeftovers(kUninstallerName);
    names.push_back(L"Vonu.old.exe");
    for (const wchar_t* manifest : {kChromiumManifestFile, kFirefoxManifestFile}) {
        names.push_back(manifest);
        names.push_back(std::wstring(manifest) + L".tmp");
    }
    return names;
}

std::vector<std::wstring> RemoveProgramFiles(const std::wstring& folder, const std::vector<std::wstring>& installed) {
    std::vector<std::wstring> remaining;
    for (const std::wstring& name : InstallationFileNames(installed)) {
        // Only the exact uninstaller name is held back here. Its ".new" and ".old" leftovers are
        // deleted in this loop like any other file.
        if (EqualsNoCase(name, kUninstallerName)) continue;  // last, below
        const std::wstring path = folder + L"\\" + name;
        DeleteQuietly(path);
        // Only a file that still exists after the delete is reported. A name that was never there
        // reads as INVALID_FILE_ATTRIBUTES and is left out.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) remaining.push_back(name);
    }
    // The uninstall entry starts this file: it goes only with the rest, so a removal that left
    // files behind can be tried again from the entry.
    if (remaining.empty()) {
        const std::wstring uninstaller = folder + L"\\" + kUninstallerName;
        DeleteQuietly(uninstaller);
        if (GetFileAttributesW(uninstaller.c_str()) != INVALID_FILE_ATTRIBUTES) remaining.push_back(kUninstallerName);
    }
    // RemoveDirectoryW removes only empty folders, so a subfolder that holds the user's own files
    // stays. The subfolders go first because the install folder can only be removed once they are
    // gone.
    for (const std::wstring& sub : SubfoldersOf(installed)) RemoveDirectoryW((folder + L"\\" + sub).c_str());
    RemoveDirectoryW(folder.c_str());
    return remaining;
}

std::vector<std::wstring> ForeignFiles(const std::wstring& folder, const std::vector<std::wstring>& installed,
                                       size_t most) {
    std::unordered_set<std::wstring> own;
    for (const std::wstring& name : InstallationFileNames(installed)) own.insert(LowerCase(name));
    std::vector<std::wstring> foreign;
    // The pending folders form a stack, so the walk goes depth first. The empty string stands for
    // `folder` itself.
    std::vector<std::wstring> pending{L""};  // folders still to walk, relative to `folder`
    size_t looked = 0;
    // The walk stops once `most` files are found, once kForeignScanEntries entries have been
    // counted, or when no folder is left to walk.
    while (!pending.empty() && foreign.size() < most && looked < kForeignScanEntries) {
        const std::wstring sub = std::move(pending.back());
        pending.pop_back();
        const std::wstring prefix = sub.empty() ? L"" : sub + L"\\";
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW((folder + L"\\" + prefix + L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        // A folder that cannot be listed adds nothing and does not end the walk.
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            // Folders count toward the entry limit as well as files; "." and ".." do not.
            ++looked;
            const std::wstring relative = prefix + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Junctions and symbolic links are not walked, so the walk cannot leave `folder`
                // or loop back into itself.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) pending.push_back(relative);
            } else if (!own.count(LowerCase(relative))) {
                foreign.push_back(relative);
            }
        } while (foreign.size() < most && looked < kForeignScanEntries && FindNextFileW(search, &found));
        FindClose(search);
    }
    return foreign;
}

void RemoveRegistration(const std::wstring& folder) {
    // Each registry value below is removed only when its recorded path lies inside `folder`.
    DeleteShortcutsInto(folder);

    (void)DeleteRunEntryInFolder(folder);
    for (const HostKey& key : kHostKeys)
        if (PathIsInFolder(RegistryText(HKEY_CURRENT_USER, key.subKey, nullptr), folder))
            RegDeleteTreeW(HKEY_CURRENT_USER, key.subKey);
    // An entry that records another folder belongs to another installation.
    const std::wstring recorded = RecordedInstallFolder();
    // A missing or empty record also lets the entry be deleted, because no other installation
    // claims it.
    if (recorded.empty() || EqualsNoCase(recorded, folder)) RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
}

void RemoveOwnData(const std::wstring& dataFolder) {
    // Four names with four suffixes each give sixteen paths. Anything else in the data folder
    // stays, and because of that the folder removal below succeeds only when the folder is left
    // empty.
    for (const wchar_t* name : {L"settings.ini", L"list.ini", L"categories.ini", L"logins.ini"})
        for (const wchar_t* suffix : {L"", L".tmp", L".unreadable", L".unreadable.tmp"})
            DeleteQuietly(dataFolder + L"\\" + name + suffix);
    RemoveDirectoryW(dataFolder.c_str());
}

}  // namespace vonu
