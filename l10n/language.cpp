/*
 * Picks the interface language from a setting or from the user's UI language, and keeps the answer
 * in one process-wide atomic flag with relaxed ordering.
 */
#include "l10n/language.h"

#include <atomic>

namespace vonu {
namespace {
std::atomic<bool> g_arabic{false};
}

bool ChooseArabicInterface(const std::wstring& languageSetting, LANGID userUiLanguage) {
    if (languageSetting == L"ar") return true;
    if (languageSetting == L"en") return false;
    return PRIMARYLANGID(userUiLanguage) == LANG_ARABIC;
}

bool StoredLanguageIsArabic(const std::wstring& stored, LANGID userUiLanguage) {
    // Only an empty value falls through to the UI language; any other value that is not "ar" means
    // English.
    if (stored.empty()) return ChooseArabicInterface(stored, userUiLanguage);
    return stored == L"ar";
}

bool IsArabicInterface() { return g_arabic.load(std::memory_order_relaxed); }
void SetArabicInterface(bool arabic) { g_arabic.store(arabic, std::memory_order_relaxed); }

}  // namespace vonu
