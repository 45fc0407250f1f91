// The poll thread (external-rate measurement and settings saves every 250 ms) and the adapter's
// power management, which keeps a register image and the settings across D2 and D3.
#include <atomic>

#include "adapter.h"
#include "card_hardware.h"
#include "driver_entry.h"

namespace {
constexpr LONGLONG kPollInterval = -2'500'000;  // 250 ms, relative
constexpr KPRIORITY kPollPriority = 16;
}  // namespace

void CAdapterCore::PollThread(PVOID context) {
    auto* adapter = static_cast<CAdapterCore*>(context);
    KeSetPriorityThread(KeGetCurrentThread(), kPollPriority);
    while (std::atomic_ref<UCHAR>(adapter->m_bStop).load() != 1) {
        adapter->HoldPollTurns();
        adapter->m_pHardware->PollExternalRate(1);
        adapter->ResumePollTurns();
        adapter->WaitOutWindow();
        adapter->HoldPollTurns();
        adapter->m_pHardware->PollExternalRate(0);
        adapter->ResumePollTurns();
        KeWaitForSingleObject(&adapter->m_PowerLock, Executive, KernelMode, FALSE, nullptr);
        if (std::atomic_ref<UCHAR>(adapter->m_bSettingsChanged).load()) adapter->SaveSettings();
        KeReleaseMutex(&adapter->m_PowerLock, FALSE);
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

void CAdapterCore::WaitOutWindow() {
    // The window's 250 ms, in which each remote-control event is served as it comes: its byte is
    // read and the held wait completed.
    const ULONGLONG end = KeQueryInterruptTime() + ULONGLONG(-kPollInterval);
    for (;;) {
        const ULONGLONG now = KeQueryInterruptTime();
        if (now >= end) break;
        LARGE_INTEGER timeout;
        timeout.QuadPart = -LONGLONG(end - now);
        if (KeWaitForSingleObject(&m_RemoteEvent, Executive, KernelMode, FALSE, &timeout) != STATUS_SUCCESS) break;
        m_pHardware->ReadRemoteByte();
        CompleteRemoteCmdWait();
    }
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

void CAdapterCore::ReprogramFromStoredState() {
    // The codec re-initialisation programs its defaults into the stored levels, gains and record
    // source; the user's values are put back and programmed again, and the codec's speed follows
    // the current rate (a locked rate is not set again by the restore).
    CCardHardware* hw = m_pHardware;
    UCHAR levels[sizeof hw->m_DacLevel], mutes[sizeof hw->m_DacMute];
    USHORT gains[RTL_NUMBER_OF(hw->m_AdcGain)];
    RtlCopyMemory(levels, hw->m_DacLevel, sizeof levels);
    RtlCopyMemory(mutes, hw->m_DacMute, sizeof mutes);
    RtlCopyMemory(gains, hw->m_AdcGain, sizeof gains);
    const ULONG recordSource = hw->m_dwRecordSource;
    const ULONG rate = hw->m_dwCurrentRate;

    RestoreRegisters();
    hw->InitGpio();
    hw->InitDacCodec();
    hw->InitAc97Codec();
    RestoreSettings();
    hw->InitReceiver();
    hw->SetDigInSource(hw->m_dwDigInSource);
    hw->Ac97Write(0x02, 0);

    RtlCopyMemory(hw->m_DacLevel, levels, sizeof levels);
    RtlCopyMemory(hw->m_DacMute, mutes, sizeof mutes);
    for (ULONG index = 0; index < 8; ++index) hw->ApplyDacChannel(index);  // the channels the master feeds
    RtlCopyMemory(hw->m_AdcGain, gains, sizeof gains);
    hw->SetRecordSource(recordSource);
    constexpr UCHAR kCodecSpeed = 23;
    hw->CodecWrite(kCodecSpeed, rate >= 88200 ? 0x1A : 0x12);
}

void CAdapterCore::PowerChangeState(POWER_STATE newState) {
    const ULONG d = ULONG(newState.DeviceState);
    if (d == m_PowerState || !m_pHardware) return;
    KeWaitForSingleObject(&m_PowerLock, Executive, KernelMode, FALSE, nullptr);
    switch (d) {
    case PowerDeviceD3:
        SaveRegisters();
        SaveSettings();
        if (m_pInterruptSync && m_bInterruptConnected) {
            m_pInterruptSync->Disconnect();
            m_bInterruptConnected = false;
        }
        m_bContextLost = true;
        m_PowerState = PowerDeviceD3;
        break;
    case PowerDeviceD2:
        SaveRegisters();
        SaveSettings();
        m_bContextLost = true;
        m_PowerState = PowerDeviceD2;
        break;
    case PowerDeviceD1:
        if (m_PowerState == PowerDeviceD3) RestoreRegisters();
        m_PowerState = PowerDeviceD1;
        break;
    case PowerDeviceD0:
        // A card that went through D2 or D3 (also on its way up through D1) is reprogrammed.
        if (m_bContextLost) {
            ReprogramFromStoredState();
            m_bContextLost = false;
        }
        if (m_pInterruptSync && !m_bInterruptConnected && NT_SUCCESS(m_pInterruptSync->Connect()))
            m_bInterruptConnected = true;
        m_PowerState = PowerDeviceD0;
        break;
    default:
        break;
    }
    KeReleaseMutex(&m_PowerLock, FALSE);
}

NTSTATUS CAdapterCore::QueryPowerChangeState(POWER_STATE newState) {
    const ULONG d = ULONG(newState.DeviceState);
    return d >= PowerDeviceD0 && d <= PowerDeviceD3 ? STATUS_SUCCESS : STATUS_NOT_IMPLEMENTED;
}

NTSTATUS CAdapterCore::QueryDeviceCapabilities(PDEVICE_CAPABILITIES) { return STATUS_SUCCESS; }
