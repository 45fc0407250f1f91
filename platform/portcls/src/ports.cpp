// The port classes: their Init, which ties a miniport (and through it the adapter) to the port, and
// PcNewPort and PcNewMiniport.
#include <mutex>
#include <vector>

#include "faults.h"
#include "ks_filter.h"
#include "pf/bugcheck.h"
#include "port.h"
#include "dmus_port.h"

namespace pf::portcls {

namespace {
// The pool tag of the topology ports allocated here.
constexpr ULONG kPortTag = PoolTag("PcPt");

template <typename T>
void ReleaseAndClear(T*& object) {
    // The pointer is cleared before Release, so a call back into the port during that Release sees
    // null and does not release the object a second time.
    if (T* held = object) {
        object = nullptr;
        held->Release();
    }
}
}  // namespace

// ReleaseChildren is safe to repeat because every pointer is cleared as it goes; a port that has
// already released its children releases nothing here.
PortBase::~PortBase() { ReleaseChildren(); }

void PortBase::NotifyPowerChange(POWER_STATE state) {
    // A port without a miniport (before Init or after ReleaseChildren) tells no one, including its
    // streams.
    if (!miniportUnknown_) return;
    PPOWERNOTIFY notify = nullptr;
    // IPowerNotify is optional for a miniport; the reference the query adds is dropped right after
    // the notification.
    if (NT_SUCCESS(miniportUnknown_->QueryInterface(IID_IPowerNotify, reinterpret_cast<PVOID*>(&notify))) && notify) {
        notify->PowerChangeNotify(state);
        notify->Release();
    }
    // The streams hear of the change after the miniport.
    NotifyStreamsOfPowerChange(state);
}

void PortBase::ReleaseChildren() {
    initialised_ = false;
    deviceObject_ = nullptr;
    // The descriptor is the one the miniport described, so it is dropped together with the
    // miniport.
    filter_ = nullptr;
    ReleaseAndClear(serviceGroup_);
    ReleaseAndClear(miniport_);
    ReleaseAndClear(miniportUnknown_);
    ReleaseAndClear(adapter_);
    ReleaseAndClear(resources_);
}

void PortBase::Describe(PortInfo* info) const {
    info->classId = classId_;
    info->initialised = initialised_;
    info->deviceObject = deviceObject_;
    info->miniport = miniportUnknown_;
    info->adapter = adapter_;
    info->resources = resources_;
}

NTSTATUS PortBase::InitPort(PDEVICE_OBJECT deviceObject, PIRP, PUNKNOWN miniport, PUNKNOWN adapter,
                            PRESOURCELIST resources) {
    // Init may run only at PASSIVE_LEVEL.
    RequireIrqlAtMost(PASSIVE_LEVEL, "IPort::Init");
    NTSTATUS status;
    if (TakePortInitFault(classId_, &status)) return status;
    if (!deviceObject || !miniport) return STATUS_INVALID_PARAMETER;
    // A port can be initialised only once until ReleaseChildren clears it.
    if (initialised_) return STATUS_INVALID_DEVICE_REQUEST;
    PMINIPORT asMiniport = nullptr;
    // On success this adds a reference that miniport_ keeps; miniportUnknown_ takes its own
    // reference below, and ReleaseChildren releases each one.
    status = miniport->QueryInterface(IID_IMiniport, reinterpret_cast<PVOID*>(&asMiniport));
    if (!NT_SUCCESS(status)) return status;
    // Kept before the miniport's Init, which may already call back into the port.
    deviceObject_ = deviceObject;
    miniport_ = asMiniport;
    miniportUnknown_ = miniport;
    miniport->AddRef();
    if ((adapter_ = adapter)) adapter->AddRef();
    if ((resources_ = resources)) resources->AddRef();
    status = InitMiniport(miniport, adapter, resources);
    if (!NT_SUCCESS(status)) {
        // Undoes everything kept above, including the device object, so the port can be
        // initialised again.
        ReleaseChildren();
        return status;
    }
    // The filter the miniport describes is checked once; the port serves it from then on.
    PPCFILTER_DESCRIPTOR filter = nullptr;
    // A miniport that describes no filter still leaves the port initialised; filter property
    // requests then get STATUS_INVALID_DEVICE_STATE.
    if (NT_SUCCESS(miniport_->GetDescription(&filter)) && filter) {
        CheckFilterDescriptor(*filter);
        filter_ = filter;
    }
    initialised_ = true;
    return STATUS_SUCCESS;
}

ULONG PortBase::Categories(const GUID** categories) const {
    // A descriptor with a category count of zero uses the class defaults; for a topology port
    // these are AUDIO and TOPOLOGY.
    if (filter_ && filter_->CategoryCount) {
        *categories = filter_->Categories;
        return filter_->CategoryCount;
    }
    return DefaultCategories(categories);
}

NTSTATUS PortBase::AnswerCommon(REFIID iid, PVOID* out) {
    if (iid == IID_IPortClsPort) {
        *out = this;
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    if (iid == IID_IPortEvents) {
        *out = static_cast<IPortEvents*>(&events_);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

PortBase* QueryPort(PUNKNOWN unknown) {
    PVOID port = nullptr;
    if (!unknown || !NT_SUCCESS(unknown->QueryInterface(IID_IPortClsPort, &port))) return nullptr;
    // The caller owns the reference and drops it with NonDelegatingRelease, as DescribePort does.
    return static_cast<PortBase*>(port);
}

namespace {

// A port of one class: its interface (IPortWaveCyclic, ...) with the IUnknown and Init every port has.
template <typename PortInterface, const GUID& PortInterfaceId>
class PortOf : public PortInterface, public PortBase {
public:
    explicit PortOf(REFCLSID classId) : PortBase(classId) {}
    DECLARE_STD_UNKNOWN()
    PPORT AsPort() override { return this; }
    NTSTATUS STDMETHODCALLTYPE Init(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN miniport, PUNKNOWN adapter,
                                    PRESOURCELIST resources) override {
        return InitPort(deviceObject, irp, miniport, adapter, resources);
    }
};

template <typename PortInterface, const GUID& PortInterfaceId>
NTSTATUS PortOf<PortInterface, PortInterfaceId>::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    // IUnknown, IPort and the class's own interface all give the same PortInterface subobject, so
    // they compare equal.
    if (iid == IID_IUnknown || iid == IID_IPort || iid == PortInterfaceId) {
        *out = static_cast<PortInterface*>(this);
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    return AnswerCommon(iid, out);
}

// Calls the miniport interface's Init(adapter, resources, port) of a topology or wave port.
template <typename MiniportInterface, typename PortInterface>
NTSTATUS InitMiniportOf(PUNKNOWN miniport, REFIID miniportId, PUNKNOWN adapter, PRESOURCELIST resources,
                        PortInterface* port) {
    MiniportInterface* specific = nullptr;
    // The query's reference is released right after Init; if the miniport wants to keep the port,
    // it takes its own reference inside Init.
    NTSTATUS status = miniport->QueryInterface(miniportId, reinterpret_cast<PVOID*>(&specific));
    if (!NT_SUCCESS(status)) return status;
    status = specific->Init(adapter, resources, port);
    specific->Release();
    return status;
}

// The categories a filter of each port class is listed under when its miniport names none.
constexpr GUID kTopologyCategories[] = {KSCATEGORY_AUDIO, KSCATEGORY_TOPOLOGY};

template <std::size_t N>
ULONG CategoriesOf(const GUID (&list)[N], const GUID** categories) {
    *categories = list;
    // The count comes from the array's length: kTopologyCategories gives 2.
    return ULONG(N);
}

class TopologyPort final : public PortOf<IPortTopology, IID_IPortTopology> {
public:
    TopologyPort() : PortOf(CLSID_PortTopology) {}
    ULONG DefaultCategories(const GUID** categories) const override { return CategoriesOf(kTopologyCategories, categories); }
    NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) override {
        return InitMiniportOf<IMiniportTopology>(miniport, IID_IMiniportTopology, adapter, resources,
                                                 static_cast<IPortTopology*>(this));
    }
};

struct MiniportFactory {
    GUID classId;
    PFNCREATEINSTANCE create;
};

struct MiniportFactories {
    std::mutex lock;
    std::vector<MiniportFactory> entries;
};

MiniportFactories& Factories() {
    // A function-local static, built on first use, so registration and lookup never meet an
    // unconstructed table.
    static MiniportFactories factories;
    return factories;
}

// Only the function pointer leaves the lock; the factory is called after it is released.
PFNCREATEINSTANCE FindFactory(REFCLSID classId) {
    std::lock_guard lk(Factories().lock);
    for (const auto& entry : Factories().entries)
        if (entry.classId == classId) return entry.create;
    return nullptr;
}

}  // namespace

bool DescribePort(PUNKNOWN unknown, PortInfo* info) {
    PortBase* port = QueryPort(unknown);
    if (!port) return false;
    port->Describe(info);
    // QueryPort's reference is dropped once the description is copied.
    port->NonDelegatingRelease();
    return true;
}

void RegisterMiniportFactory(REFCLSID classId, PFNCREATEINSTANCE create) {
    std::lock_guard lk(Factories().lock);
    auto& entries = Factories().entries;
    // Registering a class again replaces its earlier factory, and a null factory only removes it.
    std::erase_if(entries, [&](const MiniportFactory& e) { return e.classId == classId; });
    if (create) entries.push_back({classId, create});
}

}  // namespace pf::portcls

using namespace pf::portcls;

NTSTATUS PcNewPort(PPORT* out, REFCLSID classId) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "PcNewPort");
    if (!out) return STATUS_INVALID_PARAMETER;
    *out = nullptr;
    NTSTATUS status;
    if (TakeNewPortFault(classId, &status)) return status;
    PortBase* port;
    // NewWaveCyclicPort gives no reference and the topology port is constructed without one, so
    // the single AddRef below is the caller's.
    if (classId == CLSID_PortWaveCyclic) port = NewWaveCyclicPort();
    else if (classId == CLSID_PortTopology) port = new (NonPagedPool, kPortTag) TopologyPort();
    else if (classId == CLSID_PortDMus) port = NewDMusPort();
    else return STATUS_INVALID_PARAMETER;
    // The chosen allocation failed.
    if (!port) return STATUS_INSUFFICIENT_RESOURCES;
    port->NonDelegatingAddRef();
    *out = port->AsPort();
    return STATUS_SUCCESS;
}

NTSTATUS PcNewMiniport(PMINIPORT* out, REFCLSID classId) {
    pf::RequireIrqlAtMost(PASSIVE_LEVEL, "PcNewMiniport");
    if (!out) return STATUS_INVALID_PARAMETER;
    *out = nullptr;
    PFNCREATEINSTANCE create = FindFactory(classId);
    if (!create) return STATUS_INVALID_PARAMETER;
    PUNKNOWN unknown = nullptr;
    // The miniport is created without an outer unknown, from non-paged pool.
    NTSTATUS status = create(&unknown, classId, nullptr, NonPagedPool);
    if (!NT_SUCCESS(status)) return status;
    status = unknown->QueryInterface(IID_IMiniport, reinterpret_cast<PVOID*>(out));
    // The creation reference is dropped; on success the caller holds the one the IMiniport query
    // added.
    unknown->Release();
    return status;
}
