// The machine's speaker configuration as Windows keeps it for each DirectSound device: the
// REG_DWORD "Speaker Configuration" in "DirectSound\Speaker Configuration" of the device's driver
// key (HKLM\SYSTEM\CurrentControlSet\Control\Class\<Driver>), so that every program and user sees
// it and it survives a restart.
#pragma once

#include <string>

#include "dsound.h"

namespace pf::dsound {

// What a device without a stored value has: stereo speakers of wide geometry.
inline constexpr DWORD kDefaultSpeakerConfig = DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE);

// Whether SetSpeakerConfig takes the value (a known configuration; a geometry only with stereo
// speakers, within DSSPEAKER_GEOMETRY_MIN…MAX; the 7.1 ones while the machine accepts them).
bool SpeakerConfigAccepted(DWORD config);

DWORD ReadSpeakerConfig(const std::u16string& instance);
// DS_OK, or DSERR_ACCESSDENIED when the user may not write the machine's key.
HRESULT WriteSpeakerConfig(const std::u16string& instance, DWORD config);

}  // namespace pf::dsound
