// What the layer's Core Audio ("MMDevApi.dll") offers beyond the interfaces: failure switches on each
// step a program takes from the enumerator to the card's topology, a count of the live objects, and
// the class object the module hands out.
//
// The model: every present card whose topology filter has a speaker pin is one active render
// endpoint, named "Speakers (<edition title>)" ("Kestrune 5.1 Dravo" for 0x5A23, "Kestrune 7.1 Lumo"
// otherwise), form factor Speakers, as its physical speakers the channel mask of the most channels
// the driver's wave render pin takes (6: 0x3F, 8: 0x63F; no value when the driver does not say),
// the card's DirectSound render device GUID (pf/dsound_devices.h) as its GUID, and the id
// "{0.0.0.00000000}.{<that GUID>}". Its topology's one connector is connected to the connector of
// the card's wave filter render pin, whose part's topology is the wave filter's (device id: the
// filter's interface path).
#pragma once

#include "objbase.h"

namespace pf::core_audio {

enum class Step {
    EnumAudioEndpoints,
    GetDefaultAudioEndpoint,
    CollectionItem,
    OpenPropertyStore,
    GetValue,
    Activate,
    GetConnector,
    GetConnectedTo,
    QueryPart,
    GetTopologyObject,
};
// The step answers `result` instead of doing its work (S_OK: works again).
void SetFailure(Step step, HRESULT result);
void ClearFailures();

// Core Audio objects alive now (enumerators, collections, devices, stores, topologies, connectors).
std::size_t LiveObjects();

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);
HRESULT CanUnloadNow();

}  // namespace pf::core_audio
