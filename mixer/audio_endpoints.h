// The card's render endpoint on Windows Vista, found through Core Audio's device enumerator by
// its friendly name: the endpoint's DirectSound device GUID and its physical speaker mask.
#pragma once

#include "devicetopology.h"
#include "mmdeviceapi.h"

class CAudioEndpoints {
public:
    // Joins the thread's single-threaded apartment (balanced by the destructor) and creates the
    // device enumerator, which stays null when Core Audio is not there.
    CAudioEndpoints();
    virtual ~CAudioEndpoints();
    CAudioEndpoints(const CAudioEndpoints&) = delete;
    CAudioEndpoints& operator=(const CAudioEndpoints&) = delete;

    BOOL HasEnumerator() const { return m_pEnumerator != nullptr; }
    BOOL HasEndpoint() const { return m_pEndpoint != nullptr; }
    // Lets go of every interface held.
    void ReleaseAll();

    // The first active render endpoint whose friendly name contains text (case-sensitive), has a
    // form factor and is connected to a device topology; TRUE when found. What an earlier search
    // found is let go first.
    BOOL FindEndpoint(LPCWSTR text);
    // The friendly name of the render collection's endpoint at index (of the last search).
    BOOL GetEndpointName(UINT index, LPWSTR buffer, UINT length);
    // The endpoint's friendly name cut to the buffer, or "<Device not available>"; TRUE when read.
    BOOL GetFriendlyName(IMMDevice* device, LPWSTR buffer, UINT length);
    BOOL HasFormFactor(IMMDevice* device);
    // The topology of the part the endpoint's connector 0 is connected to.
    HRESULT GetConnectedTopology(IMMDevice* device, IDeviceTopology** topology);
    // The found endpoint's physical speakers (a channel mask); FALSE without an endpoint or value.
    BOOL GetPhysicalSpeakers(DWORD* mask);
    // The found endpoint's DirectSound device GUID; FALSE unless it was read and is a GUID.
    BOOL GetEndpointGuid(GUID* guid);

private:
    IMMDeviceEnumerator* m_pEnumerator = nullptr;
    IMMDeviceCollection* m_pCollection = nullptr;
    IMMDevice* m_pEndpoint = nullptr;
    IDeviceTopology* m_pTopology = nullptr;
    BOOL m_bComCounted = FALSE;
};
