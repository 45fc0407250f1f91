// The Plug and Play manager's record of the cards as SetupAPI reads it: each slot's device node
// under HKLM\SYSTEM\CurrentControlSet\Enum\<instance path> with its hardware ids
// (with the card's subsystem id), setup class and driver key, and a volatile "Control" key that is
// there while the card is in its slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pf {

class RegistryHive;

// The media setup class ("MEDIA").
inline constexpr char16_t kMediaClassGuid[] = u"{4d36e96c-e325-11ce-bfc1-08002be10318}";

// A card's instance path as Plug and Play names it: the bus, the most specific hardware id's device
// part (with the subsystem id and the revision) and the slot's instance number,
// "PCI\VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01\0001".
std::u16string CardInstancePath(std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId);

void WriteCardDeviceNode(RegistryHive& hive, std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId);
// The card left its slot: the node stays (as Windows keeps it), no longer present.
void MarkCardDeviceNodeGone(RegistryHive& hive, std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId);

}  // namespace pf
