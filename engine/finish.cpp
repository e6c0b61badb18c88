#include "engine/finish.h"

#include <windows.h>
#include <shlwapi.h>

#include <mutex>

#include "engine/file_digest.h"
#include "engine/http_errors.h"
#include "engine/naming.h"
#include "engine/run_hidden.h"
#include "engine/temp_file.h"
#include "engine/zone_mark.h"
#include "model/checksum.h"
#include "model/segment_tiling.h"
#include "model/text_case.h"

namespace vonu {

namespace {

constexpr uint32_t kScanTimeoutMs = 600000;
// Progress of the hashing reaches the item every 8 MiB: the lock is taken rarely.
constexpr int64_t kVerifyReportBytes = 8 << 20;

enum class Verification { NotAsked, Matched, Failed, Cancelled };

// Hashes the temporary file without the manager lock when the item expects a digest. A
// mismatch or a file that cannot be read leaves the item in Error with the file kept under
// its temporary name and its segments forgotten, so the next start fetches it anew. The
// user may change the expected value while the file is hashed (the file's properties): the
// outcome is always judged against the value the item holds at the end, hashing again when
// that value names another algorithm.
Verification VerifyTemporaryFile(DownloadManager& m, DownloadItem& item, const std::wstring& tempPath) {
    ExpectedDigest expected;
    {
        std::lock_guard guard(m.lock);
        item.verified = false;
        expected = StoredChecksum(item.checksum);
        if (expected.algorithm == DigestAlgorithm::None) return Verification::NotAsked;
        item.verifying = true;
        item.verifiedBytes = 0;
    }
    for (;;) {
        int64_t reported = 0;
        const FileDigestResult r = DigestOfFile(tempPath, expected.algorithm, item.cancel, [&](int64_t done) {
            if (done - reported < kVerifyReportBytes) return;
            reported = done;
            std::lock_guard guard(m.lock);
            item.verifiedBytes = done;
        });
        std::lock_guard guard(m.lock);
        const ExpectedDigest now = StoredChecksum(item.checksum);
        if (!r.cancelled && now.algorithm != DigestAlgorithm::None && now.algorithm != expected.algorithm) {
            expected = now;  // hashed with the wrong algorithm for the value now expected
            item.verifiedBytes = 0;
            continue;
        }
        item.verifying = false;
        item.verifiedBytes = 0;
        // A stop during the check leaves every segment finished: the next start checks again.
        if (r.cancelled) return Verification::Cancelled;
        // The value was taken away meanwhile: the file is taken as it is, as without one.
        if (now.algorithm == DigestAlgorithm::None) return Verification::NotAsked;
        if (r.ok && r.digest == now.bytes) {
            item.verified = true;
            return Verification::Matched;
        }
        item.state = DownloadState::Error;
        item.lastError = r.ok ? kChecksumMismatch : r.error;
        if (r.ok) {
            item.segments.clear();
            item.partDone.clear();
        }
        m.listDirty = true;
        return Verification::Failed;
    }
}

}  // namespace

std::wstring ScanCommandLine(const std::wstring& scanExe, const std::wstring& scanArgs, const std::wstring& file) {
    std::wstring args = scanArgs;
    const size_t at = args.find(L"[file]");
    if (at != std::wstring::npos)
        args.replace(at, 6, file);
    else
        args += L" \"" + file + L"\"";
    return L"\"" + scanExe + L"\" " + args;
}

bool ScanFoundThreat(const std::wstring& scanExe, int64_t exitCode) {
    const wchar_t* name = PathFindFileNameW(scanExe.c_str());
    return exitCode == 2 && EqualsNoCase(name, L"MpCmdRun.exe");
}

void FinishDownload(DownloadManager& m, DownloadItem& item, const std::wstring& tempPath) {
    // Every byte is written: the file no longer needs its sparse mark (not under the lock).
    ClearSparseMark(tempPath);
    const int64_t tempLength = FileLength(tempPath);

    std::wstring target, scanExe, scanArgs;
    bool scan = false;
    {
        std::lock_guard guard(m.lock);
        // The last guard before the file takes its real name: a file of known size is whole
        // only when its finished segments cover every byte exactly once and it has that size.
        // Anything else stays a temporary file (the next start fetches it again).
        if (!item.video && item.size > 0 &&
            (!SegmentsCoverFinished(item.segments, item.size) || tempLength != item.size)) {
            item.state = DownloadState::Error;
            item.lastError = kFileIncomplete;
            m.listDirty = true;
            return;
        }
        target = item.path;
    }
    const Verification verification = VerifyTemporaryFile(m, item, tempPath);
    if (verification == Verification::Failed || verification == Verification::Cancelled) return;
    // Something took the target meanwhile: the next free name, looked for without the lock.
    if (PathFileExistsW(target.c_str())) target = UniquePath(m, target, item.id);
    {
        std::lock_guard guard(m.lock);
        if (!MoveFileExW(tempPath.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED)) {
            item.state = DownloadState::Error;
            item.lastError = L"Cannot rename the finished file: " + ErrorTextFor(GetLastError());
            m.listDirty = true;
            return;
        }
        item.path = target;
        item.fileName = PathFindFileNameW(target.c_str());
        if (item.size < 0 || item.video) item.size = FileLength(target);
        WriteZoneMark(target, item.url, item.referrer);
        scan = m.ScanOn && !m.ScanExe.empty() && PathFileExistsW(m.ScanExe.c_str());
        scanExe = m.ScanExe;
        scanArgs = m.ScanArgs;
        item.scanning = scan;
    }

    bool threat = false;
    if (scan) threat = ScanFoundThreat(scanExe, RunHidden(ScanCommandLine(scanExe, scanArgs, target), kScanTimeoutMs));

    std::lock_guard guard(m.lock);
    item.scanning = false;
    if (threat) {
        item.state = DownloadState::Error;
        item.lastError = L"The antivirus program found a threat in this file";
    } else {
        item.state = DownloadState::Complete;
        m.completed.push_back(item.id);
    }
    m.listDirty = true;
}

}  // namespace vonu
