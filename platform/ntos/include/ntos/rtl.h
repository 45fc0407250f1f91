// Run-time library: memory and UNICODE_STRING helpers, wide-string functions on 16-bit WCHAR.
#pragma once

#include <cstring>

#include "ntdef.h"
#include "ntstatus.h"

// These are plain macros over the C library. RtlFillMemory reorders its arguments to memset's (d,
// v, n).
#define RtlZeroMemory(d, n) std::memset((d), 0, (n))
#define RtlFillMemory(d, n, v) std::memset((d), (v), (n))
#define RtlCopyMemory(d, s, n) std::memcpy((d), (s), (n))
#define RtlMoveMemory(d, s, n) std::memmove((d), (s), (n))
// This yields true or false. RtlCompareMemory instead returns a SIZE_T from its own routine.
#define RtlEqualMemory(a, b, n) (std::memcmp((a), (b), (n)) == 0)
#define RtlCompareMemory(a, b, n) pf_RtlCompareMemory((a), (b), (n))
SIZE_T pf_RtlCompareMemory(const void* a, const void* b, SIZE_T n);

void RtlInitUnicodeString(PUNICODE_STRING Destination, PCWSTR Source);
BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN CaseInSensitive);
NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING Destination, PCWSTR Source);
NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING Destination, PCUNICODE_STRING Source);
void RtlCopyUnicodeString(PUNICODE_STRING Destination, PCUNICODE_STRING Source);
ULONG RtlNtStatusToDosError(NTSTATUS Status);

// This needs an array literal, because sizeof of a pointer would give the wrong sizes. For u"ab"
// (6 bytes), Length is 4 (no terminator) and MaximumLength is 6. The const_cast exists because
// Buffer is non-const.
#define RTL_CONSTANT_STRING(s) {sizeof(s) - sizeof((s)[0]), sizeof(s), const_cast<PWSTR>(s)}

// Wide-string functions on char16_t (the C library's assume a 32-bit wchar_t).
SIZE_T wcslen16(const WCHAR* s);
// These take char16_t strings, because the C library's versions expect a 32-bit wchar_t.
int wcscmp16(const WCHAR* a, const WCHAR* b);
int wcsicmp16(const WCHAR* a, const WCHAR* b);
int wcsnicmp16(const WCHAR* a, const WCHAR* b, SIZE_T n);
WCHAR* wcscpy16(WCHAR* d, const WCHAR* s);
WCHAR* wcsncpy16(WCHAR* d, const WCHAR* s, SIZE_T n);
WCHAR* wcscat16(WCHAR* d, const WCHAR* s);
WCHAR towupper16(WCHAR c);
WCHAR towlower16(WCHAR c);
