/*
 * Implements the test adapter. StartDevice copies the card's translated resources into the
 * CardRecord that sits after PortCls's part of the device extension, then registers a TestAdapter
 * for power management. It installs a topology port and a wave-cyclic port, each around a new
 * TestMiniport, and connects wave pin 3 to topology pin 5. Module globals hold the live-object
 * count, the power logs and the rule results; tests read them through accessors and clear them
 * with Reset. Reset(true) arms a one-time rule check that the next AddDevice and StartDevice use
 * to try calls PortCls should refuse, recording each status.
 */
#include "test_adapter.h"

#include <atomic>

namespace testadapter {

namespace {

// Topology and Wave use both slots, so the "Third" subdevice in CheckRules goes beyond them.
constexpr ULONG kMaxObjects = 2;
constexpr ULONG kTestTag = PoolTag("PcTs");

// Incremented in the constructors and decremented in the destructors of both test classes; Reset
// leaves it alone.
std::atomic<int> g_live{0};
// AddDevice and StartDevice both read it; StartDevice clears it before calling CheckRules, so only
// the first card is checked.
bool g_checkRules = false;
RuleResults g_rules;
std::vector<DEVICE_POWER_STATE> g_powerChanges;
std::vector<std::string> g_powerLog;
// DEVICE_POWER_STATE numbers PowerDeviceD0 as 1, so subtracting 1 turns PowerDeviceD3 (4) into
// "D3".
std::string StateName(POWER_STATE state) { return "D" + std::to_string(int(state.DeviceState) - 1); }

// The adapter object: power callbacks that log what PortCls tells them.
class TestAdapter : public IAdapterPowerManagement, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit TestAdapter(PUNKNOWN outer) : CUnknown(outer) { ++g_live; }
    ~TestAdapter() override { --g_live; }

    void STDMETHODCALLTYPE PowerChangeState(POWER_STATE state) override {
        g_powerChanges.push_back(state.DeviceState);
        g_powerLog.push_back("adapter " + StateName(state));
    }
    NTSTATUS STDMETHODCALLTYPE QueryPowerChangeState(POWER_STATE state) override {
        // Of all the states, only D1 is refused.
        return state.DeviceState == PowerDeviceD1 ? STATUS_NOT_SUPPORTED : STATUS_SUCCESS;
    }
    NTSTATUS STDMETHODCALLTYPE QueryDeviceCapabilities(PDEVICE_CAPABILITIES) override { return STATUS_SUCCESS; }
};

NTSTATUS TestAdapter::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IAdapterPowerManagement) {
        *out = static_cast<IAdapterPowerManagement*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// A miniport for either port class that, as real miniports do, keeps its port and the adapter.
class TestMiniport : public IMiniportTopology, public IMiniportWaveCyclic, public IPowerNotify, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit TestMiniport(PUNKNOWN outer) : CUnknown(outer) { ++g_live; }
    // Gives back the references Keep took in Init.
    ~TestMiniport() override {
        if (port_) port_->Release();
        if (adapter_) adapter_->Release();
        --g_live;
    }

    // Reports no filter description; a port that needs one cannot use this miniport.
    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* description) override {
        *description = nullptr;
        return STATUS_NOT_IMPLEMENTED;
    }
    // Both Init overloads share Keep, so the same object can serve a topology port or a
    // wave-cyclic port.
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN adapter, PRESOURCELIST, PPORTTOPOLOGY port) override {
        return Keep(adapter, port);
    }
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN adapter, PRESOURCELIST, PPORTWAVECYCLIC port) override {
        return Keep(adapter, port);
    }
    NTSTATUS STDMETHODCALLTYPE NewStream(PMINIPORTWAVECYCLICSTREAM*, PUNKNOWN, POOL_TYPE, ULONG, BOOLEAN, PKSDATAFORMAT,
                                         PDMACHANNEL*, PSERVICEGROUP*) override {
        return STATUS_NOT_IMPLEMENTED;
    }
    NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override {
        return STATUS_NOT_IMPLEMENTED;
    }
    PPORT Port() const { return port_; }
    void STDMETHODCALLTYPE PowerChangeNotify(POWER_STATE state) override { g_powerLog.push_back("miniport " + StateName(state)); }

private:
    // Holds one reference each to the port and the adapter until the destructor releases them.
    NTSTATUS Keep(PUNKNOWN adapter, PPORT port) {
        port_ = port;
        port_->AddRef();
        adapter_ = adapter;
        adapter_->AddRef();
        return STATUS_SUCCESS;
    }
    PPORT port_ = nullptr;
    PUNKNOWN adapter_ = nullptr;
};

// One object answers for both miniport classes; every match gets a single AddRef after the pointer
// is chosen.
NTSTATUS TestMiniport::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (iid == IID_IUnknown || iid == IID_IMiniport || iid == IID_IMiniportTopology) {
        *out = static_cast<IMiniportTopology*>(this);
    } else if (iid == IID_IMiniportWaveCyclic) {
        *out = static_cast<IMiniportWaveCyclic*>(this);
    } else if (iid == IID_IPowerNotify) {
        *out = static_cast<IPowerNotify*>(this);
    } else {
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }
    AddRef();
    return STATUS_SUCCESS;
}

// A port of the class with a new test miniport, initialised and registered under the name. On
// success *portUnknown is the port's IUnknown (one reference) and *givenPort what the miniport got.
NTSTATUS Install(PDEVICE_OBJECT device, PIRP irp, PCWSTR name, REFCLSID portClass, PUNKNOWN adapter,
                 PRESOURCELIST resources, PUNKNOWN* portUnknown, PUNKNOWN* givenPort) {
    PPORT port = nullptr;
    NTSTATUS status = PcNewPort(&port, portClass);
    if (!NT_SUCCESS(status)) return status;
    auto* miniport = new (NonPagedPool, kTestTag) TestMiniport(nullptr);
    if (!miniport) {
        port->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // A reference for this function alone, released after the port's Init has had the chance to
    // keep its own.
    miniport->AddRef();
    status = port->Init(device, irp, static_cast<IMiniportTopology*>(miniport), adapter, resources);
    if (NT_SUCCESS(status)) status = PcRegisterSubdevice(device, name, port);
    // This QueryInterface adds the one reference that the caller receives in *portUnknown.
    if (NT_SUCCESS(status)) status = port->QueryInterface(IID_IUnknown, reinterpret_cast<PVOID*>(portUnknown));
    // The port as the miniport received it in Init, passed on without an added reference.
    if (NT_SUCCESS(status)) *givenPort = miniport->Port();
    miniport->Release();
    port->Release();
    return status;
}

// Tries five calls PortCls should refuse and records each status; the fresh topology port is never
// initialised, and it is released before the "Third" attempt.
void CheckRules(PDEVICE_OBJECT device, PUNKNOWN adapter, PUNKNOWN wave) {
    g_rules.duplicateName = PcRegisterSubdevice(device, u"wave", wave);
    PPORT port = nullptr;
    PcNewPort(&port, CLSID_PortTopology);
    g_rules.uninitialisedPort = PcRegisterSubdevice(device, u"Other", port);
    g_rules.notAPort = PcRegisterSubdevice(device, u"Other", adapter);
    g_rules.unregisteredEnd = PcRegisterPhysicalConnection(device, wave, 0, port, 0);
    port->Release();
    g_rules.beyondMaxObjects = PcRegisterSubdevice(device, u"Third", wave);
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources) {
    PPORT probe = nullptr;
    // A wave-cyclic port is made and released first, so a failure to create one ends the start
    // before any resources or objects are touched.
    NTSTATUS status = PcNewPort(&probe, CLSID_PortWaveCyclic);
    if (!NT_SUCCESS(status)) return status;
    probe->Release();

    CardRecord* record = RecordOf(device);
    PCM_PARTIAL_RESOURCE_DESCRIPTOR controller = resources->FindTranslatedPort(0);
    PCM_PARTIAL_RESOURCE_DESCRIPTOR multiTrack = resources->FindTranslatedPort(1);
    PCM_PARTIAL_RESOURCE_DESCRIPTOR interrupt = resources->FindTranslatedInterrupt(0);
    // The start needs all three resources, in the order the slot lists them: controller port 0,
    // multi-track port 1 and interrupt 0.
    if (!controller || !multiTrack || !interrupt) return STATUS_DEVICE_CONFIGURATION_ERROR;
    record->controllerBase = ULONG(controller->u.Port.Start.QuadPart);
    record->controllerLength = controller->u.Port.Length;
    record->multiTrackBase = ULONG(multiTrack->u.Port.Start.QuadPart);
    record->multiTrackLength = multiTrack->u.Port.Length;
    record->interruptVector = interrupt->u.Interrupt.Vector;
    record->interruptShare = interrupt->ShareDisposition;

    auto* adapter = new (NonPagedPool, kTestTag) TestAdapter(nullptr);
    if (!adapter) return STATUS_INSUFFICIENT_RESOURCES;
    PUNKNOWN adapterUnknown = static_cast<IAdapterPowerManagement*>(adapter);
    // This function's reference, given up at the end; record->adapter keeps the pointer without
    // one.
    adapterUnknown->AddRef();
    record->adapter = adapterUnknown;
    status = PcRegisterAdapterPowerManagement(adapterUnknown, device);

    PUNKNOWN topology = nullptr, wave = nullptr;
    // Topology is installed before Wave, and each step runs only if everything before it
    // succeeded.
    if (NT_SUCCESS(status))
        status = Install(device, irp, u"Topology", CLSID_PortTopology, adapterUnknown, resources, &topology,
                         &record->portGivenToTopologyMiniport);
    if (NT_SUCCESS(status))
        status = Install(device, irp, u"Wave", CLSID_PortWaveCyclic, adapterUnknown, resources, &wave,
                         &record->portGivenToWaveMiniport);
    // The arguments are from-port, from-pin, to-port, to-pin: wave pin 3 goes to topology pin 5.
    if (NT_SUCCESS(status)) status = PcRegisterPhysicalConnection(device, wave, 3, topology, 5);
    if (NT_SUCCESS(status) && g_checkRules) {
        g_checkRules = false;
        CheckRules(device, adapterUnknown, wave);
    }
    // Stored even after a failure, so a pointer stays null if its Install never ran or failed; the
    // record holds no references once the releases below run.
    record->topologyPort = topology;
    record->wavePort = wave;
    if (topology) topology->Release();
    if (wave) wave->Release();
    adapterUnknown->Release();
    return status;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice) {
    // The extension is sized for PortCls's part plus a CardRecord, which is exactly the room
    // RecordOf expects.
    NTSTATUS status = PcAddAdapterDevice(driver, physicalDevice, StartDevice, kMaxObjects,
                                         PORT_CLASS_DEVICE_EXTENSION_SIZE + sizeof(CardRecord));
    if (NT_SUCCESS(status) && g_checkRules)
        g_rules.secondAdapterDevice = PcAddAdapterDevice(driver, physicalDevice, StartDevice, kMaxObjects, 0);
    return status;
}

}  // namespace

CardRecord* RecordOf(PDEVICE_OBJECT device) {
    // The CardRecord starts right after the first PORT_CLASS_DEVICE_EXTENSION_SIZE bytes of the
    // extension, as AddDevice sized it.
    return reinterpret_cast<CardRecord*>(static_cast<UCHAR*>(device->DeviceExtension) + PORT_CLASS_DEVICE_EXTENSION_SIZE);
}

// Clears the rule results and the power logs, and arms or disarms the rule check; the live-object
// count is left as it is.
void Reset(bool checkRules) {
    g_checkRules = checkRules;
    g_rules = {};
    g_powerChanges.clear();
    g_powerLog.clear();
}

const RuleResults& Rules() { return g_rules; }
int LiveObjects() { return g_live; }
const std::vector<DEVICE_POWER_STATE>& PowerChanges() { return g_powerChanges; }
const std::vector<std::string>& PowerLog() { return g_powerLog; }

NTSTATUS CreateMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outer, POOL_TYPE pool) {
    // Uses the pool type and outer unknown the caller passes, and returns the object with one
    // reference through its topology interface.
    auto* miniport = new (pool, kTestTag) TestMiniport(outer);
    if (!miniport) return STATUS_INSUFFICIENT_RESOURCES;
    *unknown = static_cast<IMiniportTopology*>(miniport);
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    return PcInitializeAdapterDriver(driver, registryPath, AddDevice);
}

}  // namespace testadapter
