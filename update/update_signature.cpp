/*
 * Checks a signed update offer. The version, SHA-256 text and size are written into a fixed text
 * message, which is hashed with SHA-256 and verified with ECDSA P-256 against a base64 signature
 * through CNG. Versions and hashes outside a strict form are refused and hex case is folded, so
 * one offer always gives the same bytes. Sha256 and HexDigest convert between digest bytes and
 * lowercase hex. UniqueHandle wrappers release the provider and key on every return path.
 */
#include "update/update_signature.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include "engine/file_digest.h"
#include "model/decimal.h"
#include "model/unique_handle.h"

namespace vonu {
namespace {

void CloseProvider(BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }
void DestroyKey(BCRYPT_KEY_HANDLE h) { BCryptDestroyKey(h); }

using Provider = UniqueHandle<NullHandleTraits<BCRYPT_ALG_HANDLE, CloseProvider>>;
using Key = UniqueHandle<NullHandleTraits<BCRYPT_KEY_HANDLE, DestroyKey>>;

// A P-256 signature in the raw form CNG verifies: r and s, 32 bytes each.
constexpr DWORD kSignatureSize = 64;
// Decoding accepts up to this many bytes; any result other than kSignatureSize is refused later in
// VerifyUpdateSignature.
constexpr DWORD kSignatureBufferSize = 128;
// Base64 of 128 bytes with room for line breaks; a longer text is refused unread.
constexpr size_t kSignatureTextLimit = 256;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

std::optional<std::vector<uint8_t>> DecodeBase64(std::wstring_view text) {
    if (text.empty() || text.size() > kSignatureTextLimit) return std::nullopt;
    const DWORD length = static_cast<DWORD>(text.size());
    DWORD needed = 0;
    // With a null buffer the call only reports the decoded size, so an oversized input is refused
    // before anything is written.
    if (!CryptStringToBinaryW(text.data(), length, CRYPT_STRING_BASE64, nullptr, &needed, nullptr, nullptr) ||
        needed > kSignatureBufferSize)
        return std::nullopt;
    std::vector<uint8_t> bytes(kSignatureBufferSize);
    DWORD size = kSignatureBufferSize;
    if (!CryptStringToBinaryW(text.data(), length, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr,
                              nullptr))
        return std::nullopt;
    // Shrinks to the byte count actually decoded, which VerifyUpdateSignature then compares with
    // 64.
    bytes.resize(size);
    return bytes;
}

}  // namespace

// Accepts one to four dot-separated groups of digits, none of them empty: "1.2.10" passes, while
// "1..2", ".1", "1.", "" and "1.2.3.4.5" fail, the fifth group being refused once parts reaches 4.
bool IsPlainVersion(std::wstring_view version) {
    int parts = 1;
    bool digitSeen = false;
    for (wchar_t c : version) {
        if (IsDigit(c)) {
            digitSeen = true;
        } else if (c == L'.' && digitSeen && parts < 4) {
            ++parts;
            digitSeen = false;
        } else {
            return false;
        }
    }
    return digitSeen;
}

bool IsSha256Text(std::wstring_view sha256) {
    // Exactly 64 characters, each one a hex digit of either case.
    if (sha256.size() != 64) return false;
    for (wchar_t c : sha256)
        if (HexDigitValue(c) < 0) return false;
    return true;
}

std::optional<std::string> SignedUpdateMessage(std::wstring_view version, std::wstring_view sha256,
                                               int64_t size) {
    if (!IsPlainVersion(version) || !IsSha256Text(sha256)) return std::nullopt;
    std::string message = "vonu-update\n";
    // The checks above admit only digits, dots and hex letters, so narrowing each character to
    // char keeps its value.
    for (wchar_t c : version) message += static_cast<char>(c);
    message += '\n';
    // Uppercase A to F are lowered, so "AB" and "ab" sign the same message.
    for (wchar_t c : sha256) message += static_cast<char>(c >= L'A' && c <= L'F' ? c - L'A' + L'a' : c);
    message += '\n';
    // The message has the form "vonu-update\n1.2.3\n" plus the 64 lowercase hex digits, a newline
    // and the decimal size, for example 1048576, with no trailing newline.
    message += std::to_string(size);
    return message;
}

bool VerifyUpdateSignature(VerificationKey key, std::wstring_view version, std::wstring_view sha256,
                           int64_t size, std::wstring_view signature) {
    const std::optional<std::vector<uint8_t>> decoded = DecodeBase64(signature);
    if (!decoded) return false;
    const std::optional<std::string> message = SignedUpdateMessage(version, sha256, size);
    if (!message) return false;
    const std::optional<std::array<uint8_t, 32>> digest = Sha256(*message);
    // The length check comes after the hash because DecodeBase64 allows up to 128 bytes.
    if (!digest || decoded->size() != kSignatureSize) return false;

    BCRYPT_ALG_HANDLE rawProvider = nullptr;
    // CNG returns an NTSTATUS, where a negative value means failure.
    if (BCryptOpenAlgorithmProvider(&rawProvider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) < 0) return false;
    Provider provider(rawProvider);
    BCRYPT_KEY_HANDLE rawKey = nullptr;
    // The key has to be a public ECC blob for P-256; an import failure counts as a failed
    // verification.
    if (BCryptImportKeyPair(provider.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &rawKey,
                            const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()), 0) < 0)
        return false;
    Key publicKey(rawKey);
    // Copies into local buffers, since the CNG call takes non-const pointers.
    std::array<uint8_t, 32> hash = *digest;
    std::vector<uint8_t> sig = *decoded;
    return BCryptVerifySignature(publicKey.get(), nullptr, hash.data(), static_cast<ULONG>(hash.size()),
                                 sig.data(), static_cast<ULONG>(sig.size()), 0) >= 0;
}

std::optional<std::array<uint8_t, 32>> Sha256(std::string_view bytes) {
    const std::optional<std::vector<uint8_t>> digest = DigestOfBytes(DigestAlgorithm::Sha256, bytes);
    // The size check protects the copy into the fixed 32-byte array.
    if (!digest || digest->size() != 32) return std::nullopt;
    std::array<uint8_t, 32> out{};
    std::copy(digest->begin(), digest->end(), out.begin());
    return out;
}

std::wstring HexDigest(const std::array<uint8_t, 32>& digest) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring hex;
    hex.reserve(64);
    for (uint8_t b : digest) {
        // High nibble first, so byte 0xA7 becomes "a7" and 32 bytes give 64 characters.
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

}  // namespace vonu
