/*
 * Keeps, for each driver, the longest ISR, DPC and raised-IRQL run seen, naming the driver after
 * the shared-object file that holds the code. NoteIrqlChange times each thread's stretch at
 * DISPATCH_LEVEL or above, and ending a stretch feeds NoteExecution. NoteExecution updates the
 * maxima, calls the observer outside the lock and passes the run to the kernel's watchdog.
 * NoteSpinWait moves a stretch's start forward so time spent spinning for a lock is left out.
 */
#include "pf/execution_times.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "pf/kernel.h"
#include "pf/spin_wait.h"

namespace pf {
namespace {

struct State {
    std::mutex lock;
    std::map<std::string, DriverExecutionTimes> drivers;
    // Caches each address's driver name, so dladdr runs once per address.
    std::map<const void*, std::string> names;  // code address -> driver, as found
    std::function<void(ExecutionKind, const std::string&, LONGLONG)> observer;
};

State& Times() {
    static State state;
    return state;
}

// The calling thread's current stretch at DISPATCH_LEVEL or above.
struct Stretch {
    LONGLONG start = -1;
    const void* code = nullptr;
};
thread_local Stretch t_stretch;
thread_local LONGLONG t_spinTicks = 0;

LONGLONG Now() { return CurrentKernel().Sched().Now(); }

// "/lib/x/libfoo.so.1" gives "foo"; an address in no file gives "unknown".
std::string ModuleName(const void* code) {
    Dl_info info{};
    if (!code || !dladdr(code, &info) || !info.dli_fname) return "unknown";
    std::string name = info.dli_fname;
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.rfind("lib", 0) == 0) name.erase(0, 3);
    if (const auto so = name.find(".so"); so != std::string::npos) name.erase(so);
    return name;
}

}  // namespace

std::string DriverOfCode(const void* code) {
    State& s = Times();
    {
        std::lock_guard lk(s.lock);
        if (auto it = s.names.find(code); it != s.names.end()) return it->second;
    }
    // dladdr runs without the lock; if two threads resolve the same address, emplace keeps the
    // first name.
    std::string name = ModuleName(code);
    std::lock_guard lk(s.lock);
    s.names.emplace(code, name);
    return name;
}

void NoteExecution(ExecutionKind kind, const void* code, LONGLONG ticks) {
    const std::string driver = DriverOfCode(code);
    State& s = Times();
    std::function<void(ExecutionKind, const std::string&, LONGLONG)> observer;
    {
        std::lock_guard lk(s.lock);
        DriverExecutionTimes& d = s.drivers[driver];
        d.driver = driver;
        LONGLONG& longest = kind == ExecutionKind::Isr ? d.longestIsr : kind == ExecutionKind::Dpc ? d.longestDpc : d.longestElevated;
        if (ticks > longest) longest = ticks;
        // The observer is copied so it runs after the lock is dropped.
        observer = s.observer;
    }
    if (observer) observer(kind, driver, ticks);
    if (Kernel* kernel = CurrentKernelOrNull()) kernel->Watchdog().Executed(kind, code, ticks);
}

void NoteIrqlChange(KIRQL from, KIRQL to, const void* code) {
    if (from < DISPATCH_LEVEL && to >= DISPATCH_LEVEL) {
        // A stretch starts only when the IRQL crosses up to DISPATCH_LEVEL; changes between levels
        // at or above it leave it running.
        t_stretch = {Now(), code};
    } else if (from >= DISPATCH_LEVEL && to < DISPATCH_LEVEL && t_stretch.start >= 0) {
        const Stretch done = t_stretch;
        t_stretch = {};
        NoteExecution(ExecutionKind::Elevated, done.code, Now() - done.start);
    }
}

void NoteSpinWait(LONGLONG ticks) {
    if (ticks <= 0) return;
    t_spinTicks += ticks;
    // Moving the start by the spin time keeps that time out of the stretch, while t_spinTicks
    // keeps the thread's running total.
    if (t_stretch.start >= 0) t_stretch.start += ticks;
    CreditSpinWaitToRoutine(ticks);
}

LONGLONG SpinWaitTicks() { return t_spinTicks; }

// Zero when the calling thread is below DISPATCH_LEVEL.
LONGLONG CurrentElevatedTicks() { return t_stretch.start >= 0 ? Now() - t_stretch.start : 0; }

std::vector<DriverExecutionTimes> ExecutionTimes() {
    State& s = Times();
    std::lock_guard lk(s.lock);
    std::vector<DriverExecutionTimes> all;
    for (const auto& [name, times] : s.drivers) all.push_back(times);
    return all;
}

DriverExecutionTimes ExecutionTimesOf(const std::string& driver) {
    State& s = Times();
    std::lock_guard lk(s.lock);
    auto it = s.drivers.find(driver);
    if (it != s.drivers.end()) return it->second;
    DriverExecutionTimes none;
    none.driver = driver;
    return none;
}

void ResetExecutionTimes() {
    State& s = Times();
    std::lock_guard lk(s.lock);
    // Clears only the per-driver maxima; the name cache and the observer stay.
    s.drivers.clear();
}

void SetExecutionObserver(std::function<void(ExecutionKind, const std::string&, LONGLONG)> observer) {
    State& s = Times();
    std::lock_guard lk(s.lock);
    s.observer = std::move(observer);
}

}  // namespace pf
