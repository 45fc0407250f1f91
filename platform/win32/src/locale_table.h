// The languages the machine knows: their identifiers and names as the locale information gives
// them, and the run-time library's names for them.
#pragma once

#include <string>

#include "winnls.h"

namespace pf {

struct LanguageInfo {
    LANGID language;
    const char16_t* englishName;   // LOCALE_SENGLANGUAGE
    const char16_t* nativeName;    // LOCALE_SNATIVELANGNAME
    const char16_t* englishCountry;  // LOCALE_SENGCOUNTRY
    const char16_t* abbreviation;  // LOCALE_SABBREVLANGNAME
    UINT ansiCodePage;             // LOCALE_IDEFAULTANSICODEPAGE
};

// The language of a locale identifier, null for one the machine does not know.
const LanguageInfo* FindLanguage(LCID locale);
// Whether `name` (lower case) names a language or a country for the run-time library's locale.
bool IsCrtLanguageName(const std::u16string& name);
bool IsCrtCountryName(const std::u16string& name);

}  // namespace pf
