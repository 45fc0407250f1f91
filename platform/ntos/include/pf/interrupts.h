// Interrupt lines and connected service routines. A card drives a level-triggered line; the
// interrupt thread runs every routine connected to an asserted line at its device IRQL under the
// interrupt's spin lock, again and again while the line stays asserted.
#pragma once

#include <map>
#include <vector>

#include "ntos/ke.h"

struct KINTERRUPT;
using PKINTERRUPT = KINTERRUPT*;
using PKSERVICE_ROUTINE = BOOLEAN (*)(PKINTERRUPT Interrupt, PVOID ServiceContext);
using PKSYNCHRONIZE_ROUTINE = BOOLEAN (*)(PVOID SynchronizeContext);

struct KINTERRUPT {
    PKSERVICE_ROUTINE ServiceRoutine;
    PVOID ServiceContext;
    KSPIN_LOCK SpinLock;
    PKSPIN_LOCK ActualLock;
    ULONG Vector;
    KIRQL Irql;
    KIRQL SynchronizeIrql;
    BOOLEAN ShareVector;
    BOOLEAN Connected;
};

namespace pf {

class Kernel;
class SimThread;

// The lock of an interrupt object, taken by the current thread at the interrupt's SynchronizeIrql
// (its service routine's pass, KeSynchronizeExecution, a stand-in of an interrupt-sync object).
void AcquireInterruptLock(PKSPIN_LOCK lock);
void ReleaseInterruptLock(PKSPIN_LOCK lock);

class InterruptController {
public:
    explicit InterruptController(Kernel& kernel);
    void Stop();

    void SetLine(ULONG vector, bool asserted);
    bool LineAsserted(ULONG vector);
    void Connect(PKINTERRUPT interrupt);
    void Disconnect(PKINTERRUPT interrupt);
    // Interrupts a line raised while no claiming routine was connected (a storm is masked, as the
    // interrupt controller of a PC masks an unclaimed level line).
    ULONG UnclaimedCount(ULONG vector);
    std::size_t ConnectedCount();
    bool ServicingLocked() const { return servicing_; }

private:
    void ThreadMain();

    Kernel& kernel_;
    SimThread* thread_ = nullptr;
    bool idle_ = false;
    bool servicing_ = false;
    std::vector<SimThread*> disconnectWaiters_;
    bool stop_ = false;
    std::map<ULONG, bool> lines_;
    std::map<ULONG, ULONG> unclaimed_;
    std::map<ULONG, bool> masked_;
    std::vector<PKINTERRUPT> connected_;
};

}  // namespace pf

// Runs a routine at the interrupt's IRQL under its spin lock, excluded from its service routine.
BOOLEAN KeSynchronizeExecution(PKINTERRUPT Interrupt, PKSYNCHRONIZE_ROUTINE SynchronizeRoutine,
                               PVOID SynchronizeContext);
NTSTATUS IoConnectInterrupt(PKINTERRUPT* InterruptObject, PKSERVICE_ROUTINE ServiceRoutine, PVOID ServiceContext,
                            PKSPIN_LOCK SpinLock, ULONG Vector, KIRQL Irql, KIRQL SynchronizeIrql,
                            ULONG InterruptMode, BOOLEAN ShareVector, ULONG_PTR ProcessorEnableMask,
                            BOOLEAN FloatingSave);
void IoDisconnectInterrupt(PKINTERRUPT InterruptObject);
