// The bus driver of the card slots. Its physical devices answer the Plug and Play and power
// requests that reach the bottom of a card's device stack; everything else fails.
#include "pf/pci_bus.h"

#include <cstdio>
#include <string>

#include "pf/bugcheck.h"
#include "pf/io_manager.h"

namespace pf {

namespace {

// Stores the status in the request, completes it with no priority boost and returns that same
// status, so each dispatch routine can hand the result straight back. After this call the request
// belongs to whoever sent it, so the caller must not touch it again.
NTSTATUS CompleteWith(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// The physical device sits at the bottom of the card's stack, so it completes every Plug and Play
// request itself rather than passing it down. The eight listed minors succeed. Any other minor
// keeps the status it arrived with: a request built by NewRequest in plug_and_play.cpp starts at
// STATUS_NOT_SUPPORTED and comes back with that status.
NTSTATUS DispatchPnp(PDEVICE_OBJECT, PIRP irp) {
    switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_REMOVE_DEVICE:  // the card stays in its slot: the device object is the bus's
    case IRP_MN_SURPRISE_REMOVAL:
        return CompleteWith(irp, STATUS_SUCCESS);
    default:
        return CompleteWith(irp, irp->IoStatus.Status);  // not the bus's to answer: unchanged
    }
}

// Only setting and querying a power state succeed; every other power minor is completed with the
// status it arrived with, as in DispatchPnp.
NTSTATUS DispatchPower(PDEVICE_OBJECT, PIRP irp) {
    const UCHAR minor = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
    if (minor == IRP_MN_SET_POWER || minor == IRP_MN_QUERY_POWER) return CompleteWith(irp, STATUS_SUCCESS);
    return CompleteWith(irp, irp->IoStatus.Status);
}

// Used for system-control requests, which the bus completes without changing their status.
NTSTATUS DispatchUnchanged(PDEVICE_OBJECT, PIRP irp) { return CompleteWith(irp, irp->IoStatus.Status); }

// Fills only three major-function entries and sets no DriverUnload routine; Shutdown removes the
// driver through io_.UnloadDriver after deleting every slot's device.
NTSTATUS PciDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
    driver->MajorFunction[IRP_MJ_SYSTEM_CONTROL] = DispatchUnchanged;
    return STATUS_SUCCESS;
}

// Always indexes into the first full descriptor of the list. i must stay below 3, because each
// block is sized by CmResourceListSize(3).
PCM_PARTIAL_RESOURCE_DESCRIPTOR Descriptor(PCM_RESOURCE_LIST list, ULONG i) {
    return list->List[0].PartialResourceList.PartialDescriptors + i;
}

// Marks the range as I/O-space ports that this device holds on its own; the 32-bit start is
// widened into the 64-bit physical address.
void SetPort(PCM_PARTIAL_RESOURCE_DESCRIPTOR d, ULONG start, ULONG length) {
    d->Type = CmResourceTypePort;
    d->ShareDisposition = CmResourceShareDeviceExclusive;
    d->Flags = CM_RESOURCE_PORT_IO;
    d->u.Port.Start.QuadPart = start;
    d->u.Port.Length = length;
}

}  // namespace

// Slots are 0x100 apart in both port ranges. Slot 0 gets controller ports 0xE000 (0x20 long),
// multi-track ports 0xE400 (0x80 long) and vector 16; slot 2 gets 0xE200, 0xE600 and vector 18.
PciSlotResources SlotResources(std::size_t slot) {
    const ULONG n = ULONG(slot);
    return {0xE000 + 0x100 * n, 0x20, 0xE400 + 0x100 * n, 0x80, 16 + n};
}

// A driver that fails to load, or a slot device that cannot be created, stops the machine with a
// bug check. After either failure no partial bus is left to use.
PciBus::PciBus(IoManager& io, std::size_t slots) : io_(io) {
    NTSTATUS status = io_.LoadDriver(PciDriverEntry, u"pci", &driver_);
    if (!NT_SUCCESS(status)) BugCheck(MANUALLY_INITIATED_CRASH, "the PCI bus driver does not load");
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const PciSlotResources r = SlotResources(slot);
        // The block is zero-filled, so every field that is not set below reads 0.
        auto& block = resources_.emplace_back(CmResourceListSize(3), 0);
        auto* list = reinterpret_cast<PCM_RESOURCE_LIST>(block.data());
        list->Count = 1;
        list->List[0].InterfaceType = PCIBus;
        list->List[0].BusNumber = 0;
        list->List[0].PartialResourceList.Version = 1;
        list->List[0].PartialResourceList.Revision = 1;
        // This must match the 3 passed to CmResourceListSize, or Descriptor would index past the
        // block.
        list->List[0].PartialResourceList.Count = 3;
        SetPort(Descriptor(list, 0), r.controllerBase, r.controllerLength);
        SetPort(Descriptor(list, 1), r.multiTrackBase, r.multiTrackLength);
        PCM_PARTIAL_RESOURCE_DESCRIPTOR interrupt = Descriptor(list, 2);
        interrupt->Type = CmResourceTypeInterrupt;
        // The line is shared and level-sensitive, so several sources on one card can hold it
        // together. It is raised as long as any one of them asserts it, as SharedLine::Drive does.
        // An affinity of 1 delivers the interrupt to processor 0 only.
        interrupt->ShareDisposition = CmResourceShareShared;
        interrupt->Flags = CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
        interrupt->u.Interrupt.Level = r.interruptVector;
        interrupt->u.Interrupt.Vector = r.interruptVector;
        interrupt->u.Interrupt.Affinity = 1;

        PDEVICE_OBJECT pdo = nullptr;
        std::u16string name = u"\\Device\\PciSlot" + ToU16(std::to_string(slot + 1));
        // status and pdo are captured by reference so that the result of IoCreateDevice is seen
        // after the call. us points into name, which lives until the end of this loop pass. Both
        // lengths are in bytes and leave out the terminator.
        io_.RunAsSystem("PCI bus", [&] {
            UNICODE_STRING us{USHORT(name.size() * sizeof(WCHAR)), USHORT(name.size() * sizeof(WCHAR)), name.data()};
            status = IoCreateDevice(driver_, 0, &us, FILE_DEVICE_UNKNOWN, 0, FALSE, &pdo);
        });
        if (!NT_SUCCESS(status)) BugCheck(MANUALLY_INITIATED_CRASH, "the PCI bus cannot create the device of a slot");
        // The device is created outside DriverEntry, so the initializing flag is cleared here to
        // mark the device ready.
        pdo->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
        auto* record = static_cast<DeviceRecord*>(pdo->PlatformObject);
        char instance[24];
        // Instance numbers are 1-based and four digits wide: slot 0 becomes "0001" and slot 11
        // becomes "0012".
        std::snprintf(instance, sizeof instance, "%04zu", slot + 1);
        const std::u16string controlSet = u"\\Registry\\Machine\\System\\CurrentControlSet\\";
        // Both keys are named after the same instance number, so a slot's device key and driver
        // key stay paired.
        record->deviceKeyPath = controlSet + u"Enum\\PCI\\VEN_1412&DEV_1724\\" + ToU16(instance) + u"\\Device Parameters";
        record->driverKeyPath = controlSet + u"Control\\Class\\MEDIA\\" + ToU16(instance);
        pdos_.push_back(pdo);
    }
}

// Replaces only the device key; the driver key built by the constructor stays as it was. at()
// throws std::out_of_range for a slot past the last one created.
void PciBus::SetInstancePath(std::size_t slot, const std::u16string& instance) {
    auto* record = static_cast<DeviceRecord*>(pdos_.at(slot)->PlatformObject);
    record->deviceKeyPath = u"\\Registry\\Machine\\System\\CurrentControlSet\\Enum\\" + instance + u"\\Device Parameters";
}

// Shutdown returns at once if it has already run, so an explicit Shutdown followed by destruction
// does the work only once.
PciBus::~PciBus() { Shutdown(); }

void PciBus::Shutdown() {
    if (!driver_) return;
    io_.RunAsSystem("PCI bus", [this] {
        for (std::size_t slot = 0; slot < pdos_.size(); ++slot) {
            // A driver still attached above a slot's device stops the machine, so upper drivers
            // must detach before the bus shuts down. The message numbers slots from 1, the way the
            // device names do.
            if (pdos_[slot]->AttachedDevice)
                BugCheck(DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS,
                         "a driver's device is still attached to the card in slot " + std::to_string(slot + 1));
            IoDeleteDevice(pdos_[slot]);
        }
    });
    // The list is emptied only after every device has been deleted, so it never holds a deleted
    // device.
    pdos_.clear();
    // The driver is unloaded only after all of its devices are gone. driver_ is then cleared, and
    // that is what makes a second Shutdown do nothing.
    io_.UnloadDriver(driver_);
    driver_ = nullptr;
}

}  // namespace pf
