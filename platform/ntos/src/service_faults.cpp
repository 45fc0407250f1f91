/*
 * Holds one pending failure status per service under a shared lock. A Fail call arms it, and the
 * matching Take returns it once and clears it, so only the next call of that service fails.
 */
#include "pf/service_faults.h"

#include <mutex>
#include <optional>

namespace pf {
namespace {

struct Faults {
    std::mutex lock;
    std::optional<NTSTATUS> systemThread;
    std::optional<NTSTATUS> objectReference;
};

Faults& State() {
    static Faults faults;
    return faults;
}

// Leaves status untouched when nothing is armed.
bool Take(std::optional<NTSTATUS>& fault, NTSTATUS* status) {
    std::lock_guard lk(State().lock);
    if (!fault) return false;
    *status = *fault;
    fault.reset();
    return true;
}

}  // namespace

void FailNextSystemThreadCreation(NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().systemThread = status;
}

void FailNextObjectReference(NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().objectReference = status;
}

void ClearServiceFaults() {
    std::lock_guard lk(State().lock);
    State().systemThread.reset();
    State().objectReference.reset();
}

bool TakeSystemThreadCreationFault(NTSTATUS* status) { return Take(State().systemThread, status); }
bool TakeObjectReferenceFault(NTSTATUS* status) { return Take(State().objectReference, status); }

}  // namespace pf
