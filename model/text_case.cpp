#include "model/text_case.h"

#include <windows.h>

namespace vonu {

std::wstring LowerCase(std::wstring_view text) {
    std::wstring out(text);
    if (out.empty()) return out;
    // LCMAP_LOWERCASE maps one code unit to one, so the length never changes.
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()),
                  out.data(), static_cast<int>(out.size()), nullptr, nullptr, 0);
    return out;
}

namespace {

wchar_t LowerAsciiLetter(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    // Two ASCII characters are equal without case exactly when their ASCII lower cases are
    // (no other character's upper case is a lower-case ASCII letter's), so most unequal
    // texts are told apart here; a pair with a non-ASCII character goes to the system's
    // comparison. From the end: paths differ in their names far more often than in their
    // folders, and adding 10,000 downloads compares every new path with the whole list.
    for (size_t i = a.size(); i-- > 0;) {
        const wchar_t x = a[i], y = b[i];
        if (x == y) continue;
        if (x < 0x80 && y < 0x80) {
            if (LowerAsciiLetter(x) != LowerAsciiLetter(y)) return false;
            continue;
        }
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_EQUAL;
    }
    return true;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail) {
    return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (LowerAsciiLetter(text[i]) != LowerAsciiLetter(prefix[i])) return false;
    return true;
}

std::wstring LowerAscii(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = LowerAsciiLetter(c);
    return out;
}

bool PathIsInFolder(std::wstring_view path, std::wstring_view folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    const wchar_t separator = path[folder.size()];
    return (separator == L'\\' || separator == L'/') && EqualsNoCase(path.substr(0, folder.size()), folder);
}

}  // namespace vonu
