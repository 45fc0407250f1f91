// The private device property set: a class factory for CLSID_DirectSoundPrivate that makes an
// IKsPropertySet answering DSPROPSETID_DirectSoundDevice. Its wide enumeration lists each card's
// WDM render and capture devices with the card's wave interface path, then the machine's extra
// entries.
#include <atomic>
#include <string>

#include "card_devices.h"
#include "private_set.h"
#include "state.h"

namespace pf::dsound {
namespace {

// One row of the enumeration. It owns its strings so that the description pointers handed to
// callers can point into them.
struct Entry {
    DIRECTSOUNDDEVICE_TYPE type;
    DIRECTSOUNDDEVICE_DATAFLOW flow;
    GUID id;
    std::u16string description, module, interfacePath;
    ULONG waveDeviceId;
};

// Builds a fresh list on every call. Each card gives a render row, then a capture row with the
// same wave index. Extra devices follow and continue the count, so two cards and one extra device
// give the wave indices 0, 0, 1, 1, 2.
std::vector<Entry> Entries() {
    std::vector<Entry> entries;
    ULONG wave = 0;
    for (const CardDevice& d : CardDevices()) {
        entries.push_back({DIRECTSOUNDDEVICE_TYPE_WDM, DIRECTSOUNDDEVICE_DATAFLOW_RENDER, d.renderId, kCardDescription, kCardModule,
                           d.wavePath, wave});
        entries.push_back({DIRECTSOUNDDEVICE_TYPE_WDM, DIRECTSOUNDDEVICE_DATAFLOW_CAPTURE, d.captureId, kCardDescription,
                           kCardModule, d.wavePath, wave});
        ++wave;
    }
    for (const ExtraDevice& x : ExtraDevices())
        entries.push_back({x.type, x.dataFlow, x.deviceId, x.description, x.module, x.interfacePath, wave++});
    return entries;
}

// The IKsPropertySet made by the factory. It answers only the wide enumeration and description
// properties of DSPROPSETID_DirectSoundDevice, and only for reading.
class CPrivatePropertySet final : public IKsPropertySet {
public:
    // Paired with PrivateObjectDestroyed in the destructor, so each creation is matched by exactly
    // one destruction call.
    CPrivatePropertySet() { PrivateObjectCreated(); }
    ~CPrivatePropertySet() { PrivateObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == IID_IKsPropertySet)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IKsPropertySet*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Get(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG size, PULONG returned) override {
        // Cleared before any check, so callers see 0 on every failure.
        if (returned) *returned = 0;
        if (!(set == DSPROPSETID_DirectSoundDevice)) return E_PROP_SET_UNSUPPORTED;
        switch (id) {
        case DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W: {
            if (!data || size < sizeof(DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W_DATA)) return E_INVALIDARG;
            // Copied out of the caller's block, so only Callback and Context are taken from it.
            const auto request = *static_cast<const DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W_DATA*>(data);
            if (!request.Callback) return E_INVALIDARG;
            // Iterates a temporary list, so the strings that d points at live only until the loop
            // moves on, and a callback must copy anything it keeps. A callback returning FALSE
            // ends the enumeration early, and the call still returns S_OK.
            for (Entry& e : Entries()) {
                DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA d{};
                Describe(e, &d);
                if (!request.Callback(&d, request.Context)) break;
            }
            if (returned) *returned = sizeof(DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W_DATA);
            return S_OK;
        }
        case DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W: {
            // The device named by DeviceId; the strings stay valid until the next call.
            if (!data || size < sizeof(DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA)) return E_INVALIDARG;
            auto* d = static_cast<DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA*>(data);
            // Linear search by GUID. The first match wins, and no match gives DSERR_NODRIVER.
            for (Entry& e : Entries())
                if (e.id == d->DeviceId) {
                    // Copied into described_ so the pointers written into d outlive the temporary
                    // list. The next Description call on this object replaces them.
                    described_ = e;
                    Describe(described_, d);
                    if (returned) *returned = sizeof *d;
                    return S_OK;
                }
            return DSERR_NODRIVER;
        }
        default:
            return E_PROP_ID_UNSUPPORTED;
        }
    }

    // Nothing is writable. The known set gives E_PROP_ID_UNSUPPORTED and any other set gives
    // E_PROP_SET_UNSUPPORTED.
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, ULONG, LPVOID, ULONG, LPVOID, ULONG) override {
        return set == DSPROPSETID_DirectSoundDevice ? E_PROP_ID_UNSUPPORTED : E_PROP_SET_UNSUPPORTED;
    }

    // Reports get-only support for the two answered properties. support is zeroed first, so every
    // failure leaves it at 0.
    HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID set, ULONG id, PULONG support) override {
        if (!support) return E_POINTER;
        *support = 0;
        if (!(set == DSPROPSETID_DirectSoundDevice)) return E_PROP_SET_UNSUPPORTED;
        if (id != DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W && id != DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W)
            return E_PROP_ID_UNSUPPORTED;
        *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }

private:
    // Writes pointers into e's strings rather than copies, so e must outlive every use of d.
    static void Describe(Entry& e, DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA* d) {
        d->Type = e.type;
        d->DataFlow = e.flow;
        d->DeviceId = e.id;
        d->Description = e.description.data();
        d->Module = e.module.data();
        d->Interface = e.interfacePath.data();
        d->WaveDeviceId = e.waveDeviceId;
    }

    std::atomic<ULONG> refs_{1};
    Entry described_{};
};

class CPrivateFactory final : public IClassFactory {
public:
    CPrivateFactory() { PrivateObjectCreated(); }
    ~CPrivateFactory() { PrivateObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == IID_IClassFactory)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The new object starts with one reference. QueryInterface adds one on success and Release
    // drops the creator's, so on success the caller holds the only reference and on failure the
    // object is deleted. An outer object is refused with CLASS_E_NOAGGREGATION.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* set = new CPrivatePropertySet;
        const HRESULT result = set->QueryInterface(riid, ppv);
        set->Release();
        return result;
    }
    // Does nothing: no lock count is kept.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace

// Uses the same creation pattern as CreateInstance, so the factory survives only if QueryInterface
// succeeds.
HRESULT GetPrivateClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(clsid == CLSID_DirectSoundPrivate)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new CPrivateFactory;
    const HRESULT result = factory->QueryInterface(riid, ppv);
    factory->Release();
    return result;
}

}  // namespace pf::dsound
