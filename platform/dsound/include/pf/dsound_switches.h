// The machine's switches on DirectSound and what tests read of it. The switches are machine
// options: they stay as set until the machine stops, when they return to their defaults.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dsound.h"
#include "dsprivate.h"

namespace pf::dsound {

// Whether SetSpeakerConfig accepts the 7.1 configurations (DSSPEAKER_7POINT1 and
// DSSPEAKER_7POINT1_SURROUND); on by default.
void SetSevenPointOneAccepted(bool accepted);
// Whether the primary buffer's SetFormat takes WAVEFORMATEXTENSIBLE; on by default. Refused, it
// answers DSERR_BADFORMAT, as a device that takes only WAVEFORMATEX.
void SetExtensibleFormatAccepted(bool accepted);
// Whether formats are taken at all; on by default. Refused, every SetFormat of a primary buffer
// and every creation of a secondary buffer with a format answers DSERR_BADFORMAT, as a device
// that plays nothing a program gives it.
void SetFormatsAccepted(bool accepted);
// Every secondary buffer that exists now, and each one created later, is lost: Play and Lock give
// DSERR_BUFFERLOST until a Restore succeeds; each buffer's Restore gives DSERR_BUFFERLOST
// `restoreFailures` times first.
void LoseBuffers(unsigned restoreFailures = 0);
// Buffers created from now on are no longer lost (those lost stay lost until restored).
void StopLosingBuffers();

// A further entry of the private property set's enumeration (a VxD or emulated device, or a
// capture device), listed after the cards' own.
struct ExtraDevice {
    DIRECTSOUNDDEVICE_TYPE type = DIRECTSOUNDDEVICE_TYPE_VXD;
    DIRECTSOUNDDEVICE_DATAFLOW dataFlow = DIRECTSOUNDDEVICE_DATAFLOW_RENDER;
    GUID deviceId{};
    std::u16string description, module, interfacePath;
};
void AddExtraDevice(const ExtraDevice& device);

// One call on a 3D interface, as the program made it.
struct Call3D {
    std::string method;  // "Listener::SetPosition", "Buffer::SetMode", ...
    float values[3] = {};
    DWORD apply = DS3D_IMMEDIATE;
};
std::vector<Call3D> Calls3D();

// Objects of the private property set alive now, and the times the module was freed while one was.
std::size_t PrivateObjectCount();
std::size_t FreedWhilePrivateObjectsAlive();

// Blocks the software mixer has streamed to the card since the machine started.
std::size_t MixedBlockCount();

}  // namespace pf::dsound
