// The run-time library's locale as the Windows run-time library names it: a program that
// includes this header sets it with `setlocale` and `_wsetlocale`.
//
// A name is "language[_country][.codepage]" (or ".codepage" alone) without regard to case, with
// the run-time library's language and country names ("german", "english", "american",
// "chinese-traditional_taiwan.950", ...); "C" is the initial locale, "" the user's default
// ("English_United States.1252" on this machine). An unknown name (one with a trailing blank too)
// gives null and changes nothing. A known name is kept for the category (LC_ALL: for every one)
// and returned; a null name asks for the current one. The locale is the process's own.
#pragma once

#include <clocale>

#include "ntdef.h"

char* pf_setlocale(int category, const char* locale);
WCHAR* _wsetlocale(int category, const WCHAR* locale);
namespace std {
using ::pf_setlocale;
}
#define setlocale pf_setlocale
