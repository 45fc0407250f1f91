// CCardHardware: construction, register access, the GPIO shadow and the DMA start and stop bits.
#include "card_hardware.h"

#include "card_registers.h"
#include "ice_api.h"

using namespace hwregs;

// Every engine's owner is nulled and both locks are set up before any client can reach the object,
// so the first ClaimEngines finds all engines free and EnginesTaken reports FALSE.
CCardHardware::CCardHardware(IAdapterCore* Adapter) : m_pAdapter(Adapter) {
    // The record arrives zeroed from pool; the constructor's defaults, the zero ones included.
    m_wGpioShadow = 0;
    m_bGpioShadowHigh = 0;
    m_dwSpdifSource = 2;
    m_dwRecordSource = 2;
    m_dwRecordSlot = 2;
    m_bCalibrating = 1;
    m_Measure.CalibrationFactor = 1000;
    m_Measure.Timed = 0;
    m_Measure.OpenTime = 0;
    m_dwDefaultRate = 44100;
    m_dwCurrentRate = 44100;
    m_bRecordBusy = m_bPlayBusy = 0;
    m_bRateLocked = 0;
    m_bDigitalRecord = 0;
    m_bAsioActive = 0;
    m_GsifConfig.Multiclient = 0;
    m_bRemoteCmd = 0;
    KeInitializeMutex(&m_SerialBusLock, 0);
    for (PVOID& owner : m_EngineOwner) owner = nullptr;
    KeInitializeSpinLock(&m_EngineLock);
    m_bTrackedDma = 0;
}

// Returns null instead of throwing when the pool has no room, so the caller must test the result.
// The zeroing gives every field that the constructor does not set, such as the levels, the
// subsystem id and m_bTrackedDma, a start value of zero.
void* CCardHardware::operator new(size_t Size, POOL_TYPE PoolType, ULONG Tag) noexcept {
    void* block = ExAllocatePoolWithTag(PoolType, Size, Tag);
    if (block) RtlZeroMemory(block, Size);
    return block;
}

void CCardHardware::operator delete(void* Block, POOL_TYPE, ULONG) {
    if (Block) ExFreePool(Block);
}

void CCardHardware::operator delete(void* Block) {
    if (Block) ExFreePool(Block);
}

// Until InitHardware reads the EEPROM, the id is the pool's zero.
BOOLEAN CCardHardware::IsTessaly() const { return m_wSubsystemId == SSID_TESSALY; }

// --- Registers ---

ULONG_PTR CCardHardware::PortAddress(ULONG Bank, ULONG Offset) {
    // Any bank other than these two gives port 0, which WriteRegister treats as no port (the write
    // is dropped) and ReadRegister answers with 0.
    if (Bank == CARD_BANK_CONTROLLER) return ULONG_PTR(m_pAdapter->GetCtrlPortBase()) + Offset;
    if (Bank == CARD_BANK_MULTITRACK) return ULONG_PTR(m_pAdapter->GetMtPortBase()) + Offset;
    return 0;
}

void CCardHardware::WriteRegister(ULONG Bank, ULONG Offset, ULONG Value, ULONG Width) {
    const ULONG_PTR port = PortAddress(Bank, Offset);
    if (!port) return;
    // Width is the size of the port access in bytes; any width other than 1, 2 or 4 writes
    // nothing.
    switch (Width) {
    case 1: WRITE_PORT_UCHAR(reinterpret_cast<PUCHAR>(port), UCHAR(Value)); break;
    case 2: WRITE_PORT_USHORT(reinterpret_cast<PUSHORT>(port), USHORT(Value)); break;
    case 4: WRITE_PORT_ULONG(reinterpret_cast<PULONG>(port), Value); break;
    default: break;
    }
}

ULONG CCardHardware::ReadRegister(ULONG Bank, ULONG Offset, ULONG Width) {
    const ULONG_PTR port = PortAddress(Bank, Offset);
    if (!port) return 0;
    switch (Width) {
    case 1: return READ_PORT_UCHAR(reinterpret_cast<PUCHAR>(port));
    case 2: return READ_PORT_USHORT(reinterpret_cast<PUSHORT>(port));
    case 4: return READ_PORT_ULONG(reinterpret_cast<PULONG>(port));
    default: return 0;
    }
}

void CCardHardware::ModifyRegister(ULONG Bank, ULONG Offset, ULONG Bits, ULONG Mode) {
    // Mode 0x51 (MODIFY_LOCKED | MODIFY_SET | width 1) reads one byte under the adapter's lock,
    // ORs Bits into it and writes it back. With MODIFY_PULSE added, setting 0x04 in 0x10 writes
    // 0x14 and then 0x10.
    const ULONG width = Mode & 0x0F;
    if (Mode & MODIFY_LOCKED) Lock();
    ULONG value = ReadRegister(Bank, Offset, width);
    value = (Mode & MODIFY_SET) ? (value | Bits) : (value & ~Bits);
    WriteRegister(Bank, Offset, value, width);
    if (Mode & MODIFY_PULSE) WriteRegister(Bank, Offset, value ^ Bits, width);
    if (Mode & MODIFY_LOCKED) Unlock();
}

// --- GPIO ---

namespace {
struct GpioWrite {
    CCardHardware* Hardware;
    ULONG Value;
    ULONG Mask;
};

// The interrupt-sync object's routine signature; the sync argument is not used.
NTSTATUS WriteGpioSynchronized(IInterruptSync*, PVOID Context) {
    auto* write = static_cast<GpioWrite*>(Context);
    write->Hardware->WriteGpioFromIsr(write->Value, write->Mask);
    return STATUS_SUCCESS;
}
}  // namespace

NTSTATUS CCardHardware::RunSynchronized(PINTERRUPTSYNCROUTINE Routine, PVOID Context) {
    IInterruptSync* sync = m_pAdapter->GetInterruptSync();
    if (!sync) return Routine(nullptr, Context);  // no interrupt routine can run yet
    return sync->CallSynchronizedRoutine(Routine, Context);
}

void CCardHardware::WriteGpio(ULONG Value, ULONG Mask) {
    GpioWrite write{this, Value, Mask};
    RunSynchronized(WriteGpioSynchronized, &write);
}

void CCardHardware::WriteGpioFromIsr(ULONG Value, ULONG Mask) {
    // The 24-bit shadow is kept as a low word and a high byte. For shadow 0x012345, Mask 0x100 and
    // Value 0, the result is 0x012245: 0x2245 goes to kGpioData and 0x01 to kGpioDataHigh. Both
    // registers are written even when only one half changed.
    Mask &= gpio::kAllLines;
    ULONG shadow = ULONG(m_wGpioShadow) | ULONG(m_bGpioShadowHigh) << 16;
    shadow = (shadow & ~Mask) | (Value & Mask);
    m_wGpioShadow = USHORT(shadow);
    m_bGpioShadowHigh = UCHAR(shadow >> 16);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioData, m_wGpioShadow, 2);
    WriteRegister(CARD_BANK_CONTROLLER, ctl::kGpioDataHigh, m_bGpioShadowHigh, 1);
}

void CCardHardware::PulseResetLine(int Line) {
    SetLine(Line, TRUE);
    // The stall takes microseconds. The line ends high, with a 3 µs low pulse in between.
    KeStallExecutionProcessor(3);
    SetLine(Line, FALSE);
    KeStallExecutionProcessor(3);
    SetLine(Line, TRUE);
}

// --- DMA ---

namespace {
// TrackBusy sorts start-register bits into these two groups; only their bits and the S/PDIF mirror
// bit are tracked.
constexpr ULONG kPlayDmaBits = 0x01 | 0x10 | 0x20 | 0x40 | 0x80;
constexpr ULONG kRecordDmaBits = 0x02 | 0x04;

// The busy flags follow the DMA bits that clients started: play engines, or the two record engines.
void TrackBusy(CCardHardware& hw, ULONG Mask, ULONG Mirror, UCHAR Busy) {
    // Example: tracked 0x01 (play running) and a record start with Mask 0x02 gives tracked 0x03.
    // m_bRecordBusy becomes 1 and m_bPlayBusy is untouched. A later stop of 0x01 leaves 0x02: play
    // busy drops to 0 and record busy stays 1.
    ULONG bits = Mask & (kPlayDmaBits | kRecordDmaBits);
    if (Mirror == mt::kDmaSpdifPlay) bits |= Mirror;
    hw.m_bTrackedDma = UCHAR(Busy ? (hw.m_bTrackedDma | bits) : (hw.m_bTrackedDma & ~bits));
    if (bits & kPlayDmaBits) hw.m_bPlayBusy = (hw.m_bTrackedDma & kPlayDmaBits) ? 1 : 0;
    if (bits & kRecordDmaBits) hw.m_bRecordBusy = (hw.m_bTrackedDma & kRecordDmaBits) ? 1 : 0;
}
}  // namespace

NTSTATUS CCardHardware::StartDma(ULONG Mask, ULONG Mirror, ULONG Slot, ULONG Restart) {
    // The S/PDIF engine mirrors the slot-0 play stream only while it copies the front pair and no
    // slot-1 stream owns it.
    const bool mirror = Mirror != DMA_NO_MIRROR && m_bSpdifCopy && Slot == 0 && !m_bSpdifNonAudio;
    // The adapter's spin lock makes the pause, start and mask read-modify-writes one step against
    // StopDma and locked ModifyRegister calls.
    Lock();
    const ULONG pause = ReadRegister(CARD_BANK_MULTITRACK, mt::kDmaPause, 1);
    // Clears the pause bits of the engines being started (and of the mirror). With Restart, the
    // register is rewritten even when none was paused.
    if ((pause & Mask) || Restart) {
        ULONG cleared = pause & ~Mask;
        if (mirror) cleared &= ~Mirror;
        WriteRegister(CARD_BANK_MULTITRACK, mt::kDmaPause, cleared, 1);
    }
    const ULONG start = ReadRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, 1);
    if (start & Mask) {
        // Already running (the rate measurement runs the record DMA on its own): a client that
        // starts it now owns it all the same, so that the measurement leaves it running.
        if (Slot != DMA_UNTRACKED) TrackBusy(*this, Mask, mirror ? Mirror : DMA_NO_MIRROR, 1);
        Unlock();
        return STATUS_SUCCESS;
    }
    // The controller's multi-track interrupt is unmasked before the block's own mask is
    // programmed.
    const ULONG control = ReadRegister(CARD_BANK_CONTROLLER, ctl::kInterruptMask, 1);
    if (control & ctl::kIntMultiTrack)
        WriteRegister(CARD_BANK_CONTROLLER, ctl::kInterruptMask, control & ~ULONG(ctl::kIntMultiTrack), 1);
    ULONG running = start | Mask;
    if (mirror) running |= Mirror;
    // A set bit masks an interrupt. Running engines 0x03 give 0xFC, leaving only their interrupts
    // open. With Restart the mask is 0xFE whatever runs.
    WriteRegister(CARD_BANK_MULTITRACK, mt::kInterruptMask, Restart ? 0xFE : ~running & 0xFF, 1);
    WriteRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, running, 1);
    if (Slot != DMA_UNTRACKED) TrackBusy(*this, Mask, mirror ? Mirror : DMA_NO_MIRROR, 1);
    Unlock();
    return STATUS_SUCCESS;
}

void CCardHardware::StopDma(ULONG Mask, ULONG Mirror, ULONG Slot) {
    // The stop does not look at the copy flag: a mirror started earlier stops with its stream.
    const bool mirror = Slot == 0 && !m_bSpdifNonAudio && Mirror != DMA_NO_MIRROR;
    const ULONG stopBits = mirror ? (Mask | Mirror) : Mask;
    Lock();
    const ULONG start = ReadRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, 1);
    ULONG masked = ReadRegister(CARD_BANK_MULTITRACK, mt::kInterruptMask, 1);
    const ULONG control = ReadRegister(CARD_BANK_CONTROLLER, ctl::kInterruptMask, 1);
    // The start register is rewritten only when one of Mask's engines runs. A mirror bit is
    // stopped only together with them.
    if (start & Mask) WriteRegister(CARD_BANK_MULTITRACK, mt::kDmaStart, start & ~stopBits, 1);
    // The block's mask is written only when none of Mask's bits is masked yet.
    if (!(masked & Mask)) {
        masked |= stopBits;
        WriteRegister(CARD_BANK_MULTITRACK, mt::kInterruptMask, masked, 1);
    }
    // With every multi-track interrupt masked, the controller masks the block's interrupt too.
    if (((masked | Mask) & 0xFF) == 0xFF && !(control & ctl::kIntMultiTrack))
        WriteRegister(CARD_BANK_CONTROLLER, ctl::kInterruptMask, control | ctl::kIntMultiTrack, 1);
    // Callers passing DMA_UNTRACKED leave m_bTrackedDma and the busy flags as they were.
    if (Slot != DMA_UNTRACKED) TrackBusy(*this, Mask, mirror ? Mirror : DMA_NO_MIRROR, 0);
    Unlock();
}
