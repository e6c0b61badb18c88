// The check of a finished download's file: the SHA-256 of FILE through the engine's hashing
// (engine/file_digest.h, the system's CNG provider, 1 MiB pieces), as a download that
// expects a checksum is checked before it takes its name. Run by `make bench`
// (scripts/bench_transfer.sh) beside sha256sum on the same file, which compares the two.
//
//   digest_bench.exe FILE
// Prints "seconds<TAB>MB/s<TAB>hex" on stdout (the hashing alone, the process start not
// counted); exits 1 when the file cannot be hashed.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "engine/file_digest.h"

using namespace vonu;

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: digest_bench.exe FILE\n");
        return 2;
    }
    const std::atomic<bool> cancel{false};
    int64_t bytes = 0;
    const double start = bench::NowMs();
    const FileDigestResult r =
        DigestOfFile(argv[1], DigestAlgorithm::Sha256, cancel, [&](int64_t done) { bytes = done; });
    const double seconds = (bench::NowMs() - start) / 1000.0;
    if (!r.ok) {
        std::fwprintf(stderr, L"%ls\n", r.error.c_str());
        return 1;
    }
    std::wprintf(L"%.3f\t%.1f\t%ls\n", seconds, bytes / 1e6 / seconds, HexText(r.digest).c_str());
    return 0;
}
