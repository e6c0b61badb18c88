/*
 * Prepares addresses for WinHTTP requests: splitting an address, building the encoded request
 * path, converting host names, re-reading header bytes as UTF-8, and resolving relative
 * references. Each function works only on its arguments and keeps no state between calls.
 * RequestPath trims the fragment and hands the path to EncodePath. ResolveAddress splits the base
 * into origin and path, merges the reference, and normalises the merged path through
 * RemoveDotSegments before putting the query and fragment back.
 */
#include "engine/url.h"

#include <winhttp.h>

#include <vector>

#include "model/text_encoding.h"

namespace vonu {

bool CrackAddress(const std::wstring& address, AddressParts& out) {
    // Reset first, so every false return leaves `out` empty rather than holding parts of an
    // earlier address.
    out = {};
    // The upper bound keeps the length valid for the DWORD and int casts that follow.
    if (address.empty() || address.size() > 0x7fffffff) return false;
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof c;
    // Lengths of -1: the components point into `address`, so no length limit applies.
    c.dwSchemeLength = c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength =
        c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
    // Flags 0 leave escapes as written, so `path` keeps any %XX sequences the address already had.
    if (!WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &c)) return false;
    // Only http and https pass; every other scheme returns false.
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS) return false;
    if (!c.lpszHostName || c.dwHostNameLength == 0) return false;
    out.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    out.host.assign(c.lpszHostName, c.dwHostNameLength);
    // When the address names no port, nPort holds the scheme's default (80 or 443).
    out.port = c.nPort;
    if (c.lpszUserName) out.user.assign(c.lpszUserName, c.dwUserNameLength);
    if (c.lpszPassword) out.password.assign(c.lpszPassword, c.dwPasswordLength);
    if (c.lpszUrlPath) out.path.assign(c.lpszUrlPath, c.dwUrlPathLength);
    // Extra info carries the "?query" and "#fragment", so `path` still holds the fragment until
    // RequestPath cuts it.
    if (c.lpszExtraInfo) out.path.append(c.lpszExtraInfo, c.dwExtraInfoLength);
    return true;
}

std::wstring HeaderValueAsUtf8(const std::wstring& value) {
    bool high = false, latin1 = true;
    for (wchar_t c : value) {
        high = high || c >= 128;
        latin1 = latin1 && c < 256;
    }
    // A value with nothing above 127 reads the same in every encoding, so it is returned as is.
    if (!high || value.size() > 0x7fffffff) return value;
    std::string bytes;
    // Example: UTF-8 "é" arrives as the two characters 0xC3 0xA9; both are below 256, so they
    // become the bytes C3 A9 and decode back to one "é".
    if (latin1) {
        bytes.assign(value.begin(), value.end());  // each character is one byte
    } else {
        // The ANSI code page's reading: back to its bytes, unless a character has no byte there.
        const int length = static_cast<int>(value.size());
        BOOL lossy = FALSE;
        // WC_NO_BEST_FIT_CHARS makes a character with no exact byte set `lossy` instead of being
        // replaced by a lookalike, which would change the bytes.
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, value.data(), length, nullptr, 0, nullptr, &lossy);
        if (n <= 0 || lossy) return value;
        bytes.resize(static_cast<size_t>(n));
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, value.data(), length, bytes.data(), n, nullptr, &lossy);
        if (lossy) return value;
    }
    // MB_ERR_INVALID_CHARS makes bytes that are not valid UTF-8 fail with 0, so such a value comes
    // back unchanged rather than with replacement characters.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return value;
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::wstring RequestPath(const std::wstring& pathAndQuery) {
    // The fragment is never sent. An empty path becomes "/", and "?q=1" becomes "/?q=1".
    std::wstring path = pathAndQuery.substr(0, pathAndQuery.find(L'#'));
    if (path.empty() || path[0] != L'/') path.insert(path.begin(), L'/');
    return EncodePath(path);
}

std::wstring EncodePath(std::wstring_view path) {
    static const wchar_t hex[] = L"0123456789ABCDEF";
    std::wstring out;
    out.reserve(path.size());
    // Writes one byte as "%" and two uppercase hex digits; a space (0x20) becomes "%20".
    auto put = [&](unsigned char b) {
        out += L'%';
        out += hex[b >> 4];
        out += hex[b & 15];
    };
    for (size_t i = 0; i < path.size(); ++i) {
        wchar_t c = path[i];
        if (c < 128) {
            if (c == L' ' || c == L'"' || c == L'<' || c == L'>')
                put(static_cast<unsigned char>(c));
            else
                out += c;
            continue;
        }
        // A surrogate pair is one character: encode both halves together.
        size_t n = (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
                    path[i + 1] <= 0xDFFF)
                       ? 2
                       : 1;
        // Example: "é" (U+00E9) becomes the UTF-8 bytes C3 A9, written "%C3%A9". A lone surrogate
        // half goes to WideToUtf8 by itself.
        for (unsigned char b : WideToUtf8(path.substr(i, n))) put(b);
        // Skips the low half that was already encoded with its pair.
        i += n - 1;
    }
    return out;
}

std::wstring AsciiHost(const std::wstring& host) {
    bool wide = false;
    for (wchar_t c : host) wide = wide || c > 127;
    if (!wide) return host;
    // Room for 256 characters plus a terminator. A result that does not fit, or any other failure,
    // gives n <= 0, and the host is returned unchanged.
    wchar_t out[257] = {};
    int n = IdnToAscii(0, host.c_str(), static_cast<int>(host.size()), out, 256);
    if (n <= 0) return host;
    return std::wstring(out, static_cast<size_t>(n));
}

namespace {

// "/a/./b/../c" -> "/a/c"; a trailing "/", "." or ".." keeps the trailing slash.
std::wstring RemoveDotSegments(const std::wstring& path) {
    // Segments go on a stack: "." is dropped, and ".." pops the last kept segment (popping an
    // empty stack does nothing, so the path never climbs above the root). Example: "/a/b/.."
    // leaves "a" on the stack, and the last ".." sets the trailing slash, giving "/a/". Empty
    // segments from "//" are kept.
    std::vector<std::wstring> out;
    size_t pos = (!path.empty() && path[0] == L'/') ? 1 : 0;
    bool trailingSlash = false;
    for (;;) {
        size_t slash = path.find(L'/', pos);
        std::wstring segment = path.substr(pos, slash == std::wstring::npos ? std::wstring::npos : slash - pos);
        bool last = slash == std::wstring::npos;
        if (segment == L".") {
            trailingSlash = last;
        } else if (segment == L"..") {
            if (!out.empty()) out.pop_back();
            trailingSlash = last;
        } else {
            out.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        pos = slash + 1;
    }
    std::wstring joined;
    for (const std::wstring& s : out) joined += L"/" + s;
    // An empty stack, as from "/..", still yields "/".
    if (trailingSlash || joined.empty()) joined += L"/";
    return joined;
}

}  // namespace

std::wstring ResolveAddress(const std::wstring& base, const std::wstring& reference) {
    // A reference containing "://" anywhere is returned unchanged as absolute.
    if (reference.find(L"://") != std::wstring::npos) return reference;
    size_t schemeEnd = base.find(L"://");
    std::wstring scheme = schemeEnd == std::wstring::npos ? std::wstring() : base.substr(0, schemeEnd);
    size_t authorityStart = schemeEnd == std::wstring::npos ? 0 : schemeEnd + 3;
    size_t pathStart = base.find_first_of(L"/?#", authorityStart);
    if (pathStart == std::wstring::npos) pathStart = base.size();
    std::wstring authority = base.substr(authorityStart, pathStart - authorityStart);
    std::wstring basePath = base.substr(pathStart);
    basePath = basePath.substr(0, basePath.find_first_of(L"?#"));  // without query and fragment
    std::wstring origin = scheme + L"://" + authority;

    // "//host/p" keeps only the base's scheme.
    if (reference.starts_with(L"//")) return scheme + L":" + reference;
    if (reference.starts_with(L"/")) return origin + reference;
    // A query-only reference keeps the base path (or "/") and replaces the query.
    if (reference.starts_with(L"?")) return origin + (basePath.empty() ? L"/" : basePath) + reference;
    if (reference.empty()) return base;

    // Example: basePath "/d/f.txt" with reference "../g?q" merges to "/d/../g?q"; "?q" is split
    // off, dot segments give "/g", and "?q" is put back.
    std::wstring directory = basePath.empty() ? L"/" : basePath.substr(0, basePath.rfind(L'/') + 1);
    if (directory.empty()) directory = L"/";
    std::wstring merged = directory + reference;
    size_t query = merged.find_first_of(L"?#");
    std::wstring rest = query == std::wstring::npos ? std::wstring() : merged.substr(query);
    if (query != std::wstring::npos) merged.resize(query);
    return origin + RemoveDotSegments(merged) + rest;
}

}  // namespace vonu
