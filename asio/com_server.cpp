/*
 * Objects add themselves to a process-wide interlocked count when constructed and remove
 * themselves when destroyed. LockServer moves a separate lock count, and DllCanUnloadNow allows
 * unloading only when both counts are zero. DllGetClassObject hands out a ClassFactory for a class
 * id found in g_Templates. CreateInstance builds the object through that entry's create function
 * and returns the requested interface holding one reference.
 */
#include "com_server.h"

#include <new>

namespace {
LONG g_ObjectCount = 0;  // live ComObjectBase objects (interlocked)
LONG g_LockCount = 0;    // LockServer(TRUE) calls not yet undone
}  // namespace

ComObjectBase::ComObjectBase(IUnknown* outer) : m_pOuterUnknown(outer ? outer : &m_Inner) {
    AsioInterlockedIncrement(&g_ObjectCount);
}

ComObjectBase::~ComObjectBase() { AsioInterlockedDecrement(&g_ObjectCount); }

HRESULT ComObjectBase::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = &m_Inner;
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG ComObjectBase::NonDelegatingAddRef() {
    LONG count = AsioInterlockedIncrement(&m_RefCount);
    // A count that has dropped below 1 is reported as 1.
    return ULONG(count < 1 ? 1 : count);
}

ULONG ComObjectBase::NonDelegatingRelease() {
    LONG count = AsioInterlockedDecrement(&m_RefCount);
    // At zero, FinalRelease decides when the object ends; by default it deletes the object at
    // once.
    if (count == 0) {
        m_RefCount = 1;  // releases made while the object goes away must not delete it again
        FinalRelease();
        return 0;
    }
    return ULONG(count < 1 ? 1 : count);
}

HRESULT ClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::AddRef() { return ULONG(++m_RefCount); }

ULONG ClassFactory::Release() {
    LONG count = --m_RefCount;
    if (count == 0) delete this;
    return ULONG(count);
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregating outer object asks for the inner object's own unknown and nothing else.
    if (outer && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
    HRESULT result = S_OK;
    // A failed result still deletes whatever object create returned.
    ComObjectBase* object = m_pTemplate->create(outer, &result);
    if (!object) return E_OUTOFMEMORY;
    if (FAILED(result)) {
        delete object;
        return result;
    }
    // Reference trace: 0 becomes 1 here, a successful query makes 2, and the release leaves 1 for
    // the caller. If the query fails, the count falls back to 0 and FinalRelease ends the object.
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    if (lock)
        ++g_LockCount;
    else
        --g_LockCount;
    return S_OK;
}

ASIO_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    for (int i = 0; i < g_NumTemplates; ++i) {
        if (!IsEqualCLSID(rclsid, *g_Templates[i].classId)) continue;
        // With nothrow, a failed allocation gives null and E_OUTOFMEMORY (with *ppv null) instead
        // of an exception.
        auto* factory = new (std::nothrow) ClassFactory(&g_Templates[i]);
        *ppv = factory;
        if (!factory) return E_OUTOFMEMORY;
        // A factory starts at 0. This reference belongs to the caller, and the factory deletes
        // itself when it drops back to 0.
        factory->AddRef();
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

ASIO_EXPORT HRESULT DllCanUnloadNow() {
    return (g_LockCount > 0 || __atomic_load_n(&g_ObjectCount, __ATOMIC_SEQ_CST) != 0) ? S_FALSE : S_OK;
}

ASIO_EXPORT BOOL DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // No thread attach or detach notifications reach this entry point.
        DisableThreadLibraryCalls(instance);
        // Only entries with a non-null initialize are called.
        for (int i = 0; i < g_NumTemplates; ++i)
            if (g_Templates[i].initialize) g_Templates[i].initialize(TRUE, g_Templates[i].classId);
    } else if (reason == DLL_PROCESS_DETACH) {
        for (int i = 0; i < g_NumTemplates; ++i)
            if (g_Templates[i].initialize) g_Templates[i].initialize(FALSE, g_Templates[i].classId);
    }
    return TRUE;
}
