// Device interfaces, kept where the PnP manager keeps them: in the registry under DeviceClasses,
// with the enabled state in a volatile key, so that nothing of a machine's interfaces lives outside
// its hive and its object namespace.
#include "ntos/device_interface.h"

#include <cstdio>
#include <cstring>

#include "ntos/ex.h"
#include "ntos/ob.h"
#include "ntos/rtl.h"
#include "ntos/zw.h"
#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "registry_hive.h"

namespace {

// Root of the class keys: each interface class has a key here named by its GUID text, and every
// key path built below begins with it.
constexpr char16_t kClasses[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\DeviceClasses\\";
constexpr char16_t kKernelPrefix[] = u"\\??\\";

// Every registry access goes through this, so a call with no hive bug-checks the machine instead
// of returning an error.
pf::RegistryHive& Hive() {
    pf::RegistryHive* hive = pf::CurrentHive();
    if (!hive) pf::BugCheck(MANUALLY_INITIATED_CRASH, "a device-interface call with no registry loaded");
    return *hive;
}

// Lowercase braced text, since %x prints lowercase hex, so it matches the lowered class key
// ParseLink takes from a link; the 38 characters and the terminator fit in 40.
std::u16string ClassText(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return pf::ToU16(text);
}

// Works on its own copy and returns it; used to turn an instance path's backslashes into '#' so
// the path fits into a single key name.
std::u16string Replace(std::u16string s, char16_t from, char16_t to) {
    for (auto& c : s)
        if (c == from) c = to;
    return s;
}

// The device's instance path from its hardware key ("PCI\VEN_1412&DEV_1724\0001"), or from its
// name; empty for a device without either.
std::u16string InstancePath(const pf::DeviceRecord& record) {
    static const std::u16string kEnum = u"\\enum\\";
    static const std::u16string kParameters = u"\\device parameters";
    const std::u16string lower = pf::Lower(record.deviceKeyPath);
    // The search runs on the lowered copy so "\Enum\" matches in any case, while the substring
    // comes from the original and keeps its case; "...\Enum\PCI\X\0001\Device Parameters" gives
    // "PCI\X\0001".
    const std::size_t at = lower.find(kEnum);
    if (at != std::u16string::npos) {
        std::u16string path = record.deviceKeyPath.substr(at + kEnum.size());
        if (lower.size() >= kParameters.size() && lower.compare(lower.size() - kParameters.size(), kParameters.size(),
                                                                 kParameters) == 0)
            path.resize(path.size() - kParameters.size());
        return path;
    }
    // A name "\Device\Foo" gives "Foo"; 8 is the length of "\device\". Any other name gives the
    // empty result, which callers reject.
    if (pf::Lower(record.name).rfind(u"\\device\\", 0) == 0) return record.name.substr(8);
    return {};
}

// What a link name "\??\<instance>#{class}[\ref]" stands for.
struct InterfaceName {
    std::u16string leaf;     // "<instance>#{class}[\ref]" with '#' for '\' in the instance
    std::u16string classKey; // "{class}"
    std::u16string keyPath;  // the interface's key
};

bool ParseLink(PCUNICODE_STRING link, InterfaceName* out) {
    const std::u16string name = pf::FromUnicodeString(link);
    const std::u16string prefix = kKernelPrefix;
    std::u16string leaf;
    if (name.rfind(prefix, 0) == 0) leaf = name.substr(prefix.size());
    else if (name.rfind(u"\\\\?\\", 0) == 0) leaf = name.substr(4);
    else return false;
    std::u16string reference;
    const std::size_t slash = leaf.find(u'\\');
    if (slash != std::u16string::npos) reference = leaf.substr(slash + 1);
    const std::u16string base = leaf.substr(0, slash);
    const std::size_t open = base.rfind(u"#{");
    // The class is found from the last "#{", so an instance part containing "#{" does not move it;
    // a base not ending in '}' is rejected.
    if (open == std::u16string::npos || base.back() != u'}') return false;
    out->leaf = leaf;
    out->classKey = pf::Lower(base.substr(open + 1));
    out->keyPath = kClasses + out->classKey + u"\\##?#" + base + u"\\#" + reference;
    return true;
}

NTSTATUS SetString(const pf::RegKey& key, std::u16string_view name, const std::u16string& text) {
    // The REG_SZ size counts the terminating null, which c_str() supplies.
    return Hive().SetValue(key, name, REG_SZ, text.c_str(), ULONG((text.size() + 1) * sizeof(char16_t)));
}

std::u16string StringValue(const pf::RegKey& key, std::u16string_view name) {
    pf::RegValue value;
    // A missing value and a value of another type both give the empty string.
    if (!NT_SUCCESS(Hive().QueryValue(key, name, &value)) || value.type != REG_SZ) return {};
    std::u16string text(value.data.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), value.data.data(), text.size() * sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

// A missing Control key, a missing Linked value, or one whose size is not a ULONG all count as not
// linked.
bool Linked(const std::u16string& keyPath) {
    pf::RegKey control;
    if (!NT_SUCCESS(Hive().OpenKey(keyPath + u"\\Control", KEY_READ, &control))) return false;
    pf::RegValue value;
    ULONG linked = 0;
    if (NT_SUCCESS(Hive().QueryValue(control, u"Linked", &value)) && value.data.size() == sizeof linked)
        std::memcpy(&linked, value.data.data(), sizeof linked);
    return linked != 0;
}

PWSTR CopyToPool(const std::u16string& text, ULONG tag) {
    // Returns null when the allocation fails; the terminator lets the buffer serve as
    // MaximumLength's extra character.
    auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, (text.size() + 1) * sizeof(WCHAR), tag));
    if (!buffer) return nullptr;
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    return buffer;
}

}  // namespace

NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT device, const GUID* classGuid, PUNICODE_STRING reference,
                                   PUNICODE_STRING linkName) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoRegisterDeviceInterface");
    if (!device || !classGuid || !linkName) return STATUS_INVALID_PARAMETER;
    const auto* record = static_cast<const pf::DeviceRecord*>(device->PlatformObject);
    if (!record || record->lowerDevice || record->name.empty()) return STATUS_INVALID_DEVICE_REQUEST;
    const std::u16string instance = InstancePath(*record);
    if (instance.empty()) return STATUS_INVALID_DEVICE_REQUEST;

    const std::u16string classKey = ClassText(*classGuid);
    const std::u16string ref = reference ? pf::FromUnicodeString(reference) : std::u16string();
    // Instance "PCI\X\0001" with class "{abc}" gives base "PCI#X#0001#{abc}"; with reference "r"
    // the leaf is "PCI#X#0001#{abc}\r".
    const std::u16string base = Replace(instance, u'\\', u'#') + u"#" + classKey;
    const std::u16string leaf = ref.empty() ? base : base + u"\\" + ref;

    // The interface keys persist; "Control" is volatile, as the enabled state is.
    pf::RegKey deviceKey, key, control;
    // Each step runs only if the previous one succeeded, and the first failure is returned; keys
    // made before that failure are left in place.
    NTSTATUS status = Hive().CreateKey(static_cast<const pf::RegKey*>(nullptr), kClasses + classKey + u"\\##?#" + base,
                                       KEY_ALL_ACCESS, &deviceKey);
    if (NT_SUCCESS(status)) status = SetString(deviceKey, u"DeviceInstance", instance);
    // An empty reference makes the subkey "#", the same name ParseLink builds when a link has no
    // reference.
    if (NT_SUCCESS(status)) status = Hive().CreateKey(&deviceKey, u"#" + ref, KEY_ALL_ACCESS, &key);
    if (NT_SUCCESS(status)) status = SetString(key, u"SymbolicLink", u"\\\\?\\" + leaf);
    if (NT_SUCCESS(status))
        status = Hive().CreateKey(&key, u"Control", KEY_ALL_ACCESS, &control, nullptr, REG_OPTION_VOLATILE);
    // This device name is the target that IoSetDeviceInterfaceState points the symbolic link at.
    if (NT_SUCCESS(status)) status = SetString(control, u"DeviceObject", record->name);
    if (!NT_SUCCESS(status)) return status;

    PWSTR buffer = CopyToPool(kKernelPrefix + leaf, PoolTag("IoDI"));
    if (!buffer) return STATUS_INSUFFICIENT_RESOURCES;
    // Length leaves out the terminator; MaximumLength counts it.
    const USHORT bytes = USHORT((std::u16string(kKernelPrefix).size() + leaf.size()) * sizeof(WCHAR));
    *linkName = UNICODE_STRING{bytes, USHORT(bytes + sizeof(WCHAR)), buffer};
    return STATUS_SUCCESS;
}

// The "\DosDevices\<leaf>" link is created or deleted only when the requested state differs from
// Linked. Linked is rewritten on every path that gets this far, so enabling twice creates the link
// once.
NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING linkName, BOOLEAN enable) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoSetDeviceInterfaceState");
    InterfaceName name;
    if (!ParseLink(linkName, &name)) return STATUS_INVALID_PARAMETER;
    pf::RegKey control;
    if (!NT_SUCCESS(Hive().OpenKey(name.keyPath + u"\\Control", KEY_ALL_ACCESS, &control)))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    const std::u16string link = u"\\DosDevices\\" + name.leaf;
    const bool linked = Linked(name.keyPath);
    if (enable && !linked) {
        const std::u16string target = StringValue(control, u"DeviceObject");
        // A Control key without a DeviceObject value cannot be enabled.
        if (target.empty()) return STATUS_OBJECT_NAME_NOT_FOUND;
        NTSTATUS status = pf::CurrentKernel().Io().CreateLink(link, target);
        if (!NT_SUCCESS(status)) return status;
    } else if (!enable && linked) {
        // The delete's result is not checked; Linked is set to 0 regardless.
        pf::CurrentKernel().Io().DeleteLink(link);
    }
    const ULONG value = enable ? 1 : 0;
    return Hive().SetValue(control, u"Linked", REG_DWORD, &value, sizeof value);
}

NTSTATUS IoOpenDeviceInterfaceRegistryKey(PUNICODE_STRING linkName, ACCESS_MASK access, PHANDLE keyHandle) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoOpenDeviceInterfaceRegistryKey");
    InterfaceName name;
    if (!keyHandle || !ParseLink(linkName, &name)) return STATUS_INVALID_PARAMETER;
    pf::RegKey interfaceKey;
    // This open only proves the interface is registered; "Device Parameters" is then created, or
    // opened, beneath it with the caller's access.
    if (!NT_SUCCESS(Hive().OpenKey(name.keyPath, KEY_READ, &interfaceKey))) return STATUS_OBJECT_NAME_NOT_FOUND;
    std::u16string path = name.keyPath + u"\\Device Parameters";
    // The name points into the local string and excludes the terminator; ZwCreateKey runs before
    // that string goes out of scope.
    UNICODE_STRING keyName{USHORT(path.size() * sizeof(WCHAR)), USHORT(path.size() * sizeof(WCHAR)), path.data()};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &keyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    return ZwCreateKey(keyHandle, access, &attributes, 0, nullptr, REG_OPTION_NON_VOLATILE, nullptr);
}

// Returns a multi-string: each link ends in a null, and one more null ends the list, so no matches
// gives a single null. A class with no key also succeeds with that empty list. The caller owns the
// pool buffer.
NTSTATUS IoGetDeviceInterfaces(const GUID* classGuid, PDEVICE_OBJECT device, ULONG flags, PWSTR* list) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoGetDeviceInterfaces");
    if (!classGuid || !list) return STATUS_INVALID_PARAMETER;
    *list = nullptr;
    std::u16string instance;
    if (device) {
        const auto* record = static_cast<const pf::DeviceRecord*>(device->PlatformObject);
        // A device with no record or no instance path fails here, with *list still null.
        if (!record || (instance = InstancePath(*record)).empty()) return STATUS_INVALID_DEVICE_REQUEST;
    }
    std::u16string names;
    pf::RegKey classKey;
    if (NT_SUCCESS(Hive().OpenKey(kClasses + ClassText(*classGuid), KEY_READ, &classKey))) {
        pf::RegSubKeyInfo sub;
        for (ULONG i = 0; NT_SUCCESS(Hive().EnumKey(classKey, i, &sub)); ++i) {
            pf::RegKey interfaceKey;
            if (!NT_SUCCESS(Hive().OpenKey(&classKey, sub.name, KEY_READ, &interfaceKey))) continue;
            // With a device, only interfaces whose DeviceInstance equals its instance path,
            // ignoring case, are listed.
            if (device && pf::Lower(StringValue(interfaceKey, u"DeviceInstance")) != pf::Lower(instance)) continue;
            // Each reference string is a subkey "#<ref>" of the device's interface key.
            pf::RegSubKeyInfo refKey;
            for (ULONG j = 0; NT_SUCCESS(Hive().EnumKey(interfaceKey, j, &refKey)); ++j) {
                // Only "#"-prefixed subkeys are reference keys; others, such as a Control key, are
                // skipped.
                if (refKey.name.empty() || refKey.name[0] != u'#') continue;
                const std::u16string keyPath = kClasses + ClassText(*classGuid) + u"\\" + sub.name + u"\\" + refKey.name;
                // Without DEVICE_INTERFACE_INCLUDE_NONACTIVE, only interfaces whose Control key
                // says Linked are listed.
                if (!(flags & DEVICE_INTERFACE_INCLUDE_NONACTIVE) && !Linked(keyPath)) continue;
                // "##?#<base>" gives "\??\<base>", a reference string "\<ref>" after it.
                std::u16string link = kKernelPrefix + sub.name.substr(4);
                if (refKey.name.size() > 1) link.append(u"\\").append(refKey.name, 1);
                names += link;
                names += u'\0';
            }
        }
    }
    names += u'\0';
    auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, names.size() * sizeof(WCHAR), PoolTag("IoDI")));
    if (!buffer) return STATUS_INSUFFICIENT_RESOURCES;
    std::memcpy(buffer, names.data(), names.size() * sizeof(WCHAR));
    *list = buffer;
    return STATUS_SUCCESS;
}

PDEVICE_OBJECT IoGetDeviceAttachmentBaseRef(PDEVICE_OBJECT device) {
    // Follows lowerDevice down to the bottom of the stack and references that object, tagged with
    // the caller's return address; a null device gives null.
    for (PDEVICE_OBJECT d = device; d;) {
        PDEVICE_OBJECT lower = static_cast<const pf::DeviceRecord*>(d->PlatformObject)->lowerDevice;
        if (!lower) {
            pf::ReferenceObject(d, __builtin_return_address(0));
            return d;
        }
        d = lower;
    }
    return nullptr;
}

PDEVICE_OBJECT IoGetAttachedDeviceReference(PDEVICE_OBJECT device) {
    while (device->AttachedDevice) device = device->AttachedDevice;
    pf::ReferenceObject(device, __builtin_return_address(0));
    return device;
}

void RtlFreeUnicodeString(PUNICODE_STRING s) {
    // Clears the fields after freeing, so a second call on the same string does nothing.
    if (!s || !s->Buffer) return;
    ExFreePool(s->Buffer);
    s->Buffer = nullptr;
    s->Length = s->MaximumLength = 0;
}
