// A small in-process server: one class whose objects know only IUnknown. It may be unloaded when
// no object and no lock is alive.
#include <new>

#include "test_server.h"

namespace {

// Live TestObjects, and the net count of LockServer calls; DllCanUnloadNow answers S_OK only when
// both are zero.
LONG g_objects = 0;
LONG g_locks = 0;

struct TestObject : IUnknown {
    TestObject() { ++g_objects; }
    virtual ~TestObject() { --g_objects; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    // Deleting at zero lowers g_objects through the destructor.
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = --refs;
        if (n == 0) delete this;
        return ULONG(n);
    }
    LONG refs = 0;
};

// A single static instance. AddRef and Release return constants and never delete, and
// QueryInterface hands out this without counting.
struct Factory : IClassFactory {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        *ppv = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static object
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // A new object starts at 0 and is held at 1 across QueryInterface. On success QueryInterface
    // makes it 2 and Release leaves 1 for the caller. On E_NOINTERFACE, Release drops it to 0 and
    // deletes it, leaving *ppv null.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) TestObject;
        if (!object) return E_OUTOFMEMORY;
        object->AddRef();
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};
Factory g_factory;

}  // namespace

// Default visibility lets dlsym, and so GetProcAddress, find both entry points. Any other class id
// gets CLASS_E_CLASSNOTAVAILABLE.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!IsEqualCLSID(clsid, CLSID_PfComTestObject)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}
