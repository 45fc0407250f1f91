// The shutdown request between ExitWindowsEx and the machine (pf/shutdown.h).
#include <mutex>
#include <utility>

#include "ntos/ke.h"
#include "pf/kernel.h"
#include "pf/shutdown.h"

namespace pf {
namespace {

// Holds one request slot, so a later request replaces one not yet taken; `posted` is set by a
// request and cleared by a take.
struct Pending {
    std::mutex lock;
    std::optional<ShutdownRequest> request;
    KEVENT posted{};
    bool initialised = false;
};

Pending& ThePending() {
    static Pending pending;
    // Initialising under the lock makes the event set up exactly once, whichever function first
    // reaches it.
    std::lock_guard lk(pending.lock);
    if (!pending.initialised) {
        KeInitializeEvent(&pending.posted, NotificationEvent, FALSE);
        pending.initialised = true;
    }
    return pending;
}

}  // namespace

void RequestShutdown(const ShutdownRequest& request) {
    Pending& pending = ThePending();
    {
        std::lock_guard lk(pending.lock);
        pending.request = request;
    }
    // Set only after the request is stored, so a woken waiter finds it.
    KeSetEvent(&pending.posted, 0, FALSE);
}

std::optional<ShutdownRequest> TakeShutdownRequest() {
    Pending& pending = ThePending();
    std::lock_guard lk(pending.lock);
    KeClearEvent(&pending.posted);
    // Taking empties the slot; a second take returns nullopt.
    return std::exchange(pending.request, std::nullopt);
}

bool WaitForShutdownRequest(DWORD milliseconds) {
    Pending& pending = ThePending();
    LARGE_INTEGER timeout;
    // A negative value is a relative timeout in 100 ns units, so 1000 ms becomes -10,000,000;
    // 0xFFFFFFFF waits with no timeout.
    timeout.QuadPart = -LONGLONG(milliseconds) * 10'000;
    return KeWaitForSingleObject(&pending.posted, Executive, KernelMode, FALSE,
                                 milliseconds == 0xFFFFFFFF ? nullptr : &timeout) == STATUS_SUCCESS;
}

}  // namespace pf
