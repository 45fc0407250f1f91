// A pulled card put back into its slot: Plug and Play finds it present again and starts it as at
// boot, its driver's AddDevice on the slot's device, the upper filters above it, then
// IRP_MN_START_DEVICE; the desktop's windows hear that the device nodes changed.
#include "pf/bugcheck.h"
#include "pf/attached_card.h"
#include "pf/device_nodes.h"
#include "pf/machine.h"
#include "pf/machine_hooks.h"
#include "pf/pci_bus.h"
#include "pf/plug_and_play.h"
#include "registry_hive.h"

namespace pf {

NTSTATUS Machine::ReinsertCard(std::size_t slot) {
    CardSlot& card = cards_.at(slot);
    if (!cardDriver_) return STATUS_NO_SUCH_DEVICE;
    // Still in its slot, or pulled while a handle keeps its devices until it closes.
    if (card.pdo->AttachedDevice) return STATUS_DEVICE_BUSY;
    WriteCardDeviceNode(*hive_, slot, CardModel(slot).SubsystemId(), CardModel(slot).SubsystemVendorId());
    PCM_RESOURCE_LIST resources = bus_->Resources(slot);
    std::vector<PDRIVER_OBJECT> filters;
    const NTSTATUS filterStatus = UpperFilters(slot, &filters);
    kernel_->Io().RunAsSystem("Plug and Play", [&] {
        PDRIVER_ADD_DEVICE addDevice = cardDriver_->DriverExtension->AddDevice;
        card.addStatus = addDevice ? addDevice(cardDriver_, card.pdo) : STATUS_NOT_SUPPORTED;
        if (!NT_SUCCESS(card.addStatus)) return;
        if (!card.pdo->AttachedDevice)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "AddDevice succeeded without attaching a device to the card");
        PDEVICE_OBJECT functionDevice = card.pdo->AttachedDevice;
        for (PDRIVER_OBJECT filter : filters) {
            if (!NT_SUCCESS(filterStatus)) break;
            PDRIVER_ADD_DEVICE filterAdd = filter->DriverExtension->AddDevice;
            const NTSTATUS status = filterAdd ? filterAdd(filter, card.pdo) : STATUS_SUCCESS;
            if (!NT_SUCCESS(status)) {
                card.addStatus = status;
                break;
            }
        }
        if (NT_SUCCESS(card.addStatus) && !NT_SUCCESS(filterStatus)) card.addStatus = filterStatus;
        if (!NT_SUCCESS(card.addStatus)) {
            SendPnpRequest(card.pdo, IRP_MN_REMOVE_DEVICE);
            return;
        }
        card.startStatus = SendPnpRequest(card.pdo, IRP_MN_START_DEVICE, resources, resources);
        if (NT_SUCCESS(card.startStatus)) {
            card.fdo = functionDevice;
            card.started = true;
        } else {
            SendPnpRequest(card.pdo, IRP_MN_REMOVE_DEVICE);
        }
    });
    if (card.started) RunDeviceNodesChangedHooks();
    return NT_SUCCESS(card.addStatus) ? card.startStatus : card.addStatus;
}

}  // namespace pf
