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
    AddAndStartCard(slot);
    if (card.started) RunDeviceNodesChangedHooks();
    return NT_SUCCESS(card.addStatus) ? card.startStatus : card.addStatus;
}

}  // namespace pf
