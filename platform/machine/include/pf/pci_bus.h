// The machine's PCI bus: a small bus driver inside the layer whose physical device objects stand for
// the card slots, and the resources the bus assigns to the card in each slot.
//
// Slot n (0 to 3) decodes, on the I/O port bus:
//   resource port 0, the controller block:   0xE000 + 0x100 * n, 0x20 bytes
//   resource port 1, the multi-track block:  0xE400 + 0x100 * n, 0x80 bytes
// and raises interrupt vector (and level) 16 + n, level-sensitive and shared, on processor 0.
// Raw and translated resources are the same on this bus.
//
// The registry keys of the card in slot n (n + 1 written as four digits, 0001 to 0004):
//   hardware (device) key  \Registry\Machine\System\CurrentControlSet\Enum\PCI\VEN_1412&DEV_1724\<n+1>\Device Parameters
//   software (driver) key  \Registry\Machine\System\CurrentControlSet\Control\Class\MEDIA\<n+1>
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wdm.h"

namespace pf {

class IoManager;

struct PciSlotResources {
    ULONG controllerBase;
    ULONG controllerLength;
    ULONG multiTrackBase;
    ULONG multiTrackLength;
    ULONG interruptVector;
};
PciSlotResources SlotResources(std::size_t slot);

class PciBus {
public:
    // Loads the bus driver and creates one physical device object per slot ("\Device\PciSlot<n+1>").
    PciBus(IoManager& io, std::size_t slots);
    ~PciBus();
    PciBus(const PciBus&) = delete;
    PciBus& operator=(const PciBus&) = delete;

    std::size_t SlotCount() const { return pdos_.size(); }
    PDEVICE_OBJECT Pdo(std::size_t slot) const { return pdos_.at(slot); }
    // The slot's resources as a CM_RESOURCE_LIST of one full descriptor (valid while the bus lives).
    PCM_RESOURCE_LIST Resources(std::size_t slot) { return reinterpret_cast<PCM_RESOURCE_LIST>(resources_.at(slot).data()); }

    // Names the slot's device by its instance path ("PCI\VEN_1412&DEV_1724&SUBSYS_...&REV_01\0001"),
    // which its hardware key under Enum follows; until then it is "PCI\VEN_1412&DEV_1724\<nnnn>".
    void SetInstancePath(std::size_t slot, const std::u16string& instance);

    // Deletes the physical devices (no driver may be attached any more) and unloads the bus driver.
    void Shutdown();

private:
    IoManager& io_;
    PDRIVER_OBJECT driver_ = nullptr;
    std::vector<PDEVICE_OBJECT> pdos_;
    std::vector<std::vector<unsigned char>> resources_;
};

}  // namespace pf
