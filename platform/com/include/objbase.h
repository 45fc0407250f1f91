// User-mode COM (ole32): HRESULT, IUnknown and IClassFactory, and the calls that create objects of
// in-process servers found through their class registration. The kernel's COM-style objects
// (portcls.h) have an IUnknown of their own with NTSTATUS results; user-mode code never includes
// both.
//
// A class is found through HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 (default value: the
// module's name or path, see libloaderapi.h); the module is loaded once and asked through its
// DllGetClassObject; CoFreeUnusedLibraries and the last CoUninitialize of the process free the
// modules whose DllCanUnloadNow answers S_OK.
#pragma once

#include "libloaderapi.h"
#include "ntdef.h"

using HRESULT = LONG;
using LPCLSID = CLSID*;
static_assert(sizeof(HRESULT) == 4);

#define SUCCEEDED(hr) (HRESULT(hr) >= 0)
#define FAILED(hr) (HRESULT(hr) < 0)
#define MAKE_HRESULT(sev, fac, code) HRESULT((ULONG(sev) << 31) | (ULONG(fac) << 16) | ULONG(code))
#define HRESULT_FROM_WIN32(x) \
    (HRESULT(x) <= 0 ? HRESULT(x) : HRESULT((ULONG(x) & 0x0000FFFFu) | (7u << 16) | 0x80000000u))

#define S_OK HRESULT(0)
#define S_FALSE HRESULT(1)
#define E_UNEXPECTED HRESULT(0x8000FFFFu)
#define E_NOTIMPL HRESULT(0x80004001u)
#define E_OUTOFMEMORY HRESULT(0x8007000Eu)
#define E_INVALIDARG HRESULT(0x80070057u)
#define E_NOINTERFACE HRESULT(0x80004002u)
#define E_POINTER HRESULT(0x80004003u)
#define E_HANDLE HRESULT(0x80070006u)
#define E_ABORT HRESULT(0x80004004u)
#define E_FAIL HRESULT(0x80004005u)
#define E_ACCESSDENIED HRESULT(0x80070005u)
#define CLASS_E_NOAGGREGATION HRESULT(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE HRESULT(0x80040111u)
#define REGDB_E_CLASSNOTREG HRESULT(0x80040154u)
#define CO_E_NOTINITIALIZED HRESULT(0x800401F0u)
#define CO_E_DLLNOTFOUND HRESULT(0x800401F8u)
#define CO_E_ERRORINDLL HRESULT(0x800401F9u)
#define CO_E_CLASSSTRING HRESULT(0x800401F3u)

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER)

#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

// The two interface ids every COM object knows, with their Windows values.
DEFINE_GUID_VALUE(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID_VALUE(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID_VALUE(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

// The exports an in-process server offers (looked up by these names).
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
using LPFNCANUNLOADNOW = HRESULT (*)();

// COM counts its initialisations per thread; every call below but the string conversions needs
// one on the calling thread (CO_E_NOTINITIALIZED otherwise).
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
void CoFreeUnusedLibraries();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex). StringFromGUID2 returns the characters
// written with the terminator, 0 when cchMax is too small.
HRESULT CLSIDFromString(LPCWSTR lpsz, LPCLSID pclsid);
int StringFromGUID2(REFGUID rguid, LPWSTR lpsz, int cchMax);

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8
// CoInitializeEx on a thread already in an apartment of the other kind.
#define RPC_E_CHANGED_MODE HRESULT(0x80010106u)

namespace pf {
// The apartment the calling thread is in (single-threaded: CoInitialize or
// COINIT_APARTMENTTHREADED; the process's multithreaded one: COINIT_MULTITHREADED).
enum class ComApartment { None, SingleThreaded, MultiThreaded };
ComApartment ComThreadApartment();
// The CoUninitialize calls that had no initialisation to balance on their thread.
std::size_t ComUnbalancedUninitializeCount();
// The in-process servers COM holds loaded now (for tests of the unload rules).
std::size_t ComLoadedServerCount();
}  // namespace pf
