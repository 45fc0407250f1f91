// Registry keys as PortCls hands them to drivers: a kernel key handle in a reference-counted
// object; the device and driver keys are found through the device's physical device.
#include <new>

#include "pf/io_manager.h"
#include "portcls.h"
#include "portcls_services.h"

namespace {

// CRegistryKey owns one kernel key handle for its whole life: each registry method passes m_Key to
// the matching Zw call, and the destructor closes it.
class CRegistryKey : public CUnknown, public IRegistryKey {
public:
    CRegistryKey(PUNKNOWN outer, HANDLE key) : CUnknown(outer), m_Key(key) {}
    ~CRegistryKey() override {
        // Runs when NonDelegatingRelease drops the last reference; a null handle is not closed.
        if (m_Key) ZwClose(m_Key);
    }

    DECLARE_STD_UNKNOWN();

    NTSTATUS STDMETHODCALLTYPE QueryValueKey(PUNICODE_STRING name, KEY_VALUE_INFORMATION_CLASS infoClass, PVOID info,
                                             ULONG length, PULONG resultLength) override {
        return ZwQueryValueKey(m_Key, name, infoClass, info, length, resultLength);
    }
    NTSTATUS STDMETHODCALLTYPE SetValueKey(PUNICODE_STRING name, ULONG type, PVOID data, ULONG size) override {
        return ZwSetValueKey(m_Key, name, 0, type, data, size);
    }
    NTSTATUS STDMETHODCALLTYPE NewSubKey(IRegistryKey** subKey, PUNKNOWN outer, ACCESS_MASK access,
                                         PUNICODE_STRING name, ULONG options, PULONG disposition) override {
        *subKey = nullptr;
        OBJECT_ATTRIBUTES attributes;
        // RootDirectory is m_Key, so `name` is resolved below this key; OBJ_KERNEL_HANDLE keeps
        // the new handle out of the calling process's handle table.
        InitializeObjectAttributes(&attributes, name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, m_Key, nullptr);
        HANDLE key;
        NTSTATUS status = ZwCreateKey(&key, access, &attributes, 0, nullptr, options, disposition);
        if (!NT_SUCCESS(status)) return status;
        // The new handle passes to Wrap, which closes it itself if the object cannot be allocated.
        return Wrap(key, outer, subKey);
    }
    // The handle stays open after the call; the key goes once every handle to it is closed.
    NTSTATUS STDMETHODCALLTYPE DeleteKey() override { return ZwDeleteKey(m_Key); }

    static NTSTATUS Wrap(HANDLE key, PUNKNOWN outer, IRegistryKey** out) {
        auto* object = new (PagedPool, PoolTag("PcRk")) CRegistryKey(outer, key);
        if (!object) {
            ZwClose(key);
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        // This is the reference handed back in *out; the caller's last Release deletes the object
        // and so closes the key.
        object->NonDelegatingAddRef();
        *out = object;
        return STATUS_SUCCESS;
    }

private:
    HANDLE m_Key;
};

NTSTATUS CRegistryKey::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IRegistryKey)) {
        *out = static_cast<IRegistryKey*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// The registry key path of a device's physical device (down its stack), or empty.
std::u16string DeviceKeyPath(PDEVICE_OBJECT device, bool driverKey) {
    // Walks down from `device` through each record's lowerDevice and returns the first non-empty
    // path of the wanted kind, so a device stacked above the physical one yields the physical
    // device's path. Each PlatformObject on the stack must be a pf::DeviceRecord.
    for (PDEVICE_OBJECT d = device; d;) {
        auto* record = static_cast<pf::DeviceRecord*>(d->PlatformObject);
        const std::u16string& path = driverKey ? record->driverKeyPath : record->deviceKeyPath;
        if (!path.empty()) return path;
        d = record->lowerDevice;
    }
    return {};
}

}  // namespace

NTSTATUS PcNewRegistryKey(PREGISTRYKEY* out, PUNKNOWN outer, ULONG type, ACCESS_MASK access, PVOID deviceObject,
                          PVOID, POBJECT_ATTRIBUTES attributes, ULONG options, PULONG disposition) {
    *out = nullptr;
    OBJECT_ATTRIBUTES own;
    UNICODE_STRING name;
    std::u16string path;
    // For driver and device keys the caller's attributes are ignored and replaced by attributes
    // naming the path found on the stack.
    if (type == DriverRegistryKey || type == DeviceRegistryKey) {
        if (!deviceObject) return STATUS_INVALID_PARAMETER;
        path = DeviceKeyPath(static_cast<PDEVICE_OBJECT>(deviceObject), type == DriverRegistryKey);
        if (path.empty()) return STATUS_OBJECT_NAME_NOT_FOUND;
        // `path` lives in the outer scope so this buffer stays valid until ZwCreateKey reads it;
        // UNICODE_STRING lengths are bytes without a terminator, e.g. a 40-character path gives
        // Length 80.
        name.Buffer = path.data();
        name.Length = USHORT(path.size() * sizeof(WCHAR));
        name.MaximumLength = name.Length;
        InitializeObjectAttributes(&own, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
        attributes = &own;
    } else if (type != GeneralRegistryKey || !attributes) {
        return STATUS_INVALID_PARAMETER;
    }
    HANDLE key;
    NTSTATUS status = ZwCreateKey(&key, access, attributes, 0, nullptr, options, disposition);
    if (!NT_SUCCESS(status)) return status;
    return CRegistryKey::Wrap(key, outer, out);
}
