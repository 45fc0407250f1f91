// The 3D audio filter driver (pf/speaker_filter.h): an upper filter that sits on the card's device
// stack while the card's "SensauraEnable" switch was on at start, answers its own property sets on
// the card's wave filter and passes every other request down.
#include "pf/speaker_filter.h"

#include <cstring>
#include <mutex>
#include <string>

#include "ntos/io.h"
#include "ntos/mm.h"
#include "ntos/ob.h"
#include "ntos/rtl.h"
#include "ntos/seh.h"
#include "ntos/zw.h"
#include "pf/io_manager.h"

namespace {

// Extension that IoCreateDevice allocates inside each filter device. `lower` is the device that
// attaching returned, and every request this filter does not answer is skipped to it. `lines`
// holds this card's volume and mute for each of the filter's lines, read and written under g_lock.
struct FilterExtension {
    PDEVICE_OBJECT lower;
    SPEAKERFILTER_LINE lines[pf::speaker_filter::kLineCount];
};

// Copied into each line's Name at AddDevice in this order, so a request's Line index 0 selects "3D
// Sound" and index 1 selects "3D Reverb".
constexpr const char16_t* kLineNames[pf::speaker_filter::kLineCount] = {u"3D Sound", u"3D Reverb"};
// Kernel path of the stored speaker settings. DriverEntry reads it, and each accepted set writes
// it, so a chosen configuration and geometry survive a reload of the driver.
constexpr char16_t kSpeakerKey[] = u"\\Registry\\Machine\\Software\\Sensaura\\Speaker";

// The driver's state, shared by the card stacks it sits on; the layer's view of it for tests.
std::mutex g_lock;
// Held once for the whole driver, not per device: a set through any card's wave filter changes
// what every attached card reports.
LONG g_configuration = pf::speaker_filter::kDefaultConfiguration;
LONG g_geometry = pf::speaker_filter::kDefaultGeometry;
// Each speaker-setup request with its outcome, appended by Note and read by Observe. Only
// DriverEntry clears it, so it grows for as long as the driver stays loaded.
std::vector<pf::speaker_filter::SpeakerRequest> g_requests;
// Extensions of the devices now on a stack. AddDevice adds to it and removal takes away, so its
// size is the attached count that Observe reports.
std::vector<FilterExtension*> g_devices;

// The string must outlive the UNICODE_STRING.
UNICODE_STRING Text(const std::u16string& s) {
    // Both lengths count bytes without a terminator, so a 4-character name gives 8 and 8.
    return UNICODE_STRING{USHORT(s.size() * sizeof(WCHAR)), USHORT(s.size() * sizeof(WCHAR)), const_cast<PWSTR>(s.data())};
}

// Opens an absolute registry path for reading, or creates it with full access when create is set.
// Any failure yields nullptr instead of a status, so callers only test for null.
HANDLE OpenKey(const std::u16string& path, bool create) {
    UNICODE_STRING name = Text(path);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key = nullptr;
    const NTSTATUS status = create ? ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr)
                                   : ZwOpenKey(&key, KEY_READ, &attributes);
    return NT_SUCCESS(status) ? key : nullptr;
}

// The buffer holds exactly the partial-information header plus four bytes, so a longer value fails
// the query. A value of another type or length is refused, and in every failing case out is left
// untouched.
bool ReadDword(const std::u16string& keyPath, const char16_t* valueName, ULONG* out) {
    HANDLE key = OpenKey(keyPath, false);
    if (!key) return false;
    const std::u16string value(valueName);
    UNICODE_STRING name = Text(value);
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + sizeof(ULONG)];
    ULONG length = 0;
    const NTSTATUS status = ZwQueryValueKey(key, &name, KeyValuePartialInformation, buffer, sizeof buffer, &length);
    // Closed before the status is checked, so the key is released on every path after a successful
    // open.
    ZwClose(key);
    const auto* info = reinterpret_cast<const KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
    if (!NT_SUCCESS(status) || info->Type != REG_DWORD || info->DataLength != sizeof(ULONG)) return false;
    std::memcpy(out, info->Data, sizeof(ULONG));
    return true;
}

// Failures to open the key or to write the value are dropped silently, so the in-memory setting
// can be newer than the registry.
void WriteSpeakerValue(const char16_t* valueName, LONG value) {
    // The vendor key first: ZwCreateKey makes one level at a time.
    if (HANDLE parent = OpenKey(std::u16string(u"\\Registry\\Machine\\Software\\Sensaura"), true)) ZwClose(parent);
    HANDLE key = OpenKey(kSpeakerKey, true);
    if (!key) return;
    const std::u16string text(valueName);
    UNICODE_STRING name = Text(text);
    ZwSetValueKey(key, &name, 0, REG_DWORD, &value, sizeof value);
    ZwClose(key);
}

// The channel masks of the speaker configurations a program can choose, and the stereo geometries
// (headphones -1, "not stereo" 0, and the angle between the speakers in degrees).
bool KnownConfiguration(LONG mask) {
    // Only exact matches count: a mask such as 0x5 that shares bits with listed ones is refused.
    for (LONG known : {0x4, 0x3, 0x33, 0x107, 0x3F, 0xFF, 0x60F, 0x63F})
        if (mask == known) return true;
    return false;
}
// Values 1 to 4, values above 180 and values below -1 are refused; for example -2 gives false.
bool KnownGeometry(LONG geometry) { return geometry == -1 || geometry == 0 || (geometry >= 5 && geometry <= 180); }

// The card's "SensauraEnable" switch as its driver keeps it (the driver key's "Settings").
bool SwitchOn(PDEVICE_OBJECT physical) {
    // PlatformObject is read as the platform's DeviceRecord. A card with no driver key path counts
    // as off without any registry read.
    const auto* record = static_cast<const pf::DeviceRecord*>(physical->PlatformObject);
    ULONG on = 0;
    // A failed read and a stored 0 both mean off; any nonzero value means on.
    return !record->driverKeyPath.empty() && ReadDword(record->driverKeyPath + u"\\Settings", u"SensauraEnable", &on) && on;
}

// Completing here means the card's driver never sees the request. The status returned is what the
// dispatch routine hands back.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Reuses the caller's stack location for the driver below, which works because this filter sets no
// completion routine.
NTSTATUS PassDown(PDEVICE_OBJECT device, PIRP irp) {
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(static_cast<FilterExtension*>(device->DeviceExtension)->lower, irp);
}

// A request on the card's wave filter itself (not on one of its pins, nor on another subdevice).
bool OnWaveFilter(PFILE_OBJECT file) {
    // A file opened relative to another file object, such as a pin, is excluded; only a direct
    // open of the filter counts.
    if (!file || file->RelatedFileObject) return false;
    std::u16string name = pf::FromUnicodeString(&file->FileName);
    // One leading backslash is dropped and Lower makes the match ignore case, so "\Wave", "wave"
    // and "\WAVE" all match, but "\Wave\x" does not.
    if (!name.empty() && name[0] == u'\\') name.erase(0, 1);
    return pf::Lower(name) == u"wave";
}

// One request's buffers as the caller gave them (METHOD_NEITHER): read and written under the
// exception handler, probed first when they come from a program.
struct Buffers {
    // Type3InputBuffer: the caller's raw pointer to its KSPROPERTY record.
    const void* input;
    ULONG inputLength;
    // irp->UserBuffer: receives a get's answer and supplies a set's value.
    void* value;
    ULONG valueLength;
    // True when the requestor mode is not kernel; only then are the buffers probed.
    bool fromUser;
};

// A failed probe or a fault during the copy becomes the returned exception code rather than an
// unhandled exception. The destination may be partly written when that happens.
NTSTATUS CopyIn(const Buffers& b, const void* from, void* to, ULONG size) {
    __try {
        if (b.fromUser) ProbeForRead(from, size, 1);
        std::memcpy(to, from, size);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return GetExceptionCode();
    }
    return STATUS_SUCCESS;
}

// Always writes to b.value, the caller's output buffer, after probing it when the request came
// from a program.
NTSTATUS CopyOut(const Buffers& b, const void* from, ULONG size) {
    __try {
        if (b.fromUser) ProbeForWrite(b.value, size, 1);
        std::memcpy(b.value, from, size);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return GetExceptionCode();
    }
    return STATUS_SUCCESS;
}

// A get's answer of `size` bytes: an empty buffer asks for the size, a short one is refused.
NTSTATUS Reply(PIRP irp, const Buffers& b, const void* data, ULONG size) {
    // STATUS_BUFFER_OVERFLOW with Information set to the size lets a caller ask for the length
    // first. A get of a LONG with no buffer reports 4.
    if (b.valueLength == 0) return Complete(irp, STATUS_BUFFER_OVERFLOW, size);
    // Nothing is copied into a short buffer, so a 2-byte buffer for a 4-byte value gets no partial
    // write.
    if (b.valueLength < size) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    const NTSTATUS status = CopyOut(b, data, size);
    return Complete(irp, status, NT_SUCCESS(status) ? size : 0);
}

// A buffer of zero bytes, or one at least as large as a KSPROPERTY_DESCRIPTION, gets the full
// description; zero bytes only asks for its size. Any other length gets just the access flags as a
// ULONG, so a 4-byte buffer receives GET|SET|BASICSUPPORT.
NTSTATUS BasicSupport(PIRP irp, const Buffers& b, ULONG access) {
    if (b.valueLength >= sizeof(KSPROPERTY_DESCRIPTION) || b.valueLength == 0) {
        KSPROPERTY_DESCRIPTION description{};
        description.AccessFlags = access;
        description.DescriptionSize = sizeof description;
        description.PropTypeSet.Set = KSPROPTYPESETID_General;
        description.PropTypeSet.Id = VT_I4;
        return Reply(irp, b, &description, sizeof description);
    }
    return Reply(irp, b, &access, sizeof access);
}

// Takes g_lock itself, so callers must not already hold it.
void Note(const pf::speaker_filter::SpeakerRequest& note) {
    std::lock_guard lock(g_lock);
    g_requests.push_back(note);
}

// Handles both ids of the speaker-setup set and completes every outcome here, refusals included.
// Each request is logged through Note; its value is filled in only when a get or set succeeded.
NTSTATUS SpeakerSetup(PIRP irp, const Buffers& b, const KSPROPERTY& property) {
    pf::speaker_filter::SpeakerRequest note{property.Id, property.Flags, b.valueLength, STATUS_SUCCESS, 0};
    const bool configuration = property.Id == KSPROPERTY_SPEAKERSETUP_CONFIGURATION;
    LONG value = 0;
    // Any other id in this set is completed with STATUS_NOT_FOUND instead of being passed down, so
    // the card's driver never sees a speaker-setup request.
    if (!configuration && property.Id != KSPROPERTY_SPEAKERSETUP_GEOMETRY) {
        note.status = Complete(irp, STATUS_NOT_FOUND, 0);
    } else if (property.Flags == KSPROPERTY_TYPE_BASICSUPPORT) {
        note.status = BasicSupport(irp, b, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT);
    } else if (property.Flags == KSPROPERTY_TYPE_GET) {
        {
            std::lock_guard lock(g_lock);
            value = configuration ? g_configuration : g_geometry;
        }
        // The value is copied out after the lock is released, so the probe and copy never run
        // while g_lock is held.
        note.status = Reply(irp, b, &value, sizeof value);
        if (NT_SUCCESS(note.status)) note.value = value;
    } else if (property.Flags == KSPROPERTY_TYPE_SET) {
        // A buffer shorter than a LONG is refused before any read. A longer buffer contributes
        // only its first four bytes.
        NTSTATUS status = b.valueLength < sizeof value ? STATUS_BUFFER_TOO_SMALL : CopyIn(b, b.value, &value, sizeof value);
        if (NT_SUCCESS(status) && !(configuration ? KnownConfiguration(value) : KnownGeometry(value)))
            status = STATUS_INVALID_PARAMETER;
        if (NT_SUCCESS(status)) {
            {
                std::lock_guard lock(g_lock);
                (configuration ? g_configuration : g_geometry) = value;
            }
            // Written after the lock is released. A failed registry write is not reported, and the
            // set still succeeds.
            WriteSpeakerValue(configuration ? u"Configuration" : u"Geometry", value);
            note.value = value;
        }
        note.status = Complete(irp, status, 0);
    } else {
        note.status = Complete(irp, STATUS_INVALID_PARAMETER, 0);
    }
    Note(note);
    return note.status;
}

// Its input is the larger KSP_SPEAKERFILTER_LINE, whose Line field picks one of this device's own
// lines. Line values are therefore kept per card, unlike the speaker setup.
NTSTATUS FilterLine(PIRP irp, const Buffers& b, FilterExtension& filter) {
    KSP_SPEAKERFILTER_LINE request;
    if (b.inputLength < sizeof request) return Complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    NTSTATUS status = CopyIn(b, b.input, &request, sizeof request);
    if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
    // A Line of kLineCount or more is refused as not found before any indexing into the array.
    if (request.Property.Id != KSPROPERTY_SPEAKERFILTER_LINE || request.Line >= pf::speaker_filter::kLineCount)
        return Complete(irp, STATUS_NOT_FOUND, 0);
    SPEAKERFILTER_LINE& line = filter.lines[request.Line];
    if (request.Property.Flags == KSPROPERTY_TYPE_GET) {
        SPEAKERFILTER_LINE copy;
        {
            std::lock_guard lock(g_lock);
            // The whole line is copied under the lock, so a concurrent set cannot mix old and new
            // volume and mute.
            copy = line;
        }
        return Reply(irp, b, &copy, sizeof copy);
    }
    if (request.Property.Flags != KSPROPERTY_TYPE_SET) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
    if (b.valueLength < sizeof(SPEAKERFILTER_LINE)) return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
    SPEAKERFILTER_LINE given;
    status = CopyIn(b, b.value, &given, sizeof given);
    if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
    // Volumes must lie in 0..65535 and Mute must be 0 or 1. Any value outside these refuses the
    // whole set and leaves the line unchanged.
    if (given.Volume[0] > 65535 || given.Volume[1] > 65535 || given.Mute > 1) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
    {
        std::lock_guard lock(g_lock);
        // The caller's Name is ignored; only the volumes and mute change.
        line.Volume[0] = given.Volume[0];
        line.Volume[1] = given.Volume[1];
        line.Mute = given.Mute;
    }
    return Complete(irp, STATUS_SUCCESS, 0);
}

// Acts only on IOCTL_KS_PROPERTY sent to the wave filter itself. Everything else goes to the
// card's driver unchanged, including property sets this filter does not answer.
NTSTATUS DeviceControl(PDEVICE_OBJECT device, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->Parameters.DeviceIoControl.IoControlCode != IOCTL_KS_PROPERTY || !OnWaveFilter(stack->FileObject))
        return PassDown(device, irp);
    const Buffers b{stack->Parameters.DeviceIoControl.Type3InputBuffer, stack->Parameters.DeviceIoControl.InputBufferLength,
                    irp->UserBuffer, stack->Parameters.DeviceIoControl.OutputBufferLength, irp->RequestorMode != KernelMode};
    // A request too short to name its set is the driver's to refuse.
    if (b.inputLength < sizeof(KSPROPERTY) || !b.input) return PassDown(device, irp);
    KSPROPERTY property;
    const NTSTATUS status = CopyIn(b, b.input, &property, sizeof property);
    // A fault while reading the KSPROPERTY completes the request here with the exception code.
    if (!NT_SUCCESS(status)) return Complete(irp, status, 0);
    // A nonzero length with a null pointer is refused before either handler copies anything.
    if (b.valueLength && !b.value) return Complete(irp, STATUS_INVALID_PARAMETER, 0);
    if (IsEqualGUID(property.Set, KSPROPSETID_SpeakerSetup)) return SpeakerSetup(irp, b, property);
    if (IsEqualGUID(property.Set, KSPROPSETID_SpeakerFilterLines))
        return FilterLine(irp, b, *static_cast<FilterExtension*>(device->DeviceExtension));
    return PassDown(device, irp);
}

// Every minor code except removal goes straight down.
NTSTATUS Pnp(PDEVICE_OBJECT device, PIRP irp) {
    if (IoGetCurrentIrpStackLocation(irp)->MinorFunction != IRP_MN_REMOVE_DEVICE) return PassDown(device, irp);
    auto* filter = static_cast<FilterExtension*>(device->DeviceExtension);
    // Saved to a local because IoDeleteDevice frees the extension that holds it.
    PDEVICE_OBJECT lower = filter->lower;
    {
        std::lock_guard lock(g_lock);
        // Taken out of the list first, so Observe stops counting the device before it is deleted.
        std::erase(g_devices, filter);
    }
    // Off the stack before the card's driver sees the removal, which deletes the device below.
    IoDetachDevice(lower);
    IoSkipCurrentIrpStackLocation(irp);
    const NTSTATUS status = IoCallDriver(lower, irp);
    // Deleted only after the driver below has handled the removal.
    IoDeleteDevice(device);
    return status;
}

// Installed for every major function: device control and PnP are handled here, and everything else
// is forwarded.
NTSTATUS Dispatch(PDEVICE_OBJECT device, PIRP irp) {
    switch (IoGetCurrentIrpStackLocation(irp)->MajorFunction) {
    case IRP_MJ_DEVICE_CONTROL: return DeviceControl(device, irp);
    case IRP_MJ_PNP: return Pnp(device, irp);
    default: return PassDown(device, irp);
    }
}

// With the switch off, this returns success without creating a device, so the card starts with no
// filter and no error.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physical) {
    // The 3D path exists only while the card runs as the switch asks at its start (48 kHz, locked):
    // otherwise the filter stays off the stack.
    if (!SwitchOn(physical)) return STATUS_SUCCESS;
    PDEVICE_OBJECT device = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(FilterExtension), nullptr, FILE_DEVICE_KS, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) return status;
    auto* filter = static_cast<FilterExtension*>(device->DeviceExtension);
    // Each line starts at full volume, 65535 on both channels, and unmuted.
    for (ULONG i = 0; i < pf::speaker_filter::kLineCount; ++i) {
        SPEAKERFILTER_LINE& line = filter->lines[i];
        std::u16string name = kLineNames[i];
        // The terminator is copied too, so each name plus its terminator must fit in Name.
        std::memcpy(line.Name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        line.Volume[0] = line.Volume[1] = 65535;
        line.Mute = 0;
    }
    // The flags and device type below are copied so the I/O manager treats the filter the same way
    // as the card's device.
    filter->lower = IoAttachDeviceToDeviceStack(device, physical);
    device->Flags |= filter->lower->Flags & (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE);
    device->DeviceType = filter->lower->DeviceType;
    // Cleared only after attaching, so requests reach the filter only once lower is set.
    device->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
    // The lock is held until the function returns while the device is registered.
    std::lock_guard lock(g_lock);
    g_devices.push_back(filter);
    return STATUS_SUCCESS;
}

// No teardown happens here; each device is deleted during its own removal in Pnp.
void Unload(PDRIVER_OBJECT) {}

}  // namespace

// A stored value is used only if it is present, a four-byte REG_DWORD and accepted by
// KnownConfiguration or KnownGeometry; otherwise the default applies. For example, a stored
// geometry of 3 becomes kDefaultGeometry. The request log and device list are then cleared so each
// load starts empty.
extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    ULONG configuration = 0, geometry = 0;
    const bool storedConfiguration = ReadDword(kSpeakerKey, u"Configuration", &configuration);
    const bool storedGeometry = ReadDword(kSpeakerKey, u"Geometry", &geometry);
    {
        std::lock_guard lock(g_lock);
        g_configuration = storedConfiguration && KnownConfiguration(LONG(configuration)) ? LONG(configuration)
                                                                                        : pf::speaker_filter::kDefaultConfiguration;
        g_geometry = storedGeometry && KnownGeometry(LONG(geometry)) ? LONG(geometry) : pf::speaker_filter::kDefaultGeometry;
        g_requests.clear();
        g_devices.clear();
    }
    // The loop includes IRP_MJ_MAXIMUM_FUNCTION itself.
    for (ULONG major = 0; major <= IRP_MJ_MAXIMUM_FUNCTION; ++major) driver->MajorFunction[major] = Dispatch;
    driver->DriverExtension->AddDevice = AddDevice;
    driver->DriverUnload = Unload;
    return STATUS_SUCCESS;
}

namespace pf::speaker_filter {

// Copies the shared state under g_lock. The lines come from the first attached device only, and
// keep Snapshot's initial contents when no device is attached.
Snapshot Observe() {
    std::lock_guard lock(g_lock);
    Snapshot s;
    s.configuration = g_configuration;
    s.geometry = g_geometry;
    s.requests = g_requests;
    s.attachedDevices = g_devices.size();
    if (!g_devices.empty()) std::memcpy(s.lines, g_devices.front()->lines, sizeof s.lines);
    return s;
}

}  // namespace pf::speaker_filter
