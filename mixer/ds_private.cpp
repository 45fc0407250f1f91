/*
 * Reaches DirectSound's private property set by loading dsound.dll and asking its class factory
 * directly, then lists the system's sound devices through that set. Load must succeed before
 * Enumerate, and Free undoes Load. Enumerate hands each device to a sink. DSPDevs keeps the WDM
 * render devices: a pass with no array only counts them, Allocate sizes the array to that count,
 * and a second pass fills it.
 */
#include "ds_private.h"

#include "crt_wide.h"
#include "libloaderapi.h"

namespace {

// The enumeration's callback: each device to the sink, and on to the next.
BOOL PassDevice(PDSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA data, LPVOID context) {
    static_cast<DSPEnumerate*>(context)->OnDevice(data);
    return TRUE;
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

BOOL DSPPrivate::Load() {
    if (m_bLoaded) Free();
    m_hModule = LoadLibraryW(u"dsound.dll");
    if (!m_hModule) return FALSE;
    // Set as soon as the module loads, so Free unloads it even when a later step fails.
    m_bLoaded = TRUE;
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(m_hModule, "DllGetClassObject"));
    if (!getClassObject) return FALSE;
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(CLSID_DirectSoundPrivate, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        !factory)
        return FALSE;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IKsPropertySet, reinterpret_cast<void**>(&m_pPropertySet));
    factory->Release();  // the property set holds what it needs of the module
    if (FAILED(hr)) m_pPropertySet = nullptr;
    return m_pPropertySet != nullptr;
}

void DSPPrivate::Free() {
    // The property set's code lives in the module: it goes first.
    if (m_pPropertySet) m_pPropertySet->Release();
    m_pPropertySet = nullptr;
    if (m_bLoaded && m_hModule) FreeLibrary(m_hModule);
    m_hModule = nullptr;
    m_bLoaded = FALSE;
}

BOOL DSPPrivate::Enumerate(DSPEnumerate* sink) {
    if (!m_pPropertySet || !sink) return FALSE;
    DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W_DATA request{&PassDevice, sink};
    ULONG returned = 0;
    // Get's result is not checked: TRUE only means that a property set and a sink were there.
    m_pPropertySet->Get(DSPROPSETID_DirectSoundDevice, DSPROPERTY_DIRECTSOUNDDEVICE_ENUMERATE_W, nullptr, 0, &request,
                        sizeof request, &returned);
    return TRUE;
}

void DSPDevs::OnDevice(const DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA* d) {
    if (!d || d->Type != DIRECTSOUNDDEVICE_TYPE_WDM || d->DataFlow != DIRECTSOUNDDEVICE_DATAFLOW_RENDER) return;
    // Devices past the array's end, or every device while there is no array, are counted but not
    // kept.
    if (m_pDevices && m_nCount < m_nCapacity) {
        DSPDevice& e = m_pDevices[m_nCount];
        const GUID& g = d->DeviceId;
        WCHAR text[64];
        e.type = u"WDM";
        e.dataFlow = u"RENDER";
        // The GUID in its braced, upper-case hex form; a wave device id of 3 becomes 0x00000003.
        swprintf(text, 64, u"{%0.8X-%0.4X-%0.4X-%0.2X%0.2X-%0.2X%0.2X%0.2X%0.2X%0.2X%0.2X}", g.Data1, g.Data2, g.Data3,
                 g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        e.guidText = text;
        e.description = Text(d->Description);
        e.module = Text(d->Module);
        e.interfacePath = Text(d->Interface);
        swprintf(text, 64, u"0x%08x", d->WaveDeviceId);
        e.waveDeviceId = text;
        e.guid = g;
    }
    ++m_nCount;
}

BOOL DSPDevs::Allocate() {
    const int count = m_nCount;
    // Clear keeps m_nCount, which was read first; the count restarts so that the next pass fills
    // from index 0.
    Clear();
    m_nCount = 0;
    if (count <= 0) return FALSE;
    m_pDevices = new DSPDevice[count];
    m_nCapacity = count;
    return TRUE;
}

void DSPDevs::Clear() {
    delete[] m_pDevices;
    m_pDevices = nullptr;
    m_nCapacity = 0;
}
