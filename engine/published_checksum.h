// A checksum file published beside a download: which names are looked for, how their text is
// read, and the search itself after the probe.
//
// The reading is plain functions of text (any thread). FindPublishedChecksum runs on the
// probe thread and joins the threads it starts for its requests, never holding the manager
// lock across them; the item's cancel flag stops each fetch (engine/fetch.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/checksum.h"
#include "model/download_manager.h"

namespace vonu {

// At most this much of a checksum file is read.
inline constexpr size_t kChecksumFileCap = 1 << 20;

struct ChecksumFileName {
    std::wstring name;            // the sibling's file name
    DigestAlgorithm algorithm;    // what its values are
    bool forOneFile;              // NAME.sha256 and the like: a bare value counts
};

// In the order they are tried: NAME.sha256, NAME.sha256sum, NAME.sha512, NAME.md5, then
// SHA256SUMS and sha256sums.txt.
std::vector<ChecksumFileName> ChecksumFileNames(const std::wstring& fileName);

// The value a checksum file gives for `fileName`: lines "HASH  NAME" or "HASH *NAME" (GNU),
// "SHA256 (NAME) = HASH" (BSD), or, in a file for one file, a line that is only the value.
// A name may start with "./". The bytes may be UTF-8 (with or without its mark) or UTF-16
// with its mark; lines may end in CR LF. Only the first kChecksumFileCap bytes are read.
// None when no line names the file, when two lines give it two values (then *namedTwice is
// set, when given), or when the text is an HTML page.
ExpectedDigest DigestFromChecksumFile(std::string_view bytes, const ChecksumFileName& from,
                                      const std::wstring& fileName, bool* namedTwice = nullptr);

// After a successful HTTP probe of a download without an expected checksum: tries the
// checksum files beside it (same scheme, host and folder; a redirect to another host is not
// followed; a 404 or any failure is silent; the files are asked for at once, each on a
// thread of its own) and stores the first value found in the order above, its source the
// checksum file's address. A checksum file that names the file twice with two values ends
// the search with none; its address is kept in the item's checksumConflict for the file
// properties to say so. Takes the manager lock itself for short steps.
void FindPublishedChecksum(DownloadManager& m, DownloadItem& item);

}  // namespace vonu
