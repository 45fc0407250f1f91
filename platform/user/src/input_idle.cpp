// WaitForInputIdle: a program has finished its start (its windows created and painted) once one of
// its threads waits for input with nothing left to retrieve, paint messages included; anything
// that arrives for one of its threads makes it busy again until that thread has taken it, so a
// wait after injected input returns once the program has handled it.
#include "pf/user_wait.h"
#include "window_system.h"
#include "winuser.h"

namespace pf::user {

namespace {

KEVENT* IdleEventLocked(DWORD processId) {
    std::unique_ptr<KEVENT>& event = Sys().inputIdle[processId];
    if (!event) {
        event = std::make_unique<KEVENT>();
        KeInitializeEvent(event.get(), NotificationEvent, FALSE);
    }
    return event.get();
}

}  // namespace

void NoteInputIdleLocked(bool idle) {
    KEVENT* event = IdleEventLocked(CurrentProcess());
    if (idle) KeSetEvent(event, 0, FALSE);
    else KeResetEvent(event);
}

void NoteInputArrivedLocked(DWORD processId) {
    auto found = Sys().inputIdle.find(processId);
    if (found != Sys().inputIdle.end()) KeResetEvent(found->second.get());
}

}  // namespace pf::user

using namespace pf::user;

DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds) {
    const DWORD processId = GetProcessId(process);
    if (!processId) return WAIT_FAILED;
    WindowSystem& sys = Sys();
    DISPATCHER_HEADER* idle;
    {
        std::lock_guard lk(sys.lock);
        idle = &IdleEventLocked(processId)->Header;
    }
    const DWORD result = pf::UserWait(1, &idle, false, milliseconds, "WaitForInputIdle");
    return result == WAIT_OBJECT_0 ? 0 : result;
}
