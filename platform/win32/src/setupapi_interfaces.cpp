// SetupAPI's device-interface lists, read from the Plug and Play manager's keys:
//   HKLM\SYSTEM\CurrentControlSet\Control\DeviceClasses\{class}\##?#<instance>#{class}
//       "DeviceInstance"; subkeys "#<reference>" with "SymbolicLink" and Control\"Linked".
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pf/io_manager.h"
#include "setupapi.h"
#include "winreg.h"

namespace {

constexpr char16_t kClasses[] = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses";

struct InterfaceEntry {
    GUID classGuid;
    std::u16string path;      // "\\?\<instance>#{class}\<reference>"
    std::u16string instance;  // the device's instance path
    DWORD device;             // the device's number within the set
    bool active;
};

// A set is a pool of entries behind an address the program holds; it is checked by its marker.
struct DeviceInfoSet {
    static constexpr DWORD kMarker = 0x53444953;  // "SIDS"
    DWORD marker = kMarker;
    std::vector<std::u16string> devices;
    std::vector<InterfaceEntry> interfaces;
};

DeviceInfoSet* SetOf(HDEVINFO handle) {
    auto* set = static_cast<DeviceInfoSet*>(handle);
    return handle && handle != INVALID_HANDLE_VALUE && set->marker == DeviceInfoSet::kMarker ? set : nullptr;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::u16string ClassText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return pf::ToU16(text);
}

bool ParseGuid(const std::u16string& text, GUID* out) {
    std::string narrow(text.begin(), text.end());
    unsigned d1, d2, d3, b[8];
    if (std::sscanf(narrow.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                    &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
        return false;
    out->Data1 = d1;
    out->Data2 = USHORT(d2);
    out->Data3 = USHORT(d3);
    for (int i = 0; i < 8; ++i) out->Data4[i] = UCHAR(b[i]);
    return true;
}

std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> names;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = DWORD(std::size(name));
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, length);
    }
    return names;
}

std::u16string StringValue(HKEY key, const char16_t* sub, const char16_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key, sub, 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
    WCHAR text[512];
    DWORD type = 0, bytes = sizeof text - sizeof(WCHAR);
    std::u16string value;
    if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        value.assign(text, bytes / sizeof(WCHAR));
        while (!value.empty() && value.back() == 0) value.pop_back();
    }
    RegCloseKey(opened);
    return value;
}

bool Linked(HKEY key, const std::u16string& sub) {
    HKEY control = nullptr;
    if (RegOpenKeyExW(key, (sub + u"\\Control").c_str(), 0, KEY_READ, &control) != ERROR_SUCCESS) return false;
    DWORD linked = 0, type = 0, bytes = sizeof linked;
    const bool ok = RegQueryValueExW(control, u"Linked", nullptr, &type, reinterpret_cast<LPBYTE>(&linked), &bytes) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
    RegCloseKey(control);
    return ok && linked != 0;
}

// The instance path begins with the enumerator's name ("PCI" for "PCI\VEN_...").
bool FromEnumerator(const std::u16string& instance, PCWSTR enumerator) {
    if (!enumerator || !*enumerator) return true;
    const std::u16string prefix = pf::Lower(enumerator), lower = pf::Lower(instance);
    return lower.rfind(prefix, 0) == 0 && (lower.size() == prefix.size() || lower[prefix.size()] == u'\\');
}

void ListClass(DeviceInfoSet& set, HKEY classes, const std::u16string& classKey, PCWSTR enumerator, bool presentOnly) {
    GUID classGuid{};
    if (!ParseGuid(classKey, &classGuid)) return;
    HKEY classHandle = nullptr;
    if (RegOpenKeyExW(classes, classKey.c_str(), 0, KEY_READ, &classHandle) != ERROR_SUCCESS) return;
    for (const std::u16string& device : SubKeys(classHandle)) {
        const std::u16string instance = StringValue(classHandle, device.c_str(), u"DeviceInstance");
        if (instance.empty() || !FromEnumerator(instance, enumerator)) continue;
        HKEY deviceHandle = nullptr;
        if (RegOpenKeyExW(classHandle, device.c_str(), 0, KEY_READ, &deviceHandle) != ERROR_SUCCESS) continue;
        for (const std::u16string& reference : SubKeys(deviceHandle)) {
            if (reference.empty() || reference[0] != u'#') continue;
            const std::u16string path = StringValue(deviceHandle, reference.c_str(), u"SymbolicLink");
            const bool active = Linked(deviceHandle, reference);
            if (path.empty() || (presentOnly && !active)) continue;
            DWORD number = 0;
            while (number < set.devices.size() && pf::Lower(set.devices[number]) != pf::Lower(instance)) ++number;
            if (number == set.devices.size()) set.devices.push_back(instance);
            set.interfaces.push_back({classGuid, path, instance, number, active});
        }
        RegCloseKey(deviceHandle);
    }
    RegCloseKey(classHandle);
}

}  // namespace

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags) {
    if (!(flags & DIGCF_DEVICEINTERFACE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto* set = new DeviceInfoSet;
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClasses, 0, KEY_READ, &classes) == ERROR_SUCCESS) {
        const bool presentOnly = (flags & DIGCF_PRESENT) != 0;
        if (flags & DIGCF_ALLCLASSES) {
            for (const std::u16string& classKey : SubKeys(classes)) ListClass(*set, classes, classKey, enumerator, presentOnly);
        } else {
            ListClass(*set, classes, ClassText(*classGuid), enumerator, presentOnly);
        }
        RegCloseKey(classes);
    }
    SetLastError(ERROR_SUCCESS);
    return set;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    DeviceInfoSet* set = SetOf(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    set->marker = 0;
    delete set;
    return TRUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA device, const GUID* classGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
    DeviceInfoSet* set = SetOf(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!classGuid || !data) return Fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof *data || (device && device->cbSize != sizeof *device)) return Fail(ERROR_INVALID_USER_BUFFER);
    DWORD seen = 0;
    for (std::size_t i = 0; i < set->interfaces.size(); ++i) {
        const InterfaceEntry& entry = set->interfaces[i];
        if (entry.classGuid != *classGuid || (device && entry.device != device->DevInst)) continue;
        if (seen++ != index) continue;
        data->InterfaceClassGuid = entry.classGuid;
        data->Flags = entry.active ? SPINT_ACTIVE : 0;
        data->Reserved = ULONG_PTR(i + 1);
        return TRUE;
    }
    return Fail(ERROR_NO_MORE_ITEMS);
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD required,
                                      PSP_DEVINFO_DATA device) {
    DeviceInfoSet* set = SetOf(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!data || data->cbSize != sizeof *data || data->Reserved == 0 || data->Reserved > set->interfaces.size())
        return Fail(ERROR_INVALID_PARAMETER);
    if ((detail && detail->cbSize != sizeof *detail) || (device && device->cbSize != sizeof *device))
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (!detail && size) return Fail(ERROR_INVALID_USER_BUFFER);
    const InterfaceEntry& entry = set->interfaces[data->Reserved - 1];
    const DWORD needed =
        DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (entry.path.size() + 1) * sizeof(WCHAR));
    if (required) *required = needed;
    if (device) {
        device->ClassGuid = GUID{};
        device->DevInst = entry.device;
        device->Reserved = ULONG_PTR(entry.device + 1);
    }
    if (!detail || size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, entry.path.c_str(), (entry.path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}
