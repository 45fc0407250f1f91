// Service groups: RequestService on the group queues its DPC, which calls RequestService of every
// member at DISPATCH_LEVEL; a delayed request does the same from a timer.
#include <vector>

#include "pf/bugcheck.h"
#include "portcls.h"

namespace pf::portcls {

namespace {

constexpr ULONG kGroupTag = PoolTag("PcSg");

// members_ holds one reference per AddMember and is guarded by lock_; the same dpc_ serves both
// immediate requests and the delayed timer.
class ServiceGroup final : public IServiceGroup, public CUnknown {
public:
    explicit ServiceGroup(PUNKNOWN outer) : CUnknown(outer) {
        KeInitializeSpinLock(&lock_);
        // The DPC's context is this object, so no DPC may run once the destructor finishes.
        KeInitializeDpc(&dpc_, ServiceDpc, this);
        KeInitializeTimer(&timer_);
    }
    ~ServiceGroup() override {
        // Timer and queued DPC go first so that no new service starts while the members are being
        // released.
        KeCancelTimer(&timer_);
        KeRemoveQueueDpc(&dpc_);
        // A DPC already running must finish before the group's memory goes.
        if (KeGetCurrentIrql() == PASSIVE_LEVEL) KeFlushQueuedDpcs();
        for (PSERVICESINK sink : members_) sink->Release();
    }
    DECLARE_STD_UNKNOWN()

    void STDMETHODCALLTYPE RequestService() override { KeInsertQueueDpc(&dpc_, nullptr, nullptr); }
    NTSTATUS STDMETHODCALLTYPE AddMember(PSERVICESINK sink) override {
        if (!sink) return STATUS_INVALID_PARAMETER;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        sink->AddRef();
        // Duplicates are not checked: a sink added twice is served twice per request and needs two
        // RemoveMember calls.
        members_.push_back(sink);
        KeReleaseSpinLock(&lock_, irql);
        return STATUS_SUCCESS;
    }
    void STDMETHODCALLTYPE RemoveMember(PSERVICESINK sink) override {
        PSERVICESINK removed = nullptr;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        // Only the first matching entry is removed; an unknown sink is ignored.
        for (auto it = members_.begin(); it != members_.end(); ++it)
            if (*it == sink) {
                removed = *it;
                members_.erase(it);
                break;
            }
        KeReleaseSpinLock(&lock_, irql);
        // The release happens after the lock is dropped, since a last release runs the sink's
        // destructor.
        if (removed) removed->Release();
    }
    void STDMETHODCALLTYPE SupportDelayedService() override { delayed_ = true; }
    void STDMETHODCALLTYPE RequestDelayedService(ULONGLONG timeoutIn100ns) override {
        // Delayed service without SupportDelayedService first stops the system.
        if (!delayed_) BugCheck(DRIVER_VERIFIER_DETECTED_VIOLATION, "RequestDelayedService without SupportDelayedService");
        LARGE_INTEGER due;
        // A negative due time is relative, in 100-ns units: e.g. 10 ms is 100000, giving -100000.
        due.QuadPart = -LONGLONG(timeoutIn100ns);
        // Setting the timer again replaces a pending due time; on expiry it queues dpc_, so
        // members are served as for RequestService.
        KeSetTimer(&timer_, due, &dpc_);
    }
    // Cancels only the timer; a DPC already queued still runs.
    void STDMETHODCALLTYPE CancelDelayedService() override { KeCancelTimer(&timer_); }

private:
    static void ServiceDpc(PKDPC, PVOID context, PVOID, PVOID) { static_cast<ServiceGroup*>(context)->ServeMembers(); }

    // Each member runs outside the group's lock (it may add or remove members), held by a reference.
    void ServeMembers() {
        std::vector<PSERVICESINK> members;
        // Runs inside the DPC, hence the DPC-level lock forms.
        KeAcquireSpinLockAtDpcLevel(&lock_);
        members = members_;
        // Each snapshot entry gets its own reference, so a member removed during the walk lives
        // until its call returns.
        for (PSERVICESINK sink : members) sink->AddRef();
        KeReleaseSpinLockFromDpcLevel(&lock_);
        for (PSERVICESINK sink : members) {
            sink->RequestService();
            sink->Release();
        }
    }

    KSPIN_LOCK lock_{};
    KDPC dpc_{};
    KTIMER timer_{};
    bool delayed_ = false;
    std::vector<PSERVICESINK> members_;
};

NTSTATUS ServiceGroup::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    // IServiceSink is answered with the group pointer, so a group can be passed wherever a service
    // sink is expected.
    if (iid == IID_IUnknown || iid == IID_IServiceSink || iid == IID_IServiceGroup) {
        *out = static_cast<IServiceGroup*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

}  // namespace

}  // namespace pf::portcls

NTSTATUS PcNewServiceGroup(PSERVICEGROUP* out, PUNKNOWN outer) {
    if (!out) return STATUS_INVALID_PARAMETER;
    *out = nullptr;
    // Nonpaged because the lock, DPC and timer are used at DISPATCH_LEVEL.
    auto* group = new (NonPagedPool, pf::portcls::kGroupTag) pf::portcls::ServiceGroup(outer);
    if (!group) return STATUS_INSUFFICIENT_RESOURCES;
    group->NonDelegatingAddRef();
    *out = group;
    return STATUS_SUCCESS;
}
