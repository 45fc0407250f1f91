// The debug output of programs (OutputDebugString): kept by the machine for tests to read
// (pf/debug_output.h), since no debugger listens.
#pragma once

#include "ntdef.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);

#ifdef UNICODE
#define OutputDebugString OutputDebugStringW
#else
#define OutputDebugString OutputDebugStringA
#endif
