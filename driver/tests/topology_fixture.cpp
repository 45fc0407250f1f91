// The small adapter driver, its stand-in adapter object and the fixture that opens the topology filter.
#include "topology_fixture.h"

#include "pf/portcls_state.h"

namespace topotest {

namespace {

// Set by StartCard once the card is brought up and cleared by the destructor; StartedHardware
// returns it, so it is null before the first start and after that adapter is gone.
CCardHardware* g_hardware = nullptr;

// The adapter object as the topology miniport sees it: the card's hardware object, the lock, and a
// dirty mark; nothing of the settings store, interrupts or engines.
class StandInAdapter : public IAdapterCore, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    StandInAdapter(PUNKNOWN outer, USHORT ctrlBase, USHORT mtBase) : CUnknown(outer), m_Ctrl(ctrlBase), m_Mt(mtBase) {
        // The lock is initialised in the constructor because Lock and Unlock may be called as soon
        // as the miniport holds the adapter.
        KeInitializeSpinLock(&m_Lock);
    }
    ~StandInAdapter() override {
        // The pointer is cleared only when it is still this adapter's own, so destroying one
        // adapter leaves another adapter's published hardware in place.
        if (g_hardware == m_pHardware) g_hardware = nullptr;
        delete m_pHardware;
    }

    NTSTATUS StartCard() {
        // If the allocation fails, none of the Init steps run and g_hardware keeps its old value.
        m_pHardware = new (NonPagedPool, PoolTag("HWnp")) CCardHardware(this);
        if (!m_pHardware) return STATUS_INSUFFICIENT_RESOURCES;
        m_pHardware->InitHardware();
        m_pHardware->InitGpio();
        m_pHardware->InitAc97Codec();
        m_pHardware->InitDacCodec();
        m_pHardware->InitReceiver();
        m_pHardware->InitControls();
        // The hardware is published only after every Init step has run.
        g_hardware = m_pHardware;
        return STATUS_SUCCESS;
    }

    // The settings store is stubbed out: reads report the name as not found, writes succeed
    // without storing, and channel configuration is not supported.
    NTSTATUS Init(IResourceList*, PDEVICE_OBJECT) override { return STATUS_SUCCESS; }
    USHORT GetMtPortBase() override { return m_Mt; }
    NTSTATUS RestoreSettings() override { return STATUS_SUCCESS; }
    NTSTATUS SaveSettings() override { return STATUS_SUCCESS; }
    NTSTATUS GetChannelConfig(PULONG, PUSHORT) override { return STATUS_NOT_SUPPORTED; }
    NTSTATUS SetChannelConfig(ULONG) override { return STATUS_NOT_SUPPORTED; }
    NTSTATUS ReadSetting(PCWSTR, PULONG) override { return STATUS_OBJECT_NAME_NOT_FOUND; }
    NTSTATUS WriteSetting(PCWSTR, ULONG) override { return STATUS_SUCCESS; }
    CCardHardware* GetHardware() override { return m_pHardware; }
    CAsioEngine* GetAsioEngine() override { return nullptr; }
    // Lock and Unlock must pair one to one: the IRQL saved in m_LockIrql is what Unlock restores.
    void Lock() override {
        KIRQL old;
        KeAcquireSpinLock(&m_Lock, &old);
        m_LockIrql = old;
    }
    void Unlock() override { KeReleaseSpinLock(&m_Lock, m_LockIrql); }
    void SetSettingsDirty() override {}
    void SetWaveMiniport(CWaveMiniport*) override {}
    CWaveMiniport* GetWaveMiniport() override { return nullptr; }
    GsifContext* GetGsifContext() override { return nullptr; }
    USHORT GetCtrlPortBase() override { return m_Ctrl; }
    IInterruptSync* GetInterruptSync() override { return nullptr; }

private:
    USHORT m_Ctrl, m_Mt;
    CCardHardware* m_pHardware = nullptr;
    KSPIN_LOCK m_Lock;
    KIRQL m_LockIrql = PASSIVE_LEVEL;
};

// Both IUnknown and IAdapterCore give back the IAdapterCore pointer with a reference added; any
// other interface goes to CUnknown.
NTSTATUS StandInAdapter::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IAdapterCore) {
        *out = static_cast<IAdapterCore*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources) {
    // Translated port 0 is taken as the control base and port 1 as the MT base, each cut to
    // USHORT; if either is absent, the start fails before any allocation.
    PCM_PARTIAL_RESOURCE_DESCRIPTOR ctrl = resources->FindTranslatedPort(0);
    PCM_PARTIAL_RESOURCE_DESCRIPTOR mt = resources->FindTranslatedPort(1);
    if (!ctrl || !mt) return STATUS_DEVICE_CONFIGURATION_ERROR;
    auto* adapter = new (NonPagedPool, PoolTag("PcCr"))
        StandInAdapter(nullptr, USHORT(ctrl->u.Port.Start.QuadPart), USHORT(mt->u.Port.Start.QuadPart));
    if (!adapter) return STATUS_INSUFFICIENT_RESOURCES;
    PUNKNOWN adapterUnknown = static_cast<IAdapterCore*>(adapter);
    // The reference taken here is dropped at the end whatever the status, so the adapter then
    // lives only as long as something else holds a reference.
    adapterUnknown->AddRef();
    NTSTATUS status = adapter->StartCard();

    PPORT port = nullptr;
    PUNKNOWN miniport = nullptr;
    // Each step runs only if every earlier step succeeded, so the first failing status is the one
    // returned; the port and miniport are released whichever step stopped.
    if (NT_SUCCESS(status)) status = PcNewPort(&port, CLSID_PortTopology);
    if (NT_SUCCESS(status)) status = CreateTopologyMiniport(&miniport, GUID{}, nullptr, NonPagedPool);
    if (NT_SUCCESS(status)) status = port->Init(device, irp, miniport, adapterUnknown, resources);
    if (NT_SUCCESS(status)) status = PcRegisterSubdevice(device, u"Topology", port);
    if (miniport) miniport->Release();
    if (port) port->Release();
    adapterUnknown->Release();
    return status;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT pdo) { return PcAddAdapterDevice(driver, pdo, StartDevice, 3, 0); }

// A machine with exactly one card slot, holding a card of the given edition.
pf::MachineOptions OneCardOf(USHORT edition) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition;
    return options;
}

}  // namespace

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING path) { return PcInitializeAdapterDriver(driver, path, AddDevice); }

CCardHardware* StartedHardware() { return g_hardware; }

// The machine is built in the initialiser, so the card exists before SetUp loads the driver.
TopologyTest::TopologyTest(USHORT edition) : edition_(edition), machine(OneCardOf(edition)) {}

void TopologyTest::SetUp() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QVTopoTest"), STATUS_SUCCESS);
    // On failure, the card's start status is printed in hex.
    ASSERT_TRUE(machine.Card(0).started) << std::hex << machine.Card(0).startStatus;
    // Checks that the started hardware reports the fixture's edition as its subsystem ID.
    ASSERT_EQ(Hw().m_wSubsystemId, edition_);
    pf::portcls::AdapterDeviceInfo info;
    ASSERT_TRUE(pf::portcls::DescribeAdapterDevice(machine.Card(0).fdo, &info));
    for (const auto& i : info.interfaces) {
        if (i.category == KSCATEGORY_TOPOLOGY) {
            // A topology interface path ends in "\Topology"; cutting that suffix gives the device
            // path, which is then opened with "Topology" as the reference string.
            const std::u16string device = i.path.substr(0, i.path.size() - std::u16string(u"\\Topology").size());
            ASSERT_EQ(filter.Open(device, u"Topology"), DWORD(ERROR_SUCCESS));
        }
    }
    // Fails when no topology interface was found, because the filter then stays closed.
    ASSERT_TRUE(filter.IsOpen());
}

}  // namespace topotest
