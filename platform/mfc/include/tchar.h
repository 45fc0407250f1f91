// The program's character type: UTF-16 (WCHAR) when built with _UNICODE, else 8-bit.
#pragma once

#include "ntdef.h"

#ifdef _UNICODE
using TCHAR = WCHAR;
#define _T(x) u##x
#else
using TCHAR = char;
#define _T(x) x
#endif
#define _TEXT(x) _T(x)
using LPTSTR = TCHAR*;
using LPCTSTR = const TCHAR*;
