// CQVk7Api as the control panels compiled against it: the virtual-table pointer, then the fields
// in order with natural alignment. CQVk7Api is not standard-layout (its destructor is virtual),
// so offsetof does not apply to it; this mirror carries the offsets, the sizes must agree, and
// the tests check the real object's field addresses against the mirror.
#pragma once

#include <cstddef>

#include "QVKestruneht.h"

namespace qvkestruneht {

struct CQVk7ApiLayout {
    void* vftable;
    HANDLE m_hDevice;
    ULONG m_dwReserved;
    ULONG m_dwNumCards;
    CSndHw* m_pSndHw[4];
};

static_assert(offsetof(CQVk7ApiLayout, m_hDevice) == 8 && offsetof(CQVk7ApiLayout, m_dwReserved) == 16);
static_assert(offsetof(CQVk7ApiLayout, m_dwNumCards) == 20 && offsetof(CQVk7ApiLayout, m_pSndHw) == 24);
static_assert(sizeof(CQVk7ApiLayout) == 56);
static_assert(sizeof(CQVk7Api) == sizeof(CQVk7ApiLayout) && alignof(CQVk7Api) == alignof(CQVk7ApiLayout));

}  // namespace qvkestruneht
