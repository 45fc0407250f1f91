// File objects opened on a subdevice's filter, and IOCTL_KS_PROPERTY on them. The request is
// METHOD_NEITHER: the property and the value arrive as the caller's own pointers, so the port probes
// them (for a caller from user mode), works on pool copies and copies the answer back.
#include <cstring>
#include <new>

#include "ks_events.h"
#include "ks_filter.h"
#include "ntos/mm.h"
#include "ntos/seh.h"
#include "pf/bugcheck.h"

namespace pf::portcls {

namespace {

constexpr ULONG kFilterTag = PoolTag("PcFl");
constexpr ULONG kBufferTag = PoolTag("PcKs");

// What a filter's file object holds: a reference to the subdevice's port, and the events enabled
// through it.
struct FilterFile {
    PUNKNOWN portUnknown;
    PortBase* port;
    EventOwner events;
};

// FsContext2 of a filter's file object. A pin's file object has a marker of its own (ks_pin.cpp);
// files of the driver's other devices carry whatever the driver put there.
char g_filterMarker;

FilterFile* FilterOf(PFILE_OBJECT file) {
    return file && file->FsContext2 == &g_filterMarker ? static_cast<FilterFile*>(file->FsContext) : nullptr;
}

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// A zeroed pool block of `length` bytes (none for 0).
struct PoolCopy {
    explicit PoolCopy(ULONG length)
        : data(length ? static_cast<UCHAR*>(ExAllocatePoolWithTag(NonPagedPool, length, kBufferTag)) : nullptr) {
        if (data) std::memset(data, 0, length);
    }
    ~PoolCopy() {
        if (data) ExFreePoolWithTag(data, kBufferTag);
    }
    PoolCopy(const PoolCopy&) = delete;
    PoolCopy& operator=(const PoolCopy&) = delete;
    UCHAR* data;
};

NTSTATUS HandleLocked(PortBase& port, PropertyCall& call) {
    KeWaitForSingleObject(&port.FilterLock(), Executive, KernelMode, FALSE, nullptr);
    const NTSTATUS status = HandleFilterProperty(port, call);
    KeReleaseMutex(&port.FilterLock(), FALSE);
    return status;
}

}  // namespace

NTSTATUS OpenFilter(const Subdevice& subdevice, PFILE_OBJECT file) {
    if (!file) return STATUS_INVALID_PARAMETER;
    auto* filter = static_cast<FilterFile*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(FilterFile), kFilterTag));
    if (!filter) return STATUS_INSUFFICIENT_RESOURCES;
    subdevice.unknown->AddRef();
    new (filter) FilterFile{subdevice.unknown, subdevice.port, {}};
    file->FsContext = filter;
    file->FsContext2 = &g_filterMarker;
    return STATUS_SUCCESS;
}

PUNKNOWN FilterPortOf(PFILE_OBJECT file) {
    FilterFile* filter = FilterOf(file);
    return filter ? filter->portUnknown : nullptr;
}

void CloseFilter(PFILE_OBJECT file) {
    FilterFile* filter = FilterOf(file);
    if (!filter) return;
    file->FsContext = nullptr;
    file->FsContext2 = nullptr;
    filter->events.DisableAll(*filter->port);
    PUNKNOWN port = filter->portUnknown;
    filter->~FilterFile();
    ExFreePoolWithTag(filter, kFilterTag);
    port->Release();
}

NTSTATUS ServeProperty(PIRP irp, const std::function<NTSTATUS(PropertyCall&)>& handle) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    const ULONG valueLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    const PVOID userInput = stack->Parameters.DeviceIoControl.Type3InputBuffer;
    const PVOID userValue = irp->UserBuffer;
    if (inputLength < sizeof(KSPROPERTY) || !userInput) return Complete(irp, STATUS_INVALID_BUFFER_SIZE, 0);
    if (valueLength && !userValue) return Complete(irp, STATUS_INVALID_PARAMETER, 0);

    // The user's buffers are probed before anything is allocated for them, so that a request's
    // declared lengths cannot make the kernel allocate more than the caller really owns. The verb
    // is read once and decides both the probes and the copies.
    const bool fromUser = irp->RequestorMode != KernelMode;
    ULONG verb = 0;
    __try {
        if (fromUser) ProbeForRead(userInput, inputLength, 1);
        KSPROPERTY header;
        std::memcpy(&header, userInput, sizeof header);
        verb = VerbOf(header);
        // A set reads the value; a get or basic support writes it.
        if (fromUser && valueLength) {
            if (verb == KSPROPERTY_TYPE_SET) ProbeForRead(userValue, valueLength, 1);
            else ProbeForWrite(userValue, valueLength, 1);
        }
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return Complete(irp, GetExceptionCode(), 0);
    }

    PoolCopy input(inputLength), value(valueLength);
    if (!input.data || (valueLength && !value.data)) return Complete(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    __try {
        std::memcpy(input.data, userInput, inputLength);
        if (verb == KSPROPERTY_TYPE_SET && valueLength) std::memcpy(value.data, userValue, valueLength);
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return Complete(irp, GetExceptionCode(), 0);
    }
    // The handlers see the verb the probes were made for.
    KSPROPERTY* copied = reinterpret_cast<KSPROPERTY*>(input.data);
    if (VerbOf(*copied) != verb) return Complete(irp, STATUS_INVALID_PARAMETER, 0);

    PropertyCall call{input.data, inputLength, value.data, valueLength, irp};
    NTSTATUS status = handle(call);
    ULONG_PTR information = NT_ERROR(status) ? 0 : call.information;
    if (information > valueLength && status != STATUS_BUFFER_OVERFLOW)
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "a property answer larger than its value buffer");
    if (verb != KSPROPERTY_TYPE_SET && NT_SUCCESS(status) && information) {
        __try {
            std::memcpy(userValue, value.data, information);
        } __except (EXCEPTION_EXECUTE_HANDLER) {
            status = GetExceptionCode();
            information = 0;
        }
    }
    return Complete(irp, status, information);
}

NTSTATUS DispatchFilterControl(PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    FilterFile* filter = FilterOf(stack->FileObject);
    if (!filter) return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_KS_PROPERTY:
        return ServeProperty(irp, [filter](PropertyCall& call) { return HandleLocked(*filter->port, call); });
    case IOCTL_KS_ENABLE_EVENT:
        return Complete(irp, filter->events.Enable(irp, *filter->port, PCFILTER_NODE, nullptr), 0);
    case IOCTL_KS_DISABLE_EVENT:
        return Complete(irp, filter->events.Disable(irp, *filter->port), 0);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

}  // namespace pf::portcls
