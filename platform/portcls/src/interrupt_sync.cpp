// The interrupt-sync object: one interrupt connection whose service routine runs the driver's
// registered routines by the object's mode, and the synchronised call that excludes them.
#include <atomic>
#include <new>

#include "faults.h"
#include "pf/execution_times.h"
#include "pf/interrupts.h"
#include "portcls.h"
#include "portcls_services.h"

namespace {

// Size of the fixed routine table. RegisterServiceRoutine refuses a ninth routine with
// STATUS_INSUFFICIENT_RESOURCES.
constexpr int kMaxRoutines = 8;
// In repeat mode the list runs again while a routine succeeds; a card that keeps its line up
// forever is cut off after this many rounds of one interrupt.
constexpr int kMaxRepeatRounds = 64;

// PcNewInterruptSync creates it holding one reference. Routines go into a fixed array, and Connect
// hooks ServiceRoutine to the vector and level taken from the translated resource. m_Lock serves
// as the interrupt's spin lock and also as the lock CallSynchronizedRoutine takes while
// disconnected, so the routines are excluded either way.
class CInterruptSync : public CUnknown, public IInterruptSync {
public:
    CInterruptSync(PUNKNOWN outer, ULONG vector, ULONG level, INTERRUPTSYNCMODE mode)
        : CUnknown(outer), m_Vector(vector), m_Level(level), m_Mode(mode) {
        KeInitializeSpinLock(&m_Lock);
    }
    ~CInterruptSync() override { Disconnect(); }

    DECLARE_STD_UNKNOWN();

    NTSTATUS STDMETHODCALLTYPE CallSynchronizedRoutine(PINTERRUPTSYNCROUTINE routine, PVOID context) override {
        // Read atomically because Disconnect may clear the pointer at the same time. Whichever
        // value is seen decides whether exclusion comes from the interrupt or from m_Lock.
        PKINTERRUPT interrupt = std::atomic_ref<PKINTERRUPT>(m_pInterrupt).load();
        if (!interrupt) {
            // Not connected: exclusion from the routines is the object's lock alone.
            KIRQL old;
            KeAcquireSpinLock(&m_Lock, &old);
            NTSTATUS status = routine(this, context);
            KeReleaseSpinLock(&m_Lock, old);
            return status;
        }
        // KeSynchronizeExecution runs RunSynchronized under the interrupt's lock at its level. The
        // routine's status comes back through this stack-held SyncCall.
        SyncCall call{this, routine, context, STATUS_SUCCESS};
        KeSynchronizeExecution(interrupt, RunSynchronized, &call);
        return call.status;
    }
    KINTERRUPT* STDMETHODCALLTYPE GetKInterrupt() override { return m_pInterrupt; }
    NTSTATUS STDMETHODCALLTYPE Connect() override {
        // Connecting twice returns success without doing anything. An armed connect fault is
        // consumed only when not yet connected.
        if (m_pInterrupt) return STATUS_SUCCESS;
        if (NTSTATUS fault; pf::portcls::TakeInterruptConnectFault(&fault)) return fault;
        // Level is passed as both IRQL and synchronize IRQL. The mode 0 is level-sensitive, the
        // vector is shared (TRUE), and the processor mask 1 means processor 0 only.
        return IoConnectInterrupt(&m_pInterrupt, ServiceRoutine, this, &m_Lock, m_Vector, KIRQL(m_Level),
                                  KIRQL(m_Level), 0, TRUE, 1, FALSE);
    }
    void STDMETHODCALLTYPE Disconnect() override {
        // Synchronised calls that start from now on take the object's own lock.
        PKINTERRUPT interrupt = std::atomic_ref<PKINTERRUPT>(m_pInterrupt).exchange(nullptr);
        if (interrupt) IoDisconnectInterrupt(interrupt);
    }
    NTSTATUS STDMETHODCALLTYPE RegisterServiceRoutine(PINTERRUPTSYNCROUTINE routine, PVOID context,
                                                      BOOLEAN first) override {
        // Takes no lock. With first set, existing entries shift up one slot: [A,B] plus C becomes
        // [C,A,B]. Otherwise C goes at the end.
        if (m_Count == kMaxRoutines) return STATUS_INSUFFICIENT_RESOURCES;
        if (first) {
            for (int i = m_Count; i > 0; --i) m_Routines[i] = m_Routines[i - 1];
            m_Routines[0] = {routine, context};
        } else {
            m_Routines[m_Count] = {routine, context};
        }
        ++m_Count;
        return STATUS_SUCCESS;
    }

private:
    struct Routine {
        PINTERRUPTSYNCROUTINE routine;
        PVOID context;
    };
    struct SyncCall {
        CInterruptSync* self;
        PINTERRUPTSYNCROUTINE routine;
        PVOID context;
        NTSTATUS status;
    };

    static BOOLEAN RunSynchronized(PVOID context) {
        auto* call = static_cast<SyncCall*>(context);
        call->status = call->routine(call->self, call->context);
        return TRUE;
    }

    // In normal mode a round stops at the first routine that succeeds, while other modes call
    // every routine. Repeat mode runs another round while any routine succeeded, up to
    // kMaxRepeatRounds. The interrupt counts as claimed if any round had a success, so on a shared
    // line it returns FALSE when no routine handled it.
    static BOOLEAN ServiceRoutine(PKINTERRUPT, PVOID context) {
        auto* self = static_cast<CInterruptSync*>(context);
        bool claimed = false;
        for (int round = 0; round < kMaxRepeatRounds; ++round) {
            bool anySucceeded = false;
            for (int i = 0; i < self->m_Count; ++i) {
                // Each driver's routine is timed on its own, so that its ISR counts as its own.
                const LONGLONG started = LONGLONG(KeQueryInterruptTime());
                const NTSTATUS status = self->m_Routines[i].routine(self, self->m_Routines[i].context);
                const LONGLONG ran = LONGLONG(KeQueryInterruptTime()) - started;
                const auto* code = reinterpret_cast<const void*>(self->m_Routines[i].routine);
                // The same duration is recorded twice, as ISR time and as elevated time, keyed by
                // the routine's address.
                pf::NoteExecution(pf::ExecutionKind::Isr, code, ran);
                pf::NoteExecution(pf::ExecutionKind::Elevated, code, ran);
                if (NT_SUCCESS(status)) {
                    anySucceeded = true;
                    if (self->m_Mode == InterruptSyncModeNormal) break;
                }
            }
            claimed = claimed || anySucceeded;
            if (self->m_Mode != InterruptSyncModeRepeat || !anySucceeded) break;
        }
        return claimed ? TRUE : FALSE;
    }

    KSPIN_LOCK m_Lock;
    PKINTERRUPT m_pInterrupt = nullptr;
    ULONG m_Vector;
    ULONG m_Level;
    INTERRUPTSYNCMODE m_Mode;
    Routine m_Routines[kMaxRoutines] = {};
    int m_Count = 0;
};

NTSTATUS CInterruptSync::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IInterruptSync)) {
        *out = static_cast<IInterruptSync*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

}  // namespace

// Any armed fault is consumed before the resources are looked at, so the call fails even with
// valid input. *out is nulled first, so callers see null on every failure path.
NTSTATUS PcNewInterruptSync(PINTERRUPTSYNC* out, PUNKNOWN outer, IResourceList* resources, ULONG index,
                            INTERRUPTSYNCMODE mode) {
    *out = nullptr;
    if (NTSTATUS fault; pf::portcls::TakeInterruptSyncFault(&fault)) return fault;
    PCM_PARTIAL_RESOURCE_DESCRIPTOR interrupt = resources ? resources->FindTranslatedInterrupt(index) : nullptr;
    // A missing resource list and a missing translated interrupt at index both give
    // STATUS_INVALID_PARAMETER.
    if (!interrupt) return STATUS_INVALID_PARAMETER;
    auto* sync = new (NonPagedPool, PoolTag("PcIs"))
        CInterruptSync(outer, interrupt->u.Interrupt.Vector, interrupt->u.Interrupt.Level, mode);
    if (!sync) return STATUS_INSUFFICIENT_RESOURCES;
    // This single reference belongs to the caller. The object stays unconnected until Connect.
    sync->NonDelegatingAddRef();
    *out = sync;
    return STATUS_SUCCESS;
}
