// What PortCls holds, for tests and the simulated PC to read, and the switches with which tests
// make PortCls calls fail.
#pragma once

#include <string>
#include <vector>

#include "portcls.h"

namespace pf::portcls {

struct PhysicalConnection {
    std::u16string fromSubdevice;
    ULONG fromPin;
    std::u16string toSubdevice;
    ULONG toPin;
};

// How user mode finds a subdevice's filter: `path` opens it with CreateFile.
struct SubdeviceInterface {
    std::u16string subdevice;
    GUID category;
    std::u16string path;  // "\\?\<instance>#{category}\<subdevice>"
};

struct AdapterDeviceInfo {
    PDEVICE_OBJECT physicalDevice = nullptr;
    bool started = false;
    std::vector<std::u16string> subdevices;  // in registration order
    std::vector<PhysicalConnection> connections;
    bool powerManagement = false;            // an IAdapterPowerManagement is registered
    DEVICE_POWER_STATE powerState = PowerDeviceD0;
    std::vector<SubdeviceInterface> interfaces;  // per subdevice in registration order, per category
};

// Describes an adapter device made by PcAddAdapterDevice; false for any other device object.
bool DescribeAdapterDevice(PDEVICE_OBJECT deviceObject, AdapterDeviceInfo* info);

struct PortInfo {
    GUID classId{};
    bool initialised = false;
    // What Init was given (the port holds references to the objects while it is initialised).
    PDEVICE_OBJECT deviceObject = nullptr;
    PUNKNOWN miniport = nullptr;
    PUNKNOWN adapter = nullptr;
    PRESOURCELIST resources = nullptr;
};

// The port registered as subdevice `name` of an adapter device, with one reference; null when there
// is none.
PUNKNOWN ReferenceSubdevice(PDEVICE_OBJECT deviceObject, const std::u16string& name);

// Describes a port made by PcNewPort; false for any other object.
bool DescribePort(PUNKNOWN port, PortInfo* info);

// Fault switches, each taking effect once: the next PcNewPort or port Init of the class, the next
// PcRegisterAdapterPowerManagement, PcNewInterruptSync or interrupt-sync Connect, fails with the
// status and does nothing else.
void FailNextNewPort(REFCLSID classId, NTSTATUS status);
void FailNextPortInit(REFCLSID classId, NTSTATUS status);
void FailNextAdapterPowerManagement(NTSTATUS status);
void FailNextInterruptSync(NTSTATUS status);
void FailNextInterruptConnect(NTSTATUS status);
void ClearFaults();

// Makes PcNewMiniport create objects of the class with `create` (null: forget the class).
void RegisterMiniportFactory(REFCLSID classId, PFNCREATEINSTANCE create);

}  // namespace pf::portcls
