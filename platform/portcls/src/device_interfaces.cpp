// The interfaces under which user mode finds an adapter's filters: per filter category one
// symbolic link to the card's physical device; the subdevice's name is the rest of the path. Each
// subdevice's interface of a category is also registered and enabled with the Plug and Play
// manager (its name as the reference string), where SetupAPI finds it.
#include <algorithm>

#include "adapter_device.h"
#include "ks_filter.h"
#include "ntos/device_interface.h"
#include "pf/io_manager.h"

namespace pf::portcls {

namespace {

// The device's instance path ("PCI\VEN_1412&DEV_1724&SUBSYS_5A211D6E&REV_01\0001") from its hardware key, or its name.
std::u16string InstancePath(const DeviceRecord& record) {
    static const std::u16string kEnum = u"\\Enum\\";
    static const std::u16string kParameters = u"\\Device Parameters";
    std::u16string path;
    const std::size_t at = Lower(record.deviceKeyPath).find(Lower(kEnum));
    if (at != std::u16string::npos) {
        path = record.deviceKeyPath.substr(at + kEnum.size());
        if (path.size() > kParameters.size() && Lower(path.substr(path.size() - kParameters.size())) == Lower(kParameters))
            path.resize(path.size() - kParameters.size());
    } else {
        path = record.name;
        if (Lower(path).rfind(u"\\device\\", 0) == 0) path.erase(0, 8);
    }
    return path;
}

UNICODE_STRING Counted(std::u16string& s) {
    return UNICODE_STRING{USHORT(s.size() * sizeof(WCHAR)), USHORT(s.size() * sizeof(WCHAR)), s.data()};
}

}  // namespace

void PublishSubdeviceInterfaces(AdapterDevice& adapter, const Subdevice& subdevice) {
    const auto* record = static_cast<const DeviceRecord*>(adapter.physicalDevice->PlatformObject);
    if (!record || record->name.empty()) return;
    std::u16string instance = InstancePath(*record);
    std::replace(instance.begin(), instance.end(), u'\\', u'#');
    const GUID* categories = nullptr;
    const ULONG count = subdevice.port->Categories(&categories);
    for (ULONG i = 0; i < count; ++i) {
        const std::u16string leaf = instance + u"#" + GuidText(categories[i]);
        std::u16string link = u"\\DosDevices\\" + leaf;
        if (std::find(adapter.interfaceLinks.begin(), adapter.interfaceLinks.end(), link) == adapter.interfaceLinks.end()) {
            std::u16string target = record->name;
            UNICODE_STRING linkName = Counted(link), targetName = Counted(target);
            if (!NT_SUCCESS(IoCreateSymbolicLink(&linkName, &targetName))) continue;
            adapter.interfaceLinks.push_back(link);
        }
        adapter.interfaces.push_back({subdevice.name, categories[i], u"\\\\?\\" + leaf + u"\\" + subdevice.name});
        // The interface as the Plug and Play manager lists it, with the subdevice's name as its
        // reference string: what SetupAPI enumerates for programs.
        std::u16string reference = subdevice.name;
        UNICODE_STRING referenceName = Counted(reference), registered{};
        if (!NT_SUCCESS(IoRegisterDeviceInterface(adapter.physicalDevice, &categories[i], &referenceName, &registered)))
            continue;
        if (NT_SUCCESS(IoSetDeviceInterfaceState(&registered, TRUE)))
            adapter.registeredInterfaces.push_back(FromUnicodeString(&registered));
        RtlFreeUnicodeString(&registered);
    }
}

void WithdrawSubdeviceInterfaces(AdapterDevice& adapter) {
    for (std::u16string& name : adapter.registeredInterfaces) {
        UNICODE_STRING linkName = Counted(name);
        IoSetDeviceInterfaceState(&linkName, FALSE);
    }
    adapter.registeredInterfaces.clear();
    for (std::u16string& link : adapter.interfaceLinks) {
        UNICODE_STRING linkName = Counted(link);
        IoDeleteSymbolicLink(&linkName);
    }
    adapter.interfaceLinks.clear();
    adapter.interfaces.clear();
}

}  // namespace pf::portcls
