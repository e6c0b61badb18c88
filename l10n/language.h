// The interface language. The Arabic-interface flag is chosen once at start-up, before any
// window exists, and only read afterwards (translation lookup, mirroring, formats).
#pragma once

#include <windows.h>

#include <string>

namespace vonu {

// "ar" -> Arabic, "en" -> English, anything else: Arabic when the user's UI language is.
bool ChooseArabicInterface(const std::wstring& languageSetting, LANGID userUiLanguage);

// The language the stored `Language` value of settings.ini gives the programs that read it
// from outside the running program (setup, the uninstaller, the native messaging host's
// ping): "ar" is Arabic; only an empty value follows the user's UI language; any other
// value ("en", or one written by hand such as "fr") is English.
bool StoredLanguageIsArabic(const std::wstring& stored, LANGID userUiLanguage);

bool IsArabicInterface();
void SetArabicInterface(bool arabic);

}  // namespace vonu
