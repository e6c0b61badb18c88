/*
 * Splits a Content-Encoding value at commas, trims blanks and tabs from each item, and returns
 * false at the first non-empty item that is not "identity" in any letter case; an empty value
 * passes.
 */
#include "engine/content_coding.h"

#include "model/text_case.h"

namespace vonu {

bool IsIdentityCoding(std::wstring_view value) {
    size_t i = 0;
    // The loop runs while i <= size, so the empty item after a trailing comma is still visited; i
    // = size + 1 ends it.
    while (i <= value.size()) {
        size_t comma = value.find(L',', i);
        if (comma == std::wstring_view::npos) comma = value.size();
        std::wstring_view item = value.substr(i, comma - i);
        while (!item.empty() && (item.front() == L' ' || item.front() == L'\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == L' ' || item.back() == L'\t')) item.remove_suffix(1);
        if (!item.empty() && !EqualsNoCase(item, L"identity")) return false;
        i = comma + 1;
    }
    return true;
}

}  // namespace vonu
