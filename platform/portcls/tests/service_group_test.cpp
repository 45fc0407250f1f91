// Service groups: a request queues the group's DPC, which serves every member later at
// DISPATCH_LEVEL; removed members are not served; a delayed request fires on the machine clock.
#include <gtest/gtest.h>

#include <atomic>

#include "pf/machine.h"
#include "pf/pool.h"
#include "portcls.h"
#include "windows.h"

namespace {

// The counters are atomic because RequestService runs from the group's DPC, not on the test's
// thread.
class CountingSink : public IServiceSink, public CUnknown {
public:
    CountingSink() : CUnknown(nullptr) {}
    DECLARE_STD_UNKNOWN()
    void STDMETHODCALLTYPE RequestService() override {
        irql = KeGetCurrentIrql();
        ++served;
    }
    std::atomic<int> served{0};
    std::atomic<KIRQL> irql{PASSIVE_LEVEL};
};

// Like the miniports, it answers only IUnknown and its one interface, with one reference per
// success.
NTSTATUS CountingSink::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IServiceSink) {
        *out = static_cast<IServiceSink*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

class ServiceGroupTest : public testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(machine.Kern().Pool().OutstandingCount(), 0u); }
    pf::Machine machine{pf::MachineOptions{}};
};

TEST_F(ServiceGroupTest, ARequestServesEveryMemberLaterFromTheDpc) {
    PSERVICEGROUP group = nullptr;
    ASSERT_EQ(PcNewServiceGroup(&group, nullptr), STATUS_SUCCESS);
    // The sinks live in pool, so the fixture's check also proves that each one is released at the
    // end.
    auto* a = new (NonPagedPool, PoolTag("Test")) CountingSink();
    auto* b = new (NonPagedPool, PoolTag("Test")) CountingSink();
    // This one reference per sink is what the Release calls at the end give up; the group takes
    // its own references.
    a->NonDelegatingAddRef();
    b->NonDelegatingAddRef();
    ASSERT_EQ(group->AddMember(a), STATUS_SUCCESS);
    ASSERT_EQ(group->AddMember(b), STATUS_SUCCESS);

    group->RequestService();
    EXPECT_EQ(a->served, 0);  // never inline in the caller
    // The short sleep lets the queued DPC run before the counts are read.
    Sleep(1);
    EXPECT_EQ(a->served, 1);
    EXPECT_EQ(b->served, 1);
    EXPECT_EQ(a->irql, DISPATCH_LEVEL);

    group->RemoveMember(a);
    group->RequestService();
    Sleep(1);
    EXPECT_EQ(a->served, 1);
    EXPECT_EQ(b->served, 2);

    group->SupportDelayedService();
    // The delay is in 100 ns units: 50 * 10000 is 50 ms, so at 20 ms nothing has run, and at 60 ms
    // the member has been served once more.
    group->RequestDelayedService(50 * 10000);  // 50 ms
    Sleep(20);
    EXPECT_EQ(b->served, 2);
    Sleep(40);
    EXPECT_EQ(b->served, 3);

    group->Release();
    a->Release();
    b->Release();
}

}  // namespace
