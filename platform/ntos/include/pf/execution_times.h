// How long each driver keeps a processor from running threads, as audio users measure it on
// Windows: per driver, the longest stretch at DISPATCH_LEVEL or above, the longest interrupt service
// routine and the longest DPC, in machine time (100 ns units). A driver is the module its code lives
// in: the code that raised the IRQL or took the spin lock, the ISR or DPC routine. The figures live
// from the making of the machine's kernel (or the last reset) on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ntos/ke.h"

namespace pf {

struct DriverExecutionTimes {
    std::string driver;             // the module's file name without "lib" and ".so"
    LONGLONG longestElevated = 0;   // at DISPATCH_LEVEL or above, from the raise to the return below
    LONGLONG longestIsr = 0;
    LONGLONG longestDpc = 0;
};

enum class ExecutionKind { Elevated, Isr, Dpc };

// Every driver that ran at DISPATCH_LEVEL or above, by name.
std::vector<DriverExecutionTimes> ExecutionTimes();
// One driver's figures (zero when it never ran there).
DriverExecutionTimes ExecutionTimesOf(const std::string& driver);
void ResetExecutionTimes();
// Told of every finished stretch, ISR and DPC, in the thread that ran it (a watchdog's hook; null:
// none). It must not raise the IRQL or take a spin lock.
void SetExecutionObserver(std::function<void(ExecutionKind kind, const std::string& driver, LONGLONG ticks)> observer);
// How long the calling thread has been at DISPATCH_LEVEL or above (0 below it).
LONGLONG CurrentElevatedTicks();

// The layer's side: the driver of a code address, and the notes.
std::string DriverOfCode(const void* code);
void NoteExecution(ExecutionKind kind, const void* code, LONGLONG ticks);
// Called by the IRQL routines on a change of the calling thread's IRQL; `code` is the caller that
// raised it.
void NoteIrqlChange(KIRQL from, KIRQL to, const void* code);

}  // namespace pf
