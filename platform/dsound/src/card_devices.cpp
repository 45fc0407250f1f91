// The cards' DirectSound devices from the audio interfaces SetupAPI lists: a card is there when
// both its "Wave" and "Topology" filters are.
#include "card_devices.h"

#include <algorithm>

#include "dsound.h"
#include "ksmedia.h"
#include "pf/dsound_devices.h"
#include "pf/io_manager.h"
#include "setupapi.h"

namespace pf::dsound {
namespace {

// Returns an empty list when the interface set cannot be opened. The first detail call only asks
// for the size. Interfaces reporting less than the fixed structure are skipped.
std::vector<std::u16string> AudioInterfaces() {
    std::vector<std::u16string> paths;
    HDEVINFO set = SetupDiGetClassDevsW(&KSCATEGORY_AUDIO, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return paths;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &KSCATEGORY_AUDIO, i, &data)) break;
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // The buffer is made of 8-byte elements so the detail structure is aligned. The size is
        // rounded up: 90 bytes needs 12 elements, 96 bytes.
        std::vector<ULONGLONG> block((required + 7) / 8);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(block.data());
        // cbSize must be the fixed structure's size, not the required buffer length.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) paths.emplace_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

// The comparison ignores case, because both sides go through Lower.
bool EndsWith(const std::u16string& s, const std::u16string& tail) {
    return s.size() >= tail.size() && Lower(s.substr(s.size() - tail.size())) == Lower(tail);
}

// "\\?\PCI#VEN_…#0001#{…}" → "PCI\VEN_…\0001" and its slot (the instance number less one).
bool ParseInstance(const std::u16string& prefix, std::u16string* instance, std::size_t* slot) {
    // The instance is the text between the 4-character "\\?\" start and the last "#{".
    // "\\?\PCI#VEN_X#0001#{…}" gives "PCI\VEN_X\0001" and slot 0.
    if (prefix.rfind(u"\\\\?\\", 0) != 0) return false;
    const std::size_t brace = prefix.rfind(u"#{");
    if (brace == std::u16string::npos) return false;
    *instance = prefix.substr(4, brace - 4);
    std::replace(instance->begin(), instance->end(), u'#', u'\\');
    const std::size_t last = instance->rfind(u'\\');
    if (last == std::u16string::npos) return false;
    std::size_t number = 0;
    for (std::size_t i = last + 1; i < instance->size(); ++i) {
        const char16_t c = (*instance)[i];
        if (c < u'0' || c > u'9') return false;
        number = number * 10 + (c - u'0');
    }
    // The last component must be all digits and at least 1. An empty component leaves number at 0
    // and is rejected, as is "0000".
    if (number == 0) return false;
    *slot = number - 1;
    return true;
}

}  // namespace

// Each "\Wave" path, matched without regard to case, has those 5 characters dropped to form the
// prefix. The card is kept only if the matching "\Topology" path is also listed and the instance
// parses.
std::vector<CardDevice> CardDevices() {
    std::vector<CardDevice> devices;
    const auto all = AudioInterfaces();
    for (const auto& path : all) {
        if (!EndsWith(path, u"\\Wave")) continue;
        CardDevice d;
        d.prefix = path.substr(0, path.size() - 5);
        d.wavePath = path;
        d.topologyPath = d.prefix + u"\\Topology";
        if (std::none_of(all.begin(), all.end(), [&](const std::u16string& p) { return Lower(p) == Lower(d.topologyPath); }))
            continue;
        if (!ParseInstance(d.prefix, &d.instance, &d.slot)) continue;
        d.renderId = DirectSoundDeviceGuid(d.slot);
        d.captureId = DirectSoundDeviceGuid(d.slot, true);
        devices.push_back(std::move(d));
    }
    return devices;
}

// Re-enumerates the cards on every call. A null GUID, GUID_NULL or DSDEVID_DefaultPlayback matches
// the first card listed. Otherwise only a card's render GUID matches; capture GUIDs never do.
bool FindCardDevice(const GUID* guid, CardDevice* device) {
    const auto devices = CardDevices();
    for (const auto& d : devices)
        if (!guid || *guid == GUID_NULL || *guid == DSDEVID_DefaultPlayback || *guid == d.renderId) {
            *device = d;
            return true;
        }
    return false;
}

}  // namespace pf::dsound
