// CAdapterCore: the adapter object of one started card (the hub behind IAdapterCore), with its
// settings store, interrupt routine, DPCs, poll thread and power management.
#pragma once

#include "adapter_core.h"
#include "gsif_port.h"
#include "portcls_services.h"

class CCardHardware;
class CAsioEngine;

class CAdapterCore : public IAdapterCore, public IAdapterPowerManagement, public CUnknown {
public:
    explicit CAdapterCore(PUNKNOWN outer);
    ~CAdapterCore() override;

    DECLARE_STD_UNKNOWN();

    // IAdapterCore
    NTSTATUS Init(IResourceList* resources, PDEVICE_OBJECT device) override;
    USHORT GetMtPortBase() override { return USHORT(m_MtBase); }
    NTSTATUS RestoreSettings() override;
    NTSTATUS SaveSettings() override;
    NTSTATUS GetChannelConfig(PULONG speakerMask, PUSHORT channelCount) override;
    NTSTATUS SetChannelConfig(ULONG speakerMask) override;
    NTSTATUS ReadSetting(PCWSTR name, PULONG value) override;
    NTSTATUS WriteSetting(PCWSTR name, ULONG value) override;
    CCardHardware* GetHardware() override { return m_pHardware; }
    CAsioEngine* GetAsioEngine() override { return m_pAsioEngine; }
    void Lock() override;
    void Unlock() override;
    void SetSettingsDirty() override;
    void SetWaveMiniport(CWaveMiniport* miniport) override { m_pWaveMiniport = miniport; }
    void HoldPollTurns() override { KeWaitForSingleObject(&m_PollTurnLock, Executive, KernelMode, FALSE, nullptr); }
    void ResumePollTurns() override { KeReleaseMutex(&m_PollTurnLock, FALSE); }
    CWaveMiniport* GetWaveMiniport() override { return m_pWaveMiniport; }
    GsifContext* GetGsifContext() override { return &m_GsifContext; }
    USHORT GetCtrlPortBase() override { return USHORT(m_CtrlBase); }
    IInterruptSync* GetInterruptSync() override { return m_pInterruptSync; }

    // IAdapterPowerManagement
    void STDMETHODCALLTYPE PowerChangeState(POWER_STATE newState) override;
    NTSTATUS STDMETHODCALLTYPE QueryPowerChangeState(POWER_STATE newState) override;
    NTSTATUS STDMETHODCALLTYPE QueryDeviceCapabilities(PDEVICE_CAPABILITIES capabilities) override;

    // The execution pieces, with the adapter as their context.
    static NTSTATUS AdapterIsr(IInterruptSync* sync, PVOID context);
    static void PeriodDpc(PKDPC dpc, PVOID context, PVOID, PVOID);
    static void RemoteDpc(PKDPC dpc, PVOID context, PVOID, PVOID);
    static void PollThread(PVOID context);

    ULONG PowerState() const { return m_PowerState; }
    ULONG SaveCount() const { return m_SaveCount; }
    bool SettingsChanged() const { return m_bSettingsChanged != 0; }

private:
    struct MtSaved {
        UCHAR index;
        UCHAR value;
    };
    NTSTATUS OpenSettingsKey(PREGISTRYKEY* driverKey, PREGISTRYKEY* settingsKey);
    template <typename Use>
    NTSTATUS WithSettingsKey(Use use);
    // The poll thread's measurement window, serving remote-control events meanwhile.
    void WaitOutWindow();
    void SaveRegisters();
    void RestoreRegisters();
    void ApplyRestoredValues(IRegistryKey* settings);
    void WriteSavedValues(IRegistryKey* settings);

    MtSaved m_MtSave[10];
    UCHAR m_CtrlSave[32];
    PDEVICE_OBJECT m_pDeviceObject = nullptr;
    ULONGLONG m_CtrlBase = 0;
    ULONGLONG m_MtBase = 0;
    IInterruptSync* m_pInterruptSync = nullptr;
    KDPC m_PeriodDpc;
    KDPC m_RemoteDpc;
    KEVENT m_RemoteEvent;  // set by the remote DPC: a remote byte waits to be read
    CCardHardware* m_pHardware = nullptr;
    CAsioEngine* m_pAsioEngine = nullptr;
    ULONG m_PowerState = 0;
    CWaveMiniport* m_pWaveMiniport = nullptr;
    PKTHREAD m_pPollThread = nullptr;
    UCHAR m_bStop = 0;
    UCHAR m_bSettingsChanged = 0;
    GsifContext m_GsifContext = {};
    // The exclusion behind Lock and Unlock; taken at PASSIVE_LEVEL and DISPATCH_LEVEL.
    KSPIN_LOCK m_Lock = 0;
    KIRQL m_LockIrql = PASSIVE_LEVEL;
    bool m_bInterruptConnected = false;
    bool m_bDpcsReady = false;
    // The card lost its state in D2 or D3 and is reprogrammed on the way back to D0 (also via D1).
    bool m_bContextLost = false;
    // Held by a power change and by the poll thread's save, so that no save runs between the
    // codecs' re-initialisation and the restore of the stored state.
    KMUTEX m_PowerLock;
    KMUTEX m_PollTurnLock;  // held by the poll thread during each measurement turn
    ULONG m_SaveCount = 0;  // saves that reached the registry (for tests and the report)
    void ReprogramFromStoredState();
};
