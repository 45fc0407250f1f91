// The interrupt routine and the two DPCs: each multi-track DMA period goes to the wave port, or to
// the period DPC while the ASIO engine (or a GSIF host) holds the DMA; the remote-control event of
// the 0x5A2F board goes to the remote DPC.
#include "adapter.h"
#include "asio_engine.h"
#include "card_hardware.h"
#include "driver_entry.h"
#include "wave_miniport.h"

namespace {
constexpr ULONG kCtrl = 1;
constexpr ULONG kMt = 2;
}  // namespace

NTSTATUS CAdapterCore::AdapterIsr(IInterruptSync*, PVOID context) {
    auto* adapter = static_cast<CAdapterCore*>(context);
    CCardHardware* hw = adapter ? adapter->m_pHardware : nullptr;
    CWaveMiniport* wave = adapter ? adapter->m_pWaveMiniport : nullptr;
    if (!hw || !wave) return STATUS_UNSUCCESSFUL;

    if (hw->m_wSubsystemId == SSID_TESSALY && (hw->ReadRegister(kCtrl, 0x15, 1) & 0x40)) {
        hw->WriteGpioFromIsr(0, 0x2000);
        KeInsertQueueDpc(&adapter->m_RemoteDpc, nullptr, nullptr);
    }

    const ULONG status = hw->ReadRegister(kCtrl, 0x02, 1);
    // Nothing of the card's, or the MPU-401 receive interrupt that the MIDI port's routine takes.
    if (status == 0 || (status & 0x80)) return STATUS_UNSUCCESSFUL;

    const ULONG s = hw->ReadRegister(kMt, 0x00, 1);
    if (s & 0x08) {  // DMA FIFO error: acknowledged and otherwise ignored
        hw->WriteRegister(kMt, 0x1A, 0xF7, 1);
        hw->WriteRegister(kMt, 0x00, 0x08, 1);
    }
    NTSTATUS result = STATUS_UNSUCCESSFUL;
    const bool engineHoldsDma = hw->m_bAsioActive || hw->m_bGsifOpen;
    if (s & 0xF1) {
        if (s & 0x01) {
            if (engineHoldsDma) KeInsertQueueDpc(&adapter->m_PeriodDpc, nullptr, nullptr);
            else wave->NotifySlot(0);
            hw->WriteRegister(kMt, 0x00, 0x01, 1);
            // The S/PDIF engine's period is this one's while it mirrors the front pair; while a
            // slot-1 stream owns the engine its period is that stream's, left for the next call.
            if (hw->m_bSpdifCopy && !hw->m_bSpdifNonAudio) hw->WriteRegister(kMt, 0x00, 0x80, 1);
        } else if (s & 0x80) {
            hw->WriteRegister(kMt, 0x00, 0x80, 1);
            wave->NotifySlot(1);
        } else if (s & 0x10) {
            hw->WriteRegister(kMt, 0x00, 0x10, 1);
            wave->NotifySlot(1);
        } else if (s & 0x20) {
            hw->WriteRegister(kMt, 0x00, 0x20, 1);
            wave->NotifySlot(2);
        } else {
            hw->WriteRegister(kMt, 0x00, 0x40, 1);
            wave->NotifySlot(3);
        }
        hw->WriteRegister(kCtrl, 0x02, 0x10, 1);
        result = STATUS_SUCCESS;
    }
    if (s & 0x06) {
        if (s & 0x02) {
            ++hw->m_dwRecordIrqCount;
            hw->WriteRegister(kMt, 0x00, 0x02, 1);
            // The ASIO engine takes the record engine with the play engine; GSIF only plays.
            if (!hw->m_bAsioActive && hw->m_bRecordBusy) wave->NotifySlot(2);
        } else {
            hw->WriteRegister(kMt, 0x00, 0x04, 1);
            if (hw->m_bRecordBusy) wave->NotifySlot(3);
        }
        result = STATUS_SUCCESS;
    }
    return result;
}

void CAdapterCore::PeriodDpc(PKDPC, PVOID context, PVOID, PVOID) {
    auto* adapter = static_cast<CAdapterCore*>(context);
    CCardHardware* hw = adapter->m_pHardware;
    if (hw->m_bGsifOpen && adapter->m_GsifContext.Interface) adapter->m_GsifContext.Interface->OnBufferSwitch();
    if (hw->m_bAsioActive && adapter->m_pAsioEngine) adapter->m_pAsioEngine->CompleteBufferSwitch();
}

void CAdapterCore::RemoteDpc(PKDPC, PVOID context, PVOID, PVOID) {
    // The remote byte is read over the two-wire bus, a transaction of milliseconds that runs at
    // PASSIVE_LEVEL: the poll thread reads it and completes the held wait.
    auto* adapter = static_cast<CAdapterCore*>(context);
    KeSetEvent(&adapter->m_RemoteEvent, IO_NO_INCREMENT, FALSE);
}
