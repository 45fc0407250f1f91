// The peak meters and the external-rate measurement: calibration against the internal clock,
// the four-window vote, and windows that a client's recording spoils.
#include "hardware_fixture.h"

namespace hwtest {
namespace {

using pf::card::DmaChannel;

class MeasureTest : public HardwareTest {
protected:
    void SetUp() override {
        HardwareTest::SetUp();
        // The view is global, so one test's changes would otherwise reach the next.
        g_RecordDmaView = {};
        rig.Start();
        rig.adapter.SetWaveMiniport(StandInWaveMiniport());
    }

    // One poll-thread pass in which the record DMA moved `frames` frames.
    void Window(ULONG frames) {
        // Worked example with the default 4096-byte view: 256 frames per period, so 12000 frames
        // give 46 interrupts and a remainder of 224, and the position written is 512 - 1 - 448 =
        // 63.
        rig.hw->PollExternalRate(1);
        const ULONG bytes = g_RecordDmaView.bytes, perPeriod = bytes / 16;
        rig.hw->m_dwRecordIrqCount = frames / perPeriod;  // as the interrupt routine counts
        rig.card.SetDmaPosition(DmaChannel::Record, g_RecordDmaView.address, USHORT(bytes / 8 - 1 - 2 * (frames % perPeriod)));
        rig.hw->PollExternalRate(0);
    }
    // Frames a window at `rate` moves, as the calibrated factor sees them.
    ULONG FramesAt(ULONG rate) { return (rate * 50 + rig.hw->m_Measure.CalibrationFactor / 2) / rig.hw->m_Measure.CalibrationFactor; }
    // Skips calibration with factor 204, the value the calibration tests below reach, and picks
    // the external clock, since a calibrated card on the internal clock measures nothing.
    void Calibrated() {
        rig.hw->m_bCalibrating = 0;
        rig.hw->m_Measure.CalibrationFactor = 204;
        rig.hw->SetClockSource(1);
    }

    CardRig rig{Edition::Lumo, kCtrlBaseA, kMtBaseA};
};

// Ten 12000-frame windows at 48 kHz give the factor 48000 * 1020 / 240000 = 204, and calibration
// ends.
TEST_F(MeasureTest, CalibratesOverTenWindowsOnTheInternalClock) {
    rig.hw->SetSampleRate(48000);
    for (int i = 0; i < 10; ++i) {
        Window(12000);  // 250 ms at 48 kHz
        EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18) & 0x02, 0u) << "the window's DMA stops with it";
        EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x01), 0u) << "measured at the card's own 48 kHz";
        EXPECT_EQ(rig.card.SampleRate(), 48000u);
    }
    EXPECT_EQ(rig.hw->m_bCalibrating, 0);
    EXPECT_EQ(rig.hw->m_Measure.CalibrationFactor, 48000u * 1020u / 240000u);
    EXPECT_EQ(rig.card.Dma(DmaChannel::Record).BaseAddress(), g_RecordDmaView.address);
    EXPECT_EQ(rig.card.Dma(DmaChannel::Record).Period(), g_RecordDmaView.bytes / 8 - 1);
    EXPECT_EQ(rig.hw->m_bRecordBusy, 0);  // the measurement is no client

    Window(11025);  // calibrated, internal clock: no more measuring
    EXPECT_EQ(rig.hw->m_dwExternalRate, 0u);
    EXPECT_EQ(rig.hw->m_Measure.SampleIndex, 0u);
}

// A SetSampleRate call between windows restarts the sample count at the next window; ten more
// windows then finish calibration, and the 48 kHz request still holds on the register and in
// m_dwCurrentRate.
TEST_F(MeasureTest, ARateSetDuringCalibrationStandsAfterIt) {
    Window(11025);
    Window(11025);
    ASSERT_EQ(rig.hw->SetSampleRate(48000), STATUS_SUCCESS);  // a rate request between two windows
    Window(11025);  // not at 44.1 kHz: calibration starts over from the rate now set
    EXPECT_EQ(rig.hw->m_Measure.SampleIndex, 0u);
    for (int i = 0; i < 10; ++i) Window(11025);
    EXPECT_EQ(rig.hw->m_bCalibrating, 0);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x01), 0u) << "the card is back at 48 kHz, as the driver says";
    EXPECT_EQ(rig.hw->m_dwCurrentRate, 48000u);
}

// Calibration leaves the rate and the clock as the user set them: an external clock chosen during
// it stays on the card (its windows add nothing), and the card's rate register is never written.
TEST_F(MeasureTest, CalibrationNeverChangesTheRateOrTheClock) {
    Window(11025);
    Window(11025);
    rig.ClearLogs();
    // The external clock turns the rate register from 0x08 to 0x18; windows on it leave
    // calibration pending, and the internal clock brings back 0x08.
    rig.hw->SetClockSource(1);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x01), 0x18u);
    for (int i = 0; i < 12; ++i) Window(11025);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x01), 0x18u) << "the external clock stays chosen";
    EXPECT_EQ(rig.hw->m_bCalibrating, 1) << "no window counts on a clock that is not the card's";
    rig.hw->SetClockSource(0);
    for (int i = 0; i < 10; ++i) Window(11025);
    EXPECT_EQ(rig.hw->m_bCalibrating, 0);
    // 44100 * 1020 = 44982000, divided by 220500, gives 204.
    EXPECT_EQ(rig.hw->m_Measure.CalibrationFactor, 44982000u / 220500u);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x01), 0x08u);
    // Only the two clock requests wrote the rate register.
    EXPECT_EQ(rig.card.Ports().WritesTo(Bank::MultiTrack, 0x01), (std::vector<std::uint32_t>{0x18, 0x08, 0x08}));
}

// The 990000 outlier is marked 0xFFFFFFFF and left out; the other nine sum to 9 * 220500, so their
// average is 220500.
TEST_F(MeasureTest, CalibrationDropsSamplesThatDisagreeWithMostOthers) {
    ULONG samples[10] = {220500, 220600, 220400, 220500, 990000, 220500, 220550, 220450, 220500, 220500};
    std::copy(std::begin(samples), std::end(samples), rig.hw->m_Measure.Samples);
    EXPECT_EQ(rig.hw->AverageCalibration(), 220500u);
    EXPECT_EQ(rig.hw->m_Measure.Samples[4], 0xFFFFFFFFu);
}

struct VoteCase {
    const char* name;
    std::vector<ULONG> rates;  // 0: a window without signal
    ULONG external;            // m_dwExternalRate afterwards (77 when left)
    ULONG current;
};
void PrintTo(const VoteCase& c, std::ostream* out) { *out << c.name; }

class MeasureVote : public MeasureTest, public testing::WithParamInterface<VoteCase> {};

TEST_P(MeasureVote, FourWindowsVote) {
    Calibrated();
    // 77 is a marker: a row that expects it shows the vote left the external rate untouched.
    rig.hw->m_dwExternalRate = 77;
    // A rate of 0 becomes a 3-frame window.
    for (ULONG rate : GetParam().rates) Window(rate ? FramesAt(rate) : 3);
    EXPECT_EQ(rig.hw->m_dwExternalRate, GetParam().external);
    EXPECT_EQ(rig.hw->m_dwCurrentRate, GetParam().current);
    EXPECT_EQ(rig.hw->m_Measure.SampleIndex, 0u);
}

// A tie keeps 44100 and leaves 77; three empty windows and one at 48000 set the external rate to 1
// and keep 44100; three of four, or the last three, decide the rate.
INSTANTIATE_TEST_SUITE_P(Votes, MeasureVote,
                         testing::Values(VoteCase{"ThreeOfFourWin", {48000, 48000, 44100, 48000}, 48000, 48000},
                                         VoteCase{"ATieChangesNothing", {48000, 44100, 48000, 44100}, 77, 44100},
                                         VoteCase{"AllFour", {96000, 96000, 96000, 96000}, 96000, 96000},
                                         VoteCase{"LastThreeWin", {22050, 32000, 32000, 32000}, 32000, 32000},
                                         VoteCase{"NoSignalKeepsTheRate", {0, 0, 0, 48000}, 1, 44100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client's start inside an open window spoils it: no sample is added, and closing the window
// leaves the client's DMA running. The next window counts on the client's DMA and adds one sample.
TEST_F(MeasureTest, WindowSpoiltByAClientRecordingAddsNoSample) {
    Calibrated();
    rig.hw->PollExternalRate(1);
    rig.hw->StartDma(0x02, DMA_NO_MIRROR, 2, 0);  // a client starts recording meanwhile
    rig.hw->PollExternalRate(0);
    EXPECT_EQ(rig.hw->m_Measure.SampleIndex, 0u);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18) & 0x02, 0x02u) << "the client's DMA runs on";

    // While the client records, windows count on its DMA.
    Window(FramesAt(48000));
    EXPECT_EQ(rig.hw->m_Measure.SampleIndex, 1u);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18) & 0x02, 0x02u);
}

// Switching to the internal clock mid-window: closing the window clears the record DMA bit,
// disarms the measurement and zeroes the external rate.
TEST_F(MeasureTest, ClockGoingInternalDuringAWindowStopsItsDma) {
    Calibrated();
    rig.hw->PollExternalRate(1);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18) & 0x02, 0x02u);
    rig.hw->SetClockSource(0);
    rig.hw->PollExternalRate(0);
    EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x18) & 0x02, 0u);
    EXPECT_EQ(rig.hw->m_bMeasureArmed, 0);
    EXPECT_EQ(rig.hw->m_dwExternalRate, 0u);
}

TEST_F(MeasureTest, BackOnTheInternalClockTheCardRunsAtTheRateTheDriverReports) {
    struct Case {
        ULONG external;
        unsigned code, speed;
    };
    // For each rate, the rate code and DAC register 23 expected once the clock goes internal.
    for (const Case& c : {Case{48000, 0, 0x12}, Case{96000, 7, 0x1A}}) {
        SCOPED_TRACE(c.external);
        ASSERT_EQ(rig.hw->SetSampleRate(44100), STATUS_SUCCESS);
        Calibrated();
        // Four windows at the external rate win the vote.
        for (int i = 0; i < 4; ++i) Window(FramesAt(c.external));
        ASSERT_EQ(rig.hw->m_dwCurrentRate, c.external);
        rig.ClearLogs();
        rig.hw->SetClockSource(0);
        EXPECT_EQ(rig.Peek(Bank::MultiTrack, 0x01), c.code) << "the rate's code, on the internal clock";
        EXPECT_EQ(rig.card.SampleRate(), c.external);
        EXPECT_EQ(rig.card.Dac().Register(23), c.speed);
        EXPECT_EQ(rig.hw->m_dwCurrentRate, c.external);
    }
}

// Without a miniport a window touches no port at all and adds no sample.
TEST_F(MeasureTest, NoWaveMiniportNoMeasurement) {
    rig.adapter.SetWaveMiniport(nullptr);
    rig.ClearLogs();
    Window(11025);
    EXPECT_TRUE(rig.card.Ports().Entries().empty());
    EXPECT_EQ(rig.hw->m_Measure.SampleIndex, 0u);
}

TEST_F(MeasureTest, NoRecordChannelMeasuresNothingAndStartsNoDma) {
    g_RecordDmaView.present = false;
    rig.ClearLogs();
    rig.hw->PollExternalRate(1);
    EXPECT_EQ(rig.card.Ports().WritesTo(Bank::MultiTrack, 0x18).size(), 0u);
    rig.hw->PollExternalRate(0);
    EXPECT_EQ(rig.hw->m_Measure.Samples[0], 0u);  // no buffer, no count
}

// A zero buffer size with the record flag set sends the window down the client-DMA path with no
// size to use; the first sample must stay 0.
TEST_F(MeasureTest, WindowWithAClientRecordingBeforeAnyBufferIsKnownDoesNotDivideByZero) {
    Calibrated();
    rig.hw->m_Measure.BufferBytes = 0;
    rig.hw->m_bRecordBusy = 1;
    rig.hw->PollExternalRate(1);
    rig.hw->PollExternalRate(0);
    EXPECT_EQ(rig.hw->m_Measure.Samples[0], 0u);
}

TEST_F(MeasureTest, PeakMetersReadEachIndex) {
    // The values 3i+1 are distinct and never zero, so a missed or swapped index shows.
    for (unsigned i = 0; i < 20; ++i) rig.card.SetPeakMeter(i, UCHAR(3 * i + 1));
    ULONG values[20] = {};
    rig.hw->ReadPeakMeters(values);
    for (unsigned i = 0; i < 20; ++i) EXPECT_EQ(values[i], 3 * i + 1) << i;
}

}  // namespace
}  // namespace hwtest
