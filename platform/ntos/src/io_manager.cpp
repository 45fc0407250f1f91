// The object namespace, devices, symbolic links and driver objects.
#include "pf/io_manager.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "ntos/rtl.h"
#include "pf/bugcheck.h"
#include "pf/driver_leftovers.h"
#include "pf/dispatcher.h"
#include "pf/kernel.h"
#include "pf/physical_memory.h"
#include "pf/pool.h"

namespace pf {

// Folds case one UTF-16 unit at a time; names are stored and looked up under this form, so the
// namespace ignores case.
std::u16string Lower(const std::u16string& s) {
    std::u16string r = s;
    for (auto& c : r) c = towlower16(c);
    return r;
}

// Widens each byte to one unit, so only ASCII survives unchanged; a multibyte UTF-8 character
// becomes several units.
std::u16string ToU16(const std::string& s) {
    std::u16string r;
    for (unsigned char c : s) r += char16_t(c);
    return r;
}

// Lossy: any unit at or above 0x80 becomes '?'.
std::string ToU8(const std::u16string& s) {
    std::string r;
    for (char16_t c : s) r += c < 0x80 ? char(c) : '?';
    return r;
}

// A null string or null buffer gives an empty result. Length counts bytes, so a Length of 10 gives
// 5 units; no terminator is needed.
std::u16string FromUnicodeString(PCUNICODE_STRING s) {
    if (!s || !s->Buffer) return {};
    return std::u16string(s->Buffer, s->Length / sizeof(WCHAR));
}

// Without the variable, the folder stays empty and LoadDriver passes the bare file name to
// dlopen's default search.
IoManager::IoManager(Kernel& kernel) : kernel_(kernel) {
    if (const char* folder = std::getenv("KESTRUNE_MODULE_DIR")) moduleFolder_ = folder;
}

IoManager::~IoManager() {
    // IRPs are allocated as UCHAR arrays, so they are freed as arrays.
    for (PIRP irp : completedIrps_) delete[] reinterpret_cast<UCHAR*>(irp);
}

void DeleteRegistryKeyObject(PVOID object);

// Returns false for an unknown handle. The holding record is released, and a registry key object
// is freed with its handle.
bool IoManager::CloseKernelHandle(HANDLE handle) {
    PVOID object;
    ObjectKind kind;
    if (!handles_.Lookup(handle, &object, &kind)) return false;
    handles_.Close(handle);
    NoteGiven(Holding::Handle, KeyOf(handle));
    if (kind == ObjectKind::RegistryKey) DeleteRegistryKeyObject(object);
    return true;
}

// Keys are folded, so two names that differ only in case collide.
NTSTATUS IoManager::InsertDevice(const std::u16string& name, PDEVICE_OBJECT device) {
    std::lock_guard lk(lock_);
    auto key = Lower(name);
    if (devices_.count(key)) return STATUS_OBJECT_NAME_COLLISION;
    devices_[key] = device;
    return STATUS_SUCCESS;
}

// Linear search by value; a device without a name, or one already removed, is simply not found.
void IoManager::RemoveDevice(PDEVICE_OBJECT device) {
    std::lock_guard lk(lock_);
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if (it->second == device) {
            devices_.erase(it);
            return;
        }
    }
}

void IoManager::ReferenceDevice(PDEVICE_OBJECT device) {
    std::lock_guard lk(lock_);
    ++device->ReferenceCount;
}

// Dropping a count that is already zero is a bug check. The device is freed only when its count
// reaches zero and IoDeleteDevice has deferred it; a referenced device that was never deleted just
// stays. The free runs after the lock is released.
void IoManager::DereferenceDevice(PDEVICE_OBJECT device) {
    {
        std::lock_guard lk(lock_);
        if (device->ReferenceCount <= 0) BugCheck(REFERENCE_BY_POINTER, "a device object dereferenced more often than referenced");
        if (--device->ReferenceCount > 0) return;
        auto it = std::find(deletePending_.begin(), deletePending_.end(), device);
        if (it == deletePending_.end()) return;
        deletePending_.erase(it);
    }
    FreeDeviceObject(device);
}

// A false result tells IoDeleteDevice to free the device at once. Otherwise the last
// DereferenceDevice frees it.
bool IoManager::DeferDeviceDeletion(PDEVICE_OBJECT device) {
    std::lock_guard lk(lock_);
    if (device->ReferenceCount <= 0) return false;
    deletePending_.push_back(device);
    return true;
}

// linkDisplay_ keeps the name as the driver spelled it, for LinkNames; the target is stored
// unfolded.
NTSTATUS IoManager::CreateLink(const std::u16string& link, const std::u16string& target) {
    std::lock_guard lk(lock_);
    auto key = Lower(link);
    if (links_.count(key)) return STATUS_OBJECT_NAME_COLLISION;
    links_[key] = target;
    linkDisplay_[key] = link;
    return STATUS_SUCCESS;
}

// The folded key matches the one CreateSymbolicLink recorded as held, so the holding is released.
NTSTATUS IoManager::DeleteLink(const std::u16string& link) {
    std::lock_guard lk(lock_);
    auto key = Lower(link);
    if (!links_.erase(key)) return STATUS_OBJECT_NAME_NOT_FOUND;
    linkDisplay_.erase(key);
    NoteGiven(Holding::Link, ToU8(key));
    return STATUS_SUCCESS;
}

PDEVICE_OBJECT IoManager::Resolve(const std::u16string& path, std::u16string* rest) {
    std::lock_guard lk(lock_);
    std::u16string p = path;
    static const std::u16string kDosPrefix = u"\\??\\";
    if (Lower(p).rfind(kDosPrefix, 0) == 0) p = u"\\DosDevices\\" + p.substr(kDosPrefix.size());
    for (int depth = 0; depth < 8; ++depth) {
        // The longest registered name that is a prefix of the path at a separator.
        std::u16string lower = Lower(p);
        bool followed = false;
        for (auto& [key, target] : links_) {
            // The separator test keeps key \dosdevices\foo from matching \dosdevices\foobar.
            if (lower.rfind(key, 0) == 0 && (lower.size() == key.size() || lower[key.size()] == u'\\')) {
                p = target + p.substr(key.size());
                followed = true;
                break;
            }
        }
        if (followed) continue;
        for (auto& [key, device] : devices_) {
            if (lower.rfind(key, 0) == 0 && (lower.size() == key.size() || lower[key.size()] == u'\\')) {
                if (rest) *rest = p.substr(key.size());
                return device;
            }
        }
        return nullptr;
    }
    return nullptr;
}

std::vector<std::u16string> IoManager::DeviceNames() {
    std::lock_guard lk(lock_);
    std::vector<std::u16string> names;
    // The record holds the name as given, not the folded key.
    for (auto& [key, device] : devices_) names.push_back(static_cast<DeviceRecord*>(device->PlatformObject)->name);
    return names;
}

std::vector<std::u16string> IoManager::LinkNames() {
    std::lock_guard lk(lock_);
    std::vector<std::u16string> names;
    for (auto& [key, display] : linkDisplay_) names.push_back(display);
    return names;
}

// Synchronous: the caller waits on the new thread's dispatcher header until the thread ends.
void IoManager::RunAsSystem(const std::string& name, std::function<void()> body) {
    SimThread* thread = kernel_.Sched().StartThread(name, true, std::move(body));
    DISPATCHER_HEADER* header = &thread->Header;
    WaitForObjects(1, &header, WaitAny, nullptr, "the end of system thread \"" + name + "\"");
}

void IoManager::SystemThreadCreated(SimThread* thread) {
    std::lock_guard lk(lock_);
    systemThreads_.push_back(thread);
}

// RTLD_NOW makes a module with unresolved symbols fail here rather than later. A module without
// DriverEntry is closed again.
NTSTATUS IoManager::LoadDriver(const std::string& moduleName, const std::u16string& serviceName, PDRIVER_OBJECT* out) {
    std::string file = "lib" + moduleName + ".so";
    std::string path = moduleFolder_.empty() ? file : moduleFolder_ + "/" + file;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return STATUS_DLL_NOT_FOUND;
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(module, "DriverEntry"));
    if (!entry) {
        dlclose(module);
        return STATUS_DRIVER_ENTRYPOINT_NOT_FOUND;
    }
    NTSTATUS status = LoadDriverCommon(entry, module, serviceName, out);
    return status;
}

// No module handle is kept, so unloading closes nothing.
NTSTATUS IoManager::LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName, PDRIVER_OBJECT* out) {
    return LoadDriverCommon(entry, nullptr, serviceName, out);
}

namespace {
// The copy is terminated, and MaximumLength covers the terminator: "ab" gives Length 4 and
// MaximumLength 6. UnloadDriver frees the buffer with delete[].
PWSTR CopyToHeap(const std::u16string& s, UNICODE_STRING* us) {
    auto* buffer = new WCHAR[s.size() + 1];
    std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
    buffer[s.size()] = 0;
    us->Buffer = buffer;
    us->Length = USHORT(s.size() * sizeof(WCHAR));
    us->MaximumLength = USHORT(us->Length + sizeof(WCHAR));
    return buffer;
}
}  // namespace

// The driver is entered in drivers_ before DriverEntry runs, so the UnloadDriver on failure can
// find it. That path also runs DriverUnload, if DriverEntry set one, together with every leftover
// check.
NTSTATUS IoManager::LoadDriverCommon(PDRIVER_INITIALIZE entry, void* module, const std::u16string& serviceName,
                                     PDRIVER_OBJECT* out) {
    auto* driver = new DRIVER_OBJECT{};
    driver->Type = 4;
    driver->Size = sizeof(DRIVER_OBJECT);
    driver->DriverExtension = new DRIVER_EXTENSION{};
    driver->DriverExtension->DriverObject = driver;
    CopyToHeap(u"\\Driver\\" + serviceName, &driver->DriverName);
    CopyToHeap(serviceName, &driver->DriverExtension->ServiceKeyName);
    driver->DriverInit = entry;
    // Requests a driver does not handle fail as Windows fails them.
    for (auto& dispatch : driver->MajorFunction)
        dispatch = [](PDEVICE_OBJECT, PIRP irp) -> NTSTATUS {
            irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
            irp->IoStatus.Information = 0;
            IoCompleteRequest(irp, IO_NO_INCREMENT);
            return STATUS_INVALID_DEVICE_REQUEST;
        };
    DriverRecord record;
    record.module = module;
    record.serviceName = serviceName;
    record.registryPath = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + serviceName;
    {
        std::lock_guard lk(lock_);
        drivers_[driver] = record;
    }
    // The path points into pathCopy, which outlives DriverEntry because RunAsSystem waits for the
    // thread to end; it carries no terminator.
    UNICODE_STRING registryPath;
    std::u16string pathCopy = record.registryPath;
    registryPath.Buffer = pathCopy.data();
    registryPath.Length = USHORT(pathCopy.size() * sizeof(WCHAR));
    registryPath.MaximumLength = registryPath.Length;
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    // status can be captured by reference only because RunAsSystem returns after the thread has
    // ended.
    RunAsSystem("DriverEntry", [&] { status = entry(driver, &registryPath); });
    if (!NT_SUCCESS(status)) {
        UnloadDriver(driver);
        return status;
    }
    *out = driver;
    return status;
}

// The order is: DriverUnload, then a bug check on anything of the driver's module still held, then
// a DPC flush, then checks for devices, deferred deletions, running system threads and outstanding
// memory. Only after all of these is the module closed and the driver object freed. An unknown
// driver is a bug check.
void IoManager::UnloadDriver(PDRIVER_OBJECT driver) {
    DriverRecord record;
    {
        std::lock_guard lk(lock_);
        auto it = drivers_.find(driver);
        if (it == drivers_.end()) BugCheck(MANUALLY_INITIATED_CRASH, "unload of a driver that is not loaded");
        record = it->second;
    }
    if (driver->DriverUnload) RunAsSystem("DriverUnload", [driver] { driver->DriverUnload(driver); });
    // What the driver still holds once its DriverUnload returned: its code is about to go, so a
    // DPC of it still queued, a timer still set or an interrupt still connected would run code
    // that is no longer there; handles, links, references and mappings would never be given back.
    const void* code = reinterpret_cast<const void*>(driver->DriverInit);
    std::vector<std::string> left;
    for (const void* routine : kernel_.QueuedDpcRoutines())
        if (SameModule(routine, code)) left.push_back("a DPC still queued (its routine at " + KeyOf(routine) + ")");
    for (std::string& held : HeldByModuleOf(code)) left.push_back(std::move(held));
    const std::string name = ToU8(record.serviceName);
    if (!left.empty()) {
        std::string list;
        for (const std::string& line : left) list += "\n  " + line;
        BugCheck(DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS,
                 "driver " + name + " unloaded and left " + std::to_string(left.size()) + " thing(s) behind:" + list,
                 reinterpret_cast<ULONG_PTR>(driver), left.size());
    }
    KeFlushQueuedDpcs();

    if (driver->DeviceObject)
        BugCheck(DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS,
                 "driver " + name + " unloaded with a device object still present", reinterpret_cast<ULONG_PTR>(driver->DeviceObject));
    {
        std::lock_guard lk(lock_);
        for (PDEVICE_OBJECT d : deletePending_)
            if (d->DriverObject == driver)
                BugCheck(DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS,
                         "driver " + name + " unloaded while a deleted device object of it is still referenced",
                         reinterpret_cast<ULONG_PTR>(d));
    }
    {
        std::lock_guard lk(lock_);
        for (SimThread* t : systemThreads_)
            if (!t->ended)
                BugCheck(DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS,
                         "driver " + name + " unloaded while its system thread still runs");
        // systemThreads_ is shared by every driver, so clearing it also forgets threads of other
        // drivers that have ended.
        systemThreads_.clear();
    }
    // The counts are those of the whole kernel pool and all contiguous memory, not only of this
    // driver.
    if (std::size_t n = kernel_.Pool().OutstandingCount())
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                 "driver " + name + " unloaded without freeing " + std::to_string(n) + " pool blocks:\n" +
                     kernel_.Pool().DescribeOutstanding(),
                 0x62, n);
    if (std::size_t n = kernel_.Physical().OutstandingCount())
        BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                 "driver " + name + " unloaded without freeing " + std::to_string(n) + " contiguous memory blocks",
                 0x62, n);
    {
        std::lock_guard lk(lock_);
        drivers_.erase(driver);
    }
    // Statically linked drivers have no module to close.
    if (record.module) dlclose(record.module);
    delete[] driver->DriverName.Buffer;
    delete[] driver->DriverExtension->ServiceKeyName.Buffer;
    delete driver->DriverExtension;
    delete driver;
}

// An empty descriptor allows any access. Only "(A;" allow entries are read, split on ';'; an entry
// with fewer than six fields is skipped. Field 5 is the group and field 2 holds two-letter rights,
// with unknown codes ignored. An administrator also counts as IU. Example: "(A;;GR;;;IU)" lets an
// interactive user open for GENERIC_READ, but GENERIC_WRITE is refused because that bit stays
// outside allowed.
bool IoManager::CallerMayOpen(const DeviceRecord& record, Caller caller, ACCESS_MASK access) {
    if (record.sddl.empty()) return true;
    // Grants of the descriptor's DACL: each "(A;;rights;;;sid)" entry allows rights to one group.
    const std::string sddl = ToU8(record.sddl);
    ACCESS_MASK allowed = 0;
    std::size_t pos = 0;
    while ((pos = sddl.find("(A;", pos)) != std::string::npos) {
        std::size_t end = sddl.find(')', pos);
        if (end == std::string::npos) break;
        std::string ace = sddl.substr(pos + 1, end - pos - 1);  // A;;GRGW;;;IU
        pos = end;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= ace.size(); ++i)
            if (i == ace.size() || ace[i] == ';') {
                fields.push_back(ace.substr(start, i - start));
                start = i + 1;
            }
        if (fields.size() < 6) continue;
        const std::string& sid = fields[5];
        bool member = sid == "WD" || (sid == "SY" && caller == Caller::System) ||
                      (sid == "BA" && caller == Caller::Administrator) ||
                      (sid == "IU" && (caller == Caller::InteractiveUser || caller == Caller::Administrator)) ||
                      (sid == "NU" && caller == Caller::Network);
        if (!member) continue;
        const std::string& rights = fields[2];
        for (std::size_t i = 0; i + 1 < rights.size(); i += 2) {
            std::string r = rights.substr(i, 2);
            if (r == "GA") allowed |= GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | FILE_ALL_ACCESS;
            else if (r == "GR") allowed |= GENERIC_READ | FILE_READ_DATA | READ_CONTROL | SYNCHRONIZE;
            else if (r == "GW") allowed |= GENERIC_WRITE | FILE_WRITE_DATA | SYNCHRONIZE;
            else if (r == "GX") allowed |= GENERIC_EXECUTE | SYNCHRONIZE;
        }
    }
    return (access & ~allowed) == 0;
}

// Deleting a null extension does nothing, so devices without an extension are freed the same way.
void FreeDeviceObject(PDEVICE_OBJECT device) {
    delete[] static_cast<UCHAR*>(device->DeviceExtension);
    delete static_cast<DeviceRecord*>(device->PlatformObject);
    delete device;
}

}  // namespace pf

// --- The kernel calls ---

using pf::CurrentKernel;
using pf::DeviceRecord;

// An unnamed device is never entered in the namespace. On a name collision, everything allocated
// is freed and the status returned. A new device goes at the head of the driver's device list,
// zero-filled, with no references and marked as initializing. The unnamed BOOLEAN and the GUID are
// ignored.
NTSTATUS IoCreateDeviceSecure(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, DEVICE_TYPE type,
                              ULONG characteristics, BOOLEAN, PCUNICODE_STRING sddl, const GUID*,
                              PDEVICE_OBJECT* out) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoCreateDevice");
    auto* device = new DEVICE_OBJECT{};
    auto* record = new DeviceRecord{};
    record->name = pf::FromUnicodeString(name);
    record->sddl = pf::FromUnicodeString(sddl);
    record->secureOpen = (characteristics & FILE_DEVICE_SECURE_OPEN) != 0;
    device->Type = 3;
    device->Size = sizeof(DEVICE_OBJECT);
    device->ReferenceCount = 0;
    device->DriverObject = driver;
    device->DeviceType = type;
    device->Characteristics = characteristics;
    device->StackSize = 1;
    device->Flags = DO_DEVICE_INITIALIZING;
    device->PlatformObject = record;
    if (extensionSize) {
        device->DeviceExtension = new UCHAR[extensionSize];
        std::memset(device->DeviceExtension, 0, extensionSize);
    }
    if (!record->name.empty()) {
        NTSTATUS status = CurrentKernel().Io().InsertDevice(record->name, device);
        if (!NT_SUCCESS(status)) {
            delete[] static_cast<UCHAR*>(device->DeviceExtension);
            delete record;
            delete device;
            return status;
        }
    }
    device->NextDevice = driver->DeviceObject;
    driver->DeviceObject = device;
    *out = device;
    return STATUS_SUCCESS;
}

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driver, ULONG extensionSize, PUNICODE_STRING name, DEVICE_TYPE type,
                        ULONG characteristics, BOOLEAN exclusive, PDEVICE_OBJECT* out) {
    // A null descriptor leaves sddl empty, so CallerMayOpen allows every caller.
    return IoCreateDeviceSecure(driver, extensionSize, name, type, characteristics, exclusive, nullptr, nullptr, out);
}

// The device loses its name and its place in the driver's list at once, so UnloadDriver no longer
// sees it there; while it is referenced, only the memory waits.
void IoDeleteDevice(PDEVICE_OBJECT device) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoDeleteDevice");
    if (device->AttachedDevice)
        pf::BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "IoDeleteDevice of a device that another is attached to");
    CurrentKernel().Io().RemoveDevice(device);
    PDRIVER_OBJECT driver = device->DriverObject;
    for (PDEVICE_OBJECT* p = &driver->DeviceObject; *p; p = &(*p)->NextDevice) {
        if (*p == device) {
            *p = device->NextDevice;
            break;
        }
    }
    if (!CurrentKernel().Io().DeferDeviceDeletion(device)) pf::FreeDeviceObject(device);
}

namespace {
// The link is recorded as held under its folded name and the caller's return address, so
// UnloadDriver reports a link its driver never deleted.
NTSTATUS CreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING target, const void* caller) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoCreateSymbolicLink");
    const std::u16string name = pf::FromUnicodeString(link);
    NTSTATUS status = CurrentKernel().Io().CreateLink(name, pf::FromUnicodeString(target));
    if (NT_SUCCESS(status))
        pf::NoteHeld(pf::Holding::Link, pf::ToU8(pf::Lower(name)), caller, "the symbolic link \"" + pf::ToU8(name) + "\"");
    return status;
}
}  // namespace

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING target) {
    // Called directly from driver code, so the return address lies in the driver's module.
    return CreateSymbolicLink(link, target, __builtin_return_address(0));
}

NTSTATUS IoCreateUnprotectedSymbolicLink(PUNICODE_STRING link, PUNICODE_STRING target) {
    return CreateSymbolicLink(link, target, __builtin_return_address(0));
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING link) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "IoDeleteSymbolicLink");
    return CurrentKernel().Io().DeleteLink(pf::FromUnicodeString(link));
}

// Walks to the top of the stack, so the device returned is the one actually attached to, and
// StackSize is one more than that device's.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT source, PDEVICE_OBJECT target) {
    while (target->AttachedDevice) target = target->AttachedDevice;
    target->AttachedDevice = source;
    source->StackSize = CCHAR(target->StackSize + 1);
    static_cast<DeviceRecord*>(source->PlatformObject)->lowerDevice = target;
    return target;
}

// The device above loses its lower link as well as being unhooked.
void IoDetachDevice(PDEVICE_OBJECT target) {
    if (target->AttachedDevice) static_cast<DeviceRecord*>(target->AttachedDevice->PlatformObject)->lowerDevice = nullptr;
    target->AttachedDevice = nullptr;
}

// Every call returns the same fixed value.
PEPROCESS IoGetCurrentProcess() { return reinterpret_cast<PEPROCESS>(4); }
