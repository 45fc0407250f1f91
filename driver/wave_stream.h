// CWaveStream: one open wave stream. It programs one DMA engine's multi-track registers (and for
// the multichannel stream those of the S/PDIF mirror), starts, pauses and stops the engine through
// the hardware object, reports the position and sets the card's rate when it runs.
#pragma once

#include "dma_channel.h"
#include "portcls.h"

class CCardHardware;
class CWaveMiniport;

class CWaveStream : public IMiniportWaveCyclicStream, public CUnknown {
public:
    DECLARE_STD_UNKNOWN()
    explicit CWaveStream(PUNKNOWN OuterUnknown) : CUnknown(OuterUnknown) {}
    ~CWaveStream() override;

    // IMiniportWaveCyclicStream
    NTSTATUS STDMETHODCALLTYPE SetFormat(PKSDATAFORMAT Format) override;
    ULONG STDMETHODCALLTYPE SetNotificationFreq(ULONG Interval, PULONG FramingSize) override;
    NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE State) override;
    NTSTATUS STDMETHODCALLTYPE GetPosition(PULONG Position) override;
    NTSTATUS STDMETHODCALLTYPE NormalizePhysicalPosition(LONGLONG* PhysicalPosition) override;
    void STDMETHODCALLTYPE Silence(PVOID Buffer, ULONG ByteCount) override;

    NTSTATUS Init(CWaveMiniport* Miniport, ULONG Pin, BOOLEAN Capture, ULONG Slot, PKSDATAFORMAT Format,
                  CContigDmaChannel* DmaChannel, CContigDmaChannel* MirrorDma, PSERVICEGROUP* ServiceGroup);
    // From the miniport's PowerChangeNotify.
    NTSTATUS PowerChangeNotify(POWER_STATE State);
    PSERVICEGROUP ServiceGroup() const { return m_pServiceGroup; }
    ULONG Slot() const { return m_dwSlot; }

private:
    CCardHardware* Hw() const;
    bool HoldsEngine() const;  // the slot's DMA engine is this stream's (not the ASIO engine's or GSIF's)
    bool MirrorApplies() const;
    // A stopped render stream's new channel count is one its engine can play in place.
    bool EngineTakesChannels(USHORT channels) const;
    void SetPlayPairs(ULONG pairs);
    ULONG PeriodWords() const;
    void ProgramDma();
    NTSTATUS StartStreamDma();
    void StopStreamDma();
    void PauseStreamDma();
    void Undo(PSERVICEGROUP* ServiceGroup);

    CContigDmaChannel* m_pDmaChannel = nullptr;
    PSERVICEGROUP m_pServiceGroup = nullptr;
    UCHAR m_bDmaState = 0;  // 0 stopped, 1 paused, 2 running
    ULONG m_dwPin = 0;
    UCHAR m_bCapture = 0;
    KSSTATE m_State = KSSTATE_STOP;
    USHORT m_wBits = 0;
    USHORT m_wBytesPerSample = 0;
    USHORT m_wChannels = 0;
    ULONG m_dwPowerState = 0;
    ULONG m_dwAddrReg = 0;
    ULONG m_dwSizeReg = 0;
    ULONG m_dwPeriodReg = 0;
    UCHAR m_bDmaBit = 0;
    ULONG m_dwMirrorAddrReg = 0;
    ULONG m_dwMirrorSizeReg = 0;
    ULONG m_dwMirrorPeriodReg = 0;
    UCHAR m_bMirrorBit = 0;
    ULONG m_dwPhysAddr = 0;
    ULONG m_dwWords = 0;
    ULONG m_dwNotifyBytes = 0;
    ULONG m_dwMirrorPhysAddr = 0;
    ULONG m_dwMirrorWords = 0;
    CContigDmaChannel* m_pMirrorDma = nullptr;
    CWaveMiniport* m_pMiniport = nullptr;
    ULONG m_dwSlot = 0;
    ULONG m_dwRate = 0;
};
using PWAVESTREAM = CWaveStream*;

// Set at load, cleared when the first stream is set up (and by any stream's stop): until then
// Silence leaves buffers alone.
extern BOOLEAN g_bSilenceHold;
