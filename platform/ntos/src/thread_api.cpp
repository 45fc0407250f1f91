// System threads, kernel handles and object references.
#include "ntos/ob.h"
#include "pf/bugcheck.h"
#include "pf/dispatcher.h"
#include "pf/driver_leftovers.h"
#include "pf/host_priority.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "pf/object_table.h"
#include "pf/service_faults.h"

namespace pf {

// Handles count up by 4 from next_, and Close does not give values back for reuse.
HANDLE ObjectTable::Insert(PVOID object, ObjectKind kind) {
    std::lock_guard lk(lock_);
    ULONG_PTR h = next_;
    next_ += 4;
    entries_[h] = {object, kind};
    return reinterpret_cast<HANDLE>(h);
}

// On failure, object and kind are left untouched.
bool ObjectTable::Lookup(HANDLE handle, PVOID* object, ObjectKind* kind) {
    std::lock_guard lk(lock_);
    auto it = entries_.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == entries_.end()) return false;
    *object = it->second.first;
    *kind = it->second.second;
    return true;
}

bool ObjectTable::Close(HANDLE handle) {
    std::lock_guard lk(lock_);
    return entries_.erase(reinterpret_cast<ULONG_PTR>(handle)) > 0;
}

std::size_t ObjectTable::Count() {
    std::lock_guard lk(lock_);
    return entries_.size();
}

}  // namespace pf

// These type values are only compared for identity in ObReferenceObjectByHandle and are never
// dereferenced in this file.
POBJECT_TYPE PsThreadType = reinterpret_cast<POBJECT_TYPE>(1);
POBJECT_TYPE ExEventObjectType = reinterpret_cast<POBJECT_TYPE>(2);

NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG, POBJECT_ATTRIBUTES, HANDLE, PCLIENT_ID clientId,
                              PKSTART_ROUTINE startRoutine, PVOID startContext) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "PsCreateSystemThread");
    // An armed fault makes this call fail with that status before any thread is started.
    if (NTSTATUS fault; pf::TakeSystemThreadCreationFault(&fault)) return fault;
    auto& kernel = pf::CurrentKernel();
    pf::SimThread* thread = kernel.Sched().StartThread("system thread", true, [startRoutine, startContext] {
        NTSTATUS exitStatus = STATUS_SUCCESS;
        // PsTerminateSystemThread throws ThreadExit. It is caught here first so that its status
        // reaches the owned-mutex check below.
        try {
            startRoutine(startContext);
        } catch (const pf::ThreadExit& exit) {
            exitStatus = exit.status;
        }
        pf::SimThread* self = pf::Scheduler::Current();
        // Ending a system thread at raised IRQL, or with a spin lock held, stops the machine.
        if (self->irql != PASSIVE_LEVEL || self->spinLocksHeld)
            pf::BugCheck(IRQL_GT_ZERO_AT_SYSTEM_SERVICE, "a system thread ended above PASSIVE_LEVEL", self->irql);
        int owned;
        {
            // The owned-mutex count is read under the scheduler lock, as OwnedMutexCountLocked
            // expects.
            std::lock_guard lk(pf::CurrentKernel().Sched().Lock());
            owned = pf::OwnedMutexCountLocked(self);
        }
        if (owned)
            pf::BugCheck(SYSTEM_EXIT_OWNED_MUTEX,
                         "a system thread ended while it owns " + std::to_string(owned) + " mutex(es)", ULONG_PTR(owned),
                         ULONG_PTR(exitStatus));
    });
    kernel.Io().SystemThreadCreated(thread);
    *threadHandle = kernel.Io().Handles().Insert(static_cast<KTHREAD*>(thread), pf::ObjectKind::Thread);
    // The new handle is noted as held, with the caller's address and a description of what was
    // left open.
    pf::NoteHeld(pf::Holding::Handle, pf::KeyOf(*threadHandle), __builtin_return_address(0),
                 "a kernel handle open (a system thread)");
    if (clientId) {
        clientId->UniqueProcess = reinterpret_cast<HANDLE>(4);
        // The thread part of the client id is the thread object's pointer, the same value that
        // PsGetCurrentThreadId returns.
        clientId->UniqueThread = static_cast<KTHREAD*>(thread);
    }
    return STATUS_SUCCESS;
}

// Never returns. In a system thread, the throw unwinds to the body set up in PsCreateSystemThread.
NTSTATUS PsTerminateSystemThread(NTSTATUS status) { throw pf::ThreadExit{status}; }

PETHREAD PsGetCurrentThread() { return KeGetCurrentThread(); }
HANDLE PsGetCurrentThreadId() { return KeGetCurrentThread(); }

PKTHREAD KeGetCurrentThread() { return pf::Scheduler::Current(); }

KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority) {
    auto* t = static_cast<pf::SimThread*>(thread);
    // The previous priority is returned after the new one is applied.
    KPRIORITY old = t->priority;
    t->priority = priority;
    pf::ApplyHostPriority(t);  // real-time priorities get real-time host scheduling on the real-time clock
    return old;
}

KPRIORITY KeQueryPriorityThread(PKTHREAD thread) { return static_cast<pf::SimThread*>(thread)->priority; }

KPROCESSOR_MODE ExGetPreviousMode() {
    pf::SimThread* t = pf::Scheduler::Current();
    // A host thread that is not simulated counts as kernel mode.
    return t ? t->previousMode : KPROCESSOR_MODE(KernelMode);
}

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK, POBJECT_TYPE type, KPROCESSOR_MODE, PVOID* object,
                                   PVOID) {
    if (NTSTATUS fault; pf::TakeObjectReferenceFault(&fault)) return fault;
    PVOID found;
    pf::ObjectKind kind;
    if (!pf::CurrentKernel().Io().Handles().Lookup(handle, &found, &kind)) return STATUS_INVALID_HANDLE;
    // Only these two types are checked. Any other type, null included, accepts a handle of any
    // kind.
    if (type == PsThreadType && kind != pf::ObjectKind::Thread) return STATUS_OBJECT_TYPE_MISMATCH;
    if (type == ExEventObjectType && kind != pf::ObjectKind::Event) return STATUS_OBJECT_TYPE_MISMATCH;
    *object = found;
    // A successful lookup takes a reference that ObDereferenceObject must give back.
    pf::ReferenceObject(found, __builtin_return_address(0));
    return STATUS_SUCCESS;
}

namespace pf {
// Threads and events live as long as the machine, so a reference keeps nothing alive here; it is
// counted all the same, so that one taken and never released shows at the driver's unload, and a
// release without a reference stops the machine as the object manager does.
void ReferenceObject(PVOID object, const void* caller) {
    NoteHeld(Holding::Reference, KeyOf(object), caller, "a reference on the object at " + KeyOf(object) + " not released");
}
}  // namespace pf

void ObReferenceObject(PVOID object) { pf::ReferenceObject(object, __builtin_return_address(0)); }

void ObDereferenceObject(PVOID object) {
    // If NoteGiven fails, no reference on this object was noted.
    if (!pf::NoteGiven(pf::Holding::Reference, pf::KeyOf(object)))
        pf::BugCheck(REFERENCE_BY_POINTER, "ObDereferenceObject of the object at " + pf::KeyOf(object) +
                                               ", which holds no reference that ObReferenceObject took",
                     reinterpret_cast<ULONG_PTR>(object));
}

NTSTATUS ZwClose(HANDLE handle) {
    return pf::CurrentKernel().Io().CloseKernelHandle(handle) ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
}

NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable, PLARGE_INTEGER timeout) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwWaitForSingleObject");
    PVOID object;
    pf::ObjectKind kind;
    if (!pf::CurrentKernel().Io().Handles().Lookup(handle, &object, &kind)) return STATUS_INVALID_HANDLE;
    // The handle is turned into its object pointer, which is then waited on in kernel mode.
    return KeWaitForSingleObject(object, Executive, KernelMode, alertable, timeout);
}
