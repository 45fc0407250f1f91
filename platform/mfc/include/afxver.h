// The framework's build: its classes live in a namespace of the character type, so that the UTF-16
// and 8-bit libraries can be loaded into one simulated machine side by side.
#pragma once

#include "tchar.h"

#ifdef _UNICODE
#define AFX_BUILD_NAMESPACE afx_utf16
#else
#define AFX_BUILD_NAMESPACE afx_ansi
#endif
#define AFX_BEGIN_NAMESPACE inline namespace AFX_BUILD_NAMESPACE {
#define AFX_END_NAMESPACE }
