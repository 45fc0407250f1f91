// An adapter device: the functional device object PcAddAdapterDevice puts on a card's physical
// device, and what PortCls keeps for it (the start callback, the subdevices, the physical
// connections, the adapter's power callbacks). The object lives in pool; its address is the first
// word of the device extension.
#pragma once

#include <string>
#include <vector>

#include "pf/portcls_state.h"
#include "port.h"

namespace pf::portcls {

struct Subdevice {
    std::u16string name;
    PUNKNOWN unknown;  // the port's own IUnknown, one reference
    PortBase* port;    // the same object, valid while `unknown` is held
};

struct AdapterDevice {
    PDEVICE_OBJECT functionalDevice = nullptr;
    PDEVICE_OBJECT physicalDevice = nullptr;
    PDEVICE_OBJECT lowerDevice = nullptr;  // what the functional device is attached to
    PCPFNSTARTDEVICE startDevice = nullptr;
    ULONG maxObjects = 0;
    bool started = false;
    std::vector<Subdevice> subdevices;
    std::vector<PhysicalConnection> connections;
    PADAPTERPOWERMANAGEMENT powerManagement = nullptr;  // one reference
    DEVICE_POWER_STATE powerState = PowerDeviceD0;
    std::vector<SubdeviceInterface> interfaces;  // one per subdevice and category
    std::vector<std::u16string> interfaceLinks;  // the symbolic links made for them
    std::vector<std::u16string> registeredInterfaces;  // the enabled Plug and Play interfaces' link names

    // Releases the subdevices (their ports let go of their miniports first) and the power callbacks,
    // so that the driver's objects are destroyed.
    void ReleaseAll();
};

// Lists a registered subdevice under each of its filter's categories: a link
// "\DosDevices\<instance>#{category}" to the physical device, which user mode opens as
// "\\?\<instance>#{category}\<subdevice>". <instance> is the device's instance path with '#' for
// '\' (for the machine's cards "PCI#VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01#0001"). Nothing is listed for a physical
// device without a name.
void PublishSubdeviceInterfaces(AdapterDevice& adapter, const Subdevice& subdevice);
void WithdrawSubdeviceInterfaces(AdapterDevice& adapter);

// The adapter device of a functional device object; null for any other device.
AdapterDevice* FindAdapterDevice(PDEVICE_OBJECT deviceObject);
// Releases everything, detaches and deletes the functional device (at IRP_MN_REMOVE_DEVICE, after
// the request went down the stack).
void DeleteAdapterDevice(AdapterDevice* adapter);

}  // namespace pf::portcls
