// The kernel's COM-style object base: IUnknown with NTSTATUS results, and the non-delegating
// unknown that driver objects build on (one reference count, an optional outer unknown).
#pragma once

#include "wdm.h"

// IID_IUnknown and the other PortCls identifiers carry values that this layer assigns (see
// portcls.h); they are compared by value, never by address.
// This one has internal linkage: user-mode COM (objbase.h) defines an IID_IUnknown of its own with
// another value, and a process that loads a driver and a user-mode COM library holds both. As two
// inline variables of one name they would be one symbol, and whichever library the loader bound
// first would hand its value to the other (the kernel side then fails to recognise its own ports
// wherever the value is read from memory rather than folded in).
static constexpr GUID IID_IUnknown = {0x7C5D0000, 0x4B1F, 0x4E0A, {0x9A, 0x3C, 0x50, 0x43, 0x4C, 0x53, 0x00, 0x00}};

struct IUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE QueryInterface(REFIID InterfaceId, PVOID* Interface) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using PUNKNOWN = IUnknown*;

// The unknown of an object itself, apart from the IUnknown its interfaces forward to (which is the
// outer object's when the object is aggregated).
struct INonDelegatingUnknown {
    virtual NTSTATUS STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID InterfaceId, PVOID* Interface) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
using PNONDELEGATINGUNKNOWN = INonDelegatingUnknown*;

// Base of reference-counted driver objects. Objects are created with
// `new (NonPagedPool, PoolTag("Tag ")) CObject(outer)`: the memory comes from pool, zeroed, and goes
// back to pool when the last NonDelegatingRelease deletes the object.
class CUnknown : public INonDelegatingUnknown {
public:
    explicit CUnknown(PUNKNOWN OuterUnknown) : m_pUnknownOuter(OuterUnknown) {}
    virtual ~CUnknown() = default;
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // Answers no interface (null and STATUS_INVALID_PARAMETER): derived objects answer their own,
    // IID_IUnknown with one of their interface pointers, and call this for the rest.
    NTSTATUS STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID InterfaceId, PVOID* Interface) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The outer unknown, or null for an object that is not aggregated.
    PUNKNOWN GetOuterUnknown() const { return m_pUnknownOuter; }

    // Null when the pool is exhausted; the object is then not constructed.
    static void* operator new(size_t Size, POOL_TYPE PoolType, ULONG Tag) noexcept;
    static void operator delete(void* Block, POOL_TYPE PoolType, ULONG Tag);
    static void operator delete(void* Block);

protected:
    // What the interfaces' IUnknown methods do: forward to the outer unknown, or to this object.
    NTSTATUS DelegatedQueryInterface(REFIID InterfaceId, PVOID* Interface) {
        return m_pUnknownOuter ? m_pUnknownOuter->QueryInterface(InterfaceId, Interface)
                               : NonDelegatingQueryInterface(InterfaceId, Interface);
    }
    ULONG DelegatedAddRef() { return m_pUnknownOuter ? m_pUnknownOuter->AddRef() : NonDelegatingAddRef(); }
    ULONG DelegatedRelease() { return m_pUnknownOuter ? m_pUnknownOuter->Release() : NonDelegatingRelease(); }

private:
    LONG m_lRefCount = 0;
    PUNKNOWN m_pUnknownOuter;
};

// In a class deriving from CUnknown and from interfaces: their IUnknown methods, forwarded, and the
// declaration of the class's own NonDelegatingQueryInterface.
#define DECLARE_STD_UNKNOWN()                                                                        \
    NTSTATUS STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID, PVOID*) override;                   \
    NTSTATUS STDMETHODCALLTYPE QueryInterface(REFIID queriedId_, PVOID* queriedObject_) override {     \
        return DelegatedQueryInterface(queriedId_, queriedObject_);                                      \
    }                                                                                                    \
    ULONG STDMETHODCALLTYPE AddRef() override { return DelegatedAddRef(); }                              \
    ULONG STDMETHODCALLTYPE Release() override { return DelegatedRelease(); }

// The create function of an object class, as miniport and adapter factories have it.
using PFNCREATEINSTANCE = NTSTATUS (*)(PUNKNOWN* Unknown, REFCLSID ClassId, PUNKNOWN OuterUnknown, POOL_TYPE PoolType);
