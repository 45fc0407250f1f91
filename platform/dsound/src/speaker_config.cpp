// The speaker configuration in the device's driver key (speaker_config.h).
#include "speaker_config.h"

#include <vector>

#include "state.h"
#include "winreg.h"

namespace pf::dsound {
namespace {

constexpr char16_t kSubkey[] = u"DirectSound\\Speaker Configuration";
constexpr char16_t kValue[] = u"Speaker Configuration";

// The device's driver key below HKLM, from the "Driver" value of its node in the Enum tree.
std::u16string DriverKey(const std::u16string& instance) {
    // Builds the device node's path in the Enum tree from instance. Any failure below yields an
    // empty string, which callers treat as having no driver key.
    const std::u16string node = u"SYSTEM\\CurrentControlSet\\Enum\\" + instance;
    WCHAR driver[128] = {};
    // One WCHAR is held back so the zeroed buffer always ends in a terminator, even when the
    // stored value has none.
    DWORD bytes = sizeof driver - sizeof(WCHAR), type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, node.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    const LSTATUS status = RegQueryValueExW(key, u"Driver", nullptr, &type, reinterpret_cast<BYTE*>(driver), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ || driver[0] == 0) return {};
    return u"SYSTEM\\CurrentControlSet\\Control\\Class\\" + std::u16string(driver) + u"\\" + kSubkey;
}

}  // namespace

// The low byte names the speakers and the third byte holds the geometry; any bit outside those two
// bytes rejects the configuration. Geometry is allowed only with stereo, either as 0 or within the
// min to max range. The 7.1 layouts also need SevenPointOneAccepted.
bool SpeakerConfigAccepted(DWORD config) {
    const DWORD speakers = DSSPEAKER_CONFIG(config), geometry = DSSPEAKER_GEOMETRY(config);
    if (config & 0xFF00FF00u) return false;
    switch (speakers) {
    case DSSPEAKER_STEREO:
        return geometry == 0 || (geometry >= DSSPEAKER_GEOMETRY_MIN && geometry <= DSSPEAKER_GEOMETRY_MAX);
    case DSSPEAKER_HEADPHONE:
    case DSSPEAKER_MONO:
    case DSSPEAKER_QUAD:
    case DSSPEAKER_SURROUND:
    case DSSPEAKER_5POINT1:
    case DSSPEAKER_5POINT1_SURROUND:
        return geometry == 0;
    case DSSPEAKER_7POINT1:
    case DSSPEAKER_7POINT1_SURROUND:
        return geometry == 0 && SevenPointOneAccepted();
    default:
        return false;
    }
}

// A missing key, a failed read, a wrong type or a wrong size all give kDefaultSpeakerConfig.
DWORD ReadSpeakerConfig(const std::u16string& instance) {
    const std::u16string path = DriverKey(instance);
    HKEY key = nullptr;
    if (path.empty() || RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kDefaultSpeakerConfig;
    DWORD value = 0, bytes = sizeof value, type = 0;
    const LSTATUS status = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && bytes == sizeof value ? value : kDefaultSpeakerConfig;
}

// Creates the subkey if it is missing and does not check the value. Access denied maps to
// DSERR_ACCESSDENIED; every other failure, including having no driver key, maps to DSERR_GENERIC.
HRESULT WriteSpeakerConfig(const std::u16string& instance, DWORD config) {
    const std::u16string path = DriverKey(instance);
    if (path.empty()) return DSERR_GENERIC;
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&config), sizeof config);
        RegCloseKey(key);
    }
    if (status == ERROR_ACCESS_DENIED) return DSERR_ACCESSDENIED;
    return status == ERROR_SUCCESS ? DS_OK : DSERR_GENERIC;
}

}  // namespace pf::dsound
