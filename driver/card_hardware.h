// CCardHardware: the driver's one object per card that touches the card. It reaches the
// controller and multi-track register blocks through port I/O, bit-bangs the buses behind the GPIO
// lines (the two-wire bus, the codec's and the receiver's serial write interfaces, the AC'97
// latch), reads the edition id from the EEPROM, starts and stops the DMA engines, and keeps the
// control state (levels, sources, rates) that the adapter saves to the registry.
//
// Locking, outermost first:
//   the serial-bus lock (a mutex of this object, taken at PASSIVE_LEVEL): one whole two-wire
//     transaction, codec frame, receiver frame or AC'97 latch write, so that frames on the shared
//     lines never interleave; a bit-banged transaction of several milliseconds keeps no processor
//     at DISPATCH_LEVEL;
//   the adapter's Lock/Unlock (a spin lock): multi-register steps that must not interleave (DMA
//     start and stop, locked read-modify-writes), each a few register accesses long;
//   the interrupt-sync lock: each GPIO shadow update with its two port writes, so that the
//     interrupt routine (which drives line 13) never splits one. No bus frame holds it (or the
//     adapter's lock) across its stalls: no one else drives its lines while it runs.
// Nothing here but WriteGpioFromIsr may run inside the interrupt routine.
#pragma once

#include "adapter_core.h"
#include "gsif_config.h"

// Register banks: resource port 0 and resource port 1.
inline constexpr ULONG CARD_BANK_CONTROLLER = 1;
inline constexpr ULONG CARD_BANK_MULTITRACK = 2;

// ModifyRegister modes: the width in the low four bits, and these flags.
inline constexpr ULONG MODIFY_SET = 0x10;     // OR the bits in (else they are cleared)
inline constexpr ULONG MODIFY_PULSE = 0x20;   // then write the result once more with the bits inverted
inline constexpr ULONG MODIFY_LOCKED = 0x40;  // between the adapter's Lock and Unlock

// StartDma/StopDma: no mirror DMA, and a caller that does not track the busy flags.
inline constexpr ULONG DMA_NO_MIRROR = 0xFFFFFFFF;
inline constexpr ULONG DMA_UNTRACKED = 0xFFFFFFFF;

// The DMA engines a client takes whole, as bits of one mask: the multichannel play engine (with
// its S/PDIF mirror), the S/PDIF play engine, the record engine of the ADC and that of the digital
// input. Each is the engine of the wave slot with its number.
inline constexpr ULONG CARD_ENGINE_PLAY = 0x01;
inline constexpr ULONG CARD_ENGINE_SPDIF_PLAY = 0x02;
inline constexpr ULONG CARD_ENGINE_RECORD = 0x04;
inline constexpr ULONG CARD_ENGINE_DIGITAL_RECORD = 0x08;
inline constexpr ULONG kCardEngineCount = 4;
inline constexpr ULONG CardEngineOfSlot(ULONG Slot) { return Slot < kCardEngineCount ? 1u << Slot : 0; }

// The edition id when the EEPROM never answered: no edition's.
inline constexpr USHORT SSID_UNKNOWN = 0xFFFF;

inline constexpr ULONG kPeakMeterCount = 20;
inline constexpr ULONG kMeasureSamples = 10;

// The external-rate measurement's state.
struct CARD_MEASURE {
    ULONG Samples[kMeasureSamples];
    ULONG SampleIndex;
    ULONG StartFrame;
    ULONG BufferBytes;
    ULONG SavedRateCode;
    ULONG CalibrationFactor;
    // While calibration waits for the card's own clock, the windows on the external clock are
    // timed instead: the samples are then votes of timed windows, and the window's opening time.
    ULONG Timed;
    ULONGLONG OpenTime;
};

class CCardHardware {
public:
    explicit CCardHardware(IAdapterCore* Adapter = nullptr);
    ~CCardHardware() = default;
    CCardHardware(const CCardHardware&) = delete;
    CCardHardware& operator=(const CCardHardware&) = delete;

    // From pool, zeroed before the constructor runs; null when the pool has no room.
    static void* operator new(size_t Size, POOL_TYPE PoolType, ULONG Tag) noexcept;
    static void operator delete(void* Block, POOL_TYPE PoolType, ULONG Tag);
    static void operator delete(void* Block);

    // --- Registers (card_hardware.cpp) ---
    void WriteRegister(ULONG Bank, ULONG Offset, ULONG Value, ULONG Width);
    ULONG ReadRegister(ULONG Bank, ULONG Offset, ULONG Width);
    void ModifyRegister(ULONG Bank, ULONG Offset, ULONG Bits, ULONG Mode);
    // Lines set in the 24-bit mask take their bit from Value; both data registers are written from
    // the shadow, as one step under the interrupt-sync lock.
    void WriteGpio(ULONG Value, ULONG Mask);
    // The same for callers that already hold the interrupt-sync lock (the interrupt routine and
    // synchronized routines).
    void WriteGpioFromIsr(ULONG Value, ULONG Mask);

    // --- DMA (card_hardware.cpp) ---
    NTSTATUS StartDma(ULONG Mask, ULONG Mirror, ULONG Slot, ULONG Restart);
    void StopDma(ULONG Mask, ULONG Mirror, ULONG Slot);

    // --- Engine ownership (card_engines.cpp) ---
    // Each engine has at most one client (a wave stream, the ASIO engine, a GSIF stream), named by
    // an address of its own. A client takes all the engines it asks for or none: STATUS_DEVICE_BUSY
    // when another client holds one of them. Taking what it holds already succeeds.
    NTSTATUS ClaimEngines(ULONG Engines, PVOID Client);
    // Gives up those of the engines that the client holds; the others stay with their owners.
    void ReleaseEngines(ULONG Engines, PVOID Client);
    // Every one of the engines is the client's.
    BOOLEAN HoldsEngines(ULONG Engines, PVOID Client);
    // Some client holds one of the engines.
    BOOLEAN EnginesTaken(ULONG Engines);

    // --- Buses (card_buses.cpp) ---
    // Two-wire transactions, each under the serial-bus lock. TwWrite: TRUE when all Count bytes
    // were acknowledged. TwRead: 1 with the bytes in Buffer, or 0xFF (Buffer untouched) when the
    // address was not acknowledged.
    BOOLEAN TwWrite(UCHAR Address, const UCHAR* Data, ULONG Count, ULONG Delay);
    UCHAR TwRead(UCHAR Address, PUCHAR Buffer, ULONG Count, ULONG Delay);
    void UpdateIoExpander();
    // One byte from the remote-command controller into m_bRemoteCmd, then line 13 high again.
    void ReadRemoteByte();
    // Serial frames to the DAC/ADC codec and the S/PDIF receiver and the AC'97 latch write, each
    // whole under the serial-bus lock at PASSIVE_LEVEL.
    void CodecWrite(UCHAR Register, USHORT Value);
    void ReceiverWrite(UCHAR Register, UCHAR Value, BOOLEAN ShortWord);
    void Ac97Write(UCHAR Register, USHORT Value);
    // One EEPROM byte; 0xFF when the port stays busy.
    UCHAR ReadEeprom(UCHAR Address);

    // --- Start-up (card_init.cpp) ---
    void InitHardware();
    void InitGpio();
    void InitAc97Codec();
    void InitDacCodec();
    void InitReceiver();
    // The controls' start values that reach the codec and the receiver (the rate, the digital
    // input), once every device is out of reset.
    void InitControls();

    // --- Sample rate, clock, S/PDIF, routing (card_controls.cpp) ---
    NTSTATUS SetSampleRate(ULONG Rate);
    static NTSTATUS IsSupportedRate(ULONG Rate);
    // The internal rate of a rate-register code (bits 0-3); 0 for a code of no rate.
    static ULONG RateOfCode(ULONG Code);
    // A rate the card's clock can run at (a few of them are not offered to the ASIO engine).
    static bool IsCardRate(ULONG Rate);
    void SetClockSource(ULONG Source);
    void SetSpdifConfig(ULONG Config);
    void SetSpdifSource(ULONG Source);
    void SetOut0Source(ULONG Source);
    void SetDigInSource(ULONG Source);
    void SetLineInSource(ULONG Source);
    void SetFrontJack(ULONG Mode);

    // --- Levels (card_levels.cpp) ---
    // Selectors are (pair << 16) | sides (bit 0 left, bit 1 right); pairs above 5 are refused.
    void SetDacLevel(ULONG Selector, UCHAR Level);
    void SetDacMute(ULONG Selector, UCHAR Mute);
    void ApplyDacChannel(ULONG Index);
    UCHAR GetDacLevel(ULONG Selector);
    UCHAR GetDacMute(ULONG Selector);
    void SetAdcGain(ULONG Slot, ULONG Value, ULONG Mode);
    UCHAR GetAdcGain(ULONG Slot, ULONG Channel);
    void SetRecordSource(ULONG Source);
    // AC'97 inputs 0-5; others are refused.
    void SetAc97Volume(ULONG Input, ULONG Value, ULONG Mode);
    void SetAc97Mute(ULONG Input, UCHAR Mute);
    UCHAR GetAc97Volume(ULONG Input, ULONG Channel);
    // On the Tessaly board the second line (input 5) takes the aux line's (input 1) stored volume
    // and mute: both are register 0x14 there, which belongs to the aux line.
    void AlignSharedAc97Inputs();
    // TRUE for an input whose register belongs to another input's control (the second line on
    // the Tessaly board): a restore stores nothing of its own into it.
    BOOLEAN SharesAnotherInputsRegister(ULONG Input) const;

    // --- Meters and the external rate (card_measure.cpp) ---
    void ReadPeakMeters(PULONG Values);
    void PollExternalRate(ULONG Phase);
    // Closes an open window and stops the record DMA it runs on its own (the wave miniport's record
    // buffer, which must not outlive the engine writing into it).
    void AbandonMeasureWindow();
    // Stops every DMA engine of the card at once (its buffers are about to be freed).
    void StopEveryDma();
    ULONG MeasureOnce();
    // A timed window's sample: the known rate its frames per second stand for (MeasureOnce's results).
    ULONG MeasureTimed();
    ULONG AverageCalibration();

    // --- State, in the record's order ---
    IAdapterCore* m_pAdapter;
    USHORT m_wGpioShadow;
    UCHAR m_bGpioShadowHigh;
    UCHAR m_DacLevel[12];
    UCHAR m_DacMute[12];
    USHORT m_AdcGain[8];
    UCHAR m_Ac97Mute[6];
    USHORT m_Ac97Volume[6];
    ULONG m_dwRecordSource;
    ULONG m_dwRecordSlot;
    UCHAR m_bLineInMux;
    UCHAR m_bMeasureArmed;
    UCHAR m_bCalibrating;
    UCHAR m_bRecordBusyAtArm;
    CARD_MEASURE m_Measure;
    UCHAR m_bSpdifCopy;
    UCHAR m_bSpdifNonAudio;
    UCHAR m_bDigitalRecord;
    UCHAR m_bAsioActive;
    UCHAR m_bSensaura;
    UCHAR m_bRateLocked;
    UCHAR m_bPlayPairs;
    USHORT m_wSubsystemId;
    ULONG m_dwDefaultRate;
    ULONG m_dwCurrentRate;
    ULONG m_dwExternalRate;
    ULONG m_dwSpdifSource;
    ULONG m_dwOut0Source;
    ULONG m_dwLineInSource;
    ULONG m_dwSpdifConfig;
    ULONG m_dwDigInSource;
    ULONG m_dwClockSource;
    ULONG m_dwFrontJack;
    UCHAR m_bRemoteCmd;
    UCHAR m_bRecordBusy;
    UCHAR m_bPlayBusy;
    ULONG m_dwRecordIrqCount;
    GSIF_CONFIG m_GsifConfig;
    ULONG m_GsifPairEnable[8];
    ULONG m_GsifSampleAddress[8];
    ULONG m_dwGsifBufferBytes;
    ULONG m_dwGsifBytesPerSample;
    UCHAR m_bGsifOpen;
    UCHAR m_bGsifRunning;

    // The serial-bus lock (see the top of this file).
    KMUTEX m_SerialBusLock;
    // The engines' owners, and the lock that makes each claim one step.
    PVOID m_EngineOwner[kCardEngineCount];
    KSPIN_LOCK m_EngineLock;
    // The DMA bits that clients started (StartDma with a slot), which the busy flags sum up: one
    // engine's stop leaves the flag of another that still runs.
    UCHAR m_bTrackedDma;

private:
    ULONG_PTR PortAddress(ULONG Bank, ULONG Offset);
    void Lock() { m_pAdapter->Lock(); }
    void Unlock() { m_pAdapter->Unlock(); }
    void SetDirty() { m_pAdapter->SetSettingsDirty(); }
    BOOLEAN IsTessaly() const;
    // Runs a routine under the interrupt-sync lock (directly when there is no interrupt yet).
    NTSTATUS RunSynchronized(PINTERRUPTSYNCROUTINE Routine, PVOID Context);
    void SetLine(int Line, BOOLEAN High) { WriteGpio(High ? 1u << Line : 0, 1u << Line); }
    void PulseResetLine(int Line);

    // Bus steps; the caller holds the serial-bus lock.
    void TwSetDataDirection(BOOLEAN Drive);
    BOOLEAN TwReadData();
    void TwDriveData(BOOLEAN Bit);
    void TwSetLines(BOOLEAN Data, BOOLEAN Clock, ULONG Delay);
    void TwStart(ULONG Delay);
    void TwStop(ULONG Delay);
    BOOLEAN TwSendByte(UCHAR Byte, ULONG Delay, BOOLEAN LastData);
    UCHAR TwReceiveByte(BOOLEAN Nack, ULONG Delay);
    BOOLEAN TwWriteLocked(UCHAR Address, const UCHAR* Data, ULONG Count, ULONG Delay);
    void ShiftSerialFrame(int SelectLine, ULONG Word, ULONG Bits);
    BOOLEAN WaitEepromIdle();
    void AcquireSerialBus() { KeWaitForSingleObject(&m_SerialBusLock, Executive, KernelMode, FALSE, nullptr); }
    void ReleaseSerialBus() { KeReleaseMutex(&m_SerialBusLock, FALSE); }

    // The rate's code, rate mode, codec speed and S/PDIF status on the card (nothing for a rate
    // outside the table); the caller has checked that the rate may be set.
    void ProgramRate(ULONG Rate);
    USHORT DacRegisterValue(ULONG Index) const;
    UCHAR Ac97Register(ULONG Input) const;
    void OpenMeasureWindow();
    void CloseMeasureWindow();
};
using PCARDHARDWARE = CCardHardware*;

// The client view of the wave miniport's record-0 DMA channel that the rate measurement runs on:
// its buffer's bus address and AllocatedBufferSize. FALSE when the miniport has no such channel.
// wave_record_view.cpp answers it from the wave miniport.
BOOLEAN GetWaveRecordDmaView(CWaveMiniport* WaveMiniport, PHYSICAL_ADDRESS* Address, PULONG Bytes);
// TRUE while a record stream of the wave miniport is open on that channel: it has set up the
// record-0 engine for itself, so the measurement must not program it, started or not.
BOOLEAN WaveRecordStreamOpen(CWaveMiniport* WaveMiniport);
