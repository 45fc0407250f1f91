// Languages and locales as kernel32 gives them: the language and locale identifiers, the thread's
// locale and the user's defaults. The defaults are machine settings (English, United States, unless
// the machine is given others).
#pragma once

#include "ntdef.h"

using LANGID = WORD;
using LCID = DWORD;

#define MAKELANGID(p, s) (static_cast<LANGID>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define SORT_DEFAULT 0x0
#define MAKELCID(lgid, srtid) (static_cast<LCID>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LANGIDFROMLCID(lcid) (static_cast<LANGID>(lcid))
#define SORTIDFROMLCID(lcid) (static_cast<WORD>((static_cast<DWORD>(lcid) >> 16) & 0xf))

// The calling thread's locale: the user's default until the thread sets another.
LCID GetThreadLocale();
// Refuses (FALSE, ERROR_INVALID_PARAMETER) a locale without a language or with an unknown sort.
BOOL SetThreadLocale(LCID Locale);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
// The language of the user interface (Windows Vista's resource language).
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();

namespace pf {
// Machine settings behind the defaults.
void SetUserDefaultLocale(LCID locale);
void SetUserDefaultUILanguage(LANGID language);
// Which language resource lookups start from: the thread locale's (Windows XP, the default) or the
// user interface language (Windows Vista, `true`).
void SetResourcesFollowUiLanguage(bool followUiLanguage);
// The language a resource lookup without an explicit language tries first.
LANGID PreferredResourceLanguage();
}  // namespace pf
