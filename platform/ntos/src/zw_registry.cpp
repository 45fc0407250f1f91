// Kernel registry calls: key handles in the kernel handle table over keys of the machine's hive.
#include <cstring>

#include "ntos/zw.h"
#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "registry_hive.h"

namespace {

// Every registry call reaches the hive through this; when no hive is loaded it bug-checks instead
// of returning a status.
pf::RegistryHive& Hive() {
    pf::RegistryHive* hive = pf::CurrentHive();
    if (!hive) pf::BugCheck(MANUALLY_INITIATED_CRASH, "a registry call with no registry loaded");
    return *hive;
}

// Returns null both for an unknown handle and for a handle to a non-key object; callers turn
// either case into STATUS_INVALID_HANDLE.
pf::RegKey* KeyOf(HANDLE handle) {
    PVOID object;
    pf::ObjectKind kind;
    if (!pf::CurrentKernel().Io().Handles().Lookup(handle, &object, &kind) || kind != pf::ObjectKind::RegistryKey)
        return nullptr;
    return static_cast<pf::RegKey*>(object);
}

// When RootDirectory is given, it must be a key handle, and the hive resolves path relative to
// that key. The key object is allocated before the hive call; on failure unique_ptr frees it. The
// new handle is noted as held by caller so that a handle left open can be reported.
NTSTATUS OpenOrCreate(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, bool create,
                      PULONG disposition, ULONG options, const void* caller) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, create ? "ZwCreateKey" : "ZwOpenKey");
    if (!attributes || !attributes->ObjectName) return STATUS_INVALID_PARAMETER;
    const pf::RegKey* base = nullptr;
    if (attributes->RootDirectory) {
        base = KeyOf(attributes->RootDirectory);
        if (!base) return STATUS_INVALID_HANDLE;
    }
    const std::u16string path = pf::FromUnicodeString(attributes->ObjectName);
    auto key = std::make_unique<pf::RegKey>();
    NTSTATUS status = create ? Hive().CreateKey(base, path, access, key.get(), disposition, options)
                             : Hive().OpenKey(base, path, access, key.get());
    if (!NT_SUCCESS(status)) return status;
    *handle = pf::CurrentKernel().Io().Handles().Insert(key.release(), pf::ObjectKind::RegistryKey);
    pf::NoteHeld(pf::Holding::Handle, pf::KeyOf(*handle), caller,
                 "a kernel handle open (registry key \"" + pf::ToU8(path) + "\")");
    return STATUS_SUCCESS;
}

}  // namespace

namespace pf {
void DeleteRegistryKeyObject(PVOID object) { delete static_cast<RegKey*>(object); }
}  // namespace pf

// The title index and class arguments are ignored.
NTSTATUS ZwCreateKey(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, ULONG, PUNICODE_STRING,
                     ULONG options, PULONG disposition) {
    return OpenOrCreate(handle, access, attributes, true, disposition, options, __builtin_return_address(0));
}

NTSTATUS ZwOpenKey(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes) {
    return OpenOrCreate(handle, access, attributes, false, nullptr, 0, __builtin_return_address(0));
}

// resultLength is set to the full size needed before any size check. A buffer too small for the
// fixed header gets nothing written and returns STATUS_BUFFER_TOO_SMALL. A buffer that holds the
// header but not the data gets the header filled and returns STATUS_BUFFER_OVERFLOW.
NTSTATUS ZwQueryValueKey(HANDLE handle, PUNICODE_STRING name, KEY_VALUE_INFORMATION_CLASS infoClass, PVOID info,
                         ULONG length, PULONG resultLength) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwQueryValueKey");
    pf::RegKey* key = KeyOf(handle);
    if (!key) return STATUS_INVALID_HANDLE;
    pf::RegValue value;
    NTSTATUS status = Hive().QueryValue(*key, pf::FromUnicodeString(name), &value);
    if (!NT_SUCCESS(status)) return status;
    const ULONG dataLength = ULONG(value.data.size());
    if (infoClass == KeyValuePartialInformation) {
        // Three ULONGs precede Data, so a REG_DWORD needs 12 + 4 = 16 bytes.
        const ULONG fixed = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
        if (resultLength) *resultLength = fixed + dataLength;
        if (length < fixed) return STATUS_BUFFER_TOO_SMALL;
        auto* out = static_cast<PKEY_VALUE_PARTIAL_INFORMATION>(info);
        out->TitleIndex = 0;
        out->Type = value.type;
        out->DataLength = dataLength;
        if (length < fixed + dataLength) return STATUS_BUFFER_OVERFLOW;
        std::memcpy(out->Data, value.data.data(), dataLength);
        return STATUS_SUCCESS;
    }
    if (infoClass == KeyValueFullInformation) {
        const ULONG fixed = offsetof(KEY_VALUE_FULL_INFORMATION, Name);
        const ULONG nameBytes = ULONG(value.name.size() * sizeof(WCHAR));
        // The data starts at the end of the name, rounded up to a multiple of 8. Example: 20 fixed
        // bytes plus the 10 bytes of the name "Value" give 30, which rounds up to 32.
        const ULONG dataOffset = (fixed + nameBytes + 7) & ~7u;
        if (resultLength) *resultLength = dataOffset + dataLength;
        if (length < fixed) return STATUS_BUFFER_TOO_SMALL;
        auto* out = static_cast<PKEY_VALUE_FULL_INFORMATION>(info);
        out->TitleIndex = 0;
        out->Type = value.type;
        out->DataOffset = dataOffset;
        out->DataLength = dataLength;
        out->NameLength = nameBytes;
        if (length < dataOffset + dataLength) return STATUS_BUFFER_OVERFLOW;
        // The name is copied without a terminator, and NameLength counts bytes, not characters.
        std::memcpy(out->Name, value.name.data(), nameBytes);
        std::memcpy(static_cast<UCHAR*>(info) + dataOffset, value.data.data(), dataLength);
        return STATUS_SUCCESS;
    }
    // Every other information class is refused.
    return STATUS_INVALID_INFO_CLASS;
}

NTSTATUS ZwSetValueKey(HANDLE handle, PUNICODE_STRING name, ULONG, ULONG type, PVOID data, ULONG size) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwSetValueKey");
    pf::RegKey* key = KeyOf(handle);
    if (!key) return STATUS_INVALID_HANDLE;
    return Hive().SetValue(*key, pf::FromUnicodeString(name), type, data, size);
}

NTSTATUS ZwDeleteValueKey(HANDLE handle, PUNICODE_STRING name) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwDeleteValueKey");
    pf::RegKey* key = KeyOf(handle);
    if (!key) return STATUS_INVALID_HANDLE;
    return Hive().DeleteValue(*key, pf::FromUnicodeString(name));
}

NTSTATUS ZwDeleteKey(HANDLE handle) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwDeleteKey");
    pf::RegKey* key = KeyOf(handle);
    if (!key) return STATUS_INVALID_HANDLE;
    return Hive().DeleteKey(*key);
}

// Flushing only checks that the handle is a key.
NTSTATUS ZwFlushKey(HANDLE handle) { return KeyOf(handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE; }
