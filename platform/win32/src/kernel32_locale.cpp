// The thread locale, the user's default locale and interface language, the locale information.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "locale_table.h"
#include "pf/ansi.h"

#include "winbase.h"
#include "winnls.h"

namespace {

// This is the starting value of both the user locale and the interface language until the pf
// setters change them.
constexpr LCID kEnglishUnitedStates = 0x0409;

std::atomic<LCID> g_userLocale{kEnglishUnitedStates};
std::atomic<LANGID> g_uiLanguage{LANGID(kEnglishUnitedStates)};
std::atomic<bool> g_resourcesFollowUi{false};
thread_local LCID t_threadLocale = 0;  // 0: the thread has not set one

}  // namespace

// A thread that never called SetThreadLocale follows the current user locale, including later
// changes to it.
LCID GetThreadLocale() { return t_threadLocale ? t_threadLocale : g_userLocale.load(); }

BOOL SetThreadLocale(LCID locale) {
    WORD primary = PRIMARYLANGID(LANGIDFROMLCID(locale));
    // The primary language must be in 1..0x1FF, the sort identifier (bits 16-19) must be the
    // default, and nothing may be set above bit 19. Example: 0x0409 passes, while 0x10409 has sort
    // identifier 1 and is rejected.
    if (primary == 0 || primary >= 0x200 || SORTIDFROMLCID(locale) != SORT_DEFAULT || (locale >> 20) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // This changes only the calling thread.
    t_threadLocale = locale;
    return TRUE;
}

LCID GetUserDefaultLCID() { return g_userLocale; }
// The system and user defaults always report the same value.
LCID GetSystemDefaultLCID() { return g_userLocale; }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(g_userLocale.load()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(g_userLocale.load()); }
LANGID GetUserDefaultUILanguage() { return g_uiLanguage; }
LANGID GetSystemDefaultUILanguage() { return g_uiLanguage; }

void pf::SetUserDefaultLocale(LCID locale) { g_userLocale = locale; }
void pf::SetUserDefaultUILanguage(LANGID language) { g_uiLanguage = language; }
void pf::SetResourcesFollowUiLanguage(bool followUiLanguage) { g_resourcesFollowUi = followUiLanguage; }

LANGID pf::PreferredResourceLanguage() {
    // With the flag set, resources follow the interface language; otherwise they follow the thread
    // locale's language, which falls back to the user locale.
    return g_resourcesFollowUi ? GetUserDefaultUILanguage() : LANGIDFROMLCID(GetThreadLocale());
}

namespace {

// The locale a query names: the user's for the default identifiers.
LCID Resolve(LCID locale) {
    switch (locale) {
    case LOCALE_NEUTRAL:
    case LOCALE_USER_DEFAULT:
    // The three default identifiers all map to the user locale; any other value is looked up as
    // given.
    case LOCALE_SYSTEM_DEFAULT: return GetUserDefaultLCID();
    default: return locale;
    }
}

// The field's text, or false for a locale or field the machine does not know.
bool LocaleField(LCID locale, LCTYPE type, std::u16string* text) {
    const pf::LanguageInfo* info = pf::FindLanguage(Resolve(locale));
    if (!info) return false;
    // The modifier flags are masked off so that they never change which field is chosen. The field
    // is still returned as text even when LOCALE_RETURN_NUMBER is set.
    switch (type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER)) {
    case LOCALE_ILANGUAGE: {
        char16_t hex[5];
        // Four lowercase hex digits, most significant first: language 0x040c gives "040c".
        for (int i = 0; i < 4; ++i) hex[i] = u"0123456789abcdef"[(info->language >> (12 - 4 * i)) & 15];
        *text = std::u16string(hex, 4);
        return true;
    }
    case LOCALE_SENGLANGUAGE: *text = info->englishName; return true;
    case LOCALE_SNATIVELANGNAME: *text = info->nativeName; return true;
    case LOCALE_SABBREVLANGNAME: *text = info->abbreviation; return true;
    case LOCALE_SENGCOUNTRY: *text = info->englishCountry; return true;
    // The code page is returned as decimal text, so 1252 gives "1252".
    case LOCALE_IDEFAULTANSICODEPAGE: *text = pf::AnsiToWide(std::to_string(info->ansiCodePage)); return true;
    default: return false;
    }
}

}  // namespace

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size) {
    std::u16string text;
    // An unknown locale or field is reported the same way as a bad buffer argument.
    if (size < 0 || (size > 0 && !buffer) || !LocaleField(locale, type, &text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = int(text.size()) + 1;
    // With size 0 the call returns the length needed including the terminator, so "0409" needs 5.
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return needed;
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size) {
    std::u16string text;
    if (size < 0 || (size > 0 && !buffer) || !LocaleField(locale, type, &text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string narrow = pf::WideToAnsi(text);
    // The A form counts the converted bytes, which can differ from the wide length.
    const int needed = int(narrow.size()) + 1;
    if (size == 0) return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Because needed includes the terminator, the copy also terminates the buffer.
    std::memcpy(buffer, narrow.c_str(), std::size_t(needed));
    return needed;
}
