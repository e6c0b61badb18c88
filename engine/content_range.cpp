/*
 * Parses a Content-Range value by walking one index through it: the unit "bytes" in any case, a
 * blank, FIRST-LAST, a slash, then a total or "*", with nothing after. RangeAnswerFits and
 * LengthAgrees then judge a parsed range against what the segment asked for and against the
 * Content-Length header.
 */
#include "engine/content_range.h"

#include <climits>

#include "model/decimal.h"

namespace vonu {
namespace {

void SkipBlanks(std::wstring_view s, size_t& i) {
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
}

// Decimal digits at i between optional blanks; nothing past 63 bits.
std::optional<int64_t> Number(std::wstring_view s, size_t& i) {
    SkipBlanks(s, i);
    const std::optional<int64_t> v = DigitsAt(s, i);
    SkipBlanks(s, i);
    return v;
}

}  // namespace

std::optional<ContentRange> ParseContentRange(std::wstring_view value) {
    size_t i = 0;
    SkipBlanks(value, i);
    constexpr std::wstring_view unit = L"bytes";
    // SkipBlanks leaves i at most value.size(), so this subtraction cannot wrap.
    if (value.size() - i < unit.size()) return std::nullopt;
    for (size_t k = 0; k < unit.size(); ++k)
        if ((value[i + k] | 0x20) != unit[k]) return std::nullopt;
    i += unit.size();
    // At least one blank must separate the unit from FIRST; Number skips any further ones.
    if (i >= value.size() || (value[i] != L' ' && value[i] != L'\t')) return std::nullopt;
    ContentRange r;
    const auto first = Number(value, i);
    if (!first || i >= value.size() || value[i++] != L'-') return std::nullopt;
    const auto last = Number(value, i);
    if (!last || i >= value.size() || value[i++] != L'/') return std::nullopt;
    SkipBlanks(value, i);
    if (i < value.size() && value[i] == L'*') {
        ++i;
        SkipBlanks(value, i);
    } else {
        const auto total = Number(value, i);
        if (!total) return std::nullopt;
        r.total = *total;
    }
    if (i != value.size()) return std::nullopt;
    r.first = *first;
    r.last = *last;
    // "bytes 0-99/100" passes; "bytes 0-100/100" fails because the last byte must lie below the
    // total. A "*" total leaves -1, which skips that check.
    if (r.last < r.first || (r.total >= 0 && r.last >= r.total)) return std::nullopt;
    return r;
}

bool RangeAnswerFits(const ContentRange& range, int64_t next, int64_t end) {
    return range.first == next && (end < 0 || range.last <= end);
}

bool LengthAgrees(const ContentRange& range, std::wstring_view contentLength) {
    size_t from = 0;
    SkipBlanks(contentLength, from);
    contentLength.remove_prefix(from);
    while (!contentLength.empty() && (contentLength.back() == L' ' || contentLength.back() == L'\t'))
        contentLength.remove_suffix(1);
    if (contentLength.empty()) return true;
    const std::optional<int64_t> length = DigitsOnly(contentLength);
    // A range of 100-199 needs a Content-Length of exactly 100; DigitsOnly rejects signs, blanks
    // inside and other text.
    return length && *length == range.last - range.first + 1;
}

}  // namespace vonu
