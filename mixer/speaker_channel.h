// A handle on the card's kernel-streaming filter through which the 3D filter driver above the
// card's driver takes and reports the speaker setup: the speaker configuration as a channel mask
// and the stereo speaker geometry.
#pragma once

#include "windef.h"

class CSpeakerSetupChannel {
public:
    CSpeakerSetupChannel() = default;
    ~CSpeakerSetupChannel() { Close(); }
    CSpeakerSetupChannel(const CSpeakerSetupChannel&) = delete;
    CSpeakerSetupChannel& operator=(const CSpeakerSetupChannel&) = delete;

    // Opens the filter (any open handle is closed first); FALSE and no handle when it fails.
    BOOL Open(LPCWSTR path);
    // TRUE when a handle was closed.
    BOOL Close();
    BOOL IsOpen() const { return m_hDevice != nullptr; }

    // One property request of the set: the 24-byte KSPROPERTY in, the value buffer out (for a
    // set too). FALSE without a handle or when the request fails.
    BOOL SendProperty(const GUID& set, ULONG id, ULONG flags, void* value, ULONG size);

    // 3 headphone or stereo, 51 quad, 63 5.1, 1599 7.1.
    BOOL SetConfiguration(LONG mask);
    // -1 headphone, 20 wide stereo speakers, 0 otherwise.
    BOOL SetGeometry(LONG geometry);
    // The filter's value; 0 when it gives none (no channel, or no filter answering).
    LONG GetConfiguration();
    LONG GetGeometry();

private:
    HANDLE m_hDevice = nullptr;
};
