// A download enters here: AddDownload creates the item with a first name and path and starts
// its probe thread; ProbeDownload asks the server for size, resumability, name and whether
// the address is really an HLS playlist, before any data is fetched.
#pragma once

#include <cstdint>
#include <string>

#include "model/checksum.h"
#include "model/download_manager.h"

namespace vonu {

// What a caller may hand over with an address; any field may be empty.
struct DownloadOptions {
    std::wstring referrer;
    std::wstring cookie;
    std::wstring userAgent;
    std::wstring fileName;  // empty: named from the address
    // The user's own choices (the command line, remote control): a folder for the file
    // (empty: its category's), whether the probe must keep fileName, the checksum the
    // finished file must match (any form ParseChecksum takes; empty: none) and the
    // connections (0: the MaxConn setting).
    std::wstring folder;
    bool keepName = false;
    std::wstring checksum;
    int32_t connections = 0;
};

// Creates the item (state Stopped, probing), appends it to the list and queues its probe in
// the probe pool (model/probe_pool.h), which runs a few at a time. Returns its id. Takes the
// manager lock itself: call it without. The item does not start by itself. A checksum that
// does not parse is left out: callers that take one from a user check it first.
int32_t AddDownload(const std::wstring& address, const DownloadOptions& options);

// Probes the item's address and stores what it learnt in the item (under the manager lock,
// never holding it across the request). False: the item's last error says why, unless the
// item was cancelled. Runs on the probe thread, or on the worker before an unprobed run.
bool ProbeDownload(DownloadManager& m, DownloadItem& item);

// What a successful probe found: the size (-1 unknown), whether ranges work, the name the
// server gives and its category (empty: the category the name belongs to).
struct ProbeFindings {
    int64_t size = -1;
    bool resumable = false;
    std::wstring name;
    std::wstring category;
    std::wstring validator;  // AnswerValidator of the probe's answer; empty: none
    ExpectedDigest serverDigest;  // the file's digest named in the answer's headers
};

// Stores a successful probe's findings in the item (probed, no error; a digest the server
// names becomes the expected checksum unless the user gave one) and, unless the user
// chose the path, names it: a new name or category also gets a free path in that category's
// folder. The same name and category keep the path it has, so probing a download again (a
// video after a restart, whose parts folder lies beside that path) never moves it to
// "name (2)". Takes the manager lock itself (the disk is checked outside it).
void StoreProbeFindings(DownloadManager& m, DownloadItem& item, const ProbeFindings& found);

}  // namespace vonu
