// The external-rate measurement on the started driver: its poll thread opens and closes the
// windows, the card's record engine counts frames on the machine clock, and the S/PDIF input's
// rate is the test input. A recording through the card's wave filter may run meanwhile; it must
// record on undisturbed.
#include "pf/wave_client.h"
#include "wave_fixture.h"

namespace wavetest {
namespace {

using pf::card::Bank;
using pf::card::DmaChannel;
using pf::card::Input;
using pf::portcls::WaveClient;
using pf::portcls::WavePin;

constexpr ULONG kWindowMs = 250;
constexpr ULONG kCalibrationWindows = 10;
constexpr ULONG kVoteWindows = 4;
constexpr ULONG kFactorAt44100 = 44982000 / (44100 / 4 * 1000 / 50);  // 250 ms of frames at the default factor
constexpr UCHAR kRecordBit = 0x02;

class MeasureEndToEndTest : public WaveTest {
protected:
    void SetUp() override {
        WaveTest::SetUp();
        if (HasFatalFailure()) return;
        // Input word n of the left ADC channel carries n in its top 16 bits, so that a 16-bit
        // recording reads 0, 1, 2, ... as long as the engine runs on.
        Card().SetInputSignal(Input::AdcLeft, [](std::uint64_t n) { return ULONG(n) << 16; });
        Card().SetInputSignal(Input::AdcRight, [](std::uint64_t n) { return ~ULONG(n) << 16; });
    }

    // The poll thread's first ten windows calibrate against the card's own clock (at 44.1 kHz here).
    void Calibrate() {
        SleepMs((kCalibrationWindows + 2) * kWindowMs);
        ASSERT_EQ(Hw().m_bCalibrating, 0);
        EXPECT_EQ(Hw().m_Measure.CalibrationFactor, kFactorAt44100);
        EXPECT_EQ(Card().SampleRate(), Hw().m_dwDefaultRate) << "the card's own rate is back after calibration";
    }
    // The clock taken from the S/PDIF input, which brings `hz` (0: no signal).
    void ExternalClock(ULONG hz) {
        Card().SetExternalInputRate(hz);
        Hw().SetClockSource(1);
    }
    bool RecordEngineRuns() { return (Card().Peek(Bank::MultiTrack, 0x18, 1) & kRecordBit) != 0; }

    // A 16-bit stereo capture pin, stopped.
    NTSTATUS OpenRecording(ULONG rate) {
        if (NTSTATUS status = client_.Open(machine.Card(0).fdo); !NT_SUCCESS(status)) return status;
        const WAVEFORMATEX stereo{WAVE_FORMAT_PCM, 2, rate, 4 * rate, 4, 16, 0};
        return client_.CreatePin(true, &stereo, &capture_);
    }
    NTSTATUS StartRecording(ULONG rate) {
        const NTSTATUS status = OpenRecording(rate);
        return NT_SUCCESS(status) ? capture_->SetState(KSSTATE_RUN) : status;
    }
    // Stops the recording and checks that it holds the inputs' words 0, 1, 2, ... without a
    // gap or a restart, at least `frames` of them.
    void ExpectRecordedWithoutGap(ULONG frames) {
        ASSERT_EQ(capture_->SetState(KSSTATE_STOP), STATUS_SUCCESS);
        std::vector<USHORT> recorded(capture_->Pending() / 2);
        recorded.resize(capture_->Read(recorded.data(), ULONG(recorded.size() * 2)) / 2);
        ASSERT_GE(recorded.size() / 2, frames);
        for (ULONG n = 0; n < recorded.size() / 2; ++n) {
            ASSERT_EQ(recorded[2 * n], USHORT(n)) << "frame " << n;
            ASSERT_EQ(recorded[2 * n + 1], USHORT(~n)) << "frame " << n;
        }
        capture_.reset();
        client_.Close();
    }
    // The record engine's programming: base address, buffer and period.
    struct EngineSetup {
        ULONG base, count, period;
        bool operator==(const EngineSetup&) const = default;
    };
    EngineSetup RecordEngineSetup() {
        const auto& engine = Card().Dma(DmaChannel::Record);
        return {engine.BaseAddress(), engine.BaseCount(), engine.Period()};
    }

    WaveClient client_;
    std::unique_ptr<WavePin> capture_;
};

struct RateCase {
    const char* name;
    ULONG injected;  // the S/PDIF input's rate, 0 without a signal
    ULONG external;  // what the measurement reports
};
void PrintTo(const RateCase& c, std::ostream* out) { *out << c.name; }

// 1 is what the measurement reports for a window without signal; the card keeps its rate then.
constexpr RateCase kRateCases[] = {
    {"Rate44100", 44100, 44100},
    {"Rate48000", 48000, 48000},
    {"Rate96000", 96000, 96000},
    {"NoSignal", 0, 1},
};

class MeasuredRate : public MeasureEndToEndTest, public testing::WithParamInterface<RateCase> {};

TEST_P(MeasuredRate, OnItsOwnRecordEngine) {
    Calibrate();
    const RateCase& c = GetParam();
    const ULONG internal = Hw().m_dwCurrentRate;
    ExternalClock(c.injected);
    SleepMs((kVoteWindows + 2) * kWindowMs);
    EXPECT_EQ(Hw().m_dwExternalRate, c.external);
    EXPECT_EQ(Hw().m_dwCurrentRate, c.injected ? c.injected : internal);
    EXPECT_EQ(Hw().m_bRecordBusy, 0) << "the measurement is no client";
}

TEST_P(MeasuredRate, WhileARecordingRuns) {
    Calibrate();
    const RateCase& c = GetParam();
    const ULONG rate = c.injected ? c.injected : 48000;
    ASSERT_EQ(StartRecording(rate), STATUS_SUCCESS);
    ASSERT_EQ(Card().SampleRate(), rate);
    SleepMs(100);
    const EngineSetup setup = RecordEngineSetup();
    ExternalClock(c.injected);
    const ULONG measuringMs = (kVoteWindows + 2) * kWindowMs;
    SleepMs(measuringMs);
    EXPECT_EQ(Hw().m_dwExternalRate, c.external);
    EXPECT_EQ(Hw().m_dwCurrentRate, rate);
    EXPECT_EQ(Hw().m_bRecordBusy, 1);
    EXPECT_TRUE(RecordEngineRuns());
    EXPECT_TRUE(RecordEngineSetup() == setup) << "the recording's engine was reprogrammed";
    if (!c.injected) Card().SetExternalInputRate(rate);  // the signal comes back
    SleepMs(100);
    // Every frame of the clock, less the last notification period or so the port has not
    // collected yet (without a signal the clock stood while the measurement ran).
    const ULONG clockMs = 100 + (c.injected ? measuringMs : 0) + 100;
    ExpectRecordedWithoutGap(rate * (clockMs - 20) / 1000);
}

// The external clock chosen before calibration could finish: timed windows measure it at once,
// and calibration follows once the card's own clock is back.
TEST_P(MeasuredRate, BeforeCalibrationIsOver) {
    const RateCase& c = GetParam();
    SleepMs(2 * kWindowMs);
    ASSERT_EQ(Hw().m_bCalibrating, 1);
    ExternalClock(c.injected);
    SleepMs((kVoteWindows + 2) * kWindowMs);
    EXPECT_EQ(Hw().m_dwExternalRate, c.external);
    if (c.injected) {
        EXPECT_EQ(Hw().m_dwCurrentRate, c.injected);
    }
    EXPECT_EQ(Hw().m_bCalibrating, 1) << "no calibration on a clock that is not the card's";
    EXPECT_EQ(Hw().m_bRecordBusy, 0) << "the measurement is no client";
    Hw().SetClockSource(0);
    SleepMs(kWindowMs);
    EXPECT_EQ(Hw().m_dwExternalRate, 0u);
    // Calibration on the card's own clock, at the rate the driver reports.
    SleepMs((kCalibrationWindows + 2) * kWindowMs);
    EXPECT_EQ(Hw().m_bCalibrating, 0);
    EXPECT_EQ(Hw().m_Measure.CalibrationFactor, kFactorAt44100);
    EXPECT_EQ(Card().SampleRate(), Hw().m_dwCurrentRate);
}

INSTANTIATE_TEST_SUITE_P(Rates, MeasuredRate, testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeasureEndToEndTest, TheClockTurningInternalMidWindowLeavesNoEngineRunning) {
    Calibrate();
    ExternalClock(48000);
    SleepMs((kVoteWindows + 1) * kWindowMs + kWindowMs / 2);
    ASSERT_EQ(Hw().m_dwExternalRate, 48000u);
    ASSERT_EQ(Hw().m_bMeasureArmed, 1);
    ASSERT_TRUE(RecordEngineRuns()) << "the window counts on the measurement's own engine";
    Hw().SetClockSource(0);
    SleepMs(kWindowMs);
    EXPECT_FALSE(RecordEngineRuns());
    EXPECT_EQ(Hw().m_bMeasureArmed, 0);
    EXPECT_EQ(Hw().m_dwExternalRate, 0u);
    SleepMs(2 * kWindowMs);
    EXPECT_FALSE(RecordEngineRuns()) << "no window opens on the internal clock";

    // A recording started now has the engine to itself from its first frame.
    ASSERT_EQ(StartRecording(48000), STATUS_SUCCESS);
    SleepMs(100);
    ExpectRecordedWithoutGap(48000 / 20);
}

TEST_F(MeasureEndToEndTest, ARecordingStartedDuringAWindowTakesTheEngineFromItsFirstFrame) {
    Calibrate();
    ExternalClock(48000);
    SleepMs((kVoteWindows + 1) * kWindowMs + kWindowMs / 2);
    ASSERT_EQ(Hw().m_dwExternalRate, 48000u);
    ASSERT_TRUE(RecordEngineRuns());
    ASSERT_EQ(StartRecording(48000), STATUS_SUCCESS);
    SleepMs((kVoteWindows + 2) * kWindowMs);
    EXPECT_EQ(Hw().m_dwExternalRate, 48000u);
    EXPECT_TRUE(RecordEngineRuns());
    ExpectRecordedWithoutGap(48000);
    SleepMs(kWindowMs);
    EXPECT_TRUE(RecordEngineRuns()) << "the measurement counts on its own engine again";
}

// A stream set up its record engine when it opened; windows that open before it runs leave that
// engine to it.
TEST_F(MeasureEndToEndTest, AnOpenRecordingStartsOnTheEngineItSetUp) {
    Calibrate();
    ExternalClock(48000);
    SleepMs((kVoteWindows + 1) * kWindowMs + kWindowMs / 2);  // in the middle of a window
    ASSERT_EQ(Hw().m_dwExternalRate, 48000u);
    ASSERT_EQ(OpenRecording(48000), STATUS_SUCCESS);
    const EngineSetup setup = RecordEngineSetup();
    SleepMs((kVoteWindows + 1) * kWindowMs);
    EXPECT_TRUE(RecordEngineSetup() == setup) << "the measurement reprogrammed the stream's engine";
    EXPECT_EQ(Hw().m_dwExternalRate, 48000u);
    ASSERT_EQ(capture_->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    SleepMs((kVoteWindows + 2) * kWindowMs);
    EXPECT_EQ(Hw().m_dwExternalRate, 48000u) << "measured on the stream's engine";
    ExpectRecordedWithoutGap(48000 * (kVoteWindows + 1) * kWindowMs / 1000);
}

// Calibration waits while a client runs the card, and starts over once the client has gone; the
// card keeps the client's rate throughout.
TEST_F(MeasureEndToEndTest, CalibrationWaitsForARecordingThatStartsDuringIt) {
    SleepMs(2 * kWindowMs + kWindowMs / 2);  // in the middle of a window
    ASSERT_EQ(Hw().m_bCalibrating, 1);
    ASSERT_EQ(StartRecording(48000), STATUS_SUCCESS);
    ASSERT_EQ(Card().SampleRate(), 48000u);
    SleepMs((kCalibrationWindows + 2) * kWindowMs);
    EXPECT_EQ(Hw().m_bCalibrating, 1);
    EXPECT_EQ(Hw().m_dwCurrentRate, 48000u);
    EXPECT_EQ(Card().SampleRate(), 48000u) << "the card runs at the recording's rate";
    ExpectRecordedWithoutGap(48000 * (kCalibrationWindows + 1) * kWindowMs / 1000);

    Calibrate();  // the factor of the internal clock, and the card back at its rate
}

}  // namespace
}  // namespace wavetest
