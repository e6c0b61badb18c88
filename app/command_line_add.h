// The command line's adds: "Vonu.exe [options] ADDRESS..." hands each address to the running
// program (starting it hidden in the notification area first when none runs) as a
// command-line hand-over record (ui/hand_over_record.h), then ends. The process takes no
// single-instance lock and opens no window. Relative paths in "/folder=" and "/input=" are
// taken against this process's current folder, since the running program has its own.
//
// Exit code 0 when every address was taken, 1 otherwise; each refusal is one English
// sentence on standard error (the parent's console when the handle is not inherited).
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

namespace vonu {

struct AddOutcome {
    int exitCode = 0;
    std::vector<std::wstring> sentences;
};

// Checks the request, reads its list file, sends every address and says what was refused.
AddOutcome RunCommandLineAdd(const AddRequest& request);

// The sentences on standard error, one a line.
void WriteErrorLines(const std::vector<std::wstring>& sentences);

}  // namespace vonu
