// DirectSound's device list as its private device property set gives it: every device with its
// kernel-streaming interface path, by which the product sheet finds the card's filter.
#pragma once

#include <string>

#include "dsprivate.h"

// Receives the devices of an enumeration, one call per device.
class DSPEnumerate {
public:
    virtual ~DSPEnumerate() = default;
    virtual void OnDevice(const DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA* device) = 0;
};

// Loads "dsound.dll", takes its private class's property set and enumerates its devices.
class DSPPrivate {
public:
    DSPPrivate() = default;
    ~DSPPrivate() { Free(); }
    DSPPrivate(const DSPPrivate&) = delete;
    DSPPrivate& operator=(const DSPPrivate&) = delete;

    // TRUE when the property set was obtained (frees a previous load first).
    BOOL Load();
    // Lets go of the property set, then of the module.
    void Free();
    // FALSE without a property set; else every device reaches sink->OnDevice, and TRUE.
    BOOL Enumerate(DSPEnumerate* sink);

private:
    HMODULE m_hModule = nullptr;
    BOOL m_bLoaded = FALSE;
    IKsPropertySet* m_pPropertySet = nullptr;
};

// One rendering WDM device of the list.
struct DSPDevice {
    std::u16string type;         // "WDM"
    std::u16string dataFlow;     // "RENDER"
    std::u16string guidText;     // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::u16string description;
    std::u16string module;
    std::u16string interfacePath;
    std::u16string waveDeviceId;  // "0x%08x"
    GUID guid{};
};

// The rendering WDM devices, counted on a first enumeration and taken on a second into an array
// of that size.
class DSPDevs : public DSPEnumerate {
public:
    DSPDevs() = default;
    ~DSPDevs() override { Clear(); }
    DSPDevs(const DSPDevs&) = delete;
    DSPDevs& operator=(const DSPDevs&) = delete;

    void OnDevice(const DSPROPERTY_DIRECTSOUNDDEVICE_DESCRIPTION_W_DATA* device) override;
    // An array for the devices counted so far; the count starts again. TRUE when allocated.
    BOOL Allocate();
    void Clear();

    int Count() const { return m_nCount < m_nCapacity ? m_nCount : m_nCapacity; }
    int Counted() const { return m_nCount; }
    const DSPDevice& Device(int index) const { return m_pDevices[index]; }

private:
    int m_nCount = 0;
    int m_nCapacity = 0;
    DSPDevice* m_pDevices = nullptr;
};
