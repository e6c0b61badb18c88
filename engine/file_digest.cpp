/*
 * Computes digests with the system's CNG hash providers. Hasher owns a provider handle and a hash
 * handle through UniqueHandle, opening the provider first and then creating the hash, and Ready
 * tells whether both steps worked. DigestOfBytes feeds a memory span in kPiece slices.
 * DigestOfFile reads the file in pieces of the same size, checks the cancel flag before each read
 * and reports the running byte total. Both end with Finish, which returns the digest, or nothing
 * when the system call fails.
 */
#include "engine/file_digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "engine/http_errors.h"
#include "model/unique_handle.h"

namespace vonu {
namespace {

// One-argument adapters of the shape NullHandleTraits calls to close a handle.
void CloseProvider(BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }
void DestroyHash(BCRYPT_HASH_HANDLE h) { BCryptDestroyHash(h); }

using Provider = UniqueHandle<NullHandleTraits<BCRYPT_ALG_HANDLE, CloseProvider>>;
using Hash = UniqueHandle<NullHandleTraits<BCRYPT_HASH_HANDLE, DestroyHash>>;

// 1 MiB is both the file read size and the largest slice handed to one hash call, so it always
// fits the ULONG length.
constexpr DWORD kPiece = 1 << 20;

// None and any unlisted value return nullptr, so the Hasher built from them is never Ready.
const wchar_t* ProviderName(DigestAlgorithm algorithm) {
    switch (algorithm) {
        case DigestAlgorithm::Md5:
            return BCRYPT_MD5_ALGORITHM;
        case DigestAlgorithm::Sha1:
            return BCRYPT_SHA1_ALGORITHM;
        case DigestAlgorithm::Sha256:
            return BCRYPT_SHA256_ALGORITHM;
        case DigestAlgorithm::Sha512:
            return BCRYPT_SHA512_ALGORITHM;
        case DigestAlgorithm::None:
            break;
    }
    return nullptr;
}

// One running hash: the provider and the hash object live together.
class Hasher {
public:
    // Returns early on any failure and leaves hash_ empty. Members are destroyed in reverse order,
    // so the hash object goes before the provider it was created from.
    explicit Hasher(DigestAlgorithm algorithm) : length_(DigestLength(algorithm)) {
        const wchar_t* name = ProviderName(algorithm);
        BCRYPT_ALG_HANDLE rawProvider = nullptr;
        // CNG calls return an NTSTATUS, and a negative value is a failure.
        if (!name || BCryptOpenAlgorithmProvider(&rawProvider, name, nullptr, 0) < 0) return;
        provider_.reset(rawProvider);
        BCRYPT_HASH_HANDLE rawHash = nullptr;
        if (BCryptCreateHash(provider_.get(), &rawHash, nullptr, 0, nullptr, 0, 0) < 0) return;
        hash_.reset(rawHash);
    }
    bool Ready() const { return static_cast<bool>(hash_); }
    bool Add(const void* bytes, DWORD n) {
        // BCryptHashData takes a non-const PUCHAR, hence the cast.
        return BCryptHashData(hash_.get(), static_cast<PUCHAR>(const_cast<void*>(bytes)), n, 0) >= 0;
    }
    std::optional<std::vector<uint8_t>> Finish() {
        // Sized from DigestLength, because BCryptFinishHash needs an output buffer exactly the
        // hash's length.
        std::vector<uint8_t> digest(length_);
        if (BCryptFinishHash(hash_.get(), digest.data(), static_cast<ULONG>(digest.size()), 0) < 0)
            return std::nullopt;
        return digest;
    }

private:
    size_t length_;
    Provider provider_;
    Hash hash_;
};

}  // namespace

std::optional<std::vector<uint8_t>> DigestOfBytes(DigestAlgorithm algorithm, std::string_view bytes) {
    Hasher hasher(algorithm);
    if (!hasher.Ready()) return std::nullopt;
    // BCryptHashData takes a ULONG length: a large input goes in pieces.
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        // For example, 2.5 MiB of input goes in as 1 MiB, 1 MiB and 0.5 MiB. Empty input skips the
        // loop and yields the digest of nothing.
        const DWORD n = static_cast<DWORD>(std::min<size_t>(kPiece, bytes.size() - at));
        if (!hasher.Add(bytes.data() + at, n)) return std::nullopt;
    }
    return hasher.Finish();
}

FileDigestResult DigestOfFile(const std::wstring& path, DigestAlgorithm algorithm, const std::atomic<bool>& cancel,
                              const std::function<void(int64_t)>& progress) {
    FileDigestResult r;
    Hasher hasher(algorithm);
    if (!hasher.Ready()) {
        r.error = L"Cannot check the file: the system has no such hash algorithm";
        return r;
    }
    // Shares reading and deletion with others but not writing, so no one can change the bytes
    // while they are hashed.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        r.error = L"Cannot read the file to check it: " + ErrorTextFor(GetLastError());
        return r;
    }
    std::vector<uint8_t> buffer(kPiece);
    int64_t done = 0;
    for (;;) {
        // Checked before the first read too, so a stop that is already set returns cancelled with
        // no error.
        if (cancel.load()) {
            r.cancelled = true;
            return r;
        }
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), kPiece, &got, nullptr)) {
            r.error = L"Cannot read the file to check it: " + ErrorTextFor(GetLastError());
            return r;
        }
        // End of file. An empty file gets here on the first read, never calls progress, and yields
        // the digest of no bytes.
        if (got == 0) break;
        if (!hasher.Add(buffer.data(), got)) {
            r.error = L"Cannot check the file: the system's hash function failed";
            return r;
        }
        done += got;
        if (progress) progress(done);
    }
    auto digest = hasher.Finish();
    if (!digest) {
        r.error = L"Cannot check the file: the system's hash function failed";
        return r;
    }
    // Set only after Finish has succeeded.
    r.ok = true;
    r.digest = std::move(*digest);
    return r;
}

}  // namespace vonu
