/*
 * Finds the card among the present media-class devices by hardware id, opens its device registry
 * key and reads or writes the two DirectSound values below it, then packs them into one word and
 * passes that word through Normalise. Each helper does one SetupAPI or registry step;
 * AccessDSoundDefaults opens every handle itself and closes each one it opened.
 */
#include "dsound_util.h"

#include <string_view>

#include "setupapi.h"
#include "winreg.h"

namespace {

// The setup class of sound, video and game controllers.
constexpr GUID GUID_DEVCLASS_MEDIA = {0x4D36E96C, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Bytes of the hardware-id property read per device; a longer id list makes the property read
// fail, and that device is skipped.
constexpr DWORD kHardwareIdBytes = 512;

// Keeps the three packed values it lists and turns any other value into 0x00010008; for example,
// 0x00000008 (presence 0, acceleration 8) becomes 0x00010008.
DWORD Normalise(DWORD packed) {
    switch (packed) {
    case 0x0000000F:
    case 0x00010000:
    case 0x0001000F:
        return packed;
    default:
        return 0x00010008;
    }
}

// The first present MEDIA device whose first hardware id contains the text.
bool FindDevice(HDEVINFO devices, LPCWSTR hardwareId, SP_DEVINFO_DATA* found) {
    // Walks the list by index until SetupDiEnumDeviceInfo fails past the last device; that is the
    // only way this returns false.
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof info;
        if (!SetupDiEnumDeviceInfo(devices, index, &info)) return false;
        // One character more than the property may fill, so the id always ends.
        WCHAR ids[kHardwareIdBytes / sizeof(WCHAR) + 1] = {};
        DWORD type = 0;
        if (!SetupDiGetDeviceRegistryPropertyW(devices, &info, SPDRP_HARDWAREID, &type, reinterpret_cast<PBYTE>(ids),
                                               kHardwareIdBytes, nullptr))
            continue;
        // Only string types are searched. The view stops at the first terminator, so with
        // REG_MULTI_SZ only the first id is matched, as a substring.
        if (type != REG_MULTI_SZ && type != REG_SZ) continue;
        if (std::u16string_view(ids).find(hardwareId) != std::u16string_view::npos) {
            *found = info;
            return true;
        }
    }
}

bool WriteDword(HKEY key, LPCWSTR name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

// A value of another type or size counts as missing and leaves *value untouched.
bool ReadDword(HKEY key, LPCWSTR name, DWORD* value) {
    DWORD type = 0, data = 0, size = sizeof data;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return false;
    *value = data;
    return true;
}

// Creates the subkey when it is absent, so even a read makes the key on a card that has no values
// yet.
HKEY OpenSubkey(HKEY parent, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

BOOL AccessDSoundDefaults(LPCWSTR hardwareId, DWORD* packed, BOOL set) {
    if (!packed) return FALSE;
    DWORD acceleration = 0, presence = 0;
    bool haveAcceleration = false, havePresence = false;
    // A null hardware id skips the search, and the result is then built from zeros.
    HDEVINFO devices = hardwareId ? SetupDiGetClassDevsW(&GUID_DEVCLASS_MEDIA, nullptr, nullptr, DIGCF_PRESENT)
                                  : HDEVINFO(INVALID_HANDLE_VALUE);
    if (devices != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA card{};
        // Starts as the failure value, so a card that is not found skips all the registry work.
        HKEY hardware = HKEY(INVALID_HANDLE_VALUE);
        if (FindDevice(devices, hardwareId, &card))
            hardware = SetupDiCreateDevRegKeyW(devices, &card, DICS_FLAG_CONFIGSPECIFIC, 0, DIREG_DEV, nullptr, nullptr);
        // SetupDiCreateDevRegKeyW reports failure as INVALID_HANDLE_VALUE, so both that value and
        // null are refused.
        if (hardware != HKEY(INVALID_HANDLE_VALUE) && hardware) {
            if (HKEY key = OpenSubkey(hardware, u"DirectSound\\Mixer Defaults")) {
                if (set) {
                    // Acceleration takes the low 16 bits and presence the high 16 bits; for
                    // example, 0x0001000F writes 0x000F and 0x0001.
                    acceleration = *packed & 0xFFFF;
                    haveAcceleration = WriteDword(key, u"Acceleration", acceleration);
                } else if (!(haveAcceleration = ReadDword(key, u"Acceleration", &acceleration))) {
                    acceleration = 0;
                }
                RegCloseKey(key);
            }
            if (HKEY key = OpenSubkey(hardware, u"DirectSound\\Device Presence")) {
                if (set) {
                    presence = *packed >> 16;
                    // Both presence values are written even when the first write fails;
                    // havePresence is true only if both writes succeeded. A read looks only at
                    // "VxD".
                    const bool vxd = WriteDword(key, u"VxD", presence);
                    havePresence = WriteDword(key, u"WDM", presence) && vxd;
                } else if (!(havePresence = ReadDword(key, u"VxD", &presence))) {
                    presence = 0;
                }
                RegCloseKey(key);
            }
            RegCloseKey(hardware);
        }
        SetupDiDestroyDeviceInfoList(devices);
    }
    *packed = Normalise((presence << 16) | (acceleration & 0xFFFF));
    return haveAcceleration && havePresence;
}

// packed is a copy here, so the normalised value that AccessDSoundDefaults leaves in it is
// dropped.
BOOL CQVDSoundUtil::SetDSoundDefaults(LPCWSTR hardwareId, DWORD packed) { return AccessDSoundDefaults(hardwareId, &packed, TRUE); }
