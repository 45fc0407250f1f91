/*
 * Stops the simulated machine the way Windows bug-checks. BugCheck writes a STOP report to stderr
 * and aborts the process. The report holds the code, its four parameters, the code's name, the
 * current thread's name and a message. RequireIrqlAtMost and RequireMayWait are entry checks for
 * kernel services. They bug-check with IRQL_NOT_LESS_OR_EQUAL when the caller's IRQL or its held
 * spin locks rule the call out. KeBugCheckEx and KeBugCheck send a driver's own stops down the
 * same path.
 */
#include "pf/bugcheck.h"

#include <cstdio>
#include <cstdlib>

#include "pf/scheduler.h"
#include "pf/thread.h"

namespace pf {

namespace {
// Maps a stop code to the name printed in the report; any code not listed prints as the generic
// "BUGCHECK".
const char* BugCheckName(ULONG code) {
    switch (code) {
    case IRQL_NOT_GREATER_OR_EQUAL: return "IRQL_NOT_GREATER_OR_EQUAL";
    case IRQL_NOT_LESS_OR_EQUAL: return "IRQL_NOT_LESS_OR_EQUAL";
    case SPIN_LOCK_ALREADY_OWNED: return "SPIN_LOCK_ALREADY_OWNED";
    case SPIN_LOCK_NOT_OWNED: return "SPIN_LOCK_NOT_OWNED";
    case MULTIPLE_IRP_COMPLETE_REQUESTS: return "MULTIPLE_IRP_COMPLETE_REQUESTS";
    case CANCEL_STATE_IN_COMPLETED_IRP: return "CANCEL_STATE_IN_COMPLETED_IRP";
    case BAD_POOL_CALLER: return "BAD_POOL_CALLER";
    case SPECIAL_POOL_DETECTED_MEMORY_CORRUPTION: return "SPECIAL_POOL_DETECTED_MEMORY_CORRUPTION";
    case DRIVER_VERIFIER_DETECTED_VIOLATION: return "DRIVER_VERIFIER_DETECTED_VIOLATION";
    case DRIVER_VERIFIER_IOMANAGER_VIOLATION: return "DRIVER_VERIFIER_IOMANAGER_VIOLATION";
    case DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS:
        return "DRIVER_UNLOADED_WITHOUT_CANCELLING_PENDING_OPERATIONS";
    case IRQL_GT_ZERO_AT_SYSTEM_SERVICE: return "IRQL_GT_ZERO_AT_SYSTEM_SERVICE";
    case SYSTEM_THREAD_EXCEPTION_NOT_HANDLED: return "SYSTEM_THREAD_EXCEPTION_NOT_HANDLED";
    case DPC_WATCHDOG_VIOLATION: return "DPC_WATCHDOG_VIOLATION";
    case DRIVER_IRQL_NOT_LESS_OR_EQUAL: return "DRIVER_IRQL_NOT_LESS_OR_EQUAL";
    case SYSTEM_EXIT_OWNED_MUTEX: return "SYSTEM_EXIT_OWNED_MUTEX";
    case PAGE_FAULT_IN_NONPAGED_AREA: return "PAGE_FAULT_IN_NONPAGED_AREA";
    case APC_INDEX_MISMATCH: return "APC_INDEX_MISMATCH";
    case REFERENCE_BY_POINTER: return "REFERENCE_BY_POINTER";
    case SIMULATED_MACHINE_DEADLOCK: return "SIMULATED_MACHINE_DEADLOCK";
    default: return "BUGCHECK";
    }
}
}  // namespace

void BugCheck(ULONG code, const std::string& message, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4) {
    // Null for a host thread the scheduler never registered; the report then names the thread
    // "(host)".
    SimThread* thread = Scheduler::Current();
    std::fprintf(stderr,
                 "\n*** STOP: 0x%08X (0x%llX, 0x%llX, 0x%llX, 0x%llX)\n*** %s in thread \"%s\": %s\n",
                 code, static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2),
                 static_cast<unsigned long long>(p3), static_cast<unsigned long long>(p4), BugCheckName(code),
                 thread ? thread->Name().c_str() : "(host)", message.c_str());
    // std::abort need not flush streams, so the report is flushed first.
    std::fflush(stderr);
    std::abort();
}

void RequireIrqlAtMost(KIRQL highest, const char* routine) {
    SimThread* thread = Scheduler::Current();
    // A host thread with no simulated thread counts as PASSIVE_LEVEL, so it passes every limit.
    KIRQL irql = thread ? thread->irql : PASSIVE_LEVEL;
    if (irql > highest)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL,
                 std::string(routine) + " called at IRQL " + std::to_string(irql) + ", above " + std::to_string(highest),
                 irql, highest);
}

void RequireMayWait(const char* routine) {
    SimThread* thread = Scheduler::Current();
    // Host threads are not checked at all.
    if (!thread) return;
    // The spin lock test comes first, so a thread holding a lock at DISPATCH_LEVEL gets the lock
    // message. Its parameters are the IRQL and the count of locks held.
    if (thread->spinLocksHeld > 0)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL, std::string(routine) + " waits while the thread holds a spin lock",
                 thread->irql, thread->spinLocksHeld);
    // Any IRQL from DISPATCH_LEVEL up fails; for example, IRQL 2 stops here with 2 as the first
    // parameter.
    if (thread->irql >= DISPATCH_LEVEL)
        BugCheck(IRQL_NOT_LESS_OR_EQUAL,
                 std::string(routine) + " waits at IRQL " + std::to_string(thread->irql), thread->irql);
}

}  // namespace pf

void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4) {
    pf::BugCheck(code, "KeBugCheckEx called by a driver", p1, p2, p3, p4);
}
void KeBugCheck(ULONG code) { pf::BugCheck(code, "KeBugCheck called by a driver"); }
