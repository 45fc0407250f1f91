// Requests that user programs issue: open, close, device control, read and write; their
// completion back to the issuer; cancellation by CancelIo and at the end of the issuing thread.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "ntos/mm.h"
#include "pf/bugcheck.h"
#include "pf/dispatcher.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "pf/user_memory.h"

namespace pf {

namespace {

PDEVICE_OBJECT TopOfStack(PDEVICE_OBJECT device) {
    while (device->AttachedDevice) device = device->AttachedDevice;
    return device;
}

std::string Hex(ULONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

ACCESS_MASK MapGenericAccess(ACCESS_MASK access) {
    ACCESS_MASK mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & (GENERIC_READ | GENERIC_ALL)) mapped |= FILE_READ_DATA | READ_CONTROL | SYNCHRONIZE;
    if (access & (GENERIC_WRITE | GENERIC_ALL)) mapped |= FILE_WRITE_DATA | SYNCHRONIZE;
    if (access & GENERIC_ALL) mapped |= FILE_ALL_ACCESS;
    return mapped;
}

void DescribeBuffer(MDL* mdl, PVOID buffer, ULONG length) {
    constexpr ULONG_PTR kPage = 4096;
    const auto address = reinterpret_cast<ULONG_PTR>(buffer);
    mdl->Size = CSHORT(sizeof(MDL));
    mdl->MdlFlags = MDL_PAGES_LOCKED | MDL_MAPPED_TO_SYSTEM_VA;
    mdl->StartVa = reinterpret_cast<PVOID>(address & ~(kPage - 1));
    mdl->ByteOffset = ULONG(address & (kPage - 1));
    mdl->ByteCount = length;
    mdl->MappedSystemVa = buffer;
}

std::string DeviceName(PDEVICE_OBJECT device) {
    return ToU8(static_cast<DeviceRecord*>(device->PlatformObject)->name);
}

bool FromUserMode() {
    SimThread* caller = Scheduler::Current();
    return caller && caller->previousMode != KernelMode;
}

// The system buffer of a buffered request, with the input captured into it. A user caller's buffers
// are probed first, as Windows probes them: one that runs past its block, starts in the null page or
// is not mapped readable (the output: writable) fails the request with an access violation before
// it reaches the driver. A direct request's output buffer is the device's input under
// METHOD_IN_DIRECT: `outputWritable` false probes it for reading only.
// The system buffer (`systemSize` bytes) is pool the driver finds as it was left, not zeroed:
// bytes past the input carry a pattern, so a driver that reports more than it wrote hands back
// visible garbage (which on Windows would be another request's leftovers).
NTSTATUS CaptureBuffers(UserAddressSpace& memory, const void* input, ULONG inputLength, void* output,
                        ULONG outputLength, ULONG systemSize, bool outputWritable, std::vector<UCHAR>* systemBuffer) {
    systemBuffer->assign(systemSize, kStaleSystemBufferByte);
    if (!FromUserMode()) {
        if (inputLength && input) std::memcpy(systemBuffer->data(), input, inputLength);
        return STATUS_SUCCESS;
    }
    if (memory.Overruns(input, inputLength, false) || memory.Overruns(output, outputLength, outputWritable) ||
        !memory.CopyFromUser(systemBuffer->data(), input, inputLength) ||
        (outputWritable && !memory.ProbeWritable(output, outputLength)))
        return STATUS_ACCESS_VIOLATION;
    return STATUS_SUCCESS;
}

}  // namespace

// What a system service checks before it returns to user mode: the driver it called left the
// thread at PASSIVE_LEVEL, holding no spin lock (the cancel spin lock above all) and no mutex.
void IoManager::CheckReturnToUserMode(SimThread& self, UCHAR major) {
    const std::string request = "a request (major function " + std::to_string(major) + ")";
    if ((std::atomic_ref<ULONG_PTR>(cancelLock_).load() & ~ULONG_PTR(7)) == reinterpret_cast<ULONG_PTR>(&self))
        BugCheck(IRQL_GT_ZERO_AT_SYSTEM_SERVICE,
                 request + " returns to user mode holding the cancel spin lock (IoAcquireCancelSpinLock without "
                           "IoReleaseCancelSpinLock)",
                 self.irql, reinterpret_cast<ULONG_PTR>(&cancelLock_));
    if (self.irql != PASSIVE_LEVEL || self.spinLocksHeld)
        BugCheck(IRQL_GT_ZERO_AT_SYSTEM_SERVICE,
                 request + " returns to user mode at IRQL " + std::to_string(self.irql) + " holding " +
                     std::to_string(self.spinLocksHeld) + " spin lock(s)",
                 self.irql, ULONG_PTR(self.spinLocksHeld));
    int owned;
    {
        std::lock_guard lk(kernel_.Sched().Lock());
        owned = OwnedMutexCountLocked(&self);
    }
    if (owned)
        BugCheck(APC_INDEX_MISMATCH,
                 request + " returns to user mode while the thread owns " + std::to_string(owned) + " mutex(es)",
                 0, ULONG_PTR(owned));
}

NTSTATUS IoManager::IssueAndWait(FileRecord* file, PIRP irp, IssueContext* context, bool synchronous) {
    SimThread* self = Scheduler::Current();
    if (!self) BugCheck(MANUALLY_INITIATED_CRASH, "I/O issued from a host thread");
    context->thread = self;
    context->fileRecord = file;
    KeInitializeEvent(&context->completion, NotificationEvent, FALSE);
    irp->IssueContext = context;
    irp->Tail.Overlay.Thread = self;
    irp->Tail.Overlay.OriginalFileObject = file ? &file->file : nullptr;
    irp->RequestorMode = self->previousMode;
    {
        std::lock_guard lk(kernel_.Sched().Lock());
        InsertTailList(&self->irpList, &irp->ThreadListEntry);
        if (file) ++file->pendingCount;
    }
    if (context->resultEvent) KeClearEvent(context->resultEvent);

    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    const UCHAR major = stack->MajorFunction;
    const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
    PDEVICE_OBJECT target = TopOfStack(file->file.DeviceObject);
    NTSTATUS status = CallDriver(target, irp);
    if (!self->IsKernelMode()) CheckReturnToUserMode(*self, major);
    if (status == STATUS_PENDING) {
        if (!synchronous) return STATUS_PENDING;
        std::string what = major == IRP_MJ_DEVICE_CONTROL ? "DeviceIoControl " + Hex(code) : "I/O request";
        DISPATCHER_HEADER* header = &context->completion.Header;
        WaitForObjects(1, &header, WaitAny, nullptr, what + " on " + DeviceName(file->file.DeviceObject));
        return context->resultBlock->Status;
    }
    if (!synchronous) return status;
    // Completed inside the dispatch routine: the result block holds the final status.
    DISPATCHER_HEADER* header = &context->completion.Header;
    WaitForObjects(1, &header, WaitAny, nullptr,
                   "a request that its dispatch routine returned (" + Hex(ULONG(status)) + ") without completing it");
    return context->resultBlock->Status;
}

void IoManager::FinishIssuedRequest(PIRP irp) {
    auto* context = static_cast<IssueContext*>(irp->IssueContext);
    // The copy back to the issuer's buffer happens only for a status that is not an error.
    if (context->method == METHOD_BUFFERED && !NT_ERROR(irp->IoStatus.Status) && context->userOutput) {
        if (irp->IoStatus.Information > context->userOutputLength)
            BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION,
                     "a buffered request completed with Information " + std::to_string(irp->IoStatus.Information) +
                         " larger than its output buffer of " + std::to_string(context->userOutputLength),
                     reinterpret_cast<ULONG_PTR>(irp));
        // A program may have released the buffer while its request pended: the copy then fails as
        // Windows' does under its exception handler, and so does the request.
        const void* from = context->systemBuffer.data();
        const ULONG_PTR n = irp->IoStatus.Information;
        if (irp->RequestorMode == KernelMode) std::memcpy(context->userOutput, from, n);
        else if (!kernel_.UserMemory().CopyToUser(context->userOutput, from, n))
            irp->IoStatus.Status = STATUS_ACCESS_VIOLATION;
    }
    if (NT_ERROR(irp->IoStatus.Status) && context->method == METHOD_BUFFERED) irp->IoStatus.Information = 0;
    *context->resultBlock = irp->IoStatus;
    if (context->onComplete) context->onComplete(irp);

    SimThread* issuer = context->thread;
    FileRecord* file = context->fileRecord;
    PKEVENT resultEvent = context->resultEvent;
    std::shared_ptr<void> resultEventOwner = context->resultEventOwner;
    const bool owned = resultEvent != nullptr;  // overlapped issuers do not wait on the context
    {
        std::lock_guard lk(kernel_.Sched().Lock());
        RemoveEntryList(&irp->ThreadListEntry);
        InitializeListHead(&irp->ThreadListEntry);
        if (issuer->ioWaiting) kernel_.Sched().Wake(issuer, STATUS_SUCCESS);
    }
    irp->IssueContext = nullptr;
    FreeIrp(irp);
    // The event may be the file object's own: it is set while the pending count still holds the
    // file, and the count is the last thing of the file touched here.
    if (resultEvent) KeSetEvent(resultEvent, IO_NO_INCREMENT, FALSE);
    if (file) {
        std::lock_guard lk(kernel_.Sched().Lock());
        if (--file->pendingCount == 0 && file->closer) kernel_.Sched().Wake(file->closer, STATUS_SUCCESS);
    }
    if (owned) delete context;
    else KeSetEvent(&context->completion, IO_NO_INCREMENT, FALSE);
}

NTSTATUS IoManager::OpenFile(const std::u16string& path, ACCESS_MASK access, bool overlapped, Caller caller,
                             FileRecord** out) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "CreateFile");
    std::u16string rest;
    PDEVICE_OBJECT device = Resolve(path, &rest);
    if (!device) return STATUS_OBJECT_NAME_NOT_FOUND;
    auto* record = static_cast<DeviceRecord*>(device->PlatformObject);
    // A secure-open device guards every name below it; otherwise only the device itself.
    if ((rest.empty() || record->secureOpen) && !CallerMayOpen(*record, caller, access)) return STATUS_ACCESS_DENIED;
    return CreateFileObject(device, rest, MapGenericAccess(access), overlapped, nullptr, out);
}

NTSTATUS IoManager::OpenRelativeFile(FileRecord* related, const std::u16string& name, ACCESS_MASK access,
                                     bool overlapped, FileRecord** out) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "CreateFile");
    if (!related) return STATUS_INVALID_HANDLE;
    ReferenceFile(related);  // the new file object holds the one it was opened relative to
    const NTSTATUS status =
        CreateFileObject(related->file.DeviceObject, name, MapGenericAccess(access), overlapped, related, out);
    if (!NT_SUCCESS(status)) DereferenceFile(related);
    return status;
}

NTSTATUS IoManager::CreateFileObject(PDEVICE_OBJECT device, const std::u16string& name, ACCESS_MASK granted,
                                     bool overlapped, FileRecord* related, FileRecord** out) {
    auto* file = new FileRecord{};
    file->granted = granted;
    file->overlapped = overlapped;
    file->related = related;
    file->file.Type = 5;
    file->file.Size = sizeof(FILE_OBJECT);
    file->file.DeviceObject = device;
    file->file.RelatedFileObject = related ? &related->file : nullptr;
    file->file.Flags = overlapped ? 0 : FO_SYNCHRONOUS_IO;
    file->file.PlatformObject = file;
    KeInitializeEvent(&file->file.Event, NotificationEvent, FALSE);
    KeInitializeEvent(&file->serialLock, SynchronizationEvent, TRUE);
    auto* nameBuffer = new WCHAR[name.size() + 1];
    std::memcpy(nameBuffer, name.data(), name.size() * sizeof(WCHAR));
    nameBuffer[name.size()] = 0;
    file->file.FileName.Buffer = nameBuffer;
    file->file.FileName.Length = USHORT(name.size() * sizeof(WCHAR));
    file->file.FileName.MaximumLength = USHORT(file->file.FileName.Length + sizeof(WCHAR));

    PIRP irp = AllocateIrp(TopOfStack(device)->StackSize);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_CREATE;
    stack->FileObject = &file->file;
    stack->Parameters.Create.DesiredAccess = granted;
    IO_STATUS_BLOCK result{};
    IssueContext context;
    context.resultBlock = &result;
    NTSTATUS status = IssueAndWait(file, irp, &context, true);
    if (!NT_SUCCESS(status)) {
        delete[] nameBuffer;
        delete file;
        return status;
    }
    ReferenceDevice(device);  // the open file object holds its device until IRP_MJ_CLOSE
    {
        std::lock_guard lk(lock_);
        ++openFiles_[device];
    }
    *out = file;
    return status;
}

void IoManager::SendCloseRequest(FileRecord* file, UCHAR major) {
    PIRP irp = AllocateIrp(TopOfStack(file->file.DeviceObject)->StackSize);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->FileObject = &file->file;
    IO_STATUS_BLOCK result{};
    IssueContext context;
    context.resultBlock = &result;
    IssueAndWait(file, irp, &context, true);
}

void IoManager::CloseFile(FileRecord* file) {
    {
        std::lock_guard lk(lock_);
        file->cleanedUp = true;
    }
    SendCloseRequest(file, IRP_MJ_CLEANUP);
    // Requests still pending on the file: the driver's cleanup should have finished them.
    SimThread* self = Scheduler::Current();
    {
        std::unique_lock lk(kernel_.Sched().Lock());
        while (file->pendingCount > 0) {
            file->closer = self;
            self->ioWaiting = true;
            kernel_.Sched().Block(lk, "the requests still pending on a closed handle of " + DeviceName(file->file.DeviceObject));
            self->ioWaiting = false;
        }
        file->closer = nullptr;
    }
    DereferenceFile(file);
}

void IoManager::ReferenceFile(FileRecord* file) {
    std::lock_guard lk(lock_);
    ++file->references;
}

void IoManager::DereferenceFile(FileRecord* file) {
    bool last;
    {
        std::lock_guard lk(lock_);
        if (file->references <= 0) BugCheck(REFERENCE_BY_POINTER, "a file object dereferenced more often than referenced");
        last = --file->references == 0;
    }
    if (last) ReleaseFile(file);
}

// IRP_MJ_CLOSE and the record's end; then the related object's, when this one held its last reference.
void IoManager::ReleaseFile(FileRecord* file) {
    while (file) {
        SendCloseRequest(file, IRP_MJ_CLOSE);
        FileRecord* related = file->related;
        PDEVICE_OBJECT device = file->file.DeviceObject;
        delete[] file->file.FileName.Buffer;
        delete file;
        {
            std::lock_guard lk(lock_);
            if (--openFiles_[device] == 0) openFiles_.erase(device);
        }
        DereferenceDevice(device);
        file = nullptr;
        if (related) {
            std::lock_guard lk(lock_);
            if (--related->references == 0) file = related;
        }
    }
    RunClosedStackWatches();
}

bool IoManager::FilesOpenOnStackLocked(PDEVICE_OBJECT bottom) const {
    for (PDEVICE_OBJECT d = bottom; d; d = d->AttachedDevice)
        if (openFiles_.count(d)) return true;
    return false;
}

void IoManager::WhenStackClosed(PDEVICE_OBJECT bottom, const std::string& name, std::function<void()> then) {
    {
        std::lock_guard lk(lock_);
        if (FilesOpenOnStackLocked(bottom)) {
            stackWatches_.push_back({bottom, name, std::move(then)});
            return;
        }
    }
    RunAsSystem(name, std::move(then));
}

void IoManager::RunClosedStackWatches() {
    std::vector<StackWatch> due;
    {
        std::lock_guard lk(lock_);
        for (auto it = stackWatches_.begin(); it != stackWatches_.end();) {
            if (FilesOpenOnStackLocked(it->bottom)) {
                ++it;
                continue;
            }
            due.push_back(std::move(*it));
            it = stackWatches_.erase(it);
        }
    }
    for (StackWatch& watch : due) RunAsSystem(watch.name, std::move(watch.then));
}

// A synchronous handle's serial lock; false (lock released) once the file's cleanup has begun, as a
// request that waited for the lock while another thread closed the handle finds it closed.
bool IoManager::AcquireForRequest(FileRecord* file) {
    if (!file->overlapped) {
        DISPATCHER_HEADER* header = &file->serialLock.Header;
        WaitForObjects(1, &header, WaitAny, nullptr, "the serial lock of a synchronous handle");
    }
    bool closed;
    {
        std::lock_guard lk(lock_);
        closed = file->cleanedUp;
    }
    if (closed && !file->overlapped) KeSetEvent(&file->serialLock, IO_NO_INCREMENT, FALSE);
    return !closed;
}

NTSTATUS IoManager::DeviceControl(FileRecord* file, ULONG code, PVOID input, ULONG inputLength, PVOID output,
                                  ULONG outputLength, IO_STATUS_BLOCK* resultBlock, PKEVENT resultEvent,
                                  std::shared_ptr<void> eventOwner) {
    RequireIrqlAtMost(PASSIVE_LEVEL, "DeviceIoControl");
    const ULONG access = (code >> 14) & 3;
    if (((access & FILE_READ_ACCESS) && !(file->granted & FILE_READ_DATA)) ||
        ((access & FILE_WRITE_ACCESS) && !(file->granted & FILE_WRITE_DATA)))
        return STATUS_ACCESS_DENIED;
    const ULONG method = METHOD_FROM_CTL_CODE(code);
    std::vector<UCHAR> systemBuffer;
    if (method != METHOD_NEITHER) {
        const ULONG systemSize = method == METHOD_BUFFERED ? std::max(inputLength, outputLength) : inputLength;
        const NTSTATUS captured = CaptureBuffers(kernel_.UserMemory(), input, inputLength, output, outputLength,
                                                 systemSize, method != METHOD_IN_DIRECT, &systemBuffer);
        if (!NT_SUCCESS(captured)) return captured;
    }
    const bool synchronous = !file->overlapped;
    if (!AcquireForRequest(file)) return STATUS_FILE_CLOSED;

    PIRP irp = AllocateIrp(TopOfStack(file->file.DeviceObject)->StackSize);
    auto* context = new IssueContext;
    context->method = method;
    IO_STATUS_BLOCK localResult{};
    context->resultBlock = synchronous ? &localResult : resultBlock;
    context->resultEvent = synchronous ? nullptr : (resultEvent ? resultEvent : &file->file.Event);
    if (!synchronous && resultEvent) context->resultEventOwner = std::move(eventOwner);
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = IRP_MJ_DEVICE_CONTROL;
    stack->FileObject = &file->file;
    stack->Parameters.DeviceIoControl.IoControlCode = code;
    stack->Parameters.DeviceIoControl.InputBufferLength = inputLength;
    stack->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    if (method == METHOD_NEITHER) {
        stack->Parameters.DeviceIoControl.Type3InputBuffer = input;
        irp->UserBuffer = output;
    } else if (method == METHOD_BUFFERED) {
        // One system buffer of max(in, out) bytes, copied back on completion.
        context->systemBuffer = std::move(systemBuffer);
        irp->AssociatedIrp.SystemBuffer = context->systemBuffer.empty() ? nullptr : context->systemBuffer.data();
        irp->UserBuffer = output;
        context->userOutput = output;
        context->userOutputLength = outputLength;
    } else {
        // Direct: the input goes through the system buffer, the output buffer is described by an
        // MDL whose pages stay locked until the request completes; nothing is copied back.
        context->systemBuffer = std::move(systemBuffer);
        irp->AssociatedIrp.SystemBuffer = context->systemBuffer.empty() ? nullptr : context->systemBuffer.data();
        irp->UserBuffer = output;
        if (output && outputLength) {
            context->mdl = std::make_unique<MDL>();
            DescribeBuffer(context->mdl.get(), output, outputLength);
            irp->MdlAddress = context->mdl.get();
        }
    }
    std::unique_ptr<IssueContext> ownedForSync(synchronous ? context : nullptr);
    NTSTATUS status = IssueAndWait(file, irp, context, synchronous);
    if (synchronous) {
        *resultBlock = localResult;
        KeSetEvent(&file->serialLock, IO_NO_INCREMENT, FALSE);
        return localResult.Status;
    }
    return status;
}

NTSTATUS IoManager::ReadWrite(FileRecord* file, UCHAR major, PVOID buffer, ULONG length, IO_STATUS_BLOCK* resultBlock,
                              PKEVENT resultEvent, std::shared_ptr<void> eventOwner) {
    std::vector<UCHAR> systemBuffer;
    const NTSTATUS captured = major == IRP_MJ_WRITE
                                  ? CaptureBuffers(kernel_.UserMemory(), buffer, length, nullptr, 0, length, true, &systemBuffer)
                                  : CaptureBuffers(kernel_.UserMemory(), nullptr, 0, buffer, length, length, true, &systemBuffer);
    if (!NT_SUCCESS(captured)) return captured;
    const bool synchronous = !file->overlapped;
    if (!AcquireForRequest(file)) return STATUS_FILE_CLOSED;
    PIRP irp = AllocateIrp(TopOfStack(file->file.DeviceObject)->StackSize);
    auto* context = new IssueContext;
    IO_STATUS_BLOCK localResult{};
    context->resultBlock = synchronous ? &localResult : resultBlock;
    context->resultEvent = synchronous ? nullptr : (resultEvent ? resultEvent : &file->file.Event);
    if (!synchronous && resultEvent) context->resultEventOwner = std::move(eventOwner);
    context->systemBuffer = std::move(systemBuffer);
    if (major == IRP_MJ_READ) {
        context->userOutput = buffer;
        context->userOutputLength = length;
    }
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->FileObject = &file->file;
    stack->Parameters.Read.Length = length;
    irp->AssociatedIrp.SystemBuffer = length ? context->systemBuffer.data() : nullptr;
    irp->UserBuffer = buffer;
    std::unique_ptr<IssueContext> ownedForSync(synchronous ? context : nullptr);
    NTSTATUS status = IssueAndWait(file, irp, context, synchronous);
    if (synchronous) {
        *resultBlock = localResult;
        KeSetEvent(&file->serialLock, IO_NO_INCREMENT, FALSE);
        return localResult.Status;
    }
    return status;
}

namespace {

// Cancels every request of `thread` that `match` selects and waits until they have completed.
template <typename Match>
void CancelAndDrain(Kernel& kernel, IoManager& io, SimThread* thread, Match match, const std::string& what) {
    std::unique_lock lk(kernel.Sched().Lock());
    std::vector<PIRP> attempted;
    while (true) {
        std::vector<PIRP> batch;
        bool pending = false;
        for (PLIST_ENTRY e = thread->irpList.Flink; e != &thread->irpList; e = e->Flink) {
            PIRP irp = CONTAINING_RECORD(e, IRP, ThreadListEntry);
            if (!match(irp)) continue;
            pending = true;
            if (std::find(attempted.begin(), attempted.end(), irp) != attempted.end()) continue;
            HoldIrp(irp);
            batch.push_back(irp);
        }
        if (!pending) return;
        if (batch.empty()) {
            thread->ioWaiting = true;
            kernel.Sched().Block(lk, what);
            thread->ioWaiting = false;
            continue;
        }
        lk.unlock();
        for (PIRP irp : batch) io.CancelIrp(irp);
        lk.lock();
        for (PIRP irp : batch) {
            ReleaseIrp(irp);
            attempted.push_back(irp);
        }
    }
}

}  // namespace

void IoManager::CancelThreadRequests(FileRecord* file) {
    SimThread* self = Scheduler::Current();
    CancelAndDrain(
        kernel_, *this, self, [file](PIRP irp) { return irp->Tail.Overlay.OriginalFileObject == &file->file; },
        "CancelIo: the cancelled requests to complete");
}

void IoManager::ThreadEnding(SimThread* thread) {
    CancelAndDrain(
        kernel_, *this, thread, [](PIRP) { return true; },
        "the end of the thread: its cancelled requests to complete");
}

}  // namespace pf

PVOID MmGetSystemAddressForMdlSafe(PMDL mdl, ULONG) {
    pf::RequireIrqlAtMost(DISPATCH_LEVEL, "MmGetSystemAddressForMdlSafe");
    return mdl->MappedSystemVa;
}
