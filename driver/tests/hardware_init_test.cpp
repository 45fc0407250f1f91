// The hardware object's start-up on each edition: the edition id from the EEPROM, and every device
// in its working state with well-formed traffic on every bus.
#include "hardware_fixture.h"
#include "pf/pool.h"
#include "pf/port_space.h"

namespace hwtest {
namespace {

using pf::card::DeviceFault;
using pf::card::EepromImage;

struct EditionCase {
    Edition edition;
    USHORT ssid;
};
void PrintTo(const EditionCase& c, std::ostream* out) { *out << std::hex << c.ssid; }

class EditionStart : public HardwareTest, public testing::WithParamInterface<EditionCase> {};

TEST_P(EditionStart, ReadsItsIdFromTheEeprom) {
    CardRig rig(GetParam().edition, kCtrlBaseA, kMtBaseA);
    rig.hw->InitHardware();
    EXPECT_EQ(rig.hw->m_wSubsystemId, GetParam().ssid);
    const std::vector<pf::card::Eeprom::ReadRecord> reads = {{0, UCHAR(GetParam().ssid >> 8)}, {1, UCHAR(GetParam().ssid)}};
    EXPECT_EQ(rig.card.Rom().Reads(), reads);
}

TEST_P(EditionStart, LeavesEveryDeviceInItsWorkingState) {
    const bool tessaly = GetParam().edition == Edition::Tessaly;
    CardRig rig(GetParam().edition, kCtrlBaseA, kMtBaseA);
    rig.hw->InitHardware();
    // The controller's defaults only: no frame on the shared lines before they are set up.
    EXPECT_TRUE(rig.card.DacSerial().Log().empty());
    EXPECT_TRUE(rig.card.ReceiverSerial().Log().empty());
    EXPECT_TRUE(rig.card.TwoWire().Log().empty());
    rig.hw->InitGpio();
    rig.hw->InitAc97Codec();
    rig.hw->InitDacCodec();
    rig.hw->InitReceiver();
    rig.hw->InitControls();
    rig.hw->Ac97Write(0x02, 0);
    // Every frame well-formed and taken from the first on: each device out of reset when its first
    // frame comes.
    rig.ExpectBusesWellFormed();
    EXPECT_FALSE(rig.card.DacSerial().Log().empty());
    EXPECT_FALSE(rig.card.ReceiverSerial().Log().empty());

    struct Reg {
        unsigned reg, value;
    };
    // DAC/ADC codec: channels 0-7 at full level, the master registers untouched, the gain of the
    // stereo-mix slot (0), the selector of the stereo mix that the record source reports.
    EXPECT_EQ(rig.hw->m_dwRecordSource, 7u);
    const unsigned stereoMix = tessaly ? 0x77 : 0x44;
    const std::vector<Reg> codec = {{0, 0x1FF}, {1, 0x1FF}, {2, 0x1FF}, {3, 0x1FF}, {4, 0x1FF}, {5, 0x1FF}, {6, 0x1FF},
                                    {7, 0x1FF}, {8, 0},     {9, 0},     {23, 0x12}, {24, 0},    {25, 0},    {26, 0},
                                    {27, stereoMix}, {28, 11}, {29, 9}};
    for (const Reg& r : codec) EXPECT_EQ(rig.card.Dac().Register(r.reg), r.value) << "codec register " << r.reg;
    EXPECT_FALSE(rig.card.Dac().InReset());

    const std::vector<Reg> ac97 = tessaly ? std::vector<Reg>{{0x02, 0}, {0x0E, 0x0808}, {0x10, 0x0808}, {0x14, 0x0808}, {0x16, 0x0808}, {0x12, 0x8808}}
                                          : std::vector<Reg>{{0x02, 0}, {0x0E, 0x0808}, {0x10, 0x0808}, {0x12, 0x0808}, {0x16, 0x0808}, {0x14, 0x8808}};
    for (const Reg& r : ac97) EXPECT_EQ(rig.card.Ac97().Register(UCHAR(r.reg)), r.value) << "AC'97 register " << r.reg;

    const std::vector<Reg> receiver = {{1, 0x80}, {2, 0x01}, {4, 0x41}, {6, 0x05}};
    for (const Reg& r : receiver) EXPECT_EQ(rig.card.Receiver().Register(UCHAR(r.reg)), r.value) << "receiver register " << r.reg;

    // Expander: all pins outputs, the digital-input bit (source 0) set.
    EXPECT_EQ(rig.card.Expander().Register(pf::card::IoExpander::kConfiguration), 0);
    EXPECT_EQ(rig.card.Expander().Register(pf::card::IoExpander::kOutput), 0x04);
    if (tessaly) {
        EXPECT_EQ(rig.card.Remote().SetupRegister(0x6B), 0x86);
    }

    const std::vector<std::tuple<Bank, unsigned, unsigned, unsigned>> registers = {
        {Bank::Controller, 0x01, 1, 0xFE},
        {Bank::Controller, 0x04, 1, 0x0B},
        {Bank::Controller, 0x05, 1, 0x80},
        {Bank::Controller, 0x06, 1, 0xF9},
        {Bank::Controller, 0x07, 1, 0x03},  // the S/PDIF output off: no copy configured
        {Bank::Controller, 0x16, 2, 0},
        {Bank::Controller, 0x18, 4, tessaly ? 0xFFDFBFFFu : 0xFFDFFFFFu},
        {Bank::MultiTrack, 0x01, 1, 8},  // 44100 Hz
        {Bank::MultiTrack, 0x02, 1, 0},
        {Bank::MultiTrack, 0x03, 1, 0xFF},
        {Bank::MultiTrack, 0x2C, 1, 0},
    };
    for (auto [bank, offset, width, value] : registers)
        EXPECT_EQ(rig.Peek(bank, offset, width), value) << "bank " << int(bank) << " offset " << offset;

    // Lines: remote enable, both resets released, both chip selects idle, front jack on line out.
    for (int line : {13, 16, 20, 12, 22}) EXPECT_TRUE(rig.card.LineHigh(line)) << "line " << line;
    if (!tessaly) {
        EXPECT_FALSE(rig.card.LineHigh(14));
    }
    EXPECT_EQ(rig.hw->m_wGpioShadow | rig.hw->m_bGpioShadowHigh << 16, rig.card.Lines().Latch());
}

INSTANTIATE_TEST_SUITE_P(Editions, EditionStart,
                         testing::Values(EditionCase{Edition::Dravo, 0x5A23}, EditionCase{Edition::Lumo, 0x5A21},
                                         EditionCase{Edition::Tessaly, 0x5A2F}),
                         [](const auto& info) {
                             switch (info.param.edition) {
                             case Edition::Dravo: return std::string("Dravo");
                             case Edition::Lumo: return std::string("Lumo");
                             case Edition::Tessaly: return std::string("Tessaly");
                             }
                             return std::string("Unknown");
                         });

TEST_F(HardwareTest, NewObjectHoldsTheDefaultsAndAFullPoolGivesNone) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    const CCardHardware& hw = *rig.hw;
    EXPECT_EQ(hw.m_pAdapter, &rig.adapter);
    EXPECT_EQ(hw.m_dwSpdifSource, 2u);
    EXPECT_EQ(hw.m_dwRecordSource, 2u);
    EXPECT_EQ(hw.m_dwRecordSlot, 2u);
    EXPECT_EQ(hw.m_bCalibrating, 1);
    EXPECT_EQ(hw.m_Measure.CalibrationFactor, 1000u);
    EXPECT_EQ(hw.m_dwDefaultRate, 44100u);
    EXPECT_EQ(hw.m_dwCurrentRate, 44100u);
    EXPECT_EQ(hw.m_wGpioShadow | hw.m_bGpioShadowHigh | hw.m_bPlayBusy | hw.m_bRecordBusy | hw.m_bRateLocked, 0);
    EXPECT_TRUE(rig.card.Ports().Entries().empty());  // nothing touches the card before start

    pf::CurrentKernel().Pool().FailAllocations(0, 1);
    EXPECT_EQ(new (NonPagedPool, PoolTag("PcNw")) CCardHardware(), nullptr);
}

TEST_F(HardwareTest, EditionIdIsHighByteFirst) {
    EepromImage image = pf::card::Eeprom::ImageFor(0x1234);
    image[0] = 0x5A;
    image[1] = 0x2F;
    CardRig rig(Edition::Dravo, kCtrlBaseA, kMtBaseA, {.eepromImage = image});
    rig.hw->InitHardware();
    EXPECT_EQ(rig.hw->m_wSubsystemId, 0x5A2F);
}

TEST_F(HardwareTest, CardWhoseEepromNeverAnswersStartsWithAnUnknownEdition) {
    for (DeviceFault fault : {DeviceFault::Stuck, DeviceFault::Absent}) {
        CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA, {.eeprom = fault});
        rig.Start();
        EXPECT_EQ(rig.hw->m_wSubsystemId, SSID_UNKNOWN) << int(fault);
    }
}

TEST_F(HardwareTest, TwoCardsOnOneBusStartApart) {
    CardRig a(Edition::Tessaly, kCtrlBaseA, kMtBaseA);
    CardRig b(Edition::Dravo, kCtrlBaseB, kMtBaseB);
    a.Start();
    b.hw->InitHardware();
    EXPECT_EQ(a.hw->m_wSubsystemId, 0x5A2F);
    EXPECT_EQ(b.hw->m_wSubsystemId, 0x5A23);
    EXPECT_EQ(a.card.Rom().Reads().size(), 2u);
    EXPECT_EQ(b.card.Rom().Reads().size(), 2u);
    EXPECT_FALSE(a.card.Ac97().Writes().empty());
    EXPECT_TRUE(b.card.Ac97().Writes().empty());  // a's start reached only a
    EXPECT_EQ(pf::CurrentKernel().Ports().UnmappedWrites(), 0u);
}

TEST_F(HardwareTest, RestartAfterPowerDownReprogramsUnchangedLevels) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    rig.Start();
    rig.card.PowerOnReset();  // D3: the card lost everything, the stored levels did not change
    rig.hw->InitGpio();
    rig.hw->InitDacCodec();
    rig.hw->InitAc97Codec();
    rig.hw->InitReceiver();
    for (unsigned reg = 0; reg < 8; ++reg) EXPECT_EQ(rig.card.Dac().Register(reg), 0x1FFu) << reg;
    EXPECT_EQ(rig.card.Ac97().Register(0x10), 0x0808);
    EXPECT_EQ(rig.card.Receiver().Register(4), 0x41);
}

}  // namespace
}  // namespace hwtest
