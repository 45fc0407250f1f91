// Run-time library helpers on 16-bit wide strings.
#include "ntos/rtl.h"

#include "pf/ntstatus_map.h"

// Returns the count of leading bytes that match, which equals n only when the whole run matches.
SIZE_T pf_RtlCompareMemory(const void* a, const void* b, SIZE_T n) {
    auto* x = static_cast<const UCHAR*>(a);
    auto* y = static_cast<const UCHAR*>(b);
    SIZE_T i = 0;
    while (i < n && x[i] == y[i]) ++i;
    return i;
}

SIZE_T wcslen16(const WCHAR* s) {
    SIZE_T n = 0;
    while (s[n]) ++n;
    return n;
}
// Only ASCII letters change case; every other code unit is returned unchanged.
WCHAR towupper16(WCHAR c) { return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c; }
WCHAR towlower16(WCHAR c) { return (c >= u'A' && c <= u'Z') ? WCHAR(c + 32) : c; }
int wcscmp16(const WCHAR* a, const WCHAR* b) {
    while (*a && *a == *b) ++a, ++b;
    return int(*a) - int(*b);
}
int wcsnicmp16(const WCHAR* a, const WCHAR* b, SIZE_T n) {
    for (SIZE_T i = 0; i < n; ++i) {
        WCHAR x = towlower16(a[i]), y = towlower16(b[i]);
        // Stops at the first difference, or at a terminator both strings share, and returns the
        // difference of the lowered units.
        if (x != y || !x) return int(x) - int(y);
    }
    return 0;
}
// Passing SIZE_T(-1) as the count leaves the terminator as the only end.
int wcsicmp16(const WCHAR* a, const WCHAR* b) { return wcsnicmp16(a, b, SIZE_T(-1)); }
WCHAR* wcscpy16(WCHAR* d, const WCHAR* s) {
    WCHAR* r = d;
    while ((*d++ = *s++)) {}
    return r;
}
// Pads with zeros up to n units. When s has n or more units, d gets no terminator.
WCHAR* wcsncpy16(WCHAR* d, const WCHAR* s, SIZE_T n) {
    SIZE_T i = 0;
    for (; i < n && s[i]; ++i) d[i] = s[i];
    for (; i < n; ++i) d[i] = 0;
    return d;
}
WCHAR* wcscat16(WCHAR* d, const WCHAR* s) {
    wcscpy16(d + wcslen16(d), s);
    return d;
}

void RtlInitUnicodeString(PUNICODE_STRING d, PCWSTR s) {
    d->Buffer = const_cast<PWSTR>(s);
    // Length counts bytes without the terminator and MaximumLength counts them with it, so five
    // characters give 10 and 12. A null string gives zeros and a null Buffer.
    d->Length = s ? USHORT(wcslen16(s) * sizeof(WCHAR)) : 0;
    d->MaximumLength = s ? USHORT(d->Length + sizeof(WCHAR)) : 0;
}

BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive) {
    if (a->Length != b->Length) return FALSE;
    const SIZE_T n = a->Length / sizeof(WCHAR);
    for (SIZE_T i = 0; i < n; ++i) {
        WCHAR x = a->Buffer[i], y = b->Buffer[i];
        if (caseInsensitive) x = towlower16(x), y = towlower16(y);
        if (x != y) return FALSE;
    }
    return TRUE;
}

NTSTATUS RtlAppendUnicodeToString(PUNICODE_STRING d, PCWSTR s) {
    UNICODE_STRING src;
    RtlInitUnicodeString(&src, s);
    return RtlAppendUnicodeStringToString(d, &src);
}

NTSTATUS RtlAppendUnicodeStringToString(PUNICODE_STRING d, PCUNICODE_STRING s) {
    // Fails, with nothing changed, when the result would not fit.
    if (d->Length + s->Length > d->MaximumLength) return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(reinterpret_cast<UCHAR*>(d->Buffer) + d->Length, s->Buffer, s->Length);
    d->Length = USHORT(d->Length + s->Length);
    // A terminator is added only if room remains. Appending Length 2 to Length 10 with
    // MaximumLength 12 gives Length 12 and no terminator.
    if (d->Length + sizeof(WCHAR) <= d->MaximumLength) d->Buffer[d->Length / sizeof(WCHAR)] = 0;
    return STATUS_SUCCESS;
}

void RtlCopyUnicodeString(PUNICODE_STRING d, PCUNICODE_STRING s) {
    if (!s) {
        d->Length = 0;
        return;
    }
    // The copy is cut at the destination's MaximumLength, and a null source just empties the
    // destination.
    USHORT n = s->Length < d->MaximumLength ? s->Length : d->MaximumLength;
    std::memcpy(d->Buffer, s->Buffer, n);
    d->Length = n;
    if (d->Length + sizeof(WCHAR) <= d->MaximumLength) d->Buffer[d->Length / sizeof(WCHAR)] = 0;
}

ULONG RtlNtStatusToDosError(NTSTATUS status) { return pf::NtStatusToWin32Error(status); }
