// Property values: clearing frees what a value holds through the allocator its type uses.
#include "propidl.h"

HRESULT PropVariantClear(PROPVARIANT* pvar) {
    if (!pvar) return E_INVALIDARG;
    switch (pvar->vt) {
    case VT_LPWSTR: CoTaskMemFree(pvar->pwszVal); break;
    case VT_CLSID: CoTaskMemFree(pvar->puuid); break;
    case VT_BLOB: CoTaskMemFree(pvar->blob.pBlobData); break;
    default: break;
    }
    PropVariantInit(pvar);
    return S_OK;
}
