// Keeps the real-time machine's host CPU from idling.
//
// On a virtualised host a CPU that has nothing to run halts, and the host gives it back only some
// time after its next timer or wake is due: a wait on the real-time clock then ends up to
// milliseconds late, where the same wait on a CPU that never halted ends within tens of
// microseconds. While a real-time machine runs, a host thread at SCHED_IDLE spins on the machine's
// CPU: every machine thread preempts it at once, and the CPU never halts. It costs that CPU's idle
// time, and no other thread's time (though a hardware sibling of that CPU shares its core with the
// spin).
#pragma once

#include <atomic>
#include <thread>

namespace pf {

class HostCpuKeeper {
public:
    HostCpuKeeper();   // starts the spinning thread
    ~HostCpuKeeper();  // ends it
    HostCpuKeeper(const HostCpuKeeper&) = delete;
    HostCpuKeeper& operator=(const HostCpuKeeper&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Whether a keeper spins now on the machine's CPU at SCHED_IDLE.
bool HostCpuKept();
// The host CPU time every keeper of the process has spun so far, for figures of the process's CPU
// time that leave it out.
double HostCpuKeeperSeconds();

}  // namespace pf
