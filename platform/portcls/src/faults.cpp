/*
 * Holds one-shot failure switches: a FailNext function arms a status, and the matching Take
 * function, called from PortCls code, hands that status out once and disarms it. The port-creation
 * and port-initialisation switches keep a list keyed by class id, so several classes, or one class
 * several times, can be armed at once, and each take consumes the earliest entry for its class.
 * The other three switches hold at most one status, and a second arm overwrites the first. One
 * mutex guards all of the state, and ClearFaults disarms everything.
 */
#include "faults.h"

#include <mutex>
#include <optional>
#include <vector>

#include "pf/portcls_state.h"

namespace pf::portcls {

namespace {

struct ClassFault {
    GUID classId;
    NTSTATUS status;
};

struct Faults {
    std::mutex lock;
    std::vector<ClassFault> newPort;
    std::vector<ClassFault> portInit;
    std::optional<NTSTATUS> powerManagement;
    std::optional<NTSTATUS> interruptSync;
    std::optional<NTSTATUS> interruptConnect;
};

Faults& State() {
    static Faults faults;
    return faults;
}

// Takes the mutex itself, so callers must not already hold it. When nothing is armed it returns
// false and leaves *status untouched.
bool TakeOnce(std::optional<NTSTATUS>& fault, NTSTATUS* status) {
    std::lock_guard lk(State().lock);
    if (!fault) return false;
    *status = *fault;
    fault.reset();
    return true;
}

// Expects the caller to hold the mutex. It scans from the front: with {A,x},{B,y},{A,z} armed, a
// take for A yields x and leaves {B,y},{A,z}.
bool TakeClassFault(std::vector<ClassFault>& faults, REFCLSID classId, NTSTATUS* status) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->classId == classId) {
            *status = it->status;
            faults.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

void FailNextNewPort(REFCLSID classId, NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().newPort.push_back({classId, status});
}

void FailNextPortInit(REFCLSID classId, NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().portInit.push_back({classId, status});
}

void FailNextAdapterPowerManagement(NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().powerManagement = status;
}

void FailNextInterruptSync(NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().interruptSync = status;
}

void FailNextInterruptConnect(NTSTATUS status) {
    std::lock_guard lk(State().lock);
    State().interruptConnect = status;
}

void ClearFaults() {
    std::lock_guard lk(State().lock);
    State().interruptSync.reset();
    State().interruptConnect.reset();
    State().newPort.clear();
    State().portInit.clear();
    State().powerManagement.reset();
}

bool TakeNewPortFault(REFCLSID classId, NTSTATUS* status) {
    std::lock_guard lk(State().lock);
    return TakeClassFault(State().newPort, classId, status);
}

bool TakePortInitFault(REFCLSID classId, NTSTATUS* status) {
    std::lock_guard lk(State().lock);
    return TakeClassFault(State().portInit, classId, status);
}

bool TakeAdapterPowerManagementFault(NTSTATUS* status) { return TakeOnce(State().powerManagement, status); }
bool TakeInterruptSyncFault(NTSTATUS* status) { return TakeOnce(State().interruptSync, status); }
bool TakeInterruptConnectFault(NTSTATUS* status) { return TakeOnce(State().interruptConnect, status); }

}  // namespace pf::portcls
