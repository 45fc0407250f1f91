// The in-process COM server glue: the aggregatable object base with its non-delegating unknown,
// the class factory and the table of creatable classes, and the library-wide counts that decide
// DllCanUnloadNow.
#pragma once

#include "objbase.h"

// Interlocked 32-bit counts (the COM reference and object counts).
inline LONG AsioInterlockedIncrement(LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG AsioInterlockedDecrement(LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

class ComObjectBase;

// The object's own unknown, apart from the IUnknown its interfaces forward to (which is the outer
// object's when the object is aggregated).
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class ComObjectBase : public INonDelegatingUnknown {
public:
    explicit ComObjectBase(IUnknown* outer);
    ComObjectBase(const ComObjectBase&) = delete;
    ComObjectBase& operator=(const ComObjectBase&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;
    virtual ~ComObjectBase();

    // What an aggregating outer object holds: an IUnknown whose methods are the non-delegating ones.
    IUnknown* InnerUnknown() { return &m_Inner; }

protected:
    // What the interfaces' IUnknown methods forward to.
    IUnknown* OuterUnknown() const { return m_pOuterUnknown; }
    // The last reference went: the object ends (a class may let it end later, on its own thread).
    virtual void FinalRelease() { delete this; }

private:
    struct Inner : IUnknown {
        explicit Inner(ComObjectBase* o) : owner(o) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
            return owner->NonDelegatingQueryInterface(riid, ppv);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return owner->NonDelegatingAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner->NonDelegatingRelease(); }
        ComObjectBase* owner;
    };

    Inner m_Inner{this};
    IUnknown* m_pOuterUnknown;  // the outer unknown, or m_Inner when not aggregated
    LONG m_RefCount = 0;
};

// In a class deriving from ComObjectBase and from an interface: the interface's IUnknown methods,
// forwarded to the outer unknown.
#define DECLARE_FORWARDED_IUNKNOWN()                                                              \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {                 \
        return OuterUnknown()->QueryInterface(riid, ppv);                                        \
    }                                                                                            \
    ULONG STDMETHODCALLTYPE AddRef() override { return OuterUnknown()->AddRef(); }               \
    ULONG STDMETHODCALLTYPE Release() override { return OuterUnknown()->Release(); }

// One creatable class.
struct FactoryTemplate {
    const WCHAR* name;
    const CLSID* classId;
    ComObjectBase* (*create)(IUnknown* outer, HRESULT* result);  // the new object's non-delegating unknown
    void (*initialize)(BOOL attach, const CLSID* classId);       // or null
};

class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(const FactoryTemplate* entry) : m_pTemplate(entry) {}
    virtual ~ClassFactory() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    const FactoryTemplate* m_pTemplate;
    LONG m_RefCount = 0;
};

// The server's class table (one entry) and its size.
extern const FactoryTemplate g_Templates[];
extern const int g_NumTemplates;

#define ASIO_EXPORT extern "C" __attribute__((visibility("default")))
