#include "test_miniports.h"

#include <new>

#include "driver_entry.h"

namespace drivertest {

std::atomic<int> g_NotifiedSlots[4];

namespace {

template <typename Interface>
class TestMiniport : public CUnknown, public Interface {
public:
    explicit TestMiniport(PUNKNOWN outer, REFIID iid) : CUnknown(outer), m_Iid(iid) {}
    DECLARE_STD_UNKNOWN();
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* description) override {
        *description = nullptr;
        return STATUS_SUCCESS;
    }

protected:
    const GUID m_Iid;
};

template <typename Interface>
NTSTATUS TestMiniport<Interface>::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMiniport) || IsEqualGUID(iid, m_Iid)) {
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return STATUS_SUCCESS;
    }
    // Any other IID is left to CUnknown.
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

class TestTopology : public TestMiniport<IMiniportTopology> {
public:
    using MiniportInterface = IMiniportTopology;
    explicit TestTopology(PUNKNOWN outer) : TestMiniport(outer, IID_IMiniportTopology) {}
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN, PRESOURCELIST, PPORTTOPOLOGY) override { return STATUS_SUCCESS; }
};

// The wave stand-in is a CWaveMiniport (the type the adapter keeps) without DMA channels or streams.
class TestWave : public CWaveMiniport {
public:
    using MiniportInterface = IMiniportWaveCyclic;
    explicit TestWave(PUNKNOWN outer) : CWaveMiniport(outer) {}
    ~TestWave() override {
        // Only an Init whose QueryInterface succeeded leaves m_pAdapter set.
        if (m_pAdapter) {
            // The adapter's wave miniport is cleared between HoldPollTurns and ResumePollTurns,
            // and only then is the reference taken in Init released.
            m_pAdapter->HoldPollTurns();
            m_pAdapter->SetWaveMiniport(nullptr);
            m_pAdapter->ResumePollTurns();
            m_pAdapter->Release();
        }
    }
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* description) override {
        *description = nullptr;
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN adapter, PRESOURCELIST, PPORTWAVECYCLIC) override {
        // QueryInterface adds the reference that m_pAdapter keeps until the destructor; on failure
        // the adapter is not told about this miniport.
        NTSTATUS status = adapter->QueryInterface(IID_IAdapterCore, reinterpret_cast<PVOID*>(&m_pAdapter));
        if (NT_SUCCESS(status)) m_pAdapter->SetWaveMiniport(this);
        return status;
    }
    // For example, slot 5 increments g_NotifiedSlots[1].
    void NotifySlot(ULONG slot) override { ++g_NotifiedSlots[slot & 3]; }

private:
    IAdapterCore* m_pAdapter = nullptr;
};

class TestUart : public TestMiniport<IMiniportDMus> {
public:
    using MiniportInterface = IMiniportDMus;
    explicit TestUart(PUNKNOWN outer) : TestMiniport(outer, IID_IMiniportDMus) {}
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN, PRESOURCELIST, PPORTDMUS, PSERVICEGROUP* group) override {
        *group = nullptr;
        return STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override {
        return STATUS_NOT_IMPLEMENTED;
    }
    void STDMETHODCALLTYPE Service() override {}
    NTSTATUS STDMETHODCALLTYPE NewStream(PMXF*, PUNKNOWN, POOL_TYPE, ULONG, DMUS_STREAM_TYPE, PKSDATAFORMAT, PSERVICEGROUP*,
                                         PALLOCATORMXF, PMASTERCLOCK, PULONGLONG) override {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
};

template <typename T>
NTSTATUS Create(PUNKNOWN* unknown, PUNKNOWN outer) {
    // The pool and tag go to the driver's placement new.
    auto* object = new (NonPagedPool, PoolTag("Test")) T(outer);
    // A null allocation is reported as insufficient resources; otherwise the object leaves through
    // its miniport interface's IMiniport base.
    if (!object) return STATUS_INSUFFICIENT_RESOURCES;
    *unknown = static_cast<IMiniport*>(static_cast<typename T::MiniportInterface*>(object));
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS CreateTestTopologyMiniport(PUNKNOWN* u, REFCLSID, PUNKNOWN outer, POOL_TYPE) { return Create<TestTopology>(u, outer); }
NTSTATUS CreateTestWaveMiniport(PUNKNOWN* u, REFCLSID, PUNKNOWN outer, POOL_TYPE) { return Create<TestWave>(u, outer); }
NTSTATUS CreateTestUartMiniport(PUNKNOWN* u, REFCLSID, PUNKNOWN outer, POOL_TYPE) { return Create<TestUart>(u, outer); }

// Sets all four factories, so a fixture that replaces some entries, as StressTest does for
// topology and wave, calls this first.
void UseTestFactories() {
    g_Factories.CreateAdapter = CreateAdapterCore;
    g_Factories.CreateTopologyMiniport = CreateTestTopologyMiniport;
    g_Factories.CreateWaveMiniport = CreateTestWaveMiniport;
    g_Factories.CreateUartMiniport = CreateTestUartMiniport;
}

}  // namespace drivertest

// The driver's entry calls this when no factories are set.
void UseDriverFactories() { drivertest::UseTestFactories(); }
