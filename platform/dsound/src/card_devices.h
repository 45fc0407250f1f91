// The DirectSound devices of the machine: one per present card whose "Wave" filter is listed among
// the audio interfaces, in the order SetupAPI lists them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ntdef.h"

namespace pf::dsound {

struct CardDevice {
    std::size_t slot = 0;
    GUID renderId{}, captureId{};
    std::u16string prefix;       // "\\?\<instance>#{KSCATEGORY_AUDIO}"
    std::u16string wavePath;     // prefix + "\Wave": the kernel-streaming interface of the device
    std::u16string topologyPath; // prefix + "\Topology": the card's key for its mixer lines
    std::u16string instance;     // "PCI\VEN_…\0001"
};

inline constexpr char16_t kCardDescription[] = u"Kestrune Wave";
inline constexpr char16_t kCardModule[] = u"QV1724ht.sys";

std::vector<CardDevice> CardDevices();
// The device a DirectSoundCreate GUID names: null or DSDEVID_DefaultPlayback the first card; false
// when no such device is there.
bool FindCardDevice(const GUID* guid, CardDevice* device);

}  // namespace pf::dsound
