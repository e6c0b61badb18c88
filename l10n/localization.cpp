/*
 * Translates interface text into Arabic while the Arabic flag is set. Lookup ignores '&' marks and
 * outer spaces, using a table built once from TranslationTable. Each hit is stored in a cache that
 * is never freed, keyed by the original text, so the pointer returned stays valid.
 * TranslateMessageText first tries a whole-text match through Translate, then a known fixed
 * prefix, then a known ending of an HTTP status message.
 */
#include "l10n/localization.h"

#include <string_view>
#include <unordered_map>

#include "l10n/language.h"
#include "l10n/translation_table.h"

namespace vonu {
namespace {

// Transparent hash and equality let the cache, keyed by std::wstring, be searched with a
// wstring_view without building a string.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view v) const { return std::hash<std::wstring_view>{}(v); }
};
struct ViewEqual {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const { return a == b; }
};

using TableMap = std::unordered_map<std::wstring_view, const wchar_t*, ViewHash, ViewEqual>;
using ResultCache = std::unordered_map<std::wstring, std::wstring, ViewHash, ViewEqual>;

// Built on the first lookup that misses the cache. Later rows overwrite earlier ones.
const TableMap& Table() {
    static const TableMap* map = [] {
        auto* m = new TableMap;
        for (const TranslationPair& pair : TranslationTable()) (*m)[pair.english] = pair.arabic;
        return m;
    }();
    return *map;
}

// Never destroyed: the pointers Translate hands out must outlive every window, also those
// that still paint while static objects are being torn down at exit.
ResultCache& Cache() {
    static ResultCache* cache = new ResultCache;
    return *cache;
}

struct Replacement {
    const wchar_t* english;
    const wchar_t* arabic;
};

// The fixed starts of the engine's messages around a path, a reason or a server's reply.
constexpr Replacement kPrefixes[] = {
    {L"Cannot create the file: ", L"تعذر إنشاء الملف: "},
    {L"Cannot open the file: ", L"تعذر فتح الملف: "},
    {L"Cannot write to disk: ", L"تعذرت الكتابة على القرص: "},
    {L"Cannot rename the finished file: ", L"تعذرت إعادة تسمية الملف المكتمل: "},
    {L"Cannot read the file to check it: ", L"تعذرت قراءة الملف للتحقق منه: "},
    {L"FTP server: ", L"خادم FTP: "},
    {L"The server stopped accepting resume requests (HTTP ", L"توقف الخادم عن قبول طلبات الاستئناف (HTTP "},
};

// The fixed ends of "HTTP " + status messages.
constexpr Replacement kHttpSuffixes[] = {
    {L": file not found on the server", L": الملف غير موجود على الخادم"},
    {L": access denied", L": الوصول مرفوض"},
    {L": requested range not available", L": الجزء المطلوب غير متاح"},
    {L": server error", L": خطأ في الخادم"},
};

}  // namespace

const wchar_t* Translate(const wchar_t* text) {
    if (!text || !IsArabicInterface()) return text;

    ResultCache& cache = Cache();
    if (auto hit = cache.find(std::wstring_view(text)); hit != cache.end()) return hit->second.c_str();

    // Every '&' is dropped before lookup, so "&Open" and "Open" find the same row, and the
    // translation carries no '&'.
    std::wstring plain;
    for (const wchar_t* p = text; *p; ++p)
        if (*p != L'&') plain += *p;
    const size_t first = plain.find_first_not_of(L' ');
    // Empty or all-space text has nothing to look up and comes back unchanged and uncached.
    if (first == std::wstring::npos) return text;
    const size_t last = plain.find_last_not_of(L' ');

    const TableMap& table = Table();
    const auto row = table.find(std::wstring_view(plain).substr(first, last - first + 1));
    // A miss is not cached, so untranslated text repeats this work on every call.
    if (row == table.end()) return text;

    // Outer spaces are put back around the translation: with a row for "Open", "  Open " becomes
    // two spaces, the Arabic, then one space.
    std::wstring result = plain.substr(0, first) + row->second + plain.substr(last + 1);
    // The key is the original text with its '&' marks, so the same text next time returns this
    // same pointer from the cache.
    return cache.emplace(text, std::move(result)).first->second.c_str();
}

std::wstring TranslateMessageText(const std::wstring& text) {
    if (!IsArabicInterface() || text.empty()) return text;

    const wchar_t* whole = Translate(text.c_str());
    // Translate hands back its own argument when nothing matched, so a different pointer means a
    // whole-text translation.
    if (whole != text.c_str()) return whole;

    const std::wstring_view view(text);
    for (const Replacement& prefix : kPrefixes) {
        if (view.starts_with(prefix.english))
            return prefix.arabic + text.substr(std::wstring_view(prefix.english).size());
    }
    if (view.starts_with(L"HTTP ")) {
        for (const Replacement& suffix : kHttpSuffixes) {
            const size_t at = text.find(suffix.english);
            // For "HTTP 404: file not found on the server", "HTTP 404" is kept and the English
            // ending is replaced; anything after the ending is dropped.
            if (at != std::wstring::npos) return text.substr(0, at) + suffix.arabic;
        }
    }
    return text;
}

}  // namespace vonu
