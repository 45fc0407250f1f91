// The cards' device nodes in the Enum tree (pf/device_nodes.h). The instance path is the one the
// bus gives the slot's device ("PCI\VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01\0001"), the driver
// key the one below Control\Class the bus hands the driver.
#include "pf/device_nodes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "registry_hive.h"

namespace pf {
namespace {

// Widens each byte to one UTF-16 unit, so only ASCII text comes through unchanged.
std::u16string Text(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

std::u16string Instance(std::size_t slot) {
    char text[8];
    // Slot 0 gives "0001" and slot 3 gives "0004", the same number the driver key under MEDIA
    // gets.
    std::snprintf(text, sizeof text, "%04zu", slot + 1);
    return Text(text);
}

std::u16string SubsysId(std::uint16_t subsystemId, std::uint16_t subsystemVendorId) {
    char subsys[64];
    // The subsystem id comes before the vendor id, each as four upper-case hex digits: id 0x5A21
    // with vendor 0x00AB gives "SUBSYS_5A2100AB".
    std::snprintf(subsys, sizeof subsys, "PCI\\VEN_1412&DEV_1724&SUBSYS_%04X%04X", unsigned(subsystemId),
                  unsigned(subsystemVendorId));
    return Text(subsys);
}

std::u16string NodePath(std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId) {
    return u"SYSTEM\\CurrentControlSet\\Enum\\" + CardInstancePath(slot, subsystemId, subsystemVendorId);
}

void SetString(RegistryHive& hive, const RegKey& key, std::u16string_view name, const std::u16string& text, ULONG type = REG_SZ) {
    // The size counts the NUL that c_str adds, so a text ending in its own NUL becomes a one-item
    // REG_MULTI_SZ with a double terminator.
    hive.SetValue(key, name, type, text.c_str(), ULONG((text.size() + 1) * sizeof(char16_t)));
}

}  // namespace

std::u16string CardInstancePath(std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId) {
    // Slot 1 gives the SubsysId text followed by "&REV_01\0002".
    return SubsysId(subsystemId, subsystemVendorId) + u"&REV_01\\" + Instance(slot);
}

void WriteCardDeviceNode(RegistryHive& hive, std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId) {
    RegKey node;
    // When the node cannot be created, nothing is written.
    if (!NT_SUCCESS(hive.CreateKey(RegRoot::LocalMachine, NodePath(slot, subsystemId, subsystemVendorId), KEY_ALL_ACCESS, &node)))
        return;
    const std::u16string subsys = SubsysId(subsystemId, subsystemVendorId);
    // The hardware ids, most specific first, as one REG_MULTI_SZ.
    const std::vector<std::u16string> ids = {subsys + u"&REV_01", subsys, u"PCI\\VEN_1412&DEV_1724&REV_01",
                                             u"PCI\\VEN_1412&DEV_1724"};
    std::u16string multi;
    // Each id ends in a NUL, and the size below adds c_str's NUL, so the list ends in two.
    for (const auto& id : ids) multi += id + u'\0';
    hive.SetValue(node, u"HardwareID", REG_MULTI_SZ, multi.c_str(), ULONG((multi.size() + 1) * sizeof(char16_t)));
    SetString(hive, node, u"CompatibleIDs", std::u16string(u"PCI\\CC_040100") + u'\0', REG_MULTI_SZ);
    SetString(hive, node, u"Class", u"MEDIA");
    SetString(hive, node, u"ClassGUID", kMediaClassGuid);
    SetString(hive, node, u"Driver", u"MEDIA\\" + Instance(slot));
    SetString(hive, node, u"DeviceDesc", u"Kestrune Wave");
    SetString(hive, node, u"Mfg", u"Kestrune");
    RegKey control;
    // This volatile Control subkey is what MarkCardDeviceNodeGone deletes. The rest of the node,
    // with the settings below it, stays when a card is pulled.
    hive.CreateKey(&node, u"Control", KEY_ALL_ACCESS, &control, nullptr, REG_OPTION_VOLATILE);
}

void MarkCardDeviceNodeGone(RegistryHive& hive, std::size_t slot, std::uint16_t subsystemId, std::uint16_t subsystemVendorId) {
    RegKey control;
    if (NT_SUCCESS(hive.OpenKey(RegRoot::LocalMachine, NodePath(slot, subsystemId, subsystemVendorId) + u"\\Control",
                                KEY_ALL_ACCESS, &control)))
        hive.DeleteKeyTree(control);
}

}  // namespace pf
