// The adapter object's life: creation, interfaces, Init in order, and destruction that touches
// only what exists.
#include <atomic>
#include <new>

#include "adapter.h"
#include "asio_engine.h"
#include "card_hardware.h"
#include "card_table.h"

namespace {
// Multi-track registers kept over a power-down.
constexpr UCHAR kMtSaveList[10] = {0x01, 0x02, 0x03, 0x19, 0x2C, 0x2D, 0x2E, 0x2F, 0x3C, 0x3D};
}  // namespace

NTSTATUS CreateAdapterCore(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outer, POOL_TYPE pool) {
    *unknown = nullptr;
    auto* adapter = new (pool, PoolTag("PcCr")) CAdapterCore(outer);
    if (!adapter) return STATUS_INSUFFICIENT_RESOURCES;
    *unknown = static_cast<IAdapterCore*>(adapter);
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

CAdapterCore::CAdapterCore(PUNKNOWN outer) : CUnknown(outer) {
    KeInitializeSpinLock(&m_Lock);
    KeInitializeMutex(&m_PowerLock, 0);
    KeInitializeMutex(&m_PollTurnLock, 0);
}

NTSTATUS CAdapterCore::NonDelegatingQueryInterface(REFIID iid, PVOID* out) {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAdapterCore)) {
        *out = static_cast<IAdapterCore*>(this);
    } else if (IsEqualGUID(iid, IID_IAdapterPowerManagement)) {
        *out = static_cast<IAdapterPowerManagement*>(this);
    } else {
        *out = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    static_cast<IUnknown*>(*out)->AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CAdapterCore::Init(IResourceList* resources, PDEVICE_OBJECT device) {
    m_pHardware = new (NonPagedPool, PoolTag("PcNw")) CCardHardware();
    if (!m_pHardware) return STATUS_INSUFFICIENT_RESOURCES;
    m_pAsioEngine = new (NonPagedPool, PoolTag("PcNw")) CAsioEngine(this);
    if (!m_pAsioEngine) return STATUS_INSUFFICIENT_RESOURCES;

    m_pDeviceObject = device;
    KeInitializeDpc(&m_PeriodDpc, PeriodDpc, this);
    KeInitializeDpc(&m_RemoteDpc, RemoteDpc, this);
    KeInitializeEvent(&m_RemoteEvent, SynchronizationEvent, FALSE);
    m_bDpcsReady = true;

    PCM_PARTIAL_RESOURCE_DESCRIPTOR ctrl = resources->FindTranslatedPort(0);
    PCM_PARTIAL_RESOURCE_DESCRIPTOR mt = resources->FindTranslatedPort(1);
    if (!ctrl || !mt) return STATUS_DEVICE_CONFIGURATION_ERROR;
    m_CtrlBase = ULONGLONG(ctrl->u.Port.Start.QuadPart);
    m_MtBase = ULONGLONG(mt->u.Port.Start.QuadPart);

    for (ULONG i = 0; i < RTL_NUMBER_OF(kMtSaveList); ++i) m_MtSave[i].index = kMtSaveList[i];
    m_pHardware->m_pAdapter = this;

    // The card may hold an interrupt from before: keep it quiet until the routine can take it.
    m_pHardware->WriteRegister(2, 0x03, 0xFF, 1);
    m_pHardware->WriteRegister(1, 0x01, 0xFE, 1);

    NTSTATUS status = PcNewInterruptSync(&m_pInterruptSync, nullptr, resources, 0, InterruptSyncModeRepeat);
    if (!NT_SUCCESS(status) || !m_pInterruptSync) {
        m_pInterruptSync = nullptr;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    status = m_pInterruptSync->RegisterServiceRoutine(AdapterIsr, this, FALSE);
    if (!NT_SUCCESS(status)) return status;
    status = m_pInterruptSync->Connect();
    if (!NT_SUCCESS(status)) {
        m_pInterruptSync->Release();
        m_pInterruptSync = nullptr;
        return status;
    }
    m_bInterruptConnected = true;

    m_PowerState = PowerDeviceD0;
    m_pHardware->InitHardware();
    m_pHardware->InitGpio();
    m_pHardware->InitAc97Codec();
    m_pHardware->InitDacCodec();
    m_pHardware->InitReceiver();
    m_pHardware->InitControls();
    RestoreSettings();
    m_pHardware->Ac97Write(0x02, 0);

    m_bStop = 0;
    HANDLE thread;
    status = PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, PollThread, this);
    if (!NT_SUCCESS(status)) return status;
    PVOID threadObject = nullptr;
    status = ObReferenceObjectByHandle(thread, THREAD_ALL_ACCESS, PsThreadType, KernelMode, &threadObject, nullptr);
    if (NT_SUCCESS(status)) {
        m_pPollThread = static_cast<PKTHREAD>(threadObject);
    } else {
        // Without its object the destructor could not wait for the thread: it ends here, before
        // the start fails and the adapter goes.
        std::atomic_ref<UCHAR>(m_bStop).store(1);
        ZwWaitForSingleObject(thread, FALSE, nullptr);
    }
    ZwClose(thread);
    return status;
}

CAdapterCore::~CAdapterCore() {
    // No slot of the card table may point at this adapter once it is gone.
    RemoveCard(this);
    // GSIF hosts can no longer find the card, and its stream has stopped.
    WithdrawGsifInterface(&m_GsifContext);
    // The card raises nothing more; the poll thread ends; then no DPC runs or is queued while the
    // interrupt goes, and one that its last service routine queued has run before the objects the
    // DPCs use are freed.
    const bool ports = m_pHardware && m_CtrlBase && m_MtBase;
    if (ports) {
        m_pHardware->WriteRegister(2, 0x03, 0xFF, 1);
        m_pHardware->WriteRegister(1, 0x01, 0xFE, 1);
    }
    if (m_pPollThread) {
        std::atomic_ref<UCHAR>(m_bStop).store(1);
        KeWaitForSingleObject(m_pPollThread, Executive, KernelMode, FALSE, nullptr);
        ObDereferenceObject(m_pPollThread);
        m_pPollThread = nullptr;
    }
    auto flushDpcs = [this] {
        if (!m_bDpcsReady) return;
        KeRemoveQueueDpc(&m_PeriodDpc);
        KeRemoveQueueDpc(&m_RemoteDpc);
        KeFlushQueuedDpcs();
    };
    flushDpcs();
    if (m_pInterruptSync) {
        if (m_bInterruptConnected) m_pInterruptSync->Disconnect();
        flushDpcs();
        m_pInterruptSync->Release();
        m_pInterruptSync = nullptr;
    }
    delete m_pAsioEngine;
    m_pAsioEngine = nullptr;
    if (m_pHardware) {
        if (ports) {
            m_pHardware->WriteRegister(2, 0x03, 0xFF, 1);
            m_pHardware->WriteRegister(2, 0x18, 0x00, 1);
            m_pHardware->WriteRegister(2, 0x1A, 0xF7, 1);
            m_pHardware->WriteRegister(1, 0x01, 0xFE, 1);
            m_pHardware->WriteRegister(1, 0x02, 0xB0, 1);
        }
        delete m_pHardware;
        m_pHardware = nullptr;
    }
}

void CAdapterCore::Lock() {
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_LockIrql = irql;
}

void CAdapterCore::Unlock() { KeReleaseSpinLock(&m_Lock, m_LockIrql); }

void CAdapterCore::SetSettingsDirty() { std::atomic_ref<UCHAR>(m_bSettingsChanged).store(1); }
