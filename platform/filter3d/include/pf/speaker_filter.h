// The 3D audio filter: a kernel-mode upper filter of the card's device stack ("QV1724SA.SYS"), as the
// layer stands it in. The setup installs it on 32-bit Windows only (never for WOW64); the machine
// loads it with the card when the card's device node names it among its "UpperFilters". It attaches
// only when the card's driver starts with its "SensauraEnable" switch on, and then sees every
// request to the card's filters first:
//   - it answers the speaker-setup property set on the card's wave filter itself (configuration as a
//     channel mask, geometry for stereo speakers), keeping the setting under
//     HKEY_LOCAL_MACHINE\Software\Sensaura\Speaker ("Configuration", "Geometry"; REG_DWORD), read
//     when the filter loads and written on each set;
//   - it holds two source lines with a stereo volume and a mute, which the mixer device shows after
//     SW Synth; programs reach them through its own line property set on the wave filter;
//   - everything else goes down to the card's driver unchanged.
#pragma once

#include <vector>

#include "ks.h"

// {11094A12-6D5E-46EF-8E60-3032DEEDBDB4}
inline constexpr GUID KSPROPSETID_SpeakerSetup = {0x11094A12, 0x6D5E, 0x46EF, {0x8E, 0x60, 0x30, 0x32, 0xDE, 0xED, 0xBD, 0xB4}};
// 4-byte signed values; on a set the value travels in the output buffer, as for every property.
enum : ULONG { KSPROPERTY_SPEAKERSETUP_CONFIGURATION = 0, KSPROPERTY_SPEAKERSETUP_GEOMETRY = 1 };

// The filter's own lines (the layer assigns this set): a KSPROPERTY followed by the line's index;
// the value is the line's record. A get of an index past the last line is STATUS_NOT_FOUND; a set
// takes the volumes and the mute (the name is the filter's).
// {6F0D3C21-8A54-4B7E-9D1A-1724A53D0001}
inline constexpr GUID KSPROPSETID_SpeakerFilterLines = {0x6F0D3C21, 0x8A54, 0x4B7E, {0x9D, 0x1A, 0x17, 0x24, 0xA5, 0x3D, 0x00, 0x01}};
enum : ULONG { KSPROPERTY_SPEAKERFILTER_LINE = 0 };

struct KSP_SPEAKERFILTER_LINE {
    KSPROPERTY Property;
    ULONG Line;
    ULONG Reserved;
};
static_assert(sizeof(KSP_SPEAKERFILTER_LINE) == 32);

struct SPEAKERFILTER_LINE {
    WCHAR Name[16];   // the mixer line's name, at most 15 characters
    ULONG Volume[2];  // left and right, 0..65535
    ULONG Mute;       // 0 or 1
};
static_assert(sizeof(SPEAKERFILTER_LINE) == 44);

namespace pf::speaker_filter {

// The setting before anything was stored: stereo speakers, placed wide.
inline constexpr LONG kDefaultConfiguration = 3;
inline constexpr LONG kDefaultGeometry = 20;
inline constexpr ULONG kLineCount = 2;

// What tests read of the filter.
struct SpeakerRequest {
    ULONG id;
    ULONG flags;
    ULONG valueLength;
    NTSTATUS status;
    LONG value;  // the value set, or the value a get answered (0 when none)
};
struct Snapshot {
    LONG configuration = kDefaultConfiguration;
    LONG geometry = kDefaultGeometry;
    std::vector<SpeakerRequest> requests;  // speaker-setup requests, in arrival order
    std::size_t attachedDevices = 0;       // card stacks the filter sits on now
    SPEAKERFILTER_LINE lines[kLineCount]{};
};
Snapshot Observe();

}  // namespace pf::speaker_filter
