// The poll thread (external-rate measurement and settings saves every 250 ms) and the adapter's
// power management, which keeps a register image and the settings across D2 and D3.
#include <atomic>

#include "adapter.h"
#include "card_hardware.h"

namespace {
constexpr LONGLONG kPollInterval = -2'500'000;  // 250 ms, relative
constexpr KPRIORITY kPollPriority = 16;
}  // namespace

void CAdapterCore::PollThread(PVOID context) {
    auto* adapter = static_cast<CAdapterCore*>(context);
    KeSetPriorityThread(KeGetCurrentThread(), kPollPriority);
    while (std::atomic_ref<UCHAR>(adapter->m_bStop).load() != 1) {
        adapter->m_pHardware->PollExternalRate(1);
        LARGE_INTEGER interval;
        interval.QuadPart = kPollInterval;
        KeDelayExecutionThread(KernelMode, FALSE, &interval);
        adapter->m_pHardware->PollExternalRate(0);
        if (std::atomic_ref<UCHAR>(adapter->m_bSettingsChanged).load()) adapter->SaveSettings();
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

void CAdapterCore::SaveRegisters() {
    for (ULONG i = 0; i < RTL_NUMBER_OF(m_CtrlSave); ++i) m_CtrlSave[i] = UCHAR(m_pHardware->ReadRegister(1, i, 1));
    for (MtSaved& saved : m_MtSave) saved.value = UCHAR(m_pHardware->ReadRegister(2, saved.index, 1));
}

void CAdapterCore::RestoreRegisters() {
    for (ULONG i = 0; i < RTL_NUMBER_OF(m_CtrlSave); ++i)
        if (i != 0x1C) m_pHardware->WriteRegister(1, i, m_CtrlSave[i], 1);
    for (const MtSaved& saved : m_MtSave) m_pHardware->WriteRegister(2, saved.index, saved.value, 1);
}

void CAdapterCore::PowerChangeState(POWER_STATE newState) {
    const ULONG d = ULONG(newState.DeviceState);
    if (d == m_PowerState || !m_pHardware) return;
    switch (d) {
    case PowerDeviceD3:
        SaveRegisters();
        SaveSettings();
        if (m_pInterruptSync && m_bInterruptConnected) {
            m_pInterruptSync->Disconnect();
            m_bInterruptConnected = false;
        }
        m_PowerState = PowerDeviceD3;
        break;
    case PowerDeviceD2:
        SaveRegisters();
        SaveSettings();
        m_PowerState = PowerDeviceD2;
        break;
    case PowerDeviceD1:
        if (m_PowerState == PowerDeviceD3) RestoreRegisters();
        m_PowerState = PowerDeviceD1;
        break;
    case PowerDeviceD0:
        if (m_PowerState == PowerDeviceD3 || m_PowerState == PowerDeviceD2) {
            RestoreRegisters();
            m_pHardware->InitGpio();
            m_pHardware->InitDacCodec();
            m_pHardware->InitAc97Codec();
            RestoreSettings();
            m_pHardware->InitReceiver();
            m_pHardware->SetDigInSource(m_pHardware->m_dwDigInSource);
            m_pHardware->Ac97Write(0x02, 0);
            if (m_pInterruptSync && !m_bInterruptConnected && NT_SUCCESS(m_pInterruptSync->Connect()))
                m_bInterruptConnected = true;
        }
        m_PowerState = PowerDeviceD0;
        break;
    default:
        break;
    }
}

NTSTATUS CAdapterCore::QueryPowerChangeState(POWER_STATE newState) {
    const ULONG d = ULONG(newState.DeviceState);
    return d >= PowerDeviceD0 && d <= PowerDeviceD3 ? STATUS_SUCCESS : STATUS_NOT_IMPLEMENTED;
}

NTSTATUS CAdapterCore::QueryDeviceCapabilities(PDEVICE_CAPABILITIES) { return STATUS_SUCCESS; }
