// The adapter object on a started card: the settings store (defaults, save and restore across a
// restart of the machine, value sizes, edition rules), the poll thread's saves on the virtual
// clock, power changes, the interrupt routine and the 3D-filter switch.
#include <filesystem>
#include <functional>
#include <vector>

#include "adapter.h"
#include "driver_fixture.h"
#include "pf/interrupts.h"
#include "pf/plug_and_play.h"
#include "pf/pool.h"
#include "pf/portcls_state.h"
#include "pf/service_faults.h"
#include "registry_hive.h"

namespace drivertest {
namespace {

std::filesystem::path FreshFolder(const char* name) {
    auto folder = std::filesystem::temp_directory_path() / ("kestrune-adapter-test-" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(folder);
    return folder;
}

// The driver's "Settings" key of the card in slot 0.
constexpr char16_t kSettings[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Class\\MEDIA\\0001\\Settings";

// A machine kept in a folder, restarted on demand, with the driver on its cards.
class PersistentMachine {
public:
    PersistentMachine(const char* name, USHORT edition) : folder_(FreshFolder(name)), edition_(edition) { Boot(); }
    void Boot() {
        pf::MachineOptions options = CardsOf({edition_});
        options.folder = folder_;
        machine_ = std::make_unique<pf::Machine>(options);
        UseTestFactories();
        EXPECT_EQ(machine_->LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
        EXPECT_TRUE(machine_->Card(0).started);
    }
    void Restart() {
        machine_.reset();
        Boot();
    }
    pf::Machine& Machine() { return *machine_; }
    CCardHardware* Hardware() { return CardFromNumber(1)->GetHardware(); }
    CAdapterCore* Adapter() { return static_cast<CAdapterCore*>(CardFromNumber(1)); }

    // Writes a value into "Settings" while the driver is not running (a running driver's poll thread
    // would save its own values over it), then boots with the driver again.
    void StoreValueAndRestart(const std::u16string& name, ULONG type, const void* data, ULONG size) {
        StoreValuesAndRestart({{name, type, data, size}});
    }
    struct Stored {
        std::u16string name;
        ULONG type;
        const void* data;
        ULONG size;
    };
    void StoreValuesAndRestart(const std::vector<Stored>& values) {
        machine_.reset();
        {
            pf::MachineOptions options;
            options.folder = folder_;
            pf::Machine bare(options);
            pf::RegKey key;
            ASSERT_EQ(bare.Registry().CreateKey(nullptr, kSettings, KEY_ALL_ACCESS, &key), STATUS_SUCCESS);
            for (const Stored& v : values)
                ASSERT_EQ(bare.Registry().SetValue(key, v.name, v.type, v.data, v.size), STATUS_SUCCESS);
        }
        Boot();
    }
    bool ReadValue(const std::u16string& name, ULONG* value) {
        pf::RegKey key;
        if (!NT_SUCCESS(machine_->Registry().OpenKey(nullptr, kSettings, KEY_READ, &key))) return false;
        pf::RegValue v;
        if (!NT_SUCCESS(machine_->Registry().QueryValue(key, name, &v)) || v.data.size() != 4) return false;
        std::memcpy(value, v.data.data(), 4);
        return true;
    }

private:
    std::filesystem::path folder_;
    USHORT edition_;
    std::unique_ptr<pf::Machine> machine_;
};

TEST(AdapterSettingsTest, AnEmptySettingsKeyGivesTheDefaults) {
    PersistentMachine pc("defaults", SSID_LUMO);
    CCardHardware* hw = pc.Hardware();
    EXPECT_EQ(hw->m_dwCurrentRate, 44100u);
    for (ULONG selector : {0x40001u, 0x40002u, 1u, 2u, 0x10001u, 0x10002u, 0x20001u, 0x20002u, 0x30001u, 0x30002u}) {
        EXPECT_EQ(hw->GetDacLevel(selector), 127) << std::hex << selector;
        EXPECT_EQ(hw->GetDacMute(selector), 0) << std::hex << selector;
    }
    for (ULONG input = 0; input < 4; ++input) {
        EXPECT_EQ(hw->m_Ac97Volume[input], 0x0808) << input;
        EXPECT_EQ(hw->m_Ac97Mute[input], 0) << input;
    }
    EXPECT_EQ(hw->m_dwSpdifSource, 2u);
    // The codec records what the record source reports: the stereo mix.
    EXPECT_EQ(hw->m_dwRecordSource, 7u);
    EXPECT_EQ(pc.Machine().CardModel(0).Dac().Register(27), 0x44);
    ULONG frames = 0;
    CardFromNumber(1)->GetAsioEngine()->GetAsioBufferSize(&frames);
    EXPECT_EQ(frames, 1024u);
    ULONG mask;
    USHORT channels;
    CardFromNumber(1)->GetChannelConfig(&mask, &channels);
    EXPECT_EQ(mask, 3u);
    EXPECT_EQ(channels, 2);
}

TEST(AdapterSettingsTest, SetValuesSurviveASaveAndARestart) {
    PersistentMachine pc("restart", SSID_TESSALY);
    CCardHardware* hw = pc.Hardware();
    hw->SetDacLevel(0x20001, 90);   // center
    hw->SetDacLevel(0x20002, 70);   // LFE
    hw->SetDacMute(0x30003, 1);     // back pair
    hw->SetAc97Volume(2, 0x0A, 1);  // line: left (high byte) 0x0A
    hw->SetAc97Volume(2, 0x0C, 0);  // and right (low byte) 0x0C
    hw->SetAc97Volume(4, 0x1F, 3);  // phono, both sides
    hw->SetSampleRate(96000);
    CardFromNumber(1)->GetAsioEngine()->SetAsioBufferSize(512);
    ASSERT_EQ(CardFromNumber(1)->SaveSettings(), STATUS_SUCCESS);
    EXPECT_FALSE(pc.Adapter()->SettingsChanged());

    pc.Restart();
    hw = pc.Hardware();
    EXPECT_EQ(hw->GetDacLevel(0x20001), 90);
    EXPECT_EQ(hw->GetDacLevel(0x20002), 70);
    EXPECT_EQ(hw->GetDacMute(0x30001), 1);
    EXPECT_EQ(hw->m_Ac97Volume[2], 0x0A0C);
    EXPECT_EQ(hw->m_Ac97Volume[4], 0x1F1F);
    EXPECT_EQ(hw->m_dwCurrentRate, 96000u);
    ULONG frames = 0;
    CardFromNumber(1)->GetAsioEngine()->GetAsioBufferSize(&frames);
    EXPECT_EQ(frames, 512u);
    // The restored levels reached the codec: center is DAC register 4.
    EXPECT_EQ(pc.Machine().CardModel(0).Dac().Register(4) & 0x7F, 90u);
}

// The settings the store saved but never restored (the ADC gains, the digital input), and the front
// jack, come back after a restart and reach the card.
TEST(AdapterSettingsTest, GainsTheDigitalInputAndTheFrontJackSurviveARestart) {
    PersistentMachine pc("gains-jack", SSID_LUMO);
    CCardHardware* hw = pc.Hardware();
    hw->SetRecordSource(2);  // line: gain slot 2
    hw->SetAdcGain(2, 0x14, 3);
    hw->SetRecordSource(5);  // microphone: gain slot 3
    hw->SetAdcGain(3, 0x09, 0);
    hw->SetDigInSource(2);
    hw->SetFrontJack(1);
    ASSERT_EQ(CardFromNumber(1)->SaveSettings(), STATUS_SUCCESS);
    ULONG saved = 0;
    EXPECT_TRUE(pc.ReadValue(u"FrontJack", &saved));
    EXPECT_EQ(saved, 1u);

    pc.Restart();
    hw = pc.Hardware();
    auto& card = pc.Machine().CardModel(0);
    EXPECT_EQ(hw->m_AdcGain[2], 0x1414);
    EXPECT_EQ(hw->m_AdcGain[3], 0x0009);  // the right byte as the start-up left it
    EXPECT_EQ(hw->m_dwDigInSource, 2u);
    EXPECT_EQ(card.Receiver().Register(2), 0x00) << "the receiver takes the stored input";
    EXPECT_EQ(card.Expander().Register(pf::card::IoExpander::kOutput) & 0x04, 0u);
    EXPECT_EQ(hw->m_dwFrontJack, 1u);
    EXPECT_TRUE(card.LineHigh(14)) << "headphones on the front jack";
    hw->SetRecordSource(2);
    EXPECT_EQ(card.Dac().Register(25), 0x14u);
    EXPECT_EQ(card.Dac().Register(26), 0x14u);
}

// The Tessaly board's register 0x14 serves the aux line and the second line: it holds what the
// driver reports for the aux line at the first boot, at every later one and after a D3 cycle.
TEST(AdapterSettingsTest, TheTessalysSharedAuxRegisterKeepsTheAuxLineAcrossBootsAndPower) {
    PersistentMachine pc("shared-aux", SSID_TESSALY);
    auto expectAux = [&](USHORT word, const char* when) {
        SCOPED_TRACE(when);
        CCardHardware* hw = pc.Hardware();
        EXPECT_EQ(hw->m_Ac97Volume[1], word);
        EXPECT_EQ(hw->m_Ac97Volume[5], word);
        EXPECT_EQ(hw->m_Ac97Mute[1], 0);
        EXPECT_EQ(pc.Machine().CardModel(0).Ac97().Register(0x14), word);
    };
    expectAux(0x0808, "boot 0");
    ASSERT_EQ(CardFromNumber(1)->SaveSettings(), STATUS_SUCCESS);
    pc.Restart();
    expectAux(0x0808, "boot 1");
    for (DEVICE_POWER_STATE state : {PowerDeviceD3, PowerDeviceD0})
        ASSERT_EQ(pf::SendDevicePowerRequest(pc.Machine().Card(0).fdo, IRP_MN_SET_POWER, state), STATUS_SUCCESS);
    expectAux(0x0808, "after D3");

    // A second-line value stored apart from the aux line (as an earlier start left it) does not
    // take the aux line's register.
    const ULONG zero = 0;
    pc.StoreValueAndRestart(u"AC97Line2Vol", REG_DWORD, &zero, 4);
    expectAux(0x0808, "boot 2 with a stored second line of 0");
}

TEST(AdapterSettingsTest, OnlyFourByteValuesCountAndPhonoIsTheTessalysAlone) {
    struct Case {
        USHORT edition;
        ULONG type;
        ULONG size;
        bool phonoRestored;
        bool valueTaken;
    } cases[] = {
        {SSID_TESSALY, REG_DWORD, 4, true, true},
        {SSID_TESSALY, REG_BINARY, 4, true, true},
        {SSID_TESSALY, REG_BINARY, 2, true, false},
        {SSID_LUMO, REG_DWORD, 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.edition << " type " << c.type << " size " << c.size);
        PersistentMachine pc("sizes", c.edition);
        const ULONG rate = 48000, phono = 0x1111;
        pc.StoreValueAndRestart(u"DefaultSamplerate", c.type, &rate, c.size);
        pc.StoreValueAndRestart(u"AC97PhonoVol", REG_DWORD, &phono, 4);
        EXPECT_EQ(pc.Hardware()->m_dwDefaultRate, c.valueTaken ? 48000u : 44100u);
        EXPECT_EQ(pc.Hardware()->m_Ac97Volume[4] == 0x1111, c.phonoRestored);
        // Saving writes the phono value on the 0x5A2F board only; the other boards leave it alone.
        pc.Hardware()->m_Ac97Volume[4] = 0x2222;
        CardFromNumber(1)->SaveSettings();
        ULONG saved = 0;
        pc.ReadValue(u"AC97PhonoVol", &saved);
        EXPECT_EQ(saved, c.phonoRestored ? 0x2222u : 0x1111u);
    }
}

// A hand-edited "Settings" key: every value outside its control's range, or of a type that is no
// number, leaves the default in place, and the next save writes the default over it.
TEST(AdapterSettingsTest, StoredValuesOutsideTheirRangeOrOfAnotherTypeFallBackToTheDefaults) {
    PersistentMachine pc("ranges", SSID_LUMO);
    struct Case {
        const char16_t* name;
        ULONG type;
        ULONG stored;
        ULONG expected;  // the default, read back from the card and from the saved value
        std::function<ULONG(CCardHardware*)> current;
    } cases[] = {
        {u"ASIOBufferLatency", REG_DWORD, 1, 1024, [](CCardHardware*) {
             ULONG frames = 0;
             CardFromNumber(1)->GetAsioEngine()->GetAsioBufferSize(&frames);
             return frames;
         }},
        {u"SPDIFSource", REG_DWORD, 3, 2, [](CCardHardware* hw) { return hw->m_dwSpdifSource; }},
        {u"LineInSource", REG_DWORD, 4, 0, [](CCardHardware* hw) { return hw->m_dwLineInSource; }},
        {u"DigInConfig", REG_DWORD, 4, 0, [](CCardHardware* hw) { return hw->m_dwDigInSource; }},
        {u"SPDIFConfig", REG_DWORD, 0xFFFFFFFF, 0, [](CCardHardware* hw) { return hw->m_dwSpdifConfig; }},
        {u"DefaultSamplerate", REG_DWORD, 0xFFFFFFFF, 44100, [](CCardHardware* hw) { return hw->m_dwDefaultRate; }},
        {u"SamplerateLocked", REG_DWORD, 2, 0, [](CCardHardware* hw) { return ULONG(hw->m_bRateLocked); }},
        {u"FrontJack", REG_DWORD, 0xFFFFFFFF, 0, [](CCardHardware* hw) { return hw->m_dwFrontJack; }},
        {u"WMMasterMute", REG_DWORD, 2, 0, [](CCardHardware* hw) { return ULONG(hw->GetDacMute(0x40001)); }},
        {u"GSIF Multiclient", REG_DWORD, 2, 0, [](CCardHardware* hw) { return ULONG(hw->m_GsifConfig.Multiclient); }},
        {u"GSIF Channel Mask", REG_DWORD, 0x400, 0, [](CCardHardware* hw) { return ULONG(hw->m_GsifConfig.ChannelMask); }},
        {u"GSIF Bytes per Sample", REG_DWORD, 3, 0, [](CCardHardware* hw) { return ULONG(hw->m_GsifConfig.BytesPerSample); }},
        {u"GSIF Buffer size", REG_DWORD, 3, 0, [](CCardHardware* hw) { return ULONG(hw->m_GsifConfig.BufferSizeCode); }},
        // "a" as a 4-byte string would read as 97, a volume word the input could take.
        {u"AC97MicVol", REG_SZ, 'a', 0x0808, [](CCardHardware* hw) { return ULONG(hw->m_Ac97Volume[3]); }},
        {u"WMFrontVol_L", REG_NONE, 5, 127, [](CCardHardware* hw) { return ULONG(hw->GetDacLevel(1)); }},
    };
    std::vector<PersistentMachine::Stored> values;
    for (const Case& c : cases) values.push_back({c.name, c.type, &c.stored, sizeof c.stored});
    pc.StoreValuesAndRestart(values);
    EXPECT_TRUE(pc.Adapter()->SettingsChanged()) << "the corrected values are due for a save";
    ASSERT_EQ(CardFromNumber(1)->SaveSettings(), STATUS_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(pf::ToU8(c.name));
        EXPECT_EQ(c.current(pc.Hardware()), c.expected);
        ULONG saved = 0;
        EXPECT_TRUE(pc.ReadValue(c.name, &saved));
        EXPECT_EQ(saved, c.expected);
    }
}

TEST(AdapterSettingsTest, TheSensauraSwitchStartsTheCardAt48kLocked) {
    PersistentMachine pc("sensaura", SSID_LUMO);
    const ULONG one = 1, locked = 1, rate = 44100;
    pc.StoreValueAndRestart(u"SensauraEnable", REG_DWORD, &one, 4);
    pc.StoreValueAndRestart(u"SamplerateLocked", REG_DWORD, &locked, 4);
    pc.StoreValueAndRestart(u"InternalSamplerate", REG_DWORD, &rate, 4);
    EXPECT_EQ(pc.Hardware()->m_dwCurrentRate, 48000u);
    EXPECT_EQ(pc.Hardware()->m_bRateLocked, 1);
    EXPECT_EQ(pc.Hardware()->m_bSensaura, 1);
}

// Every failure of the adapter's Init, injected once: the card does not start, no card enters the
// table, the poll thread (when it was made) has ended before the adapter went, and the machine's
// shutdown finds nothing leaked.
TEST(AdapterInitFailureTest, EveryFailureUnwindsCleanly) {
    struct Case {
        const char* what;
        std::function<void()> inject;
        bool threadMade;  // the poll thread was created before the failure
    };
    const Case cases[] = {
        {"no pool for the hardware object", [] { pf::CurrentKernel().Pool().FailAllocations(0, 1, PoolTag("PcNw")); }, false},
        {"no pool for the ASIO engine", [] { pf::CurrentKernel().Pool().FailAllocations(1, 1, PoolTag("PcNw")); }, false},
        {"no interrupt sync", [] { pf::portcls::FailNextInterruptSync(STATUS_INSUFFICIENT_RESOURCES); }, false},
        {"the interrupt does not connect", [] { pf::portcls::FailNextInterruptConnect(STATUS_INSUFFICIENT_RESOURCES); }, false},
        {"no poll thread", [] { pf::FailNextSystemThreadCreation(STATUS_INSUFFICIENT_RESOURCES); }, false},
        {"the poll thread's object is not referenced", [] { pf::FailNextObjectReference(STATUS_ACCESS_DENIED); }, true},
    };
    std::size_t threadsWithoutPollThread = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pf::Machine machine(CardsOf({SSID_LUMO}));
        UseTestFactories();
        c.inject();
        ASSERT_EQ(machine.LoadCardDriver(DriverEntry, u"QV1724ht"), STATUS_SUCCESS);
        EXPECT_FALSE(machine.Card(0).started);
        EXPECT_EQ(g_Driver.CardCount, 0u);
        EXPECT_EQ(machine.Kern().Interrupts().ConnectedCount(), 0u);
        const std::size_t threads = machine.Kern().Sched().ThreadCount();
        if (!threadsWithoutPollThread) threadsWithoutPollThread = threads;
        EXPECT_EQ(threads, threadsWithoutPollThread) << "a poll thread outlived its adapter";
        Sleep(600);  // the poll thread's turns, had it outlived the adapter
        pf::portcls::ClearFaults();
        pf::ClearServiceFaults();
    }
}

class AdapterTest : public DriverTest {
protected:
    AdapterTest() : DriverTest({SSID_LUMO}) {}
    CAdapterCore* Adapter() { return static_cast<CAdapterCore*>(CardFromNumber(1)); }
    void SleepMs(ULONG ms) { Sleep(ms); }
};

TEST_F(AdapterTest, TheCardIsSavedAtThePollThreadsNextTurn) {
    CCardHardware* hw = Adapter()->GetHardware();
    SleepMs(300);  // the start-up's own changes are saved at the first turn
    EXPECT_FALSE(Adapter()->SettingsChanged());
    const ULONG saves = Adapter()->SaveCount();
    SleepMs(1000);  // quiet turns save nothing
    EXPECT_EQ(Adapter()->SaveCount(), saves);
    hw->SetDacLevel(1, 100);
    hw->SetDacLevel(1, 101);
    EXPECT_TRUE(Adapter()->SettingsChanged());
    SleepMs(260);
    EXPECT_FALSE(Adapter()->SettingsChanged());
    EXPECT_EQ(Adapter()->SaveCount(), saves + 1);
    ULONG value = 0;
    EXPECT_EQ(Adapter()->ReadSetting(u"WMFrontVol_L", &value), STATUS_SUCCESS);
    EXPECT_EQ(value, 101u);
}

TEST_F(AdapterTest, PowerDownAndUpKeepsTheCardsSettings) {
    using Path = std::vector<DEVICE_POWER_STATE>;
    const Path paths[] = {{PowerDeviceD2, PowerDeviceD0}, {PowerDeviceD3, PowerDeviceD0},
                          {PowerDeviceD3, PowerDeviceD1, PowerDeviceD0}};
    CCardHardware* hw = Adapter()->GetHardware();
    hw->SetDacLevel(0x10001, 77);
    hw->SetDacLevel(1, 127);  // equal to the start-up value: programmed again all the same
    hw->SetRecordSource(5);   // microphone: gain slot 3
    hw->SetAdcGain(3, 20, 3);
    ASSERT_EQ(hw->SetSampleRate(96000), STATUS_SUCCESS);
    auto& dac = machine.CardModel(0).Dac();
    USHORT before[30];
    for (unsigned r = 0; r < 30; ++r) before[r] = dac.Register(r);
    EXPECT_EQ(before[23], 0x1A);  // double speed from 88.2 kHz on
    for (const Path& path : paths) {
        SCOPED_TRACE(testing::Message() << "down to D" << path[0] - 1 << " in " << path.size() << " steps");
        for (DEVICE_POWER_STATE state : path) {
            EXPECT_EQ(pf::SendDevicePowerRequest(machine.Card(0).fdo, IRP_MN_SET_POWER, state), STATUS_SUCCESS);
            EXPECT_EQ(Adapter()->PowerState(), ULONG(state));
            if (state == PowerDeviceD3) {
                EXPECT_EQ(machine.Kern().Interrupts().ConnectedCount(), 0u);
            }
        }
        EXPECT_EQ(machine.Kern().Interrupts().ConnectedCount(), 1u);
        EXPECT_EQ(hw->GetDacLevel(0x10001), 77);
        EXPECT_EQ(hw->m_dwRecordSource, 5u);
        EXPECT_EQ(hw->m_dwCurrentRate, 96000u);
        for (unsigned r = 0; r < 30; ++r) EXPECT_EQ(dac.Register(r), before[r]) << "codec register " << r;
    }
}

struct IsrCase {
    const char* what;
    bool asio;
    bool spdifCopy;
    bool slot1Stream;    // a slot-1 stream owns the S/PDIF engine
    ULONG dmaStatus;     // multi-track 0x00 bits raised
    ULONG extraStatus;   // controller 0x02 bits raised besides (0x80: the MIDI port's receive)
    int notifiedSlot0;
    int notifiedSlot2;
    int notifiedSlot1;
};

TEST_F(AdapterTest, TheInterruptRoutineHandsEachPeriodToItsClient) {
    const IsrCase cases[] = {
        {"play with no engine", false, false, false, 0x01, 0, 1, 0, 0},
        {"play with ASIO acquired goes to the DPC", true, false, false, 0x01, 0, 0, 0, 0},
        {"play and record together", false, false, false, 0x03, 0, 1, 1, 0},
        {"play with the S/PDIF copy acknowledges both", false, true, false, 0x81, 0, 1, 0, 0},
        {"a slot-1 period pending with play keeps its own", false, true, true, 0x81, 0, 1, 0, 1},
        {"a DMA FIFO error alone is acknowledged", false, false, false, 0x08, 0, 0, 0, 0},
        {"the second play engine", false, false, false, 0x10, 0, 0, 0, 1},
    };
    CCardHardware* hw = Adapter()->GetHardware();
    for (const IsrCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& n : g_NotifiedSlots) n = 0;
        hw->m_bAsioActive = c.asio;
        hw->m_bSpdifCopy = c.spdifCopy;
        hw->m_bSpdifNonAudio = c.slot1Stream;
        hw->m_bRecordBusy = 1;
        hw->WriteRegister(2, 0x03, 0x00, 1);  // every multi-track interrupt let through
        hw->WriteRegister(1, 0x01, 0x00, 1);
        if (c.extraStatus) machine.CardModel(0).RaiseControllerStatus(std::uint8_t(c.extraStatus));
        machine.CardModel(0).RaiseDmaStatus(std::uint8_t(c.dmaStatus));
        SleepMs(1);
        EXPECT_EQ(g_NotifiedSlots[0].load(), c.notifiedSlot0);
        EXPECT_EQ(g_NotifiedSlots[1].load(), c.notifiedSlot1);
        EXPECT_EQ(g_NotifiedSlots[2].load(), c.notifiedSlot2);
        EXPECT_EQ(hw->ReadRegister(2, 0x00, 1) & c.dmaStatus, 0u);  // acknowledged
        EXPECT_FALSE(machine.CardModel(0).InterruptAsserted());
    }
    hw->m_bAsioActive = 0;
    hw->m_bSpdifNonAudio = 0;
}

TEST_F(AdapterTest, TheMidiReceiveInterruptIsDeclinedWithTheDmaEventLeftPending) {
    CCardHardware* hw = Adapter()->GetHardware();
    for (auto& n : g_NotifiedSlots) n = 0;
    hw->WriteRegister(2, 0x03, 0x00, 1);
    hw->WriteRegister(1, 0x01, 0x00, 1);
    machine.CardModel(0).RaiseControllerStatus(0x80);
    machine.CardModel(0).RaiseDmaStatus(0x01);
    SleepMs(1);
    EXPECT_EQ(g_NotifiedSlots[0].load(), 0);
    EXPECT_EQ(hw->ReadRegister(2, 0x00, 1) & 0x01, 0x01u);  // the play event waits for a later call
    EXPECT_EQ(hw->ReadRegister(1, 0x02, 1) & 0x80, 0x80u);  // the MIDI port's routine's to take
}

}  // namespace
}  // namespace drivertest
