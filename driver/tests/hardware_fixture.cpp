#include "hardware_fixture.h"

#include <algorithm>

#include "pf/interrupts.h"
#include "pf/port_space.h"

namespace hwtest {

RecordDmaView g_RecordDmaView;

// Returns the same address on each call, a single static char, so it is non-null but must never be
// used as a real miniport.
CWaveMiniport* StandInWaveMiniport() {
    static char marker;
    return reinterpret_cast<CWaveMiniport*>(&marker);
}

}  // namespace hwtest

// The stand-in wave miniport's record channel, in place of the driver's default.
BOOLEAN GetWaveRecordDmaView(CWaveMiniport*, PHYSICAL_ADDRESS* address, PULONG bytes) {
    // With no view the outputs stay untouched and the caller sees FALSE.
    if (!hwtest::g_RecordDmaView.present) return FALSE;
    address->QuadPart = hwtest::g_RecordDmaView.address;
    *bytes = hwtest::g_RecordDmaView.bytes;
    return TRUE;
}

BOOLEAN WaveRecordStreamOpen(CWaveMiniport*) { return FALSE; }  // the stand-in has no streams

namespace hwtest {

NTSTATUS TestInterruptSync::CallSynchronizedRoutine(PINTERRUPTSYNCROUTINE routine, PVOID context) {
    KIRQL old;
    // Raising to the higher of the two levels never lowers the IRQL when called above device
    // level; the routine then runs with the lock held and is counted.
    KeRaiseIrql(std::max(KeGetCurrentIrql(), kDeviceIrql), &old);
    pf::AcquireInterruptLock(&m_Lock);
    ++calls;
    const NTSTATUS status = routine(this, context);
    pf::ReleaseInterruptLock(&m_Lock);
    KeLowerIrql(old);
    return status;
}

void TestAdapter::Lock() {
    KIRQL old;
    KeAcquireSpinLock(&m_Lock, &old);
    // The previous IRQL is kept for Unlock; locks counts each Lock for the DMA tests'
    // one-lock-per-call check.
    m_LockIrql = old;
    ++locks;
}

void TestAdapter::Unlock() { KeReleaseSpinLock(&m_Lock, m_LockIrql); }

CardRig::CardRig(Edition edition, USHORT controllerBase, USHORT multiTrackBase, pf::card::CardOptions options)
    : card([&] {
          // The edition argument overrides any edition set in options.
          options.edition = edition;
          return options;
      }()),
      adapter(controllerBase, multiTrackBase),
      ctrlBase_(controllerBase),
      mtBase_(multiTrackBase) {
    auto& ports = pf::CurrentKernel().Ports();
    // Each block's reads and writes are forwarded to the card under its bank; a failed Map shows
    // as a test failure.
    auto map = [&](USHORT base, Bank bank) {
        EXPECT_TRUE(ports.Map(
            base, Card::BlockSize(bank), [this, bank](ULONG offset, unsigned width) { return card.Read(bank, offset, width); },
            [this, bank](ULONG offset, unsigned width, ULONG value) { card.Write(bank, offset, width, value); }));
    };
    map(controllerBase, Bank::Controller);
    map(multiTrackBase, Bank::MultiTrack);
    hw = new (NonPagedPool, PoolTag("PcNw")) CCardHardware(&adapter);
    // So that GetHardware returns this object.
    adapter.m_pHardware = hw;
}

CardRig::~CardRig() {
    delete hw;
    // Unmapping both bases lets a later rig map the same ones.
    pf::CurrentKernel().Ports().Unmap(ctrlBase_);
    pf::CurrentKernel().Ports().Unmap(mtBase_);
}

void CardRig::Start() {
    hw->InitHardware();
    hw->InitGpio();
    hw->InitAc97Codec();
    hw->InitDacCodec();
    hw->InitReceiver();
    hw->InitControls();
    hw->Ac97Write(0x02, 0);
}

void CardRig::ClearLogs() {
    card.Ports().Clear();
    card.TwoWire().ClearLog();
    card.DacSerial().ClearLog();
    card.ReceiverSerial().ClearLog();
    card.Latch().ClearLog();
    card.Dac().ClearWrites();
    card.Receiver().ClearWrites();
    card.Ac97().ClearWrites();
    card.Expander().ClearWrites();
}

std::vector<std::pair<unsigned, unsigned>> CardRig::CodecWrites() {
    std::vector<std::pair<unsigned, unsigned>> writes;
    for (const auto& w : card.Dac().Writes()) writes.emplace_back(w.reg, w.value);
    return writes;
}

void CardRig::ExpectBusesWellFormed() {
    for (const auto& t : card.TwoWire().Log())
        EXPECT_TRUE(t.WellFormed()) << "two-wire address " << int(t.address) << " faults " << int(t.faults);
    for (const auto& f : card.DacSerial().Log())
        EXPECT_TRUE(f.WellFormed() && f.accepted) << "codec word " << std::hex << f.word << " faults " << int(f.faults);
    for (const auto& f : card.ReceiverSerial().Log())
        EXPECT_TRUE(f.WellFormed() && f.accepted) << "receiver word " << std::hex << f.word << " faults " << int(f.faults);
    for (const auto& w : card.Latch().Log())
        EXPECT_TRUE(w.WellFormed() && w.accepted) << "AC'97 register " << int(w.reg) << " faults " << int(w.faults);
}

}  // namespace hwtest
