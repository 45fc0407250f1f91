// The thread locale and the user's default locale and interface language.
#include <atomic>

#include "winbase.h"
#include "winnls.h"

namespace {

constexpr LCID kEnglishUnitedStates = 0x0409;

std::atomic<LCID> g_userLocale{kEnglishUnitedStates};
std::atomic<LANGID> g_uiLanguage{LANGID(kEnglishUnitedStates)};
std::atomic<bool> g_resourcesFollowUi{false};
thread_local LCID t_threadLocale = 0;  // 0: the thread has not set one

}  // namespace

LCID GetThreadLocale() { return t_threadLocale ? t_threadLocale : g_userLocale.load(); }

BOOL SetThreadLocale(LCID locale) {
    WORD primary = PRIMARYLANGID(LANGIDFROMLCID(locale));
    if (primary == 0 || primary >= 0x200 || SORTIDFROMLCID(locale) != SORT_DEFAULT || (locale >> 20) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = locale;
    return TRUE;
}

LCID GetUserDefaultLCID() { return g_userLocale; }
LCID GetSystemDefaultLCID() { return g_userLocale; }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(g_userLocale.load()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(g_userLocale.load()); }
LANGID GetUserDefaultUILanguage() { return g_uiLanguage; }
LANGID GetSystemDefaultUILanguage() { return g_uiLanguage; }

void pf::SetUserDefaultLocale(LCID locale) { g_userLocale = locale; }
void pf::SetUserDefaultUILanguage(LANGID language) { g_uiLanguage = language; }
void pf::SetResourcesFollowUiLanguage(bool followUiLanguage) { g_resourcesFollowUi = followUiLanguage; }

LANGID pf::PreferredResourceLanguage() {
    return g_resourcesFollowUi ? GetUserDefaultUILanguage() : LANGIDFROMLCID(GetThreadLocale());
}
