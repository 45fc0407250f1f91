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

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

// GetLocaleInfo's fields (those the machine answers) and flags.
using LCTYPE = DWORD;
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000
// The field's text for a locale of the machine's language table; the count includes the
// terminator. 0 with ERROR_INSUFFICIENT_BUFFER for a short buffer, ERROR_INVALID_PARAMETER for a
// locale or field it does not know. A size of 0 asks for the count.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// The code pages: the machine's ANSI code page is 1252, its OEM code page 437.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
UINT GetACP();
UINT GetOEMCP();
// Converts for CP_ACP, CP_THREAD_ACP and 1252, and for CP_UTF8. A count of -1 converts the
// terminator too; an output size of 0 asks for the count; a short output is 0 with
// ERROR_INSUFFICIENT_BUFFER; another code page is ERROR_INVALID_PARAMETER. Invalid UTF-8 becomes
// U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
// A character the code page lacks becomes the default character ('?' unless given) and sets
// *lpUsedDefaultChar; both must be null for CP_UTF8.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);
// FALSE for the single-byte code pages; the lead-byte ranges of 932, 936, 949 and 950.
BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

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
