// Host scheduling for the machine's threads.
//
// On the real-time clock a period is only as punctual as the host threads that carry it, so the
// Windows priorities that promise punctuality get host scheduling that keeps it: a thread at
// time-critical priority (15) or in the real-time range (16 to 31) runs SCHED_FIFO where the host
// permits it (FIFO priority 1 + priority - 15), otherwise at nice -20 where that is permitted,
// otherwise unchanged. The platform's own threads that stand for hardware and interrupt levels
// (the clock thread, the interrupt thread, the DPC thread) run above every such thread, as the card,
// interrupts and DPCs come before any thread on Windows. The simulated PC has one processor, and on
// the real-time clock its host threads share one host CPU (the one the machine started on): a wake
// is then a switch on that CPU, not a hand-off to another one, which on a busy or virtualised host
// costs far more and comes far later. On the virtual clock simulated time does not depend on the
// host's scheduling, only the wall time a simulated second takes: there the machine's threads run
// SCHED_BATCH, under which a woken thread does not preempt its waker on a shared CPU. The waker
// runs on to its own wait, as on the one simulated processor, and the woken thread then finds the
// dispatcher lock free; otherwise each hand-off costs two more switches (the woken thread runs,
// finds the lock held, and waits again for it).
#pragma once

#include <string>

#include "ntos/ke.h"
#include "pf/scheduler.h"

namespace pf {

enum class HostPolicy { Unchanged, Normal, Nice, Fifo };

struct HostScheduling {
    HostPolicy policy = HostPolicy::Unchanged;
    int value = 0;  // the FIFO priority, or the nice value
};
// "SCHED_FIFO 2", "nice -20", "normal", "unchanged".
std::string Describe(const HostScheduling& scheduling);

// FIFO priorities of the platform's threads: the clock above interrupts above DPCs above threads.
inline constexpr int kClockThreadFifo = 50;
inline constexpr int kInterruptThreadFifo = 49;
inline constexpr int kDpcThreadFifo = 48;

// On one processor, code at DISPATCH_LEVEL or above is never preempted by a thread, and code at a
// device IRQL not by the interrupt it synchronises with. On the real-time clock the machine's host
// threads share one CPU, so a thread that raises its IRQL must also outrank, on the host, whatever
// could otherwise preempt it and then spin on the lock it holds (the DPC thread on a spin lock, the
// interrupt thread on an interrupt's lock): at DISPATCH_LEVEL it runs at the DPC thread's FIFO
// priority, above it at the interrupt thread's, and back below DISPATCH_LEVEL it gets its own
// scheduling again. Never lower than the thread's own. Called by the IRQL routines of the calling
// thread; nothing on the virtual clock.
void NoteHostIrql(SimThread& thread, KIRQL newIrql);

// Gives `thread` the host scheduling of its current priority (SimThread::priority); a thread that
// has not started on the host yet gets it when it starts. Returns what was used.
HostScheduling ApplyHostPriority(SimThread* thread);
// Called by the scheduler in a simulated thread's host thread when it starts.
void HostThreadStarted(SimThread* thread);
// Raises the calling host thread (one of the platform's own) to FIFO `fifo` on the real-time clock;
// on the virtual clock it runs SCHED_BATCH.
HostScheduling RaiseCurrentHostThread(const Scheduler& scheduler, int fifo);

// What a thread got for its priority; and what the latest thread raised to time-critical or
// real-time priority got (Unchanged before any).
HostScheduling HostSchedulingOf(const SimThread* thread);
// Pins the calling host thread to the real-time machine's CPU (the first thread to ask picks it).
void PinCurrentHostThreadToMachineCpu();
// The host CPU the real-time machine's threads share; -1 before any, or when pinning was refused.
int MachineHostCpu();
HostScheduling TimeCriticalHostScheduling();
// What the latest of the platform's own threads got (Unchanged before any, and on the virtual clock).
HostScheduling PlatformHostScheduling();

}  // namespace pf
