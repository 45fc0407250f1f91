// DirectSound's hardware-acceleration and device-presence values in the card's hardware key,
// found through SetupAPI by the card's hardware id.
#pragma once

#include "windef.h"

// Bits 0-15: "Acceleration" (under "DirectSound\Mixer Defaults"); bits 16-31: "VxD", also written
// as "WDM" (under "DirectSound\Device Presence"). After every call the packed value is one of
// 0x0000000F, 0x00010000 and 0x0001000F, or else 0x00010008.
BOOL AccessDSoundDefaults(LPCWSTR hardwareId, DWORD* packed, BOOL set);

class CQVDSoundUtil {
public:
    virtual ~CQVDSoundUtil() = default;
    // Writes the packed value for the first present MEDIA device whose first hardware id
    // contains hardwareId; TRUE when both values were written.
    BOOL SetDSoundDefaults(LPCWSTR hardwareId, DWORD packed);
};
