// Property values as the property stores hand them out: PROPVARIANT with the variant types the audio
// endpoints use. A string value's memory comes from the task allocator (combaseapi.h) and goes with
// PropVariantClear.
#pragma once

#include "combaseapi.h"
#include "objbase.h"

using VARTYPE = USHORT;

#ifndef VT_EMPTY
#define VT_EMPTY 0
#endif
#ifndef VT_I4
#define VT_I4 3
#endif
#define VT_BOOL 11
#define VT_UI4 19
#define VT_LPWSTR 31
#define VT_BLOB 65
#define VT_CLSID 72

struct BLOB {
    ULONG cbSize;
    BYTE* pBlobData;
};

struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        SHORT boolVal;
        LPWSTR pwszVal;
        CLSID* puuid;
        BLOB blob;
        ULONGLONG uhVal;
    };
};
using LPPROPVARIANT = PROPVARIANT*;
using REFPROPVARIANT = const PROPVARIANT&;
static_assert(sizeof(PROPVARIANT) == 24);

inline void PropVariantInit(PROPVARIANT* pvar) { *pvar = PROPVARIANT{}; }
// Frees what the value holds and leaves it VT_EMPTY.
HRESULT PropVariantClear(PROPVARIANT* pvar);
