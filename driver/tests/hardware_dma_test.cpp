// DMA start and stop: the exact register traffic from a given register state, the S/PDIF mirror,
// restarts, and the busy flags the sample-rate setter refuses on.
#include <functional>

#include "hardware_fixture.h"
#include "pf/thread.h"

namespace hwtest {
namespace {

using pf::card::PortAccess;

// One port write as the card logged it; the defaulted equality lets EXPECT_EQ compare whole
// vectors of them, order included.
struct Write {
    Bank bank;
    unsigned offset;
    unsigned value;
    bool operator==(const Write&) const = default;
};
// Prints a write as {bank, 0xoffset, 0xvalue} so a failed vector comparison shows readable
// entries; std::dec puts the stream back to decimal afterwards.
std::ostream& operator<<(std::ostream& out, const Write& w) {
    return out << "{" << int(w.bank) << ", 0x" << std::hex << w.offset << ", 0x" << w.value << std::dec << "}";
}

// One table row: the register state loaded before op, the S/PDIF copy flags, the call under test,
// the writes it must make in order, and the busy flags it must leave.
struct DmaCase {
    const char* name;
    unsigned start, pause, mask, control;  // multi-track 0x18, 0x1B, 0x03, controller 0x01 before
    bool spdifCopy, nonAudio;
    std::function<void(CCardHardware&)> op;
    std::vector<Write> writes;
    UCHAR playBusy, recordBusy;
};
// gtest prints a failing parameter with this, so the case's name appears instead of its raw bytes.
void PrintTo(const DmaCase& c, std::ostream* out) { *out << c.name; }

constexpr Bank C = Bank::Controller;
constexpr Bank M = Bank::MultiTrack;

// Worked example, StartPlayUnmasksIt: mask 0xFF loses bit 0x01 to give 0xFE, then start 0x00 gains
// it to give 0x01; with the copy on, bit 0x80 goes along, giving 0x7E and 0x81. A controller write
// appears only when its bit 0x10 must change: a start from 0xFE|0x10 writes 0xEE, and the last
// stop from 0xEE writes 0xFE. A stop that leaves 0x01 running writes none. A start of a running
// DMA clears only its pause bit, 0x05 to 0x04.
const DmaCase kDmaCases[] = {
    {"StartPlayUnmasksIt", 0x00, 0x00, 0xFF, 0xEE, false, false,
     [](CCardHardware& hw) { hw.StartDma(0x01, DMA_NO_MIRROR, 0, 0); },
     {{M, 0x03, 0xFE}, {M, 0x18, 0x01}}, 1, 0},
    {"StartClearsTheControllersMultiTrackMask", 0x00, 0x00, 0xFF, 0xFE | 0x10, false, false,
     [](CCardHardware& hw) { hw.StartDma(0x02, DMA_NO_MIRROR, 2, 0); },
     {{C, 0x01, 0xEE}, {M, 0x03, 0xFD}, {M, 0x18, 0x02}}, 0, 1},
    {"StartOfARunningDmaChangesOnlyThePauseBits", 0x01, 0x05, 0xFE, 0xEE, false, false,
     [](CCardHardware& hw) { hw.StartDma(0x01, DMA_NO_MIRROR, 0, 0); },
     {{M, 0x1B, 0x04}}, 1, 0},
    {"StartWithTheCopyOnStartsTheMirrorInTheSameWrite", 0x00, 0x00, 0xFF, 0xEE, true, false,
     [](CCardHardware& hw) { hw.StartDma(0x01, 0x80, 0, 0); },
     {{M, 0x03, 0x7E}, {M, 0x18, 0x81}}, 1, 0},
    {"StartOfANonAudioStreamLeavesTheMirrorAlone", 0x00, 0x00, 0xFF, 0xEE, true, true,
     [](CCardHardware& hw) { hw.StartDma(0x01, 0x80, 0, 0); },
     {{M, 0x03, 0xFE}, {M, 0x18, 0x01}}, 1, 0},
    {"MirrorAppliesOnlyToSlotZero", 0x00, 0x00, 0xFF, 0xEE, true, false,
     [](CCardHardware& hw) { hw.StartDma(0x10, 0x80, 1, 0); },
     {{M, 0x03, 0xEF}, {M, 0x18, 0x10}}, 1, 0},
    {"RestartClearsThePauseAndMasksAllButPlay", 0x00, 0x81, 0xFF, 0xEE, true, false,
     [](CCardHardware& hw) { hw.StartDma(0x01, 0x80, 0, 1); },
     {{M, 0x1B, 0x00}, {M, 0x03, 0xFE}, {M, 0x18, 0x81}}, 1, 0},
    {"UntrackedStartLeavesTheBusyFlags", 0x00, 0x00, 0xFF, 0xEE, false, false,
     [](CCardHardware& hw) { hw.StartDma(0x02, DMA_NO_MIRROR, DMA_UNTRACKED, 0); },
     {{M, 0x03, 0xFD}, {M, 0x18, 0x02}}, 0, 0},
    {"StopOfTheLastDmaMasksTheMultiTrackInterrupt", 0x01, 0x00, 0xFE, 0xEE, false, false,
     [](CCardHardware& hw) { hw.StopDma(0x01, DMA_NO_MIRROR, 0); },
     {{M, 0x18, 0x00}, {M, 0x03, 0xFF}, {C, 0x01, 0xFE}}, 0, 0},
    {"StopWithAnotherDmaRunningKeepsItUnmasked", 0x03, 0x00, 0xFC, 0xEE, false, false,
     [](CCardHardware& hw) { hw.StopDma(0x02, DMA_NO_MIRROR, 2); },
     {{M, 0x18, 0x01}, {M, 0x03, 0xFE}}, 0, 0},
    {"StopTakesTheMirrorWithItAndMasksTheBlock", 0x81, 0x00, 0x7E, 0xEE, false, false,
     [](CCardHardware& hw) { hw.StopDma(0x01, 0x80, 0); },
     {{M, 0x18, 0x00}, {M, 0x03, 0xFF}, {C, 0x01, 0xFE}}, 0, 0},
    {"StopOfAStoppedDmaWritesNothing", 0x00, 0x00, 0xFF, 0xFE, false, false,
     [](CCardHardware& hw) { hw.StopDma(0x01, DMA_NO_MIRROR, DMA_UNTRACKED); },
     {}, 0, 0},
};

// Runs the shared body once for each row of kDmaCases.
class DmaTest : public HardwareTest, public testing::WithParamInterface<DmaCase> {};

TEST_P(DmaTest, WritesTheRegistersAndTracksTheBusyFlags) {
    const DmaCase& c = GetParam();
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    rig.hw->WriteRegister(2, 0x18, c.start, 1);
    rig.hw->WriteRegister(2, 0x1B, c.pause, 1);
    rig.hw->WriteRegister(2, 0x03, c.mask, 1);
    rig.hw->WriteRegister(1, 0x01, c.control, 1);
    // Set directly so the row alone decides whether a slot-0 start may carry the mirror bit.
    rig.hw->m_bSpdifCopy = c.spdifCopy;
    rig.hw->m_bSpdifNonAudio = c.nonAudio;
    // Without this the four set-up writes above would head the logged writes and every comparison
    // would fail.
    rig.ClearLogs();
    // Snapshot, so the check below requires exactly one adapter Lock per call, even for a call
    // that writes nothing.
    const ULONG locks = rig.adapter.locks;
    c.op(*rig.hw);
    std::vector<Write> writes;
    for (const PortAccess& a : rig.card.Ports().Entries())
        if (a.write) writes.push_back({a.bank, a.offset, a.value});
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(rig.hw->m_bPlayBusy, c.playBusy);
    EXPECT_EQ(rig.hw->m_bRecordBusy, c.recordBusy);
    EXPECT_EQ(rig.adapter.locks, locks + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DmaTest, testing::ValuesIn(kDmaCases), [](const auto& info) { return std::string(info.param.name); });

// The record start sets the record flag and the play start the play flag. SetSampleRate refuses
// while either is set and succeeds only once both stops have cleared them; after that the start
// register is 0 and controller bit 0x10 is set again.
TEST_F(HardwareTest, StopClearsTheBusyFlagThatStartSet) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    rig.Start();
    rig.hw->StartDma(0x02, DMA_NO_MIRROR, 2, 0);
    rig.hw->StartDma(0x01, DMA_NO_MIRROR, 0, 0);
    EXPECT_EQ(rig.hw->SetSampleRate(48000), STATUS_UNSUCCESSFUL);
    rig.hw->StopDma(0x02, DMA_NO_MIRROR, 2);
    EXPECT_EQ(rig.hw->m_bRecordBusy, 0);
    EXPECT_EQ(rig.hw->m_bPlayBusy, 1);
    rig.hw->StopDma(0x01, DMA_NO_MIRROR, 0);
    EXPECT_EQ(rig.hw->SetSampleRate(48000), STATUS_SUCCESS);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18), 0u);
    EXPECT_EQ(rig.Peek(Bank::Controller, 0x01) & 0x10, 0x10u);
}

TEST_F(HardwareTest, OneEnginesStopLeavesTheBusyFlagOfAnotherThatRuns) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    rig.Start();
    // Two record engines (the ADC's and the digital input's), then two play engines.
    rig.hw->StartDma(0x02, DMA_NO_MIRROR, 2, 0);
    rig.hw->StartDma(0x04, DMA_NO_MIRROR, 3, 0);
    rig.hw->StopDma(0x04, DMA_NO_MIRROR, 3);
    EXPECT_EQ(rig.hw->m_bRecordBusy, 1) << "the ADC's engine still records";
    rig.hw->StopDma(0x02, DMA_NO_MIRROR, 2);
    EXPECT_EQ(rig.hw->m_bRecordBusy, 0);
    rig.hw->m_bSpdifNonAudio = 1;  // a slot-1 stream has the S/PDIF engine
    rig.hw->StartDma(0x01, 0x80, 0, 0);
    // Slot 1 runs the S/PDIF engine as its own DMA, bit 0x80, after the non-audio flag kept the
    // slot-0 start from starting it as a mirror.
    rig.hw->StartDma(0x80, DMA_NO_MIRROR, 1, 0);
    // Stopping slot 0 names 0x80 as its mirror, yet the play flag must stay set while slot 1 runs.
    rig.hw->StopDma(0x01, 0x80, 0);
    EXPECT_EQ(rig.hw->m_bPlayBusy, 1) << "the S/PDIF engine still plays";
    EXPECT_EQ(rig.hw->SetSampleRate(48000), STATUS_UNSUCCESSFUL);
    rig.hw->StopDma(0x80, DMA_NO_MIRROR, 1);
    EXPECT_EQ(rig.hw->m_bPlayBusy, 0);
}

TEST_F(HardwareTest, AClientTakesAllTheEnginesItAsksForOrNone) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    CCardHardware& hw = *rig.hw;
    // The ints serve only as distinct addresses: each pointer identifies one client to the claim
    // calls.
    int wave = 0, asio = 0, gsif = 0;
    ASSERT_EQ(hw.ClaimEngines(CARD_ENGINE_RECORD, &wave), STATUS_SUCCESS);
    // Record is held by wave, so a claim of both is refused whole.
    EXPECT_EQ(hw.ClaimEngines(CARD_ENGINE_PLAY | CARD_ENGINE_RECORD, &asio), STATUS_DEVICE_BUSY);
    EXPECT_FALSE(hw.EnginesTaken(CARD_ENGINE_PLAY)) << "a refused claim takes nothing";
    ASSERT_EQ(hw.ClaimEngines(CARD_ENGINE_PLAY, &gsif), STATUS_SUCCESS);
    EXPECT_EQ(hw.ClaimEngines(CARD_ENGINE_PLAY, &gsif), STATUS_SUCCESS) << "what it holds already";
    // gsif releases both engines but holds only play, so wave's record claim survives.
    hw.ReleaseEngines(CARD_ENGINE_PLAY | CARD_ENGINE_RECORD, &gsif);
    EXPECT_TRUE(hw.HoldsEngines(CARD_ENGINE_RECORD, &wave)) << "a release gives up only the client's own";
    EXPECT_FALSE(hw.EnginesTaken(CARD_ENGINE_PLAY));
    hw.ReleaseEngines(CARD_ENGINE_RECORD, &wave);
    ASSERT_EQ(hw.ClaimEngines(CARD_ENGINE_PLAY | CARD_ENGINE_RECORD, &asio), STATUS_SUCCESS);
    EXPECT_TRUE(hw.HoldsEngines(CARD_ENGINE_PLAY | CARD_ENGINE_RECORD, &asio));
    EXPECT_FALSE(hw.HoldsEngines(CARD_ENGINE_PLAY, &wave));
}

// Each thread runs 1000 start/stop pairs on its own DMA bit and then leaves it started, one at
// passive and one at dispatch level. The end state must show both bits running, start 0x03 and
// mask 0xFC, with controller bit 0x10 clear, so neither thread's writes lost the other's bit.
TEST_F(HardwareTest, StartsAndStopsOnTwoThreadsKeepEachOthersBits) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    rig.Start();
    auto& sched = pf::CurrentKernel().Sched();
    auto toggler = [&](ULONG bit, ULONG slot, KIRQL irql) {
        return sched.StartThread("dma " + std::to_string(bit), true, [&rig, bit, slot, irql] {
            KIRQL old;
            KeRaiseIrql(irql, &old);
            for (int i = 0; i < 1000; ++i) {
                rig.hw->StartDma(bit, DMA_NO_MIRROR, slot, 0);
                rig.hw->StopDma(bit, DMA_NO_MIRROR, slot);
            }
            rig.hw->StartDma(bit, DMA_NO_MIRROR, slot, 0);
            KeLowerIrql(old);
        });
    };
    pf::SimThread* play = toggler(0x01, 0, PASSIVE_LEVEL);
    pf::SimThread* record = toggler(0x02, 2, DISPATCH_LEVEL);
    for (pf::SimThread* t : {play, record})
        ASSERT_EQ(KeWaitForSingleObject(static_cast<KTHREAD*>(t), Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18), 0x03u);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x03), 0xFCu);
    EXPECT_EQ(rig.Peek(Bank::Controller, 0x01) & 0x10, 0u);
}

}  // namespace
}  // namespace hwtest
