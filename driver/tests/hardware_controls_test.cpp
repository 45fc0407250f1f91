// The control setters on a started card: their codec and register effects, what they store, when
// they mark the settings dirty, and what they refuse.
#include <functional>
#include <optional>

#include "hardware_fixture.h"

namespace hwtest {
namespace {

using CodecWrites = std::vector<std::pair<unsigned, unsigned>>;

// Expected value of one register after act; width is the byte width passed to Peek.
struct Reg {
    Bank bank;
    unsigned offset, width, value;
};

struct ControlCase {
    const char* name;
    // Runs after Start and before the logs are cleared, so its own traffic and dirty marks are not
    // checked.
    std::function<void(CCardHardware&)> arrange;
    std::function<NTSTATUS(CCardHardware&)> act;
    NTSTATUS result;
    std::optional<CodecWrites> codec;  // the codec writes act makes (unset: not checked)
    std::vector<Reg> registers;        // register values after act
    std::function<void(CCardHardware&, Card&)> expect;  // stored values and other effects
    // Expected growth of the adapter's dirty counter, which the test reads after act.
    ULONG dirty;                       // SetSettingsDirty calls by act
    bool noPortWrites = false;         // act must not write any port
    Edition edition = Edition::Lumo;
};
// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

// Adapts a void setter to act's signature. Cases built with Do always expect STATUS_SUCCESS, and
// only their effects are checked.
auto Do(std::function<void(CCardHardware&)> f) {
    return [f](CCardHardware& hw) {
        f(hw);
        return NTSTATUS(STATUS_SUCCESS);
    };
}
void Nothing(CCardHardware&) {}
void NoCheck(CCardHardware&, Card&) {}
// Bit 16 turns the S/PDIF copy on. With 0x10004 below, m_bSpdifCopy becomes 1 and the low bits
// reach 0x3C; 0x2 turns the copy off.
void CopyOn(CCardHardware& hw) { hw.SetSpdifConfig(0x10000); }
// Codec registers 0 to 7 all set to one value, which is what a master level or master mute
// produces.
CodecWrites AllChannels(unsigned value) {
    CodecWrites w;
    for (unsigned r = 0; r < 8; ++r) w.emplace_back(r, value);
    return w;
}

constexpr Bank M = Bank::MultiTrack;
constexpr Bank C = Bank::Controller;

// After Start the card runs at 44100 (code 8 in 0x01, m_dwCurrentRate 44100), which the refusal
// cases check stays unchanged. DAC selectors are pair << 16 | side, with side 1 left, 2 right, 3
// both. Channel index is pair * 2 + side - 1: for example 0x30002 gives 3 * 2 + 1 = 7, codec
// register 7. Pair 4 is the master and pair 5 the raw ADC (registers 25 and 26, m_DacLevel[10]).
const ControlCase kCases[] = {
    // --- Sample rate ---
    {"RateOnExternalClockFailsUnlessItIsTheMeasuredOne",
     [](CCardHardware& hw) { hw.m_dwClockSource = 1, hw.m_dwExternalRate = 48000; },
     [](CCardHardware& hw) { return hw.SetSampleRate(44100); }, STATUS_UNSUCCESSFUL, CodecWrites{}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwCurrentRate, 44100u); }, 0, true},
    {"RateOnExternalClockSucceedsWithoutWritingForTheMeasuredOne",
     [](CCardHardware& hw) { hw.m_dwClockSource = 1, hw.m_dwExternalRate = 48000; },
     [](CCardHardware& hw) { return hw.SetSampleRate(48000); }, STATUS_SUCCESS, CodecWrites{}, {}, NoCheck, 0, true},
    {"LockedRateRefusesAnother", [](CCardHardware& hw) { hw.m_bRateLocked = 1; },
     [](CCardHardware& hw) { return hw.SetSampleRate(48000); }, STATUS_UNSUCCESSFUL, CodecWrites{}, {}, NoCheck, 0, true},
    {"LockedRateAcceptsItself", [](CCardHardware& hw) { hw.m_bRateLocked = 1; },
     [](CCardHardware& hw) { return hw.SetSampleRate(44100); }, STATUS_SUCCESS, CodecWrites{}, {}, NoCheck, 0, true},
    {"RateRefusedWhileAClientDmaRuns", [](CCardHardware& hw) { hw.m_bRecordBusy = 1; },
     [](CCardHardware& hw) { return hw.SetSampleRate(48000); }, STATUS_UNSUCCESSFUL, CodecWrites{}, {}, NoCheck, 0, true},
    {"RateRefusedWhileAPlayDmaRuns", [](CCardHardware& hw) { hw.m_bPlayBusy = 1; },
     [](CCardHardware& hw) { return hw.SetSampleRate(48000); }, STATUS_UNSUCCESSFUL, CodecWrites{}, {}, NoCheck, 0, true},
    {"Rate48k", Nothing, [](CCardHardware& hw) { return hw.SetSampleRate(48000); }, STATUS_SUCCESS, CodecWrites{{23, 0x12}},
     {{M, 0x01, 1, 0}, {M, 0x02, 1, 0}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwCurrentRate, 48000u); }, 1},
    {"Rate192kWithTheCopyOn", CopyOn, [](CCardHardware& hw) { return hw.SetSampleRate(192000); }, STATUS_SUCCESS,
     CodecWrites{{23, 0x12}, {23, 0x1A}}, {{M, 0x3C, 2, 0x6000}, {M, 0x01, 1, 14}, {M, 0x02, 1, 0x08}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwCurrentRate, 192000u); }, 1},
    // A refused rate writes nothing: the card keeps the rate the driver reports.
    {"Rate22050WithTheCopyOnIsRefusedUntouched", CopyOn, [](CCardHardware& hw) { return hw.SetSampleRate(22050); },
     STATUS_INVALID_PARAMETER, CodecWrites{}, {{M, 0x01, 1, 8}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwCurrentRate, 44100u); }, 0},
    {"Rate96kOfANonAudioStream", [](CCardHardware& hw) { hw.m_bSpdifNonAudio = 1; },
     [](CCardHardware& hw) { return hw.SetSampleRate(96000); }, STATUS_SUCCESS, CodecWrites{{23, 0x12}, {23, 0x1A}},
     {{M, 0x3C, 2, 0xA002}, {M, 0x01, 1, 7}, {M, 0x02, 1, 0}}, NoCheck, 1},
    {"Rate64kIsProgrammable", Nothing, [](CCardHardware& hw) { return hw.SetSampleRate(64000); }, STATUS_SUCCESS,
     CodecWrites{{23, 0x12}}, {{M, 0x01, 1, 15}}, NoCheck, 1},
    {"UnknownRate", Nothing, [](CCardHardware& hw) { return hw.SetSampleRate(12345); }, STATUS_INVALID_PARAMETER,
     CodecWrites{}, {{M, 0x01, 1, 8}}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwCurrentRate, 44100u); }, 0},

    // --- Clock and routing ---
    {"ExternalClock", [](CCardHardware& hw) { hw.SetSampleRate(192000); }, Do([](CCardHardware& hw) { hw.SetClockSource(1); }),
     STATUS_SUCCESS, CodecWrites{}, {{M, 0x01, 1, 14 | 0x10}, {M, 0x02, 1, 0}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwClockSource, 1u); }, 0},
    {"AnyNonzeroClockSourceIsStoredAsExternal", Nothing, Do([](CCardHardware& hw) { hw.SetClockSource(5); }),
     STATUS_SUCCESS, CodecWrites{}, {{M, 0x01, 1, 8 | 0x10}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwClockSource, 1u); }, 0},
    {"InternalClockTakesTheOutputsOffTheDigitalInput",
     [](CCardHardware& hw) { hw.SetClockSource(1), hw.SetOut0Source(2); }, Do([](CCardHardware& hw) { hw.SetClockSource(0); }),
     STATUS_SUCCESS, CodecWrites{{23, 0x12}}, {{M, 0x01, 1, 8}, {M, 0x2C, 4, 0}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwOut0Source, 0u); }, 0},
    {"OutputsFromTheAdc", Nothing, Do([](CCardHardware& hw) { hw.SetOut0Source(1); }), STATUS_SUCCESS, CodecWrites{},
     {{M, 0x2C, 4, 2u | 3u << 3 | 2u << 8 | 2u << 11 | 2u << 14 | 2u << 17 | 3u << 20 | 3u << 23 | 3u << 26 | 3u << 29}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwOut0Source, 1u); }, 0},
    {"OutputsFromTheDigitalInputNeedItsClock", Nothing, Do([](CCardHardware& hw) { hw.SetOut0Source(2); }), STATUS_SUCCESS,
     CodecWrites{}, {{M, 0x2C, 4, 0}}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwOut0Source, 0u); }, 0, true},
    {"UnknownOutputSourceChangesNothing", Nothing, Do([](CCardHardware& hw) { hw.SetOut0Source(3); }), STATUS_SUCCESS,
     CodecWrites{}, {}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwOut0Source, 0u); }, 0, true},

    // --- S/PDIF ---
    {"SpdifCopyOn", Nothing, Do([](CCardHardware& hw) { hw.SetSpdifConfig(0x10004); }), STATUS_SUCCESS, CodecWrites{},
     {{C, 0x07, 1, 0x83}, {M, 0x3C, 2, 0x0004}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_bSpdifCopy, 1); EXPECT_EQ(hw.m_dwSpdifConfig, 0x10004u); }, 1},
    {"SpdifCopyOffKeepsTheStatusHighBits", [](CCardHardware& hw) { hw.WriteRegister(2, 0x3C, 0x600F, 2), CopyOn(hw); },
     Do([](CCardHardware& hw) { hw.SetSpdifConfig(0x2); }), STATUS_SUCCESS, CodecWrites{}, {{C, 0x07, 1, 0x03}, {M, 0x3C, 2, 0x6002}},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_bSpdifCopy, 0); }, 1},
    {"SpdifFromTheDigitalInput", Nothing, Do([](CCardHardware& hw) { hw.SetSpdifSource(0); }), STATUS_SUCCESS, CodecWrites{},
     {{M, 0x2C, 1, 0x3E}}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwSpdifSource, 0u); }, 0},
    {"SpdifFromTheAnalogInput", Nothing, Do([](CCardHardware& hw) { hw.SetSpdifSource(1); }), STATUS_SUCCESS, CodecWrites{},
     {{M, 0x2C, 1, 0x1A}}, NoCheck, 0},
    {"SpdifFromTheWaveKeepsTheOtherRoutes", [](CCardHardware& hw) { hw.WriteRegister(2, 0x2C, 0xFF, 1); },
     Do([](CCardHardware& hw) { hw.SetSpdifSource(2); }), STATUS_SUCCESS, CodecWrites{}, {{M, 0x2C, 1, 0xC0}}, NoCheck, 0},
    {"DigitalInputSourceTwo", Nothing, Do([](CCardHardware& hw) { hw.SetDigInSource(2); }), STATUS_SUCCESS, CodecWrites{}, {},
     [](CCardHardware& hw, Card& card) {
         // Source 2 leaves receiver register 2 at 0.
         EXPECT_EQ(card.Receiver().Register(2), 0);
         EXPECT_EQ(card.Expander().Register(1), 0);  // bit 2 only for source 0
         EXPECT_EQ(hw.m_dwDigInSource, 2u);
     },
     0},

    // --- Line input, record source, front jack ---
    {"LineInSourceSetsTheMuxAndTheExpander", Nothing, Do([](CCardHardware& hw) { hw.SetLineInSource(2); }), STATUS_SUCCESS,
     std::nullopt, {},
     [](CCardHardware& hw, Card& card) {
         // The mux value for source 2 is stored in m_bLineInMux, and source 2 adds 0x02 to
         // expander register 1.
         EXPECT_EQ(hw.m_bLineInMux, 0x66);
         EXPECT_EQ(hw.m_dwLineInSource, 2u);
         EXPECT_EQ(card.Expander().Register(1), 0x02 | 0x04);
     },
     2},
    {"RecordFromTheMicrophone", Nothing, Do([](CCardHardware& hw) { hw.SetRecordSource(5); }), STATUS_SUCCESS,
     CodecWrites{{27, 0x33}, {25, 0}, {26, 0}}, {},
     [](CCardHardware& hw, Card& card) {
         // The microphone records through gain slot 3. Registers 25 and 26 take that slot's gain
         // bytes, 0 and 0, while the line slot 2 starts at 0x0C0C and gives 12 and 12.
         EXPECT_EQ(hw.m_dwRecordSlot, 3u);
         EXPECT_EQ(card.Expander().Register(1), 0x04);
     },
     2},
    {"RecordFromTheLineTakesItsStartGain", Nothing, Do([](CCardHardware& hw) { hw.SetRecordSource(2); }), STATUS_SUCCESS,
     CodecWrites{{27, 0x22}, {25, 12}, {26, 12}}, {},
     [](CCardHardware& hw, Card& card) { EXPECT_EQ(card.Expander().Register(1), 0x04 | 0x08); }, 2},
    {"RecordFromAuxOnTessalyUsesTheLineInMux", [](CCardHardware& hw) { hw.SetLineInSource(1); },
     Do([](CCardHardware& hw) { hw.SetRecordSource(3); }), STATUS_SUCCESS, CodecWrites{{27, 0x44}, {25, 0}, {26, 0}}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwRecordSlot, 1u); }, 2, false, Edition::Tessaly},
    // The phono input records with its own gain slot (4), which the phono record volume sets.
    {"RecordFromPhonoOnTessaly", Nothing, Do([](CCardHardware& hw) { hw.SetRecordSource(8); }), STATUS_SUCCESS,
     CodecWrites{{27, 0x22}, {25, 0}, {26, 0}}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_dwRecordSlot, 4u); }, 2, false, Edition::Tessaly},
    {"RecordFromTheDigitalInputKeepsTheSlot", Nothing, Do([](CCardHardware& hw) { hw.SetRecordSource(6); }), STATUS_SUCCESS,
     std::nullopt, {},
     [](CCardHardware& hw, Card&) {
         // Digital recording only sets the flag. The slot stays 7, the start slot that
         // GainOfTheCurrentSlotIsClamped also treats as current.
         EXPECT_EQ(hw.m_bDigitalRecord, 1);
         EXPECT_EQ(hw.m_dwRecordSlot, 7u);
         EXPECT_EQ(hw.m_dwRecordSource, 6u);
     },
     2},
    {"HeadphonesOnTheFrontJack", Nothing, Do([](CCardHardware& hw) { hw.SetFrontJack(1); }), STATUS_SUCCESS, CodecWrites{}, {},
     [](CCardHardware& hw, Card& card) { EXPECT_TRUE(card.LineHigh(14)); EXPECT_EQ(hw.m_dwFrontJack, 1u); }, 1},
    {"UnknownFrontJackModeIsStoredOnly", Nothing, Do([](CCardHardware& hw) { hw.SetFrontJack(7); }), STATUS_SUCCESS,
     CodecWrites{}, {}, [](CCardHardware& hw, Card& card) { EXPECT_FALSE(card.LineHigh(14)); EXPECT_EQ(hw.m_dwFrontJack, 7u); },
     1, true},

    // --- DAC levels and mutes ---
    {"MasterLevelReappliesEveryChannel", Nothing, Do([](CCardHardware& hw) { hw.SetDacLevel(0x40001, 100); }), STATUS_SUCCESS,
     AllChannels(0x180 + 100), {}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.GetDacLevel(0x40001), 100); }, 1},
    {"MasterLevelClampsQuietChannelsAtZero", [](CCardHardware& hw) { hw.SetDacLevel(1, 20); },
     Do([](CCardHardware& hw) { hw.SetDacLevel(0x40001, 100); }), STATUS_SUCCESS, std::nullopt, {},
     [](CCardHardware&, Card& card) {
         // Channel 0, lowered to 20, lands on 0x180, the level-0 floor. Channel 1, still at 127,
         // takes the master's 100.
         EXPECT_EQ(card.Dac().Register(0), 0x180);
         EXPECT_EQ(card.Dac().Register(1), 0x180 + 100);
     },
     1},
    {"PairLevelWritesEachChangedSide", Nothing, Do([](CCardHardware& hw) { hw.SetDacLevel(0x10003, 90); }), STATUS_SUCCESS,
     CodecWrites{{2, 0x180 + 90}, {3, 0x180 + 90}}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.GetDacLevel(0x10001), 90); EXPECT_EQ(hw.GetDacLevel(0x10002), 90); }, 1},
    {"BothSidesSelectorReadsTheRightSide", [](CCardHardware& hw) { hw.SetDacLevel(2, 55); },
     Do([](CCardHardware& hw) {
         // Selector 3 reads the right side: 55 was set on side 2, and the left side keeps its
         // start level 127.
         EXPECT_EQ(hw.GetDacLevel(3), 55);
         EXPECT_EQ(hw.GetDacLevel(1), 127);
     }),
     STATUS_SUCCESS, CodecWrites{}, {}, NoCheck, 0},
    {"UnchangedLevelOnlyMarksDirty", Nothing, Do([](CCardHardware& hw) { hw.SetDacLevel(0x20002, 127); }), STATUS_SUCCESS,
     CodecWrites{}, {}, NoCheck, 1, true},
    {"LevelAboveTheCodecsRangeIsClamped", [](CCardHardware& hw) { hw.SetDacLevel(0x20001, 50); },
     Do([](CCardHardware& hw) { hw.SetDacLevel(0x20001, 200); }), STATUS_SUCCESS, CodecWrites{{4, 0x1FF}}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_DacLevel[4], 127); }, 1},
    {"RawAdcLevelIsClampedToTheGainRange", Nothing, Do([](CCardHardware& hw) { hw.SetDacLevel(0x50001, 40); }), STATUS_SUCCESS,
     CodecWrites{{25, 31}}, {}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_DacLevel[10], 31); }, 1},
    {"PairAboveFiveIsRefused", Nothing, Do([](CCardHardware& hw) {
         // Pair 6 is past the last pair. Level and mute are dropped, and reading back gives 0.
         hw.SetDacLevel(0x60001, 5);
         hw.SetDacMute(0x60003, 1);
         EXPECT_EQ(hw.GetDacLevel(0x60001), 0);
     }),
     STATUS_SUCCESS, CodecWrites{}, {}, NoCheck, 0, true},
    {"MasterMuteSilencesEveryChannel", Nothing, Do([](CCardHardware& hw) { hw.SetDacMute(0x40003, 1); }), STATUS_SUCCESS,
     AllChannels(0x100), {}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.GetDacMute(0x40001), 1); }, 1},
    {"ChannelMute", Nothing, Do([](CCardHardware& hw) { hw.SetDacMute(0x30002, 1); }), STATUS_SUCCESS, CodecWrites{{7, 0x100}}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.GetDacMute(0x30002), 1); EXPECT_EQ(hw.GetDacMute(0x30001), 0); }, 1},
    {"RawAdcMuteKeepsTheLevel", [](CCardHardware& hw) { hw.SetDacLevel(0x50002, 9); },
     Do([](CCardHardware& hw) { hw.SetDacMute(0x50002, 1); }), STATUS_SUCCESS, CodecWrites{{26, 0x20 | 9}}, {}, NoCheck, 1},

    // --- ADC gain ---
    {"GainOfTheCurrentSlotIsClamped", Nothing, Do([](CCardHardware& hw) { hw.SetAdcGain(7, 40, 3); }), STATUS_SUCCESS,
     CodecWrites{{25, 31}, {26, 31}}, {}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_AdcGain[7], 0x1F1F); }, 1},
    {"GainHighByteMode", Nothing, Do([](CCardHardware& hw) { hw.SetAdcGain(7, 9, 1); }), STATUS_SUCCESS,
     CodecWrites{{25, 0}, {26, 9}}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.GetAdcGain(7, 1), 9); EXPECT_EQ(hw.GetAdcGain(7, 0), 0); }, 1},
    {"GainOfAnotherSlotIsIgnored", Nothing, Do([](CCardHardware& hw) { hw.SetAdcGain(2, 5, 0); }), STATUS_SUCCESS,
     CodecWrites{}, {}, [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_AdcGain[2], 0x0C0C); }, 0, true},

    // --- AC'97 inputs ---
    {"Ac97HighByteVolume", Nothing, Do([](CCardHardware& hw) { hw.SetAc97Volume(2, 0x0A, 1); }), STATUS_SUCCESS,
     CodecWrites{}, {},
     [](CCardHardware& hw, Card& card) {
         // Mode 1 writes the high byte only: 0x0A goes into 0x10 and the low byte keeps 0x08.
         EXPECT_EQ(card.Ac97().Register(0x10), 0x0A08);
         EXPECT_EQ(hw.GetAc97Volume(2, 1), 0x0A);
     },
     1},
    {"Ac97VolumeOfAMutedInputIsStoredOnly", [](CCardHardware& hw) { hw.SetAc97Mute(1, 1); },
     Do([](CCardHardware& hw) { hw.SetAc97Volume(1, 0x1F, 3); }), STATUS_SUCCESS, CodecWrites{}, {},
     [](CCardHardware& hw, Card& card) {
         // While muted the register keeps the mute word 0x8000. The new 0x1F1F is only stored, and
         // the next case's unmute writes it.
         EXPECT_EQ(card.Ac97().Register(0x16), 0x8000);
         EXPECT_EQ(hw.m_Ac97Volume[1], 0x1F1F);
     },
     1, true},
    {"Ac97UnmuteWritesTheStoredWord", [](CCardHardware& hw) { hw.SetAc97Mute(0, 1), hw.SetAc97Volume(0, 0x0304, 0); },
     Do([](CCardHardware& hw) { hw.SetAc97Mute(0, 0); }), STATUS_SUCCESS, CodecWrites{}, {},
     [](CCardHardware&, Card& card) { EXPECT_EQ(card.Ac97().Register(0x12), 0x0B04); }, 1},
    {"Ac97PhonoHasNoRegisterOnLumo", Nothing, Do([](CCardHardware& hw) { hw.SetAc97Volume(4, 5, 0), hw.SetAc97Mute(4, 1); }),
     STATUS_SUCCESS, CodecWrites{}, {},
     [](CCardHardware& hw, Card&) { EXPECT_EQ(hw.m_Ac97Volume[4], 5); EXPECT_EQ(hw.m_Ac97Mute[4], 1); }, 0, true},
    {"Ac97PhonoOnTessaly", Nothing, Do([](CCardHardware& hw) { hw.SetAc97Volume(4, 0x0606, 3); }), STATUS_SUCCESS,
     CodecWrites{}, {}, [](CCardHardware&, Card& card) { EXPECT_EQ(card.Ac97().Register(0x12), 0x0606); }, 1, false,
     Edition::Tessaly},
    {"Ac97InputAboveFiveIsRefused", Nothing, Do([](CCardHardware& hw) {
         // Input 6 is past the last input. Nothing is stored, and reading back gives 0.
         hw.SetAc97Volume(6, 5, 0);
         hw.SetAc97Mute(6, 1);
         EXPECT_EQ(hw.GetAc97Volume(6, 0), 0);
     }),
     STATUS_SUCCESS, CodecWrites{}, {}, NoCheck, 0, true},
};

class ControlTest : public HardwareTest, public testing::WithParamInterface<ControlCase> {};

// Each case gets a fresh rig of its edition. arrange runs before the logs and the dirty count are
// reset, and act runs after.
TEST_P(ControlTest, ProgramsStoresAndMarks) {
    const ControlCase& c = GetParam();
    CardRig rig(c.edition, kCtrlBaseA, kMtBaseA);
    rig.Start();
    c.arrange(*rig.hw);
    rig.ClearLogs();
    const ULONG dirty = rig.adapter.dirty;
    EXPECT_EQ(c.act(*rig.hw), c.result);
    // A case with codec unset skips this check, for setters whose codec traffic varies.
    if (c.codec) {
        EXPECT_EQ(rig.CodecWrites(), *c.codec);
    }
    for (const Reg& r : c.registers)
        EXPECT_EQ(rig.Peek(r.bank, r.offset, r.width), r.value) << "bank " << int(r.bank) << " offset 0x" << std::hex << r.offset;
    c.expect(*rig.hw, rig.card);
    EXPECT_EQ(rig.adapter.dirty - dirty, c.dirty);
    // Reads are still allowed; only a write entry fails the case.
    if (c.noPortWrites) {
        for (const auto& a : rig.card.Ports().Entries()) EXPECT_FALSE(a.write) << "offset 0x" << std::hex << a.offset;
    }
    rig.ExpectBusesWellFormed();
}

// Names each instance by its case so a failure shows which setter row broke.
INSTANTIATE_TEST_SUITE_P(Setters, ControlTest, testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

// Every rate of the card: its code in 0x01, the codec speed register, the high-rate bit in 0x02,
// and with the S/PDIF copy on the channel status word in 0x3C. With the copy on, a rate that has
// no status word is refused and programs nothing.
struct RateRow {
    // Rate code expected in multi-track register 0x01.
    ULONG rate;
    unsigned code;
    std::vector<unsigned> speed;  // codec register 23, in order
    // Whether bit 0x08 of register 0x02 must be set, as it is for 176400 and 192000.
    bool high;
    // Channel status word for 0x3C with the copy on. When unset, the rate is refused while the
    // copy is on.
    std::optional<unsigned> status;
};
// From 88200 up, the codec speed register is written twice, 0x12 then 0x1A; lower rates write only
// 0x12.
const RateRow kRateRows[] = {
    {8000, 6, {0x12}, false, {}},           {9600, 3, {0x12}, false, {}},
    {11025, 10, {0x12}, false, {}},         {12000, 2, {0x12}, false, {}},
    {16000, 5, {0x12}, false, {}},          {22050, 9, {0x12}, false, {}},
    {24000, 1, {0x12}, false, {}},          {32000, 4, {0x12}, false, 0x3000},
    {44100, 8, {0x12}, false, 0x0000},      {48000, 0, {0x12}, false, 0x2000},
    {64000, 15, {0x12}, false, {}},         {88200, 11, {0x12, 0x1A}, false, 0x4000},
    {96000, 7, {0x12, 0x1A}, false, 0x5000}, {176400, 12, {0x12, 0x1A}, true, 0x6000},
    {192000, 14, {0x12, 0x1A}, true, 0x6000},
};

class HardwareRateTable : public HardwareTest {};

TEST_F(HardwareRateTable, EveryRateProgramsItsCodeSpeedAndStatus) {
    for (const RateRow& row : kRateRows) {
        for (bool copy : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.rate << (copy ? " with the S/PDIF copy on" : ""));
            CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
            rig.Start();
            // Each row starts from a different rate so its own writes are visible. The 32000 row
            // starts from 48000 instead of itself.
            rig.hw->SetSampleRate(row.rate == 32000 ? 48000 : 32000);  // start from another rate
            // The copy goes on after the start rate, so 0x3C holds that rate's status word before
            // the change.
            if (copy) CopyOn(*rig.hw);
            const ULONG before = rig.hw->m_dwCurrentRate;
            // Snapshot used to prove a refused rate leaves all three registers and the stored rate
            // alone.
            const unsigned code = rig.Peek(M, 0x01), mode = rig.Peek(M, 0x02), status = rig.Peek(M, 0x3C, 2);
            rig.ClearLogs();
            // For example, 64000 with the copy on is refused because it has no status word, while
            // 64000 without the copy programs code 15.
            const bool refused = copy && !row.status;
            EXPECT_EQ(rig.hw->SetSampleRate(row.rate), refused ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS);
            if (refused) {
                EXPECT_EQ(rig.CodecWrites(), CodecWrites{});
                EXPECT_EQ(rig.Peek(M, 0x01), code);
                EXPECT_EQ(rig.Peek(M, 0x02), mode);
                EXPECT_EQ(rig.Peek(M, 0x3C, 2), status);
                EXPECT_EQ(rig.hw->m_dwCurrentRate, before);
                continue;
            }
            CodecWrites speed;
            for (unsigned v : row.speed) speed.emplace_back(23, v);
            EXPECT_EQ(rig.CodecWrites(), speed);
            EXPECT_EQ(rig.Peek(M, 0x01), row.code);
            EXPECT_EQ(rig.Peek(M, 0x02) & 0x08, row.high ? 0x08u : 0u);
            // With the copy off, 0x3C keeps whatever it held before the rate change.
            EXPECT_EQ(rig.Peek(M, 0x3C, 2), copy ? *row.status : status);
            EXPECT_EQ(rig.hw->m_dwCurrentRate, row.rate);
            EXPECT_EQ(rig.card.SampleRate(), row.rate) << "the card's sample clock follows";
        }
    }
}

TEST_F(HardwareRateTable, ARateChangeKeepsTheSpdifConfigurationBits) {
    CardRig rig(Edition::Lumo, kCtrlBaseA, kMtBaseA);
    rig.Start();
    // 0x1000B is the copy bit plus configuration bits 0xB, which become the low bits of 0x3C.
    rig.hw->SetSpdifConfig(0x1000B);  // the copy on, with configuration bits 0, 1 and 3
    ASSERT_EQ(rig.Peek(M, 0x3C, 2), 0x000Bu);
    // Each rate's word is ORed with the configuration bits; for example 96000 gives 0x5000 | 0xB =
    // 0x500B.
    for (auto [rate, word] : {std::pair{48000u, 0x2000u}, {96000u, 0x5000u}, {44100u, 0x0000u}}) {
        ASSERT_EQ(rig.hw->SetSampleRate(rate), STATUS_SUCCESS);
        EXPECT_EQ(rig.Peek(M, 0x3C, 2), word | 0x000Bu) << rate;
    }
    rig.hw->SetClockSource(1);
    // Returning to the internal clock reprograms 44100, whose word 0x0000 still keeps 0xB.
    rig.hw->SetClockSource(0);  // the rate programmed again on the way back
    EXPECT_EQ(rig.Peek(M, 0x3C, 2), 0x000Bu);
}

TEST(HardwareRates, SupportedRatesAreTheThirteenOfTheAsioEngine) {
    const ULONG supported[] = {8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 192000};
    for (ULONG rate : supported) EXPECT_EQ(CCardHardware::IsSupportedRate(rate), STATUS_SUCCESS) << rate;
    // 64000 and 176400 are rejected here even though SetSampleRate programs them (code 15 and code
    // 12 above).
    for (ULONG rate : {64000u, 176400u, 44000u, 0u}) EXPECT_EQ(CCardHardware::IsSupportedRate(rate), STATUS_INVALID_PARAMETER) << rate;
}

}  // namespace
}  // namespace hwtest
