// The card's mixer device as programs see it through winmm: its shape on each edition against the
// table the mixer programs index by, values that reach the codec registers, the change messages
// every handle's window gets, bad requests, and handles that die with the card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "card/card.h"
#include "mmeapi.h"
#include "pf/machine.h"
#include "pf/mixer_lines.h"
#include "winuser.h"

namespace {

// Tests the winmm mixer device that a simulated machine with one card exposes, run once for each
// card edition. The fixture builds the machine from the edition parameter, loads the card driver
// in SetUp and asserts that exactly one mixer device appears; every test depends on that order.
// Its helpers wrap the line, control and detail calls and always pass MIXER_OBJECTF_HMIXER. Tests
// compare what the device reports against the expected-line tables below, read codec registers
// through the card model, and drain the change messages queued for spy windows. A separate
// non-parameterized test checks that the Vista machine exposes no mixer device.
constexpr DWORD kVolume = MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr DWORD kMute = MIXERCONTROL_CONTROLTYPE_MUTE;
constexpr DWORD kMux = MIXERCONTROL_CONTROLTYPE_MUX;

// One expected line: the name need only contain nameContains, and controls lists the expected
// control types in the order the device returns them. onLumoOnly is not checked by ExpectLine; the
// test leaves such entries out of its expected list when Lumo() is false.
struct ExpectedLine {
    const char16_t* nameContains;
    DWORD componentType;  // 0: any but SRC_UNDEFINED and SRC_DIGITAL
    DWORD channels;
    std::vector<DWORD> controls;
    bool onLumoOnly = false;
};

const ExpectedLine kSpeakers = {u"Volume", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 1, {kVolume, kMute}};
const ExpectedLine kRecord = {u"Record", MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 2, {kMux}};
// The position in this table is the speaker source index once the Lumo-only entry is dropped. For
// example, CD is source 10 on the Lumo edition but source 9 on the other edition, because Back is
// missing there.
const ExpectedLine kSpeakerSources[] = {
    {u"Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 2, {kVolume, kMute}},
    {u"SW Synth", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, 2, {kVolume, kMute}},
    {u"Front", 0, 2, {kVolume, kMute}},
    {u"Rear", 0, 2, {kVolume, kMute}},
    {u"LFE", 0, 1, {kVolume, kMute}},
    {u"Center", 0, 1, {kVolume, kMute}},
    {u"Back", 0, 2, {kVolume, kMute}, true},
    {u"Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, {kVolume, kMute}},
    {u"Aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, 2, {kVolume, kMute}},
    {u"Line", MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, {kVolume, kMute}},
    {u"CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 2, {kVolume, kMute}},
};
// The position is both the record source index and the mux item index. The last item is CD, and
// SPDIF is the only source without controls.
const ExpectedLine kRecordSources[] = {
    {u"Stereo Mix", 0, 2, {kVolume}},
    {u"SPDIF", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL, 2, {}},
    {u"Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, {kVolume}},
    {u"Aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, 2, {kVolume}},
    {u"Line", MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, {kVolume}},
    {u"CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 2, {kVolume}},
};

// Every option other than the single card's edition is left at its default.
pf::MachineOptions OneCard(USHORT edition) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition;
    return options;
}

// Spy windows never dispatch their messages (ControlChanges pulls them with PeekMessage), so
// default handling is all they need.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

class MixerTest : public testing::TestWithParam<USHORT> {
protected:
    // The machine is built in the constructor from GetParam, so it exists before SetUp loads the
    // driver into it.
    MixerTest() : machine(OneCard(GetParam())) {}
    void SetUp() override {
        pf::winmm::ResetVirtualLines();
        // Uses ASSERT in SetUp so a failed load or start aborts the test before any mixer call
        // runs against a missing device.
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
        ASSERT_EQ(mixerGetNumDevs(), 1u);
    }
    // True for one of the two instantiated editions, the only one whose speaker destination has
    // the Back source.
    bool Lumo() const { return GetParam() == 0x5A21; }

    HMIXEROBJ Obj(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }

    // With a result pointer, the caller checks the return code itself, which is how tests expect a
    // failure. Without one, success is expected, and a failed call returns the zeroed line apart
    // from the fields set here.
    MIXERLINEW Line(HMIXER h, DWORD dest, DWORD source, DWORD flags, MMRESULT* result = nullptr) {
        MIXERLINEW line{};
        line.cbStruct = sizeof line;
        line.dwDestination = dest;
        line.dwSource = source;
        const MMRESULT r = mixerGetLineInfoW(Obj(h), &line, flags | MIXER_OBJECTF_HMIXER);
        if (result) *result = r;
        else EXPECT_EQ(r, MMRESULT(MMSYSERR_NOERROR));
        return line;
    }
    // Returns an empty vector for a line with no controls without making the call. Otherwise it
    // fetches all controls at once and trims the result to cControls records.
    std::vector<MIXERCONTROLW> Controls(HMIXER h, const MIXERLINEW& line) {
        std::vector<MIXERCONTROLW> controls(line.cControls + 1);
        if (!line.cControls) return {};
        MIXERLINECONTROLSW request{};
        request.cbStruct = sizeof request;
        request.dwLineID = line.dwLineID;
        request.cControls = line.cControls;
        request.cbmxctrl = sizeof(MIXERCONTROLW);
        request.pamxctrl = controls.data();
        EXPECT_EQ(mixerGetLineControlsW(Obj(h), &request, MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
        controls.resize(line.cControls);
        return controls;
    }
    // values is taken by value, so paDetails points at a copy that lives for the whole call. A mux
    // is set with channels 1 and items equal to cMultipleItems, which sends items records of one
    // DWORD each.
    MMRESULT SetValues(HMIXER h, const MIXERCONTROLW& c, std::vector<DWORD> values, DWORD channels, DWORD items = 0) {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = c.dwControlID;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
        d.paDetails = values.data();
        return mixerSetControlDetails(Obj(h), &d, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER);
    }
    std::vector<DWORD> GetValues(HMIXER h, const MIXERCONTROLW& c, DWORD channels, DWORD items = 0) {
        // Prefilled with 0xEEEEEEEE so that any record the call fails to write shows up as a
        // mismatch. The size is channels times items, for example 1 × 6 for the record mux.
        std::vector<DWORD> values(channels * (items ? items : 1), 0xEEEEEEEE);
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = c.dwControlID;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
        d.paDetails = values.data();
        EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
        return values;
    }
    // Always opens device 0. With a window it asks for CALLBACK_WINDOW so change messages are
    // posted there; otherwise it asks for no callback.
    HMIXER Open(HWND window = nullptr) {
        HMIXER h = nullptr;
        EXPECT_EQ(mixerOpen(&h, 0, DWORD_PTR(window), 0, window ? CALLBACK_WINDOW : 0), MMRESULT(MMSYSERR_NOERROR));
        return h;
    }
    HWND Window() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"MixerSpy";
        // Registration runs on every call; only the first one can succeed, and creation below uses
        // the class in both cases.
        RegisterClassExW(&wc);  // once per machine; a second registration fails harmlessly
        HWND w = CreateWindowExW(0, u"MixerSpy", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The MM_MIXM_CONTROL_CHANGE messages waiting for a window (wParam, lParam).
    std::vector<std::pair<WPARAM, LPARAM>> ControlChanges(HWND w) {
        std::vector<std::pair<WPARAM, LPARAM>> seen;
        MSG msg;
        // Removes what it reads, so a second call sees only messages posted since the first. Tests
        // also call it just to empty a window's queue.
        while (PeekMessageW(&msg, w, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE))
            seen.emplace_back(msg.wParam, msg.lParam);
        return seen;
    }

    pf::Machine machine;
};

// Checks the name substring, the short name's length (at most 15 characters, leaving room for the
// terminator in the 16-character field), the component type, the channel count, and the control
// types in order.
void ExpectLine(const MIXERLINEW& line, const ExpectedLine& e, const std::vector<MIXERCONTROLW>& controls) {
    EXPECT_NE(std::u16string(line.szName).find(e.nameContains), std::u16string::npos) << pf::ToU8(line.szName);
    // Measured up to the first terminator, so a short name that fills the whole field would fail
    // here.
    EXPECT_LE(std::u16string(line.szShortName).size(), 15u);
    if (e.componentType) EXPECT_EQ(line.dwComponentType, e.componentType);
    else {
        EXPECT_NE(line.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED));
        EXPECT_NE(line.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_SRC_DIGITAL));
    }
    EXPECT_EQ(line.cChannels, e.channels);
    ASSERT_EQ(controls.size(), e.controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(controls[i].dwControlType, e.controls[i]) << i;
}

// Walks both destinations and every source under each against the tables, collecting line ids to
// check their uniqueness and stability across handles.
TEST_P(MixerTest, TheDeviceHasTheShapeTheMixerProgramsIndexBy) {
    MIXERCAPSW caps{};
    ASSERT_EQ(mixerGetDevCapsW(0, &caps, sizeof caps), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(std::u16string(caps.szPname), u"Kestrune Wave");
    EXPECT_EQ(caps.cDestinations, 2u);
    HMIXER h = Open();
    std::vector<DWORD> lineIds, controlIds;

    const MIXERLINEW speakers = Line(h, 0, 0, MIXER_GETLINEINFOF_DESTINATION);
    ExpectLine(speakers, kSpeakers, Controls(h, speakers));
    std::vector<const ExpectedLine*> expected;
    for (const auto& e : kSpeakerSources)
        if (!e.onLumoOnly || Lumo()) expected.push_back(&e);
    ASSERT_EQ(speakers.cConnections, expected.size());
    for (DWORD s = 0; s < speakers.cConnections; ++s) {
        SCOPED_TRACE(testing::Message() << "speaker source " << s);
        const MIXERLINEW line = Line(h, 0, s, MIXER_GETLINEINFOF_SOURCE);
        ExpectLine(line, *expected[s], Controls(h, line));
        lineIds.push_back(line.dwLineID);
    }

    const MIXERLINEW record = Line(h, 1, 0, MIXER_GETLINEINFOF_DESTINATION);
    const auto recordControls = Controls(h, record);
    ExpectLine(record, kRecord, recordControls);
    ASSERT_EQ(record.cConnections, std::size(kRecordSources));
    // The record destination's first control is the mux, with one item per record source.
    ASSERT_EQ(recordControls[0].cMultipleItems, record.cConnections);
    std::vector<MIXERCONTROLDETAILS_LISTTEXTW> texts(record.cConnections);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = recordControls[0].dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = record.cConnections;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTW);
    d.paDetails = texts.data();
    ASSERT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER),
              MMRESULT(MMSYSERR_NOERROR));
    for (DWORD s = 0; s < record.cConnections; ++s) {
        SCOPED_TRACE(testing::Message() << "record source " << s);
        const MIXERLINEW line = Line(h, 1, s, MIXER_GETLINEINFOF_SOURCE);
        ExpectLine(line, kRecordSources[s], Controls(h, line));
        // List text item s must name record source s, and its dwParam1 must be that source's line
        // id.
        EXPECT_EQ(std::u16string(texts[s].szName), std::u16string(line.szName));
        EXPECT_EQ(texts[s].dwParam1, line.dwLineID);
        lineIds.push_back(line.dwLineID);
    }
    // Ids are unique and the same on another open (and another build of the device).
    std::vector<DWORD> sorted = lineIds;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    HMIXER other = Open();
    for (DWORD s = 0; s < speakers.cConnections; ++s) EXPECT_EQ(Line(other, 0, s, MIXER_GETLINEINFOF_SOURCE).dwLineID, lineIds[s]);
    const MIXERLINEW byId = Line(other, 0, 0, MIXER_GETLINEINFOF_DESTINATION);
    MIXERLINEW again{};
    again.cbStruct = sizeof again;
    // lineIds[3] is speaker source 3 from the first handle; looking it up by LINEID on the second
    // handle must give back source index 3.
    again.dwLineID = lineIds[3];
    ASSERT_EQ(mixerGetLineInfoW(Obj(other), &again, MIXER_GETLINEINFOF_LINEID | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(again.dwSource, 3u);
    EXPECT_EQ(byId.dwLineID, speakers.dwLineID);
    EXPECT_EQ(mixerClose(other), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(mixerClose(h), MMRESULT(MMSYSERR_NOERROR));
}

// Two handles, each with its own window, so a change made through one handle can be shown to reach
// both windows.
TEST_P(MixerTest, VolumesMutesAndTheRecordSourceReachTheCodecAndEveryWindowHears) {
    HWND first = Window(), second = Window();
    HMIXER a = Open(first), b = Open(second);
    const MIXERLINEW front = Line(a, 0, 2, MIXER_GETLINEINFOF_SOURCE);
    const auto frontControls = Controls(a, front);
    pf::card::Card& card = machine.CardModel(0);

    // Half way on the 128 steps of 1 dB is -64 dB on both DAC channels of the pair.
    ASSERT_EQ(SetValues(a, frontControls[0], {0x8000, 0x8000}, 2), MMRESULT(MMSYSERR_NOERROR));
    // 0x8000 of the 0–65535 range is step 64 of 128, and the register holds 0x180 plus the step:
    // 0x180 + 64.
    EXPECT_EQ(card.Dac().Register(0), 0x180u + 64);
    EXPECT_EQ(card.Dac().Register(1), 0x180u + 64);
    EXPECT_EQ(GetValues(a, frontControls[0], 2), (std::vector<DWORD>{0x8000, 0x8000}));
    // Each window gets exactly one message: wParam is the handle it opened, lParam the changed
    // control. The second window is told even though the change went through the first handle.
    EXPECT_EQ(ControlChanges(first), (std::vector<std::pair<WPARAM, LPARAM>>{{WPARAM(a), LPARAM(frontControls[0].dwControlID)}}));
    EXPECT_EQ(ControlChanges(second), (std::vector<std::pair<WPARAM, LPARAM>>{{WPARAM(b), LPARAM(frontControls[0].dwControlID)}}));
    // The other handle reads the step the node is on.
    EXPECT_EQ(GetValues(b, frontControls[0], 2), (std::vector<DWORD>{0x8000, 0x8000}));

    // The master line is the mono node that drives every DAC channel.
    const auto master = Controls(a, Line(a, 0, 0, MIXER_GETLINEINFOF_DESTINATION));
    ASSERT_EQ(SetValues(a, master[0], {0x8000}, 1), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(card.Dac().Register(7), 0x180u + 64);
    // Master goes back to full, and both queues are drained so later steps do not see these
    // messages.
    ASSERT_EQ(SetValues(a, master[0], {65535}, 1), MMRESULT(MMSYSERR_NOERROR));
    ControlChanges(first);
    ControlChanges(second);

    // CD volume: the AC'97 register, left in the high byte; 0 is the bottom of the range.
    const MIXERLINEW cd = Line(a, 0, Lumo() ? 10 : 9, MIXER_GETLINEINFOF_SOURCE);
    const auto cdControls = Controls(a, cd);
    ASSERT_EQ(SetValues(a, cdControls[0], {0, 65535}, 2), MMRESULT(MMSYSERR_NOERROR));
    // 0 on the left channel becomes 31 in the high byte's attenuation bits, the quietest step;
    // 65535 on the right becomes 0, no attenuation. Bit 15 is the AC'97 mute bit.
    EXPECT_EQ((card.Ac97().Register(0x12) >> 8) & 0x7F, 31u);
    EXPECT_EQ(card.Ac97().Register(0x12) & 0x7F, 0u);
    ASSERT_EQ(SetValues(a, cdControls[1], {1}, 1), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_TRUE(card.Ac97().Register(0x12) & 0x8000);

    // The record source: one item set, the rest refused.
    const MIXERLINEW record = Line(a, 1, 0, MIXER_GETLINEINFOF_DESTINATION);
    const auto mux = Controls(a, record)[0];
    const DWORD items = mux.cMultipleItems;
    std::vector<DWORD> pick(items, 0);
    pick[items - 1] = 1;  // CD
    // Exactly one item set is accepted and read back identically through the other handle.
    ASSERT_EQ(SetValues(a, mux, pick, 1, items), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(GetValues(b, mux, 1, items), pick);
    std::vector<DWORD> none(items, 0), two(items, 0);
    two[0] = two[1] = 1;
    // No items set and two items set are both refused, since a mux needs exactly one.
    EXPECT_EQ(SetValues(a, mux, none, 1, items), MMRESULT(MIXERR_INVALVALUE));
    EXPECT_EQ(SetValues(a, mux, two, 1, items), MMRESULT(MIXERR_INVALVALUE));

    // The Wave line's volume is no node: it lives where the software mixer reads it.
    const auto waveControls = Controls(a, Line(a, 0, 0, MIXER_GETLINEINFOF_SOURCE));
    ASSERT_EQ(SetValues(a, waveControls[0], {1000, 2000}, 2), MMRESULT(MMSYSERR_NOERROR));
    ASSERT_EQ(SetValues(a, waveControls[1], {1}, 1), MMRESULT(MMSYSERR_NOERROR));
    // Wave values come back through the other handle unchanged, without being rounded to a codec
    // step.
    EXPECT_EQ(GetValues(b, waveControls[0], 2), (std::vector<DWORD>{1000, 2000}));
    mixerClose(a);
    mixerClose(b);
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_P(MixerTest, BadRequestsGetWindowsErrorsAndTouchNothingPastTheBuffer) {
    HMIXER h = Open();
    const auto front = Controls(h, Line(h, 0, 2, MIXER_GETLINEINFOF_SOURCE));
    MIXERLINEW line{};
    // cbStruct must equal the structure size exactly: one byte short, one byte over and 0 are all
    // refused.
    for (DWORD size : {DWORD(sizeof line - 1), DWORD(sizeof line + 1), 0u}) {
        line.cbStruct = size;
        EXPECT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));
    }
    MMRESULT r = 0;
    // Only destinations 0 and 1 exist, so 2 is an invalid line, as is source 99.
    Line(h, 2, 0, MIXER_GETLINEINFOF_DESTINATION, &r);
    EXPECT_EQ(r, MMRESULT(MIXERR_INVALLINE));
    Line(h, 0, 99, MIXER_GETLINEINFOF_SOURCE, &r);
    EXPECT_EQ(r, MMRESULT(MIXERR_INVALLINE));

    DWORD values[3] = {1, 2, 0xABCDABCD};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    // 9999 is an id no control has.
    d.dwControlID = 9999;
    d.cChannels = 2;
    // sizeof(DWORD) matches the size of one unsigned record, the size checked on the valid calls
    // below.
    d.cbDetails = sizeof(DWORD);
    d.paDetails = values;
    EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER), MMRESULT(MIXERR_INVALCONTROL));
    d.dwControlID = front[0].dwControlID;
    d.cbDetails = 2;  // too few bytes per record
    EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));
    d.cbDetails = sizeof(DWORD);
    // The front volume is stereo, so asking for 3 channels is refused.
    d.cChannels = 3;
    EXPECT_EQ(mixerSetControlDetails(Obj(h), &d, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));
    d.cChannels = 2;
    EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    // The two-channel read writes only two records and leaves the sentinel in the third DWORD
    // untouched.
    EXPECT_EQ(values[2], 0xABCDABCDu);
    d.cbStruct = sizeof d + 4;
    EXPECT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));

    // Without MIXER_OBJECTF_HMIXER the value is a device id: a handle is no device 0.
    line.cbStruct = sizeof line;
    line.dwDestination = 0;
    EXPECT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_GETLINEINFOF_DESTINATION), MMRESULT(MMSYSERR_BADDEVICEID));
    // A null object without the handle flag is device 0 and succeeds.
    EXPECT_EQ(mixerGetLineInfoW(nullptr, &line, MIXER_GETLINEINFOF_DESTINATION), MMRESULT(MMSYSERR_NOERROR));
    // An info query value the call does not accept is refused as a bad flag, even with a valid
    // handle.
    EXPECT_EQ(mixerGetLineInfoW(Obj(h), &line, 0x7 | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALFLAG));
    // Preset to 7 so the check shows the call really wrote device 0.
    UINT id = 7;
    EXPECT_EQ(mixerGetID(Obj(h), &id, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(mixerClose(h), MMRESULT(MMSYSERR_NOERROR));
    // After the first close the handle is no longer valid.
    EXPECT_EQ(mixerClose(h), MMRESULT(MMSYSERR_INVALHANDLE));
    HMIXER none = nullptr;
    // With one card only device 0 exists.
    EXPECT_EQ(mixerOpen(&none, 1, 0, 0, 0), MMRESULT(MMSYSERR_BADDEVICEID));
}

TEST_P(MixerTest, PullingTheCardKillsTheHandles) {
    HMIXER h = Open();
    MIXERCAPSW before{};
    ASSERT_EQ(mixerGetDevCapsW(0, &before, sizeof before), MMRESULT(MMSYSERR_NOERROR));
    // After the card is pulled the test accepts either error from the open handle, the device
    // count drops to 0, and closing the dead handle still succeeds.
    machine.PullCard(0);
    MMRESULT r = 0;
    Line(h, 0, 0, MIXER_GETLINEINFOF_DESTINATION, &r);
    EXPECT_TRUE(r == MMSYSERR_NODRIVER || r == MMSYSERR_INVALHANDLE) << r;
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    EXPECT_EQ(mixerClose(h), MMRESULT(MMSYSERR_NOERROR));
}

TEST_P(MixerTest, TheNarrowCallsGiveTheSameDeviceIn8BitText) {
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_STREQ(caps.szPname, "Kestrune Wave");
    HMIXER h = Open();
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    line.dwDestination = 1;
    ASSERT_EQ(mixerGetLineInfoA(Obj(h), &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_NE(std::string(line.szName).find("Record"), std::string::npos);
    // A wide-sized line passed to the narrow call is refused by its size check.
    line.cbStruct = sizeof(MIXERLINEW);
    EXPECT_EQ(mixerGetLineInfoA(Obj(h), &line, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));
    MIXERCONTROLA mux{};
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = line.dwLineID;
    // ONEBYTYPE finds the mux on the record line by type instead of fetching every control.
    request.dwControlType = MIXERCONTROL_CONTROLTYPE_MUX;
    request.cControls = 1;
    request.cbmxctrl = sizeof mux;
    request.pamxctrl = &mux;
    ASSERT_EQ(mixerGetLineControlsA(Obj(h), &request, MIXER_GETLINECONTROLSF_ONEBYTYPE | MIXER_OBJECTF_HMIXER),
              MMRESULT(MMSYSERR_NOERROR));
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(mux.cMultipleItems);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = mux.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = mux.cMultipleItems;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    d.paDetails = texts.data();
    ASSERT_EQ(mixerGetControlDetailsA(Obj(h), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER),
              MMRESULT(MMSYSERR_NOERROR));
    EXPECT_STREQ(texts[0].szName, "Stereo Mix");
    // A wide list-text record size passed to the narrow call is refused.
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTW);  // the wide record to the narrow call
    EXPECT_EQ(mixerGetControlDetailsA(Obj(h), &d, MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER),
              MMRESULT(MMSYSERR_INVALPARAM));
    mixerClose(h);
}

// The provider is installed only for the open and cleared right after. The two lines stay on that
// handle, and their setter writes into held through the captured reference.
TEST_P(MixerTest, AnUpperFiltersTwoLinesComeRightAfterTheSynthesizer) {
    pf::winmm::VirtualLineState held[2];
    pf::winmm::SetFilterLineProvider([&held](const std::u16string&) {
        std::vector<pf::winmm::FilterLine> lines;
        for (int i = 0; i < 2; ++i)
            lines.push_back({i ? u"3D Rear" : u"3D Front", [&held, i] { return held[i]; },
                             [&held, i](const pf::winmm::VirtualLineState& s) { held[i] = s; }});
        return lines;
    });
    HMIXER h = Open();
    pf::winmm::SetFilterLineProvider(nullptr);
    const MIXERLINEW speakers = Line(h, 0, 0, MIXER_GETLINEINFOF_DESTINATION);
    // The table has 11 speaker sources, 10 without the Lumo-only one, plus the two filter lines:
    // 13 or 12.
    EXPECT_EQ(speakers.cConnections, Lumo() ? 13u : 12u);
    EXPECT_EQ(std::u16string(Line(h, 0, 1, MIXER_GETLINEINFOF_SOURCE).szName), u"SW Synth");
    // The filter lines take source indexes 2 and 3, pushing the card's Front line to index 4.
    EXPECT_EQ(std::u16string(Line(h, 0, 2, MIXER_GETLINEINFOF_SOURCE).szName), u"3D Front");
    const MIXERLINEW rear3d = Line(h, 0, 3, MIXER_GETLINEINFOF_SOURCE);
    EXPECT_EQ(std::u16string(rear3d.szName), u"3D Rear");
    EXPECT_NE(std::u16string(Line(h, 0, 4, MIXER_GETLINEINFOF_SOURCE).szName).find(u"Front"), std::u16string::npos);
    const auto controls = Controls(h, rear3d);
    ASSERT_EQ(controls.size(), 2u);
    ASSERT_EQ(SetValues(h, controls[0], {300, 400}, 2), MMRESULT(MMSYSERR_NOERROR));
    ASSERT_EQ(SetValues(h, controls[1], {1}, 1), MMRESULT(MMSYSERR_NOERROR));
    EXPECT_EQ(held[1].volume[0], 300u);
    EXPECT_EQ(held[1].volume[1], 400u);
    EXPECT_TRUE(held[1].mute);
    // Only held[1] is written by these sets, so the mute reaches the targeted line alone.
    EXPECT_FALSE(held[0].mute);
    mixerClose(h);
}

TEST_P(MixerTest, TheOpenFailureSwitchRefusesEveryOpen) {
    pf::winmm::SetMixerOpenFailure(MMSYSERR_ALLOCATED);
    // Preset to a non-null value so the check shows a refused open writes nullptr.
    HMIXER h = reinterpret_cast<HMIXER>(1);
    EXPECT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMRESULT(MMSYSERR_ALLOCATED));
    EXPECT_EQ(h, nullptr);
    // Clearing the switch lets the next open succeed, which the test checks.
    pf::winmm::SetMixerOpenFailure(MMSYSERR_NOERROR);
    EXPECT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMRESULT(MMSYSERR_NOERROR));
    mixerClose(h);
}

// Builds its own machine on the Vista version, with the same edition Lumo() checks for; the driver
// still loads, but no mixer device is counted.
TEST(MixerVistaTest, VistaHasNoMixerDeviceOfTheCard) {
    pf::MachineOptions options = OneCard(0x5A21);
    options.windows = pf::WindowsVersion::Vista;
    pf::Machine machine{options};
    ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    HMIXER h = nullptr;
    EXPECT_EQ(mixerOpen(&h, 0, 0, 0, 0), MMRESULT(MMSYSERR_BADDEVICEID));
}

// Runs every MixerTest case once for each of the two editions.
INSTANTIATE_TEST_SUITE_P(Editions, MixerTest, testing::Values(USHORT(0x5A23), USHORT(0x5A21)));

}  // namespace
