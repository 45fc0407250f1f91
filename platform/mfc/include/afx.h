// The framework's core: run-time classes, strings, exceptions, files, time and TRACE.
#pragma once

#include "afxexcept.h"
#include "afxfile.h"
#include "afxobject.h"
#include "afxstr.h"
#include "afxtime.h"

AFX_BEGIN_NAMESPACE

// Writes the formatted text to the machine's debug output (OutputDebugString).
void AfxTrace(LPCTSTR lpszFormat, ...);

AFX_END_NAMESPACE

#define TRACE ::AfxTrace
#define TRACE0(text) ::AfxTrace(_T("%s"), _T(text))
#define TRACE1(format, a) ::AfxTrace(_T(format), a)
#define TRACE2(format, a, b) ::AfxTrace(_T(format), a, b)
#define TRACE3(format, a, b, c) ::AfxTrace(_T(format), a, b, c)
#define ASSERT(expression) ((void)0)
#define VERIFY(expression) ((void)(expression))
#define ASSERT_VALID(object) ((void)0)
