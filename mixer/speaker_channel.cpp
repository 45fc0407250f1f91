/*
 * Talks to the 3D filter through a kernel-streaming device handle. Open stores the handle and
 * Close or the destructor releases it. The setters and getters each build one speaker-setup
 * property request through SendProperty, which fails without a handle.
 */
#include "speaker_channel.h"

#include "ks.h"
#include "winbase.h"

namespace {

// The 3D filter's speaker-setup property set and its two properties.
constexpr GUID KSPROPSETID_SpeakerSetup = {0x11094A12, 0x6D5E, 0x46EF, {0x8E, 0x60, 0x30, 0x32, 0xDE, 0xED, 0xBD, 0xB4}};
// The property ids within the speaker-setup set: configuration, then geometry.
constexpr ULONG KSPROPERTY_SPEAKERSETUP_CONFIGURATION = 0;
constexpr ULONG KSPROPERTY_SPEAKERSETUP_GEOMETRY = 1;

}  // namespace

BOOL CSpeakerSetupChannel::Open(LPCWSTR path) {
    Close();
    if (!path) return FALSE;
    HANDLE device = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // Null is refused as well, because the class uses null to mean no handle.
    if (device == INVALID_HANDLE_VALUE || !device) return FALSE;
    m_hDevice = device;
    return TRUE;
}

BOOL CSpeakerSetupChannel::Close() {
    if (!m_hDevice) return FALSE;
    CloseHandle(m_hDevice);
    m_hDevice = nullptr;
    return TRUE;
}

BOOL CSpeakerSetupChannel::SendProperty(const GUID& set, ULONG id, ULONG flags, void* value, ULONG size) {
    if (!m_hDevice) return FALSE;
    // The request carries only the set, id and get/set flag; the LONG value travels in the output
    // buffer.
    KSPROPERTY property{};
    property.Set = set;
    property.Id = id;
    property.Flags = flags;
    DWORD returned = 0;
    // IOCTL_KS_PROPERTY sends the KSPROPERTY as input and the value buffer as output.
    return DeviceIoControl(m_hDevice, IOCTL_KS_PROPERTY, &property, sizeof property, value, size, &returned, nullptr);
}

BOOL CSpeakerSetupChannel::SetConfiguration(LONG mask) {
    return SendProperty(KSPROPSETID_SpeakerSetup, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_SET, &mask,
                        sizeof mask);
}

BOOL CSpeakerSetupChannel::SetGeometry(LONG geometry) {
    return SendProperty(KSPROPSETID_SpeakerSetup, KSPROPERTY_SPEAKERSETUP_GEOMETRY, KSPROPERTY_TYPE_SET, &geometry,
                        sizeof geometry);
}

LONG CSpeakerSetupChannel::GetConfiguration() {
    LONG value = 0;
    // A failed request gives 0, which cannot be told apart from a filter that reports 0.
    if (!SendProperty(KSPROPSETID_SpeakerSetup, KSPROPERTY_SPEAKERSETUP_CONFIGURATION, KSPROPERTY_TYPE_GET, &value,
                      sizeof value))
        return 0;
    return value;
}

LONG CSpeakerSetupChannel::GetGeometry() {
    LONG value = 0;
    if (!SendProperty(KSPROPSETID_SpeakerSetup, KSPROPERTY_SPEAKERSETUP_GEOMETRY, KSPROPERTY_TYPE_GET, &value, sizeof value))
        return 0;
    return value;
}
