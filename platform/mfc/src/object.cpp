// The run-time class of CObject and the checks every DYNAMIC class shares.
#include "afxobject.h"

AFX_BEGIN_NAMESPACE

CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// Gives null for a class with no creation function, so a class declared without dynamic creation
// cannot be made through its run-time class.
CObject* CRuntimeClass::CreateObject() { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Follows the m_pBaseClass chain up from this class, comparing pointers, so a class counts as
// derived from itself and a null base always gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

AFX_END_NAMESPACE
