// The DirectSound device GUIDs of the machine's cards, as "dsound.dll" reports them in its
// enumeration (DirectSoundEnumerate, the private device property set) and as Core Audio hands them
// out for each card's endpoint (PKEY_AudioEndpoint_GUID). A card is named by its PCI slot (0-based:
// the instance number of its instance path less one, "...\0001" being slot 0). The values are the
// layer's own; only their stability matters: a card keeps its GUIDs across restarts.
#pragma once

#include <cstddef>

#include "ntdef.h"

namespace pf {

// {5A1724D0-D5B1-4C3A-8E51-0000000000<ss>} for the card's render device and
// {5A1724D1-D5B1-4C3A-8E51-0000000000<ss>} for its capture device, <ss> the slot.
constexpr GUID DirectSoundDeviceGuid(std::size_t slot, bool capture = false) {
    return GUID{capture ? 0x5A1724D1u : 0x5A1724D0u, 0xD5B1, 0x4C3A, {0x8E, 0x51, 0, 0, 0, 0, 0, UCHAR(slot)}};
}

// The slot of a render or capture device GUID of this scheme; false for any other GUID.
constexpr bool DirectSoundDeviceSlot(const GUID& guid, std::size_t* slot, bool* capture = nullptr) {
    const bool render = guid.Data1 == 0x5A1724D0u, record = guid.Data1 == 0x5A1724D1u;
    if ((!render && !record) || guid.Data2 != 0xD5B1 || guid.Data3 != 0x4C3A || guid.Data4[0] != 0x8E ||
        guid.Data4[1] != 0x51)
        return false;
    for (int i = 2; i < 7; ++i)
        if (guid.Data4[i] != 0) return false;
    *slot = guid.Data4[7];
    if (capture) *capture = record;
    return true;
}

}  // namespace pf
