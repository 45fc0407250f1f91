// The I/O manager: the object namespace (devices and symbolic links), driver objects and loaded
// driver modules, file objects, and the road of a request from its issuer to the driver and back.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ntos/io.h"
#include "pf/object_table.h"
#include "pf/scheduler.h"

namespace pf {

class Kernel;
class SimThread;

// The layer's record of a device object.
struct DeviceRecord {
    std::u16string name;       // "\Device\X", empty for unnamed devices
    std::u16string sddl;       // security descriptor the device was created with, empty for none
    bool secureOpen = false;   // FILE_DEVICE_SECURE_OPEN: the descriptor also guards names below it
    PDEVICE_OBJECT lowerDevice = nullptr;  // the device this one is attached to
    // A physical device's registry keys: its software (driver) key and its hardware (device) key.
    std::u16string driverKeyPath;
    std::u16string deviceKeyPath;
};

// The layer's record of an open file object (one per handle).
struct FileRecord {
    FILE_OBJECT file{};
    ACCESS_MASK granted = 0;
    bool overlapped = false;
    KEVENT serialLock{};       // synchronous handles serialise their requests on it
    int pendingCount = 0;      // requests issued on it that have not completed
    SimThread* closer = nullptr;  // the thread that waits in CloseFile for pendingCount to reach 0
    // The file object lives while references hold it, as on Windows: its handle, every call in
    // progress on it (a thread waiting in a request, or for its result), and every file object
    // opened relative to it (a pin on a filter). The last reference sends IRP_MJ_CLOSE and frees it.
    int references = 1;
    FileRecord* related = nullptr;
    bool cleanedUp = false;  // IRP_MJ_CLEANUP was sent: new requests fail with STATUS_FILE_CLOSED
};

// Who issued a request and where its result goes.
struct IssueContext {
    FileRecord* fileRecord = nullptr;
    SimThread* thread = nullptr;
    ULONG method = METHOD_BUFFERED;
    PVOID userOutput = nullptr;
    ULONG userOutputLength = 0;
    std::vector<UCHAR> systemBuffer;
    std::unique_ptr<MDL> mdl;                // a direct request's output buffer
    IO_STATUS_BLOCK* resultBlock = nullptr;  // the issuer's status block (OVERLAPPED, or a local)
    PKEVENT resultEvent = nullptr;           // set on completion
    std::shared_ptr<void> resultEventOwner;  // keeps the issuer's event alive until it is set
    KEVENT completion{};                     // set on completion; synchronous issuers wait on it
    std::function<void(PIRP)> onComplete;    // extra completion work of the issuer
};

// The identity a program opens devices with; checked against a device's security descriptor.
enum class Caller { System, Administrator, InteractiveUser, Network };

// What a system buffer holds past the caller's input when the driver gets it.
inline constexpr UCHAR kStaleSystemBufferByte = 0xE5;

// Holds on an IRP's memory (IRP::PlatformRefs): a freed IRP is not released while a hold remains,
// so the layer may still read it after its completion (a canceller, a dispatch answer's check).
void HoldIrp(PIRP irp);
void ReleaseIrp(PIRP irp);
LONG HoldCount(PIRP irp);

// Frees a device object whose last reference is gone (or that had none at IoDeleteDevice).
void FreeDeviceObject(PDEVICE_OBJECT device);

class IoManager {
public:
    explicit IoManager(Kernel& kernel);
    ~IoManager();

    ObjectTable& Handles() { return handles_; }
    bool CloseKernelHandle(HANDLE handle);

    // --- Namespace ---
    NTSTATUS InsertDevice(const std::u16string& name, PDEVICE_OBJECT device);
    void RemoveDevice(PDEVICE_OBJECT device);
    // A device object lives while references hold it (DEVICE_OBJECT::ReferenceCount: every file
    // object opened on it, and what else the layer counts), as on Windows: IoDeleteDevice takes it
    // out of the namespace and its driver's list at once, and the last reference frees it.
    void ReferenceDevice(PDEVICE_OBJECT device);
    void DereferenceDevice(PDEVICE_OBJECT device);
    // True when IoDeleteDevice must leave the freeing to the last reference.
    bool DeferDeviceDeletion(PDEVICE_OBJECT device);
    NTSTATUS CreateLink(const std::u16string& link, const std::u16string& target);
    NTSTATUS DeleteLink(const std::u16string& link);
    // Resolves "\??\X", "\DosDevices\X" and "\Device\X" (links followed) to a device; `rest` gets
    // what follows the device name.
    PDEVICE_OBJECT Resolve(const std::u16string& path, std::u16string* rest);
    std::vector<std::u16string> DeviceNames();
    std::vector<std::u16string> LinkNames();

    // --- Drivers ---
    // Loads a driver module by name ("lib<name>.so" from the module folder), creates its driver
    // object and runs DriverEntry in a system thread.
    NTSTATUS LoadDriver(const std::string& moduleName, const std::u16string& serviceName, PDRIVER_OBJECT* out);
    // The same for a DriverEntry that is already linked in (test drivers).
    NTSTATUS LoadDriver(PDRIVER_INITIALIZE entry, const std::u16string& serviceName, PDRIVER_OBJECT* out);
    // Calls DriverUnload and checks that the driver left nothing behind: devices, pool, contiguous
    // memory, pending requests, running system threads.
    void UnloadDriver(PDRIVER_OBJECT driver);
    void SetModuleFolder(const std::string& folder) { moduleFolder_ = folder; }
    const std::string& ModuleFolder() const { return moduleFolder_; }

    // Runs `body` in a new kernel-mode thread and waits for it to end (driver loading, Plug and
    // Play, power: the system's own threads call drivers there).
    void RunAsSystem(const std::string& name, std::function<void()> body);
    // Runs `then` in a system thread named `name` once no file object is open on any device of the
    // stack whose lowest device is `bottom` (a bus's device): at once when none is, else from the
    // thread that closes the last one, before its close returns. Plug and Play removes a pulled
    // device this way, after its handles have closed.
    void WhenStackClosed(PDEVICE_OBJECT bottom, const std::string& name, std::function<void()> then);

    // --- Requests from user programs ---
    NTSTATUS OpenFile(const std::u16string& path, ACCESS_MASK access, bool overlapped, Caller caller,
                      FileRecord** out);
    // Opens `name` relative to an open file object (NtCreateFile with a root directory): the new
    // file object is on the same device, with RelatedFileObject set and FileName as given (which
    // may carry binary data, as a kernel-streaming pin's creation does).
    NTSTATUS OpenRelativeFile(FileRecord* related, const std::u16string& name, ACCESS_MASK access, bool overlapped,
                              FileRecord** out);
    // The last handle of the file went: IRP_MJ_CLEANUP, a wait for the requests still pending on it
    // (the driver's cleanup finishes them), then the handle's reference goes.
    void CloseFile(FileRecord* file);
    // A call that works on a file object outside the handle table's lock holds a reference for
    // as long as it touches the object, so a CloseHandle on another thread cannot free it.
    void ReferenceFile(FileRecord* file);
    void DereferenceFile(FileRecord* file);
    // Issues IRP_MJ_DEVICE_CONTROL (or READ/WRITE with `major`) from the current thread. For an
    // overlapped handle the request may return STATUS_PENDING: the result then arrives in
    // `*resultBlock` and `resultEvent` is set. For a synchronous handle the call waits.
    // `eventOwner` keeps `resultEvent` alive until the completion has set it: the issuer may close
    // its event handle as soon as it sees the result block.
    NTSTATUS DeviceControl(FileRecord* file, ULONG code, PVOID input, ULONG inputLength, PVOID output,
                           ULONG outputLength, IO_STATUS_BLOCK* resultBlock, PKEVENT resultEvent,
                           std::shared_ptr<void> eventOwner = nullptr);
    NTSTATUS ReadWrite(FileRecord* file, UCHAR major, PVOID buffer, ULONG length, IO_STATUS_BLOCK* resultBlock,
                       PKEVENT resultEvent, std::shared_ptr<void> eventOwner = nullptr);
    // Cancels the current thread's pending requests on `file` and waits until they completed.
    void CancelThreadRequests(FileRecord* file);

    // --- IRPs ---
    PIRP AllocateIrp(CCHAR stackSize);
    void FreeIrp(PIRP irp);
    NTSTATUS CallDriver(PDEVICE_OBJECT device, PIRP irp);
    void CompleteRequest(PIRP irp, CCHAR boost);
    BOOLEAN CancelIrp(PIRP irp);
    KSPIN_LOCK& CancelSpinLock() { return cancelLock_; }

    // --- Threads ---
    void ThreadEnding(SimThread* thread);
    void SystemThreadCreated(SimThread* thread);

    // Counts for tests and the leak checks.
    std::size_t LiveIrpCount();

private:
    NTSTATUS IssueAndWait(FileRecord* file, PIRP irp, IssueContext* context, bool synchronous);
    void CheckReturnToUserMode(SimThread& self, UCHAR major);
    void FinishIssuedRequest(PIRP irp);
    NTSTATUS CreateFileObject(PDEVICE_OBJECT device, const std::u16string& name, ACCESS_MASK granted, bool overlapped,
                              FileRecord* related, FileRecord** out);
    void SendCloseRequest(FileRecord* file, UCHAR major);
    bool AcquireForRequest(FileRecord* file);
    void ReleaseFile(FileRecord* file);
    NTSTATUS LoadDriverCommon(PDRIVER_INITIALIZE entry, void* module, const std::u16string& serviceName,
                              PDRIVER_OBJECT* out);
    bool CallerMayOpen(const DeviceRecord& record, Caller caller, ACCESS_MASK access);

    Kernel& kernel_;
    ObjectTable handles_;
    std::mutex lock_;
    std::map<std::u16string, PDEVICE_OBJECT> devices_;      // by lower-case name
    std::vector<PDEVICE_OBJECT> deletePending_;              // deleted, still referenced
    std::map<PDEVICE_OBJECT, int> openFiles_;                // file objects open on each device
    struct StackWatch {
        PDEVICE_OBJECT bottom;
        std::string name;
        std::function<void()> then;
    };
    std::vector<StackWatch> stackWatches_;                   // WhenStackClosed's, not yet run
    bool FilesOpenOnStackLocked(PDEVICE_OBJECT bottom) const;
    void RunClosedStackWatches();
    std::map<std::u16string, std::u16string> links_;        // lower-case link -> target as given
    std::map<std::u16string, std::u16string> linkDisplay_;  // lower-case link -> link as given
    struct DriverRecord {
        void* module = nullptr;
        std::u16string registryPath;
        std::u16string serviceName;
    };
    std::map<PDRIVER_OBJECT, DriverRecord> drivers_;
    std::vector<SimThread*> systemThreads_;
    std::string moduleFolder_;
    KSPIN_LOCK cancelLock_ = 0;
    std::size_t liveIrps_ = 0;
    std::deque<PIRP> completedIrps_;  // kept a while after completion so a second completion is caught
};

std::u16string Lower(const std::u16string& s);
std::u16string ToU16(const std::string& s);
std::string ToU8(const std::u16string& s);
std::u16string FromUnicodeString(PCUNICODE_STRING s);

}  // namespace pf
