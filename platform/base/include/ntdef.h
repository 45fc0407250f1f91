// Basic Windows types with Windows widths on the 64-bit build, shared by kernel and user mode.
// DWORD/ULONG/LONG/UINT/BOOL are 32 bits: C++ `long` is never used for them.
#pragma once

#include <cstddef>
#include <cstdint>

using VOID = void;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using CHAR = char;
using PCHAR = char*;
using PSTR = char*;
using LPSTR = char*;
using PCSTR = const char*;
using LPCSTR = const char*;
using UCHAR = std::uint8_t;
using PUCHAR = UCHAR*;
using BYTE = std::uint8_t;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using BOOLEAN = std::uint8_t;
using PBOOLEAN = BOOLEAN*;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using PUSHORT = USHORT*;
using WORD = std::uint16_t;
using PWORD = WORD*;
using LONG = std::int32_t;
using PLONG = LONG*;
using ULONG = std::uint32_t;
using PULONG = ULONG*;
using DWORD = std::uint32_t;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using INT = std::int32_t;
using UINT = std::uint32_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using PULONGLONG = ULONGLONG*;
using LONG64 = std::int64_t;
using ULONG64 = std::uint64_t;
using DWORD64 = std::uint64_t;
using ULONG_PTR = std::uintptr_t;
using PULONG_PTR = ULONG_PTR*;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = std::size_t;
using PSIZE_T = SIZE_T*;
using WCHAR = char16_t;
using PWCHAR = WCHAR*;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;
using HANDLE = void*;
using PHANDLE = HANDLE*;
using NTSTATUS = std::int32_t;
using CCHAR = char;
using CSHORT = std::int16_t;
using KPROCESSOR_MODE = CCHAR;
using ACCESS_MASK = ULONG;
using PACCESS_MASK = ACCESS_MASK*;

// Pins the widths that the shared records rely on, such as the ASIO layout asserts, which assume
// 8-byte pointers and 4-byte LONG. A build that breaks them fails here rather than in a record's
// layout.
static_assert(sizeof(ULONG) == 4 && sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(PVOID) == 8 && sizeof(HANDLE) == 8 && sizeof(ULONG_PTR) == 8);
static_assert(sizeof(WCHAR) == 2);

#ifndef TRUE
// Defined only when absent, so an earlier definition from another header wins.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
// As nullptr, NULL cannot be used as an integer zero; such uses fail to compile.
#define NULL nullptr
#endif

#define IN
#define OUT
#define OPTIONAL
// Casting to void marks the parameter as used without changing anything.
#define UNREFERENCED_PARAMETER(P) ((void)(P))
#define NTAPI
#define WINAPI
#define STDMETHODCALLTYPE
#define CALLBACK

// Wide literals: WCHAR is char16_t.
#define L_(x) u##x
// TEXT_W("ab") becomes u"ab", a const char16_t array that matches WCHAR.
#define TEXT_W(x) u##x

// The named member u and the anonymous struct both alias the two halves of QuadPart. On a
// little-endian target, QuadPart 0x100000002 reads as LowPart 2 and HighPart 1.
union LARGE_INTEGER {
    struct {
        ULONG LowPart;
        LONG HighPart;
    } u;
    struct {
        ULONG LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
static_assert(sizeof(LARGE_INTEGER) == 8);

// Unlike LARGE_INTEGER, this has no named u member, and both halves are unsigned.
union ULARGE_INTEGER {
    struct {
        ULONG LowPart;
        ULONG HighPart;
    };
    ULONGLONG QuadPart;
};

using PHYSICAL_ADDRESS = LARGE_INTEGER;
using PPHYSICAL_ADDRESS = PHYSICAL_ADDRESS*;

// 4 + 2 + 2 + 8 bytes with no padding, as the assert below checks.
struct GUID {
    ULONG Data1;
    USHORT Data2;
    USHORT Data3;
    UCHAR Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using PGUID = GUID*;
using LPGUID = GUID*;
static_assert(sizeof(GUID) == 16);

// Two GUIDs are equal only when Data1, Data2, Data3 and all eight bytes of Data4 match.
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           a.Data4[0] == b.Data4[0] && a.Data4[1] == b.Data4[1] && a.Data4[2] == b.Data4[2] &&
           a.Data4[3] == b.Data4[3] && a.Data4[4] == b.Data4[4] && a.Data4[5] == b.Data4[5] &&
           a.Data4[6] == b.Data4[6] && a.Data4[7] == b.Data4[7];
}
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

// GUIDs are defined inline so every module sees one value.
#define DEFINE_GUID_VALUE(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

struct UNICODE_STRING {
    // For "ab", Length is 4, and MaximumLength is at least 4 (6 if a terminator is stored).
    USHORT Length;         // bytes, without terminator
    USHORT MaximumLength;  // bytes
    PWSTR Buffer;
};
using PUNICODE_STRING = UNICODE_STRING*;
using PCUNICODE_STRING = const UNICODE_STRING*;

// Circular doubly linked list with a sentinel head. An empty list's head points to itself in both
// directions.
struct LIST_ENTRY {
    LIST_ENTRY* Flink;
    LIST_ENTRY* Blink;
};
using PLIST_ENTRY = LIST_ENTRY*;

inline void InitializeListHead(PLIST_ENTRY head) { head->Flink = head->Blink = head; }
inline bool IsListEmpty(const LIST_ENTRY* head) { return head->Flink == head; }
// The entry's own links are set before its neighbours point to it. With an empty list, last is the
// head itself.
inline void InsertTailList(PLIST_ENTRY head, PLIST_ENTRY entry) {
    PLIST_ENTRY last = head->Blink;
    entry->Flink = head;
    entry->Blink = last;
    last->Flink = entry;
    head->Blink = entry;
}
inline void InsertHeadList(PLIST_ENTRY head, PLIST_ENTRY entry) {
    PLIST_ENTRY first = head->Flink;
    entry->Flink = first;
    entry->Blink = head;
    first->Blink = entry;
    head->Flink = entry;
}
// Returns true when the list has become empty. With only the head and this entry, next and prev
// are both the head. The removed entry's own links are left as they were.
inline bool RemoveEntryList(PLIST_ENTRY entry) {
    PLIST_ENTRY next = entry->Flink;
    PLIST_ENTRY prev = entry->Blink;
    prev->Flink = next;
    next->Blink = prev;
    return next == prev;
}
// On an empty list this returns the head itself, so callers check IsListEmpty first.
inline PLIST_ENTRY RemoveHeadList(PLIST_ENTRY head) {
    PLIST_ENTRY entry = head->Flink;
    RemoveEntryList(entry);
    return entry;
}
// Steps back from a member's address to its enclosing record. A member at offset 16 found at
// 0x1010 gives the record at 0x1000.
#define CONTAINING_RECORD(address, type, field) \
    (reinterpret_cast<type*>(reinterpret_cast<char*>(address) - offsetof(type, field)))

#define FIELD_OFFSET(type, field) offsetof(type, field)
// Counts elements of a true array only, for example WCHAR buf[260] gives 260. Given a pointer, it
// divides the pointer's size instead.
#define RTL_NUMBER_OF(a) (sizeof(a) / sizeof((a)[0]))
#define ARRAYSIZE(a) RTL_NUMBER_OF(a)
