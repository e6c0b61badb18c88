// Digests with the system's CNG hash providers (BCrypt): of bytes in memory, and of a file
// read in 1 MiB pieces. Any thread; no locks. Hashing a file is disk work: callers run it on
// a worker thread and never under the manager lock.
//
// Cancellation: DigestOfFile checks the flag before every piece (a piece takes a few
// milliseconds), so a stop ends it well within 100 ms.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/checksum.h"

namespace vonu {

// Empty for None or when the provider cannot be opened.
std::optional<std::vector<uint8_t>> DigestOfBytes(DigestAlgorithm algorithm, std::string_view bytes);

struct FileDigestResult {
    bool ok = false;
    bool cancelled = false;
    std::vector<uint8_t> digest;
    std::wstring error;  // one English sentence when neither ok nor cancelled
};

// Reads the whole file; `progress` (may be empty) hears the bytes hashed so far after each
// piece, on the calling thread.
FileDigestResult DigestOfFile(const std::wstring& path, DigestAlgorithm algorithm, const std::atomic<bool>& cancel,
                              const std::function<void(int64_t)>& progress);

}  // namespace vonu
