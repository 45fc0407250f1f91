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

// Holds one subkey per interface class, named by the class GUID in braces, which ListClass parses
// back.
constexpr char16_t kClasses[] = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses";

// One interface found under a class key. Several entries share a device number when their instance
// paths match, ignoring case.
struct InterfaceEntry {
    GUID classGuid;
    std::u16string path;      // "\\?\<instance>#{class}\<reference>"
    std::u16string instance;  // the device's instance path
    // Index into DeviceInfoSet::devices; SetupDiEnumDeviceInterfaces compares it with
    // SP_DEVINFO_DATA::DevInst.
    DWORD device;             // the device's number within the set
    // True when the reference key's Control\Linked DWORD is nonzero; it is reported as
    // SPINT_ACTIVE.
    bool active;
};

// A set is a pool of entries behind an address the program holds; it is checked by its marker.
struct DeviceInfoSet {
    // SetOf accepts a handle only while this value is in place. SetupDiDestroyDeviceInfoList
    // clears it before deleting the set.
    static constexpr DWORD kMarker = 0x53444953;  // "SIDS"
    DWORD marker = kMarker;
    // Holds instance paths. A device's position here is its DevInst, and that position plus one is
    // its SP_DEVINFO_DATA::Reserved.
    std::vector<std::u16string> devices;
    // Parallel to devices only after ListNodes. An interface listing leaves it empty, so
    // SetupDiEnumDeviceInfo then reports a zero class GUID.
    std::vector<GUID> deviceClasses;  // of the devices a device-node listing found
    std::vector<InterfaceEntry> interfaces;
};

constexpr char16_t kEnum[] = u"SYSTEM\\CurrentControlSet\\Enum";

// Null and INVALID_HANDLE_VALUE are rejected before the marker is read; any other value is
// dereferenced as a set.
DeviceInfoSet* SetOf(HDEVINFO handle) {
    auto* set = static_cast<DeviceInfoSet*>(handle);
    return handle && handle != INVALID_HANDLE_VALUE && set->marker == DeviceInfoSet::kMarker ? set : nullptr;
}

// Returns FALSE so callers can write `return Fail(error)`. Where an HKEY is returned, the comma
// operator drops this result.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Produces the lowercase braced form, 38 characters plus the terminator in 40 bytes, used to open
// the class's key under kClasses.
std::u16string ClassText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return pf::ToU16(text);
}

// Each UTF-16 unit is narrowed by truncation. All 11 fields must parse; otherwise it returns false
// and leaves `out` untouched.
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

// Collects names of up to 255 characters, stopping at the first index on which RegEnumKeyExW does
// not succeed, which includes the end of the list.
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

// Reads a REG_SZ value of subkey `sub`. A missing key or value, another type or a failed read each
// give an empty string, which callers treat as absent.
std::u16string StringValue(HKEY key, const char16_t* sub, const char16_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(key, sub, 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
    WCHAR text[512];
    // One WCHAR short of the buffer, so it holds up to 511 characters; any trailing NULs the value
    // stores are trimmed below.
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

// A missing Control key, a missing or non-DWORD value, or a zero value each count as not linked.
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
    // A null or empty enumerator accepts every instance.
    if (!enumerator || !*enumerator) return true;
    const std::u16string prefix = pf::Lower(enumerator), lower = pf::Lower(instance);
    // Needs a case-insensitive prefix followed by a backslash or the end of the path, so "PCI"
    // matches "pci\VEN_1" but not "PCIIDE\X".
    return lower.rfind(prefix, 0) == 0 && (lower.size() == prefix.size() || lower[prefix.size()] == u'\\');
}

// For each device subkey of a class key, reads its DeviceInstance and applies the enumerator. It
// then adds an entry for each "#" reference subkey that has a SymbolicLink, dropping unlinked ones
// when presentOnly is set. Device numbers are given in order of first appearance.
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

// The device nodes of a setup class (every class with null) below Enum\<enumerator>\<device>\<n>.
void ListNodes(DeviceInfoSet& set, const GUID* classGuid, PCWSTR enumerator, bool presentOnly) {
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnum, 0, KEY_READ, &root) != ERROR_SUCCESS) return;
    for (const std::u16string& bus : SubKeys(root)) {
        // Here the enumerator must equal the whole bus key name, ignoring case, unlike
        // FromEnumerator's prefix test.
        if (enumerator && *enumerator && pf::Lower(bus) != pf::Lower(enumerator)) continue;
        HKEY busKey = nullptr;
        if (RegOpenKeyExW(root, bus.c_str(), 0, KEY_READ, &busKey) != ERROR_SUCCESS) continue;
        for (const std::u16string& device : SubKeys(busKey)) {
            HKEY deviceKey = nullptr;
            if (RegOpenKeyExW(busKey, device.c_str(), 0, KEY_READ, &deviceKey) != ERROR_SUCCESS) continue;
            for (const std::u16string& number : SubKeys(deviceKey)) {
                GUID nodeClass{};
                const std::u16string classText = StringValue(deviceKey, number.c_str(), u"ClassGUID");
                // Nodes without a parseable ClassGUID are skipped even when every class is wanted.
                if (!ParseGuid(classText, &nodeClass)) continue;
                if (classGuid && nodeClass != *classGuid) continue;
                // A node counts as present when its Control subkey can be opened; the key is
                // closed at once.
                if (presentOnly) {
                    HKEY control = nullptr;
                    if (RegOpenKeyExW(deviceKey, (number + u"\\Control").c_str(), 0, KEY_READ, &control) != ERROR_SUCCESS)
                        continue;
                    RegCloseKey(control);
                }
                // The path is built as bus\device\number and pushed together with its class,
                // keeping devices and deviceClasses index-aligned.
                set.devices.push_back(bus + u"\\" + device + u"\\" + number);
                set.deviceClasses.push_back(nodeClass);
            }
            RegCloseKey(deviceKey);
        }
        RegCloseKey(busKey);
    }
    RegCloseKey(root);
}

// Reserved is the device index plus one, so a zeroed structure is refused; Reserved 3 names
// devices[2]. DevInst is not consulted.
const std::u16string* DeviceOf(DeviceInfoSet* set, PSP_DEVINFO_DATA data) {
    if (!data || data->cbSize != sizeof *data) return nullptr;
    if (data->Reserved == 0 || data->Reserved > set->devices.size()) return nullptr;
    return &set->devices[data->Reserved - 1];
}

// The key a device's DIREG_DEV or DIREG_DRV names, relative to HKLM.
bool DevRegKeyPath(const std::u16string& instance, DWORD scope, DWORD profile, DWORD keyType, std::u16string* path) {
    // Only global or config-specific scope and DIREG_DEV or DIREG_DRV are accepted. Each failure
    // returns false with the error set by Fail.
    if (scope != DICS_FLAG_GLOBAL && scope != DICS_FLAG_CONFIGSPECIFIC) return Fail(ERROR_INVALID_FLAGS);
    if (keyType != DIREG_DEV && keyType != DIREG_DRV) return Fail(ERROR_INVALID_FLAGS);
    // A config-specific key is built only for profile 0, the current profile.
    if (scope == DICS_FLAG_CONFIGSPECIFIC && profile != 0) return Fail(ERROR_INVALID_HWPROFILE);
    std::u16string base = scope == DICS_FLAG_GLOBAL ? u"" : u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\";
    // Globally, DIREG_DEV for "PCI\X\1" is Enum\PCI\X\1\Device Parameters. Config-specific scope
    // puts Hardware Profiles\Current first and drops Device Parameters.
    if (keyType == DIREG_DEV) {
        *path = base + kEnum + u"\\" + instance + (scope == DICS_FLAG_GLOBAL ? u"\\Device Parameters" : u"");
        return TRUE;
    }
    // DIREG_DRV follows the node's Driver value, always read from the global Enum key, into
    // Control\Class.
    const std::u16string driver = StringValue(HKEY_LOCAL_MACHINE, (std::u16string(kEnum) + u"\\" + instance).c_str(), u"Driver");
    if (driver.empty()) return Fail(ERROR_KEY_DOES_NOT_EXIST);
    *path = base + u"SYSTEM\\CurrentControlSet\\Control\\Class\\" + driver;
    return TRUE;
}

// Shared by open and create. Every failure returns INVALID_HANDLE_VALUE with the error set,
// ERROR_FILE_NOT_FOUND becoming ERROR_KEY_DOES_NOT_EXIST. On success the caller closes the key.
HKEY DevRegKey(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD scope, DWORD profile, DWORD keyType, REGSAM access, bool create) {
    DeviceInfoSet* set = SetOf(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE), HKEY(INVALID_HANDLE_VALUE);
    const std::u16string* instance = DeviceOf(set, data);
    if (!instance) return Fail(ERROR_INVALID_PARAMETER), HKEY(INVALID_HANDLE_VALUE);
    std::u16string path;
    if (!DevRegKeyPath(*instance, scope, profile, keyType, &path)) return HKEY(INVALID_HANDLE_VALUE);
    HKEY key = nullptr;
    const LONG error = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                              : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key);
    if (error != ERROR_SUCCESS) {
        Fail(error == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_KEY_DOES_NOT_EXIST) : DWORD(error));
        return HKEY(INVALID_HANDLE_VALUE);
    }
    return key;
}

}  // namespace

// Allocates a new set per call, freed by SetupDiDestroyDeviceInfoList. Without
// DIGCF_DEVICEINTERFACE it lists device nodes, otherwise interfaces. A DeviceClasses key that
// cannot be opened just yields an empty set, still with success.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND, DWORD flags) {
    if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto* set = new DeviceInfoSet;
    if (!(flags & DIGCF_DEVICEINTERFACE)) {
        // DIGCF_ALLCLASSES overrides any given class.
        ListNodes(*set, (flags & DIGCF_ALLCLASSES) ? nullptr : classGuid, enumerator, (flags & DIGCF_PRESENT) != 0);
        SetLastError(ERROR_SUCCESS);
        return set;
    }
    HKEY classes = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClasses, 0, KEY_READ, &classes) == ERROR_SUCCESS) {
        const bool presentOnly = (flags & DIGCF_PRESENT) != 0;
        if (flags & DIGCF_ALLCLASSES) {
            // Every subkey is tried; those not named as a GUID are skipped inside ListClass.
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

// index counts only entries matching the class and, if given, the device. With entries of classes
// A, B, A, index 1 for A gives the third entry. Reserved keeps the entry's position plus one for
// SetupDiGetDeviceInterfaceDetailW.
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
        // The post-increment compares the count of earlier matches, so index 0 is the first match.
        if (seen++ != index) continue;
        data->InterfaceClassGuid = entry.classGuid;
        data->Flags = entry.active ? SPINT_ACTIVE : 0;
        data->Reserved = ULONG_PTR(i + 1);
        return TRUE;
    }
    return Fail(ERROR_NO_MORE_ITEMS);
}

// required and device are filled before the buffer check. A first call with no buffer and size 0
// therefore learns the size and fails with ERROR_INSUFFICIENT_BUFFER.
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
    // With DevicePath at offset 4, a 40-character path needs 4 + 41 * 2 = 86 bytes, terminator
    // included.
    const DWORD needed =
        DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (entry.path.size() + 1) * sizeof(WCHAR));
    if (required) *required = needed;
    if (device) {
        // The class GUID is left zero. DevInst and Reserved follow SetupDiEnumDeviceInfo's
        // numbering, so DeviceOf accepts this structure.
        device->ClassGuid = GUID{};
        device->DevInst = entry.device;
        device->Reserved = ULONG_PTR(entry.device + 1);
    }
    if (!detail || size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, entry.path.c_str(), (entry.path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

// DevInst is the index and Reserved is one more. The class GUID comes from ListNodes and is zero
// for an interface listing.
BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA data) {
    DeviceInfoSet* set = SetOf(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    if (!data) return Fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof *data) return Fail(ERROR_INVALID_USER_BUFFER);
    if (index >= set->devices.size()) return Fail(ERROR_NO_MORE_ITEMS);
    data->ClassGuid = index < set->deviceClasses.size() ? set->deviceClasses[index] : GUID{};
    data->DevInst = index;
    data->Reserved = ULONG_PTR(index + 1);
    return TRUE;
}

// Maps the property to a value name under the node's Enum key and measures it with a null-buffer
// query. It sets required and type before checking the buffer, so size 0 with no buffer acts as a
// size query. A missing value fails with ERROR_INVALID_DATA.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD property, PDWORD type, PBYTE buffer,
                                       DWORD size, PDWORD required) {
    DeviceInfoSet* set = SetOf(handle);
    if (!set) return Fail(ERROR_INVALID_HANDLE);
    const std::u16string* instance = DeviceOf(set, data);
    if (!instance) return Fail(ERROR_INVALID_PARAMETER);
    static const struct {
        DWORD property;
        const char16_t* value;
    } kProperties[] = {
        {SPDRP_DEVICEDESC, u"DeviceDesc"}, {SPDRP_HARDWAREID, u"HardwareID"}, {SPDRP_COMPATIBLEIDS, u"CompatibleIDs"},
        {SPDRP_SERVICE, u"Service"},       {SPDRP_CLASS, u"Class"},           {SPDRP_CLASSGUID, u"ClassGUID"},
        {SPDRP_DRIVER, u"Driver"},         {SPDRP_MFG, u"Mfg"},               {SPDRP_FRIENDLYNAME, u"FriendlyName"},
    };
    const char16_t* name = nullptr;
    for (const auto& p : kProperties)
        if (p.property == property) name = p.value;
    if (!name) return Fail(ERROR_INVALID_REG_PROPERTY);
    if (!buffer && size) return Fail(ERROR_INVALID_USER_BUFFER);
    HKEY node = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kEnum) + u"\\" + *instance).c_str(), 0, KEY_READ, &node) !=
        ERROR_SUCCESS)
        return Fail(ERROR_NO_SUCH_DEVINST);
    DWORD valueType = 0, bytes = 0;
    LONG error = RegQueryValueExW(node, name, nullptr, &valueType, nullptr, &bytes);
    if (error != ERROR_SUCCESS) {
        RegCloseKey(node);
        return Fail(ERROR_INVALID_DATA);
    }
    if (required) *required = bytes;
    if (type) *type = valueType;
    if (!buffer || size < bytes) {
        RegCloseKey(node);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // The second read gets the caller's size, which the check above has already made at least the
    // measured size.
    DWORD got = size;
    error = RegQueryValueExW(node, name, nullptr, &valueType, buffer, &got);
    RegCloseKey(node);
    return error == ERROR_SUCCESS ? TRUE : Fail(DWORD(error));
}

HKEY SetupDiOpenDevRegKey(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD scope, DWORD profile, DWORD keyType, REGSAM access) {
    return DevRegKey(handle, data, scope, profile, keyType, access, false);
}

// Creates the key when it is missing, with full access.
HKEY SetupDiCreateDevRegKeyW(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD scope, DWORD profile, DWORD keyType, PVOID, PCWSTR) {
    return DevRegKey(handle, data, scope, profile, keyType, KEY_ALL_ACCESS, true);
}
