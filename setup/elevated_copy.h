// Work that needs administrator rights: whether a folder takes new files, and this program's
// own copy started with "runas" and waited for. The copy does only the file work; the waiting
// process keeps the user's own parts (registry, shortcuts, messages). User-interface thread:
// the wait pumps messages, so the caller's windows stay alive while the copy runs.
#pragma once

#include <windows.h>

#include <string>

namespace vonu {

// True when a file can be made in `folder` (made first when it is missing), as the file work
// will need. A check file is created and deleted on close.
bool FolderIsWritable(const std::wstring& folder);

// Starts this program again with the verb "runas" and `parameters`, hides `hide` (if any)
// once the copy runs, and waits for it. False when it could not be started (the user said no
// to the prompt); otherwise *exitCode is the copy's exit code.
bool RunElevatedCopy(const std::wstring& parameters, HWND hide, DWORD* exitCode);

}  // namespace vonu
