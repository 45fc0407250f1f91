// The MIDI UART miniport of the 0x5A2F board: the controller's MPU-401 as a DirectMusic filter
// with one MIDI output and one MIDI input (CUartMiniport), and its streams (CUartStream).
//
// Locks: the MPU registers, the input ring's write side and the input time stamp belong to the
// miniport's interrupt-sync object, under whose lock the interrupt routine, the synchronised
// write and the time-stamp snapshot run. A render stream's queue is guarded by the stream's spin
// lock, taken by PutMessage and the retry DPC.
#pragma once

#include "dmusicks.h"

// PFNCREATEINSTANCE of the miniport.
NTSTATUS CreateUartMiniport(PUNKNOWN* Unknown, REFCLSID ClassId, PUNKNOWN OuterUnknown, POOL_TYPE PoolType);

inline constexpr ULONG kUartRingSize = 128;  // holds at most 127 bytes

class CUartMiniport : public IMiniportDMus, public CUnknown {
public:
    explicit CUartMiniport(PUNKNOWN outer) : CUnknown(outer) {}
    ~CUartMiniport() override;
    DECLARE_STD_UNKNOWN()

    NTSTATUS STDMETHODCALLTYPE GetDescription(PPCFILTER_DESCRIPTOR* Description) override;
    NTSTATUS STDMETHODCALLTYPE DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override {
        return STATUS_NOT_IMPLEMENTED;
    }
    NTSTATUS STDMETHODCALLTYPE Init(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTDMUS Port,
                                    PSERVICEGROUP* ServiceGroup) override {
        return UartInit(UnknownAdapter, ResourceList, Port, ServiceGroup);
    }
    void STDMETHODCALLTYPE Service() override { UartService(); }
    NTSTATUS STDMETHODCALLTYPE NewStream(PMXF* MXF, PUNKNOWN OuterUnknown, POOL_TYPE PoolType, ULONG PinID,
                                         DMUS_STREAM_TYPE StreamType, PKSDATAFORMAT DataFormat,
                                         PSERVICEGROUP* ServiceGroup, PALLOCATORMXF AllocatorMXF,
                                         PMASTERCLOCK MasterClock, PULONGLONG SchedulePreFetch) override {
        return UartNewStream(MXF, OuterUnknown, PoolType, PinID, StreamType, DataFormat, ServiceGroup, AllocatorMXF,
                             MasterClock, SchedulePreFetch);
    }

    NTSTATUS UartInit(PUNKNOWN UnknownAdapter, PRESOURCELIST ResourceList, PPORTDMUS Port, PSERVICEGROUP* ServiceGroup);
    void UartService();
    NTSTATUS UartNewStream(PMXF* MXF, PUNKNOWN OuterUnknown, POOL_TYPE PoolType, ULONG PinID,
                           DMUS_STREAM_TYPE StreamType, PKSDATAFORMAT DataFormat, PSERVICEGROUP* ServiceGroup,
                           PALLOCATORMXF AllocatorMXF, PMASTERCLOCK MasterClock, PULONGLONG SchedulePreFetch);

    // MPU-401 register access at the MPU base (the controller block).
    static NTSTATUS MpuWriteByte(PUCHAR Base, UCHAR Offset, UCHAR Value);
    static BOOLEAN MpuTxHasRoom(PUCHAR Base);
    NTSTATUS MpuStart();
    NTSTATUS MpuStop();
    void MpuFifoSetup();
    static NTSTATUS MpuIsr(PINTERRUPTSYNC InterruptSync, PVOID DynamicContext);
    // Writes as many bytes as the transmit FIFO takes; under the interrupt lock when there is one.
    NTSTATUS MpuSyncWrite(const BYTE* Data, ULONG Count, PULONG Written);
    // Runs Routine under the interrupt lock when the interrupt is used, else directly.
    NTSTATUS Synchronized(PINTERRUPTSYNCROUTINE Routine, PVOID Context);

    // The input ring, for the capture stream.
    ULONG RingCount() const;
    // Takes up to Count ring bytes and the input time stamp (cleared once the ring is empty);
    // under the interrupt lock.
    ULONG TakeInput(PBYTE Data, ULONG Count, ULONGLONG* TimeStamp);
    void StreamGone(BOOLEAN Capture);
    void SetCaptureState(KSSTATE State);

    KSSTATE m_CaptureState = KSSTATE_STOP;
    PPORTDMUS m_pPort = nullptr;
    PUCHAR m_pMpuBase = nullptr;
    PINTERRUPTSYNC m_pInterruptSync = nullptr;
    PSERVICEGROUP m_pServiceGroup = nullptr;
    PMASTERCLOCK m_pMasterClock = nullptr;  // one reference (from the last UartNewStream)
    ULONGLONG m_InputTimeStamp = 0;
    USHORT m_NumRenderStreams = 0;
    USHORT m_NumCaptureStreams = 0;
    ULONG m_InputWrite = 0;
    ULONG m_InputRead = 0;
    BOOLEAN m_UseInterrupt = FALSE;
    UCHAR m_InputRing[kUartRingSize] = {};

private:
    // The interrupt routine's step 3: empties the receive FIFO into the ring. TRUE when a byte was kept.
    BOOLEAN DrainInput();
    void ReleaseAll();
};

class CUartStream : public IMXF, public CUnknown {
public:
    explicit CUartStream(PUNKNOWN outer) : CUnknown(outer) {}
    ~CUartStream() override;
    DECLARE_STD_UNKNOWN()

    NTSTATUS Init(CUartMiniport* Miniport, PUCHAR MpuBase, BOOLEAN Capture, PALLOCATORMXF Allocator);

    NTSTATUS STDMETHODCALLTYPE SetState(KSSTATE State) override;
    NTSTATUS STDMETHODCALLTYPE PutMessage(PDMUS_KERNEL_EVENT Event) override;
    NTSTATUS STDMETHODCALLTYPE ConnectOutput(PMXF Sink) override;
    NTSTATUS STDMETHODCALLTYPE DisconnectOutput(PMXF Sink) override;

private:
    static void TimerDpc(PKDPC Dpc, PVOID Context, PVOID, PVOID);
    // Under the queue lock.
    void ConsumeEvents();
    NTSTATUS UartWrite(const BYTE* Data, ULONG Count, PULONG Written);
    NTSTATUS SourceEvtsToPort();

    CUartMiniport* m_pMiniport = nullptr;  // one reference
    ULONGLONG m_SnapshotTimeStamp = 0;
    PUCHAR m_pMpuBase = nullptr;
    BOOLEAN m_fCapture = FALSE;
    PALLOCATORMXF m_pAllocator = nullptr;  // one reference
    PMXF m_pSink = nullptr;                // the allocator until ConnectOutput
    PDMUS_KERNEL_EVENT m_pQueue = nullptr;
    ULONG m_NumRetries = 0;
    ULONG m_BytesSent = 0;                 // of the first queued event
    KDPC m_Dpc{};
    KTIMER m_Timer{};
    BOOLEAN m_TimerArmed = FALSE;
    ULONG m_NoProgress = 0;
    KSPIN_LOCK m_QueueLock{};
    BOOLEAN m_Counted = FALSE;  // counted in the miniport's stream counts
};
