// The mixer settings file on a machine with the card and its driver: written and read back against
// the card's Windows mixer device and the card itself, the file's lines, and bad files (empty,
// binary, cut off, over-long lines, duplicate keys, values out of range, unknown controls) that load
// what they can and never give the card or the device a value it would not take.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "QVKestruneht.h"
#include "ds_playsound.h"
#include "dsound.h"
#include "pf/machine.h"
#include "settings_file.h"
#include "support/winmm_test_mixer.h"

namespace {

// Handle value 1 is passed to OpenByName as the owner window; no window is created for it here, so
// the test relies only on it being non-null.
const HWND kWindow = reinterpret_cast<HWND>(1);

// The six card values in the file's order.
struct Hardware {
    // Field order matches ReadHardware and SetHardware, so an initialiser such as {1, 0x10004, 1,
    // 1, 1, 96000} gives the front jack first and the sample rate last.
    ULONG frontJack, spdifConfig, spdifSource, digInSource, out0Source, rate;
    // The defaulted comparison covers all six fields, so an EXPECT_EQ on two Hardware values fails
    // if any single card value differs.
    bool operator==(const Hardware&) const = default;
};

// Lets gtest print a Hardware when a comparison fails; the S/PDIF configuration is shown in hex,
// and std::dec switches back to decimal for the remaining fields.
std::ostream& operator<<(std::ostream& out, const Hardware& h) {
    return out << h.frontJack << " " << std::hex << h.spdifConfig << std::dec << " " << h.spdifSource << " "
               << h.digInSource << " " << h.out0Source << " " << h.rate;
}

// Counts the reports of one control.
struct Observer : CMixerControl {
    // Only notifications whose refresh flag is set are counted, so the tests can expect exactly
    // one refresh per save and one per load for the watched control.
    void OnControlChange(DWORD, BOOL refresh) override { refreshes += refresh ? 1 : 0; }
    // Reports success without doing anything, because the test only counts notifications.
    BOOL UpdateControl(BOOL) override { return TRUE; }
    int refreshes = 0;
};

class SettingsFileTest : public testing::Test {
protected:
    // The machine is declared before the mixer, driver API and player, so it is built before them
    // and destroyed after them.
    SettingsFileTest() : machine(std::make_unique<pf::Machine>(Options())) {}
    static pf::MachineOptions Options() {
        pf::MachineOptions options;
        // One card, which SetUp expects InitializeDriver to report as the only one.
        options.cards.resize(1);
        return options;
    }
    void SetUp() override {
        // The driver has to load before the mixer device can be opened, the driver API initialised
        // and the player opened by the device's name; each ASSERT ends SetUp at the first failure.
        ASSERT_EQ(machine->LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(mixer.Open(u"Kestrune Wave", 0, 0));
        // Exactly one card is expected, and its hardware object in slot 0 becomes the card the
        // settings functions read and write.
        ASSERT_EQ(api.InitializeDriver(), 1);
        card = api.m_pSndHw[0];
        ASSERT_EQ(player.OpenByName(kWindow, u"Kestrune Wave"), S_OK);
        // Every test needs at least one control that a settings file carries.
        ASSERT_FALSE(Controls().empty());
    }
    void TearDown() override { player.Close(); }

    // The controls a settings file carries.
    std::vector<ControlInfo*> Controls() {
        std::vector<ControlInfo*> list;
        POSITION pos = mixer.m_mapControls.GetStartPosition();
        while (pos) {
            DWORD id;
            ControlInfo* c;
            mixer.m_mapControls.GetNextAssoc(pos, id, c);
            // Meter controls are dropped, as is any control with none of the low three dwKind bits
            // set; the result follows the map's iteration order.
            if (!CGenericMixer::IsMeterControlType(c->mxc.dwControlType) && (c->dwKind & 7)) list.push_back(c);
        }
        return list;
    }
    // Every control's words as the device holds them now, through a handle of their own.
    std::map<DWORD, std::vector<DWORD>> DeviceWords() {
        std::map<DWORD, std::vector<DWORD>> words;
        // A second, independent handle, so the words come from the device itself and not from the
        // values `mixer` holds.
        CTestWinmmMixer reader;
        EXPECT_TRUE(reader.Open(u"Kestrune Wave", 0, 0));
        for (ControlInfo* c : Controls()) {
            std::vector<DWORD> w(c->cValues);
            // The size is given in bytes at 4 per word, so a control with cValues 2 reads 8 bytes.
            EXPECT_TRUE(reader.GetValues(c->mxc.dwControlID, w.data(), UINT(w.size() * 4)));
            words[c->mxc.dwControlID] = w;
        }
        return words;
    }
    // Gives every control another valid state: variant 0 or 1 picks one of two.
    void SetEveryControl(int variant) {
        for (ControlInfo* c : Controls()) {
            std::vector<DWORD> w(c->cValues);
            const DWORD type = c->mxc.dwControlType;
            for (DWORD i = 0; i < c->cValues; ++i) {
                if (type == MIXERCONTROL_CONTROLTYPE_MUX || type == MIXERCONTROL_CONTROLTYPE_SINGLESELECT) {
                    const DWORD items = c->mxcd.cMultipleItems;
                    // Word i is 1 only when i % items equals variant % items; with 3 items,
                    // variant 0 gives 1,0,0 and variant 1 gives 0,1,0, so exactly one item is
                    // selected.
                    w[i] = (i % items) == DWORD(variant) % items ? 1 : 0;
                } else if (c->dwKind & MIXKIND_BOOLEAN) {
                    // Booleans alternate by channel and variant flips them: variant 0 gives
                    // 0,1,0... and variant 1 gives 1,0,1...
                    w[i] = DWORD((i + variant) % 2);
                } else {
                    const LONGLONG lo = (c->dwKind & MIXKIND_SIGNED) ? c->mxc.Bounds.lMinimum : c->mxc.Bounds.dwMinimum;
                    const LONGLONG hi = (c->dwKind & MIXKIND_SIGNED) ? c->mxc.Bounds.lMaximum : c->mxc.Bounds.dwMaximum;
                    // The word is one fifth or three fifths of the range plus the channel index,
                    // so channels differ from each other; with bounds 0..65535, variant 0 gives
                    // 13107, 13108 and variant 1 gives 39321, 39322. LONGLONG keeps signed bounds
                    // from wrapping before the cast.
                    w[i] = DWORD(lo + (hi - lo) * (variant ? 3 : 1) / 5 + i);
                }
            }
            // The control id is streamed so that a refused write names its control.
            EXPECT_TRUE(mixer.SetValues(c->mxc.dwControlID, w.data(), UINT(w.size() * 4))) << c->mxc.dwControlID;
        }
    }
    // Passing 0 reads each value; every call is expected to return 0.
    Hardware ReadHardware() {
        Hardware h{};
        EXPECT_EQ(card->GetSetFrontjack(&h.frontJack, 0), 0u);
        EXPECT_EQ(card->GetSetSPDIFConfig(&h.spdifConfig, 0), 0u);
        EXPECT_EQ(card->GetSetSPDIFSource(&h.spdifSource, 0), 0u);
        EXPECT_EQ(card->GetSetDigInSource(&h.digInSource, 0), 0u);
        EXPECT_EQ(card->GetSetOut0Source(&h.out0Source, 0), 0u);
        EXPECT_EQ(card->GetSetSampleRate(&h.rate, 0), 0u);
        return h;
    }
    // Passing 1 writes the value; h is taken by value because the calls take pointers to its
    // fields.
    void SetHardware(Hardware h) {
        EXPECT_EQ(card->GetSetFrontjack(&h.frontJack, 1), 0u);
        EXPECT_EQ(card->GetSetSPDIFConfig(&h.spdifConfig, 1), 0u);
        EXPECT_EQ(card->GetSetSPDIFSource(&h.spdifSource, 1), 0u);
        EXPECT_EQ(card->GetSetDigInSource(&h.digInSource, 1), 0u);
        EXPECT_EQ(card->GetSetOut0Source(&h.out0Source, 1), 0u);
        EXPECT_EQ(card->GetSetSampleRate(&h.rate, 1), 0u);
    }
    DWORD SpeakerConfig() {
        DWORD config = 0;
        EXPECT_EQ(player.GetSpeakerConfig(&config, FALSE), S_OK);  // as DirectSound last took it
        return config;
    }

    // A file with the text, at its start.
    static FILE* FileWith(const std::string& text) {
        // The caller closes the returned file; rewinding after the write makes a reader start at
        // the first byte.
        FILE* f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        return f;
    }
    static std::string Text(FILE* f) {
        // Rewinds first, so the whole file is returned wherever its position was; the position is
        // left at the end.
        std::rewind(f);
        std::string text;
        for (int c; (c = std::getc(f)) != EOF;) text += char(c);
        return text;
    }
    BOOL Load(const std::string& text) {
        FILE* f = FileWith(text);
        DWORD speakers = 0;
        // The speaker mode the loader reports is discarded here; only its BOOL result is returned,
        // and the file is closed afterwards.
        BOOL ok = LoadMixerSettings(mixer, f, card, &player, &speakers);
        std::fclose(f);
        return ok;
    }
    // A control with two or more value words, and one boolean control.
    ControlInfo* Volume() {
        // Only a volume control with exactly two words qualifies; the result is nullptr when there
        // is none.
        for (ControlInfo* c : Controls())
            if (c->mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && c->cValues == 2) return c;
        return nullptr;
    }
    ControlInfo* Mux() {
        // Needs at least two items so that a second item can be selected.
        for (ControlInfo* c : Controls())
            if (c->mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX && c->mxcd.cMultipleItems >= 2) return c;
        return nullptr;
    }
    static std::string Line(DWORD id, const std::string& rest) {
        char head[32];
        // The id is written in uppercase hex with no prefix and followed by a tab; for id 0x1A and
        // rest "2\t 5 6" the result is "1A\t2\t 5 6\n".
        std::snprintf(head, sizeof head, "%X\t", unsigned(id));
        return head + rest + "\n";
    }

    std::unique_ptr<pf::Machine> machine;
    CTestWinmmMixer mixer;
    CQVk7Api api;
    CSndHw* card = nullptr;
    CDSPlaysound player;
};

TEST_F(SettingsFileTest, AFileWrittenAndReadBackSetsEveryControlAndEveryHardwareValue) {
    // saved and other differ in every field, so any card value the load fails to restore shows up.
    const Hardware saved{1, 0x10004, 1, 1, 1, 96000}, other{0, 0, 2, 0, 0, 48000};
    // The two speaker modes differ, so a load that left the mode alone would fail the check at the
    // end.
    const DWORD savedSpeakers = DSSPEAKER_5POINT1, otherSpeakers = DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 10);
    SetEveryControl(0);
    SetHardware(saved);
    ASSERT_EQ(player.SetSpeakerConfig(savedSpeakers, TRUE), S_OK);
    const auto words = DeviceWords();
    ASSERT_EQ(ReadHardware(), saved);

    // Saving tells each written control's widgets to read it again.
    Observer observer;
    ControlInfo* volume = Volume();
    ASSERT_NE(volume, nullptr);
    // Attached before the save, so the refresh that the save triggers is counted.
    ASSERT_TRUE(mixer.AttachObserver(volume->mxc.dwControlID, &observer));
    FILE* f = std::tmpfile();
    DWORD current = 0;
    // The save takes the speaker mode as a value, so it is read back from DirectSound first.
    ASSERT_EQ(player.GetSpeakerConfig(&current, FALSE), S_OK);
    ASSERT_TRUE(SaveMixerSettings(mixer, f, card, current));
    EXPECT_EQ(observer.refreshes, 1);
    const std::string text = Text(f);

    // The lines: the hardware section, then one line per control, no meter among them.
    char device[128];
    // The device line gives the name, the driver version, and the manufacturer and product ids; it
    // follows both the begin and the end markers.
    std::snprintf(device, sizeof device, "Kestrune Wave\t%i\t%i %i\n", int(mixer.m_caps.vDriverVersion),
                  int(mixer.m_caps.wMid), int(mixer.m_caps.wPid));
    // The hardware section comes before the control section, with SPDIFConfig written in decimal:
    // 0x10004 becomes 65540.
    const std::string expectedHead = std::string("Begin NonWSS Settings: ") + device + "SpeakerMode " +
                                     std::to_string(savedSpeakers) +
                                     "\nFront12Mode 1\nSPDIFConfig 65540\nSPDIFSource 1\nDigInSource 1\nOut0Source 1\n"
                                     "DefSampleRate 96000\nBegin settings: " + device;
    EXPECT_EQ(text.substr(0, expectedHead.size()), expectedHead);
    EXPECT_TRUE(text.ends_with(std::string("End settings: ") + device));
    int controlLines = 0;
    // Walks each line after the head until the end marker; each line must begin with the hex id of
    // a known non-meter control and, including its line feed, fit within SETTINGS_MAX_LINE.
    for (size_t at = expectedHead.size(); text.find('\n', at) != std::string::npos; at = text.find('\n', at) + 1) {
        const std::string line = text.substr(at, text.find('\n', at) - at);
        if (line.starts_with("End settings")) break;
        ++controlLines;
        DWORD id = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%X", &id), 1) << line;
        ControlInfo* c = nullptr;
        ASSERT_TRUE(mixer.FindControl(id, &c));
        EXPECT_FALSE(CGenericMixer::IsMeterControlType(c->mxc.dwControlType)) << line;
        EXPECT_LE(line.size() + 1, size_t(SETTINGS_MAX_LINE));
    }
    // The file must hold as many control lines as Controls() returns.
    EXPECT_EQ(controlLines, int(Controls().size()));
    char volumeLine[128];
    // Expected volume line: id, tab, word count 2, tab, each word after a space, then a tab and
    // "(".
    std::snprintf(volumeLine, sizeof volumeLine, "%X\t2\t %i %i\t(", unsigned(volume->mxc.dwControlID),
                  int(volume->Values()[0]), int(volume->Values()[1]));
    EXPECT_NE(text.find(volumeLine), std::string::npos) << text;

    // Everything changed, then the file loaded: the saved state comes back.
    SetEveryControl(1);
    SetHardware(other);
    ASSERT_EQ(player.SetSpeakerConfig(otherSpeakers, TRUE), S_OK);
    // Confirms the device now differs, so the load has something to restore.
    ASSERT_NE(DeviceWords(), words);
    observer.refreshes = 0;
    // The same file is read again from its start.
    std::rewind(f);
    DWORD speakers = 0;
    ASSERT_TRUE(LoadMixerSettings(mixer, f, card, &player, &speakers));
    std::fclose(f);
    EXPECT_EQ(DeviceWords(), words);
    EXPECT_EQ(ReadHardware(), saved);
    // The mode is both reported through the out parameter and applied to DirectSound.
    EXPECT_EQ(speakers, savedSpeakers);
    EXPECT_EQ(SpeakerConfig(), savedSpeakers);
    // The load also refreshes the watched control exactly once.
    EXPECT_EQ(observer.refreshes, 1);
    // Detached before the observer goes out of scope.
    mixer.DetachObserver(volume->mxc.dwControlID, &observer);
}

TEST_F(SettingsFileTest, AFileWithoutTheHardwareKeysStillLoadsItsControls) {
    SetEveryControl(0);
    const auto words = DeviceWords();
    FILE* f = std::tmpfile();
    // Writes only the control section, with no hardware keys.
    ASSERT_TRUE(SaveControlSettings(mixer, f));
    const std::string controls = Text(f);
    std::fclose(f);
    const Hardware before{0, 0, 2, 0, 0, 48000};
    SetHardware(before);
    // No case carries a SpeakerMode key, so the mode read here must survive every load.
    const DWORD speakers = SpeakerConfig();
    struct Case {
        const char* name;
        std::string text;
        Hardware hardware;
    } cases[] = {
        {"control section only", controls, before},
        {"no sample rate", "Begin NonWSS Settings: x\t1\t1 1\nFront12Mode 1\nSPDIFSource 0\n" + controls,
         {1, 0, 0, 0, 0, 48000}},
        {"keys after the control section", controls + "DefSampleRate 44100\nOut0Source 1\n",
         {0, 0, 2, 0, 1, 44100}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same control words and card values, so an earlier case cannot
        // make a later one pass.
        SetEveryControl(1);
        SetHardware(before);
        // "no sample rate" applies only its two keys, and the rate stays 48000; "keys after the
        // control section" shows that hardware keys are found even after the controls.
        EXPECT_TRUE(Load(c.text)) << c.name;
        EXPECT_EQ(DeviceWords(), words) << c.name;
        EXPECT_EQ(ReadHardware(), c.hardware) << c.name;
        EXPECT_EQ(SpeakerConfig(), speakers) << c.name;
    }
}

TEST_F(SettingsFileTest, HardwareKeysInAnyOrderAndOnlyValuesTheCardTakes) {
    const Hardware before{0, 0, 2, 0, 0, 48000};
    struct Case {
        std::string text;
        Hardware hardware;
    } cases[] = {
        // Any order, keys searched again from the start.
        {"DefSampleRate 44100\nOut0Source 1\nDigInSource 2\nSPDIFSource 1\nSPDIFConfig 2\nFront12Mode 1\n",
         {1, 2, 1, 2, 1, 44100}},
        // "%i" numbers: hexadecimal, octal, leading blanks; a key followed by more letters is the key
        // when a number follows it.
        {"Front12Mode   0x1\nSPDIFSource 01\nDefSampleRate 0x7D00\nOut0SourceX 1\nDigInSource1\n",
         {1, 0, 1, 1, 0, 32000}},
        // The S/PDIF configuration keeps only the bits the panel writes.
        {"SPDIFConfig -1\n", {0, 0x10006, 2, 0, 0, 48000}},
        {"SPDIFConfig 0x7FFF0001\n", {0, 0x10000, 2, 0, 0, 48000}},
        // Values out of range leave their settings alone.
        {"Front12Mode 2\nSPDIFSource 3\nDigInSource -1\nOut0Source 9\nDefSampleRate 12345\n", before},
        {"DefSampleRate 4294967296\nFront12Mode 99999999999\nSPDIFSource\nDigInSource x1\n", before},
        // The first of duplicate keys counts.
        {"Front12Mode 1\nFront12Mode 0\nDefSampleRate 96000\nDefSampleRate 8000\n", {1, 0, 2, 0, 0, 96000}},
        // A key that does not start its line is no key; a line cut off at the end is no record.
        {" Front12Mode 1\nx DefSampleRate 96000\nSPDIFSource 1", before},
    };
    for (const Case& c : cases) {
        SetHardware(before);
        // The load reports success even when no key is applied.
        EXPECT_TRUE(Load(c.text)) << c.text;
        EXPECT_EQ(ReadHardware(), c.hardware) << c.text;
    }
    // Speaker modes DirectSound does not know are not set.
    ASSERT_EQ(player.SetSpeakerConfig(DSSPEAKER_QUAD, TRUE), S_OK);
    for (const char* text : {"SpeakerMode 10\n", "SpeakerMode 0x1000004\n", "SpeakerMode 0x140006\n",
                             "SpeakerMode 0xC80004\n", "SpeakerMode -1\n"}) {
        // 77 marks an out parameter that the loader left untouched.
        DWORD speakers = 77;
        FILE* f = FileWith(text);
        // Loads only the hardware section and reports success even when the speaker mode is
        // rejected.
        EXPECT_TRUE(LoadHardwareSettings(f, card, &player, &speakers));
        std::fclose(f);
        EXPECT_EQ(speakers, 77u) << text;
        EXPECT_EQ(SpeakerConfig(), DWORD(DSSPEAKER_QUAD)) << text;
    }
}

TEST_F(SettingsFileTest, ControlLinesThatDoNotFitTheControlAreSkipped) {
    ControlInfo* volume = Volume();
    ControlInfo* mux = Mux();
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(mux, nullptr);
    const DWORD v = volume->mxc.dwControlID, m = mux->mxc.dwControlID;
    const DWORD top = volume->mxc.Bounds.dwMaximum;
    // Fills in the words after the first two with " 0", so a line carries cValues words; with
    // cValues 4, " 0 1" becomes " 0 1 0 0".
    auto muxWords = [&](const std::string& first) {
        std::string words = first;
        for (DWORD i = 2; i < mux->cValues; ++i) words += " 0";
        return words;
    };
    const std::string count = std::to_string(mux->cValues);
    struct Case {
        const char* name;
        std::string lines;
        std::vector<DWORD> volume;  // empty: unchanged
        bool muxSecond;             // the mux ends with its second item selected
        bool last = false;          // the lines end the file
    } cases[] = {  // (the device keeps volumes in steps of 1024)
        {"applied", Line(v, "2\t 1024 2048\t(Volume)") + Line(m, count + "\t" + muxWords(" 0 1") + "\t(Mux)"),
         {1024, 2048}, true},
        {"one word given, the other kept", Line(v, "2\t 3072\t(Volume)"), {3072, 0}, false},
        {"hexadecimal word", Line(v, "2\t 0x400 0x800"), {1024, 2048}, false},
        {"duplicate lines: the last counts", Line(v, "2\t 1024 1024") + Line(v, "2\t 5120 6144"), {5120, 6144}, false},
        {"count differs", Line(v, "1\t 1000") + Line(v, "3\t 1 2 3"), {}, false},
        {"no words", Line(v, "2\t") + Line(v, "2"), {}, false},
        {"above the maximum", Line(v, "2\t 1000 " + std::to_string(top + 1ull)), {}, false},
        {"negative for an unsigned control", Line(v, "2\t -1 5"), {}, false},
        {"word not a number", Line(v, "2\t 12abc 5"), {}, false},
        {"word beyond 32 bits", Line(v, "2\t 4294967296 5"), {}, false},
        {"unknown control", Line(0x7FFFFFF0, "2\t 1000 2000") + "zz\t2\t 1 1\n", {}, false},
        {"mux with two items", Line(m, count + "\t" + muxWords(" 1 1")), {}, false},
        {"mux with none", Line(m, count + "\t" + muxWords(" 0 0")), {}, false},
        {"mux word not boolean", Line(m, count + "\t" + muxWords(" 0 2")), {}, false},
        {"line cut off before its line feed", Line(v, "2\t 1000 2000").substr(0, 10), {}, false, true},
        {"line with a NUL byte", Line(v, std::string("2\t 1000 2\0""000", 13)), {}, false},
        {"tail of an over-long line", std::string(SETTINGS_MAX_LINE - 1, 'x') + Line(v, "2\t 1000 2000"), {}, false},
        {"line of 100,000 characters", Line(v, "2\t 1000 2000" + std::string(100000, ' ')), {}, false},
    };
    for (const Case& c : cases) {
        SetEveryControl(0);  // the mux on its first item
        const auto before = DeviceWords();
        const std::string begin = "Begin settings: other device\t1\t2 3\n";
        // The header names some other device, and control lines are still applied. After "End
        // settings", a volume line of 7 7 follows and must not be applied. The cut-off case ends
        // the file right after its partial line instead.
        EXPECT_TRUE(Load(c.last ? begin + c.lines : begin + c.lines + "End settings\n" + Line(v, "2\t 7 7"))) << c.name;
        auto after = DeviceWords();
        std::vector<DWORD> expected = c.volume.empty() ? before.at(v) : c.volume;
        // A zero in the second expected word means that word is kept; for "one word given" this
        // gives {3072, the earlier second word}.
        if (!c.volume.empty() && expected[1] == 0) expected[1] = before.at(v)[1];
        EXPECT_EQ(after.at(v), expected) << c.name;
        EXPECT_EQ(after.at(m)[1], c.muxSecond ? 1u : 0u) << c.name;
        // With the two tested controls reset to their earlier words, the remaining controls must
        // be unchanged.
        after[v] = before.at(v);
        after[m] = before.at(m);
        EXPECT_EQ(after, before) << c.name;  // no other control touched
    }
}

TEST_F(SettingsFileTest, GarbageFilesLoadNothingAndNeverCrash) {
    SetEveryControl(0);
    const Hardware before{0, 0, 2, 0, 0, 48000};
    SetHardware(before);
    const auto words = DeviceWords();
    // A fixed seed makes the same bytes each run, so a failure can be repeated.
    std::mt19937 random(1724);
    std::string binary(20000, 0);
    for (char& c : binary) c = char(random());
    std::string lines;
    // 2000 lines, each a single digit followed by zero to two tabs.
    for (int i = 0; i < 2000; ++i) lines += char('0' + random() % 10) + std::string(random() % 3, '\t') + "\n";
    // Empty, random bytes, 100000 characters with no line feed, short lines, and section headers
    // followed by junk or blank lines.
    for (const std::string& text : {std::string(), binary, std::string(100000, 'B'), lines,
                                    std::string("Begin settings") + binary, std::string("Begin settings\n") + lines,
                                    std::string("Begin settings\n\n\n\t\t \n")}) {
        // Every such file loads with success and changes neither the device nor the card.
        EXPECT_TRUE(Load(text));
        EXPECT_EQ(DeviceWords(), words);
        EXPECT_EQ(ReadHardware(), before);
    }
    // With no file, every load and save function returns FALSE, including when the speaker out
    // parameter is null.
    EXPECT_FALSE(LoadMixerSettings(mixer, nullptr, card, &player, nullptr));
    EXPECT_FALSE(SaveMixerSettings(mixer, nullptr, card, 0));
    EXPECT_FALSE(LoadControlSettings(mixer, nullptr));
    int value = 5;
    EXPECT_FALSE(ReadKey(nullptr, "Front12Mode", &value));
    // A failed key read leaves the caller's value as it was.
    EXPECT_EQ(value, 5);
}

TEST_F(SettingsFileTest, AControlWithMoreWordsThanALineHoldsIsNotWritten) {
    struct Case {
        DWORD items;
        bool written;
    } cases[] = {{100, true}, {300, false}};
    for (const Case& c : cases) {
        MIXERCONTROLW mxc{};
        mxc.cbStruct = sizeof mxc;
        mxc.dwControlID = 0x7000;
        mxc.dwControlType = MIXERCONTROL_CONTROLTYPE_MIXER;
        mxc.fdwControl = MIXERCONTROL_CONTROLF_MULTIPLE | MIXERCONTROL_CONTROLF_UNIFORM;
        mxc.cMultipleItems = c.items;
        auto extra = std::make_unique<ControlInfo>();
        ASSERT_TRUE(mixer.EnterControl(extra.get(), mxc, 2));
        // All words are zeroed so the saved line holds only known numbers.
        std::fill(extra->Values(), extra->Values() + extra->cValues, 0);
        FILE* f = std::tmpfile();
        ASSERT_TRUE(SaveControlSettings(mixer, f));
        const std::string text = Text(f);
        std::fclose(f);
        // The entry is removed from the map before `extra` frees the ControlInfo at the end of the
        // loop body.
        mixer.m_mapControls.RemoveKey(0x7000);
        // Id 0x7000 is written as "7000" at the start of its own line.
        EXPECT_EQ(text.find("\n7000\t") != std::string::npos, c.written) << c.items;
        // The end marker is still written, so skipping the control does not cut the file short.
        EXPECT_NE(text.find("End settings: "), std::string::npos);
    }
}

}  // namespace
