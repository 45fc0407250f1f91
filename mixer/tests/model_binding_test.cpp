// The Windows binding and the product mixer against the machine's own mixer device: opening by
// name, the image against what the device reports, the lines renamed per edition and 3D filter,
// values both ways, another client's change reaching the observers, the device going away and
// coming back; and the meter poll on a stand-in device with peak meters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbt.h"
#include "filter_in_effect.h"
#include "pf/machine.h"
#include "pf/mixer_lines.h"
#include "pf/shell_log.h"
#include "qvk7_mixer.h"
#include "support/meter_mixer.h"
#include "winuser.h"

namespace {

// A flag shared by RunFor and the timer callback. A function-local static keeps it in one place
// for every test in this file.
bool& Running() {
    static bool running = false;
    return running;
}
// Kills its own thread timer so it fires once, then clears the flag so RunFor's loop exits after
// the message being dispatched.
void CALLBACK StopRunning(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    Running() = false;
}
// Runs this thread's messages for ms of machine time.
void RunFor(UINT ms) {
    // Set before SetTimer so the timer's only tick is what ends the loop.
    Running() = true;
    ::SetTimer(nullptr, 0, ms, StopRunning);
    MSG msg;
    // Pumping the queue, rather than sleeping, lets posted mixer change reports and the mixer
    // window's own timers run during the wait. A WM_QUIT also ends the loop, because GetMessage
    // then returns 0.
    while (Running() && ::GetMessage(&msg, nullptr, 0, 0)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// Records every change callback as an (id, refresh) pair in arrival order. UpdateControl always
// reports success, so only the callbacks are under test.
struct Observer : CMixerControl {
    void OnControlChange(DWORD id, BOOL refresh) override { calls.push_back({id, refresh}); }
    BOOL UpdateControl(BOOL) override { return TRUE; }
    std::vector<std::pair<DWORD, BOOL>> calls;
};

// The product mixer with its handle reachable and its hooks counted.
struct ProbeMixer : CQVK7Mixer {
    // Each hook only counts its calls, so the tests can check how many times the device was lost
    // or reopened.
    void OnMixerLost() override { ++lost; }
    void OnMixerReopened() override { ++reopened; }
    using CWSSMixer::CloseHandle;
    int lost = 0, reopened = 0;
};

// Builds options with exactly one card of the given edition; Windows XP unless told otherwise.
pf::MachineOptions Machine(USHORT edition, pf::WindowsVersion windows = pf::WindowsVersion::Xp) {
    pf::MachineOptions options;
    options.cards.resize(1);
    options.cards[0].edition = edition;
    options.windows = windows;
    return options;
}

// Copies a WCHAR string so results can be compared with u"" literals.
std::u16string Text(const WCHAR* text) { return std::u16string(text); }

// The two lines a 3D filter on the card's wave device adds after the synthesizer.
void InstallFilterLines(bool present) {
    // A null provider removes the lines again. TearDown relies on this so that no later test sees
    // filter lines.
    if (!present) {
        pf::winmm::SetFilterLineProvider(nullptr);
        return;
    }
    // The provider ignores the device name and returns the same two lines on every call. Their
    // getters return a default state and their setters discard what they are given.
    pf::winmm::SetFilterLineProvider([](const std::u16string&) {
        std::vector<pf::winmm::FilterLine> lines;
        for (const char16_t* name : {u"3D Front", u"3D Rear"})
            lines.push_back({name, [] { return pf::winmm::VirtualLineState{}; }, [](const pf::winmm::VirtualLineState&) {}});
        return lines;
    });
}

// Parameterised by edition: every TEST_P below runs once for each value given at the
// INSTANTIATE_TEST_SUITE_P line.
class BindingTest : public testing::TestWithParam<USHORT> {
protected:
    // The machine is built in the initializer list from GetParam, before SetUp loads the driver
    // into it.
    BindingTest() : machine(Machine(GetParam())) {}
    // Order matters here. The virtual lines and the shell log are reset, then the driver is loaded
    // and checked as started. The edition is set on the mixer before any test calls Open, so the
    // per-edition line layout applies.
    void SetUp() override {
        pf::winmm::ResetVirtualLines();
        pf::ClearShellLog();
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ASSERT_TRUE(machine.Card(0).started);
        mixer.m_wEdition = GetParam();
    }
    void TearDown() override { InstallFilterLines(false); }
    // Edition 0x5A21 has one more source on destination 0 than 0x5A23: 11 against 10.
    bool Lumo() const { return GetParam() == 0x5A21; }
    int Sources() const { return Lumo() ? 11 : 10; }
    // A control of a line of destination 0 by its position.
    ControlInfo* Control(CGenericMixer& m, int source, int control) {
        // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns
        // a value. The result is null when GetControl fails.
        ControlInfo* p = nullptr;
        EXPECT_TRUE(m.GetControl(0, source, control, &p));
        return p;
    }
    // Opens mixer device 0 apart from the model, acting as another client. With a window, the
    // device's change reports for this handle are posted to it.
    HMIXER RawHandle(HWND callback = nullptr) {
        HMIXER h = nullptr;
        EXPECT_EQ(mixerOpen(&h, 0, reinterpret_cast<DWORD_PTR>(callback), 0, callback ? CALLBACK_WINDOW : 0),
                  MMRESULT(MMSYSERR_NOERROR));
        return h;
    }
    // Copies the control's details block and redirects only paDetails. The model's own value
    // buffer is therefore neither read nor written. The fill value is overwritten by a successful
    // read.
    std::vector<DWORD> DeviceValues(HMIXER h, const ControlInfo& c) {
        std::vector<DWORD> values(c.cValues, 0xEEEEEEEE);
        MIXERCONTROLDETAILS d = c.mxcd;
        d.paDetails = values.data();
        EXPECT_EQ(mixerGetControlDetailsW(reinterpret_cast<HMIXEROBJ>(h), &d, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
                  MMRESULT(MMSYSERR_NOERROR));
        return values;
    }

    pf::Machine machine;
    ProbeMixer mixer;
};

TEST_P(BindingTest, TheImageIsTheDevicesLinesAndControls) {
    ASSERT_TRUE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    ASSERT_NE(mixer.m_hMixer, nullptr);
    ASSERT_NE(mixer.m_hWnd, nullptr);
    WCHAR title[32] = {};
    ::GetWindowTextW(mixer.m_hWnd, title, 32);
    // Open creates a hidden window with this title, which receives the device's change messages.
    EXPECT_EQ(Text(title), u"wss cb");
    EXPECT_FALSE(::IsWindowVisible(mixer.m_hWnd));
    EXPECT_EQ(Text(mixer.GetDeviceName()), u"Kestrune Wave");
    ASSERT_EQ(mixer.GetDestinationCount(), 2);
    EXPECT_NE(Text(mixer.GetDestinationName(0)).find(u"Volume"), std::u16string::npos);
    EXPECT_NE(Text(mixer.GetDestinationName(1)).find(u"Record"), std::u16string::npos);
    // Destination 0's source count depends on the edition; the record destination has six sources
    // in both editions.
    EXPECT_EQ(mixer.GetSourceCount(0), Sources());
    EXPECT_EQ(mixer.GetSourceCount(1), 6);

    // Every line and control as the device describes it, each in the maps.
    for (int d = 0; d < 2; ++d) {
        // Source -1 stands for the destination line itself, the same convention GetLine uses.
        for (int s = -1; s < mixer.GetSourceCount(d); ++s) {
            SCOPED_TRACE(testing::Message() << "destination " << d << " source " << s);
            LineInfo* line = nullptr;
            ASSERT_TRUE(mixer.GetLine(d, s, &line));
            MIXERLINEW device{};
            device.cbStruct = sizeof(device);
            device.dwDestination = DWORD(d);
            // The destination query ignores dwSource, so 0 is passed for s = -1.
            device.dwSource = DWORD(s < 0 ? 0 : s);
            ASSERT_EQ(mixerGetLineInfoW(reinterpret_cast<HMIXEROBJ>(mixer.m_hMixer), &device,
                                        (s < 0 ? MIXER_GETLINEINFOF_DESTINATION : MIXER_GETLINEINFOF_SOURCE) | MIXER_OBJECTF_HMIXER),
                      MMRESULT(MMSYSERR_NOERROR));
            EXPECT_EQ(line->mxl.dwLineID, device.dwLineID);
            EXPECT_EQ(line->mxl.cControls, device.cControls);
            EXPECT_TRUE(mixer.FindLine(device.dwLineID, nullptr));
            for (DWORD c = 0; c < device.cControls; ++c) {
                ControlInfo* control = nullptr;
                ASSERT_TRUE(mixer.GetControl(d, s, int(c), &control));
                EXPECT_TRUE(mixer.FindControl(control->mxc.dwControlID, nullptr));
                EXPECT_NE(control->dwKind, 0u);
            }
            ControlInfo* none = nullptr;
            // One past the last control index is refused.
            EXPECT_FALSE(mixer.GetControl(d, s, int(device.cControls), &none));
        }
        LineInfo* beyond = nullptr;
        // One past the last source index is refused as well, for both destinations.
        EXPECT_FALSE(mixer.GetLine(d, mixer.GetSourceCount(d), &beyond));
    }
    DestinationInfo* none = nullptr;
    EXPECT_FALSE(mixer.GetDestination(2, &none));
    // A negative destination is refused without writing through the null output pointer.
    EXPECT_FALSE(mixer.GetLine(-2, 0, nullptr));

    // The record selector: one item per record source, with the source's name as its text.
    ControlInfo* mux = nullptr;
    // The first control of the record destination is its source selector.
    ASSERT_TRUE(mixer.GetDestinationControl(1, 0, &mux));
    ASSERT_EQ(mux->mxc.dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_MUX));
    EXPECT_EQ(mux->cValues, 6u);
    MIXERCONTROLDETAILS list{};
    ASSERT_TRUE(mixer.GetListDetails(mux->mxc.dwControlID, &list));
    // For a list control, paDetails holds one LISTTEXTW entry per item. Entry 5 is the CD source.
    auto* texts = static_cast<MIXERCONTROLDETAILS_LISTTEXTW*>(list.paDetails);
    EXPECT_NE(Text(texts[5].szName).find(u"CD"), std::u16string::npos);
    DWORD items[6] = {};
    // The size is in bytes: sizeof(items) is 24, which makes six words, matching cValues.
    ASSERT_TRUE(mixer.GetValues(mux->mxc.dwControlID, items, sizeof(items)));
    int selected = 0;
    // A MUX selects exactly one record source at a time.
    for (DWORD item : items) selected += item ? 1 : 0;
    EXPECT_EQ(selected, 1);
}

TEST_P(BindingTest, ValuesTravelBothWaysAndAnotherClientsChangeReachesTheObservers) {
    ASSERT_TRUE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    // Source 2 of destination 0 is the front line when no filter lines are present. Its first
    // control is a stereo volume.
    ControlInfo* front = Control(mixer, 2, 0);
    ASSERT_EQ(front->mxc.dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_VOLUME));
    ASSERT_EQ(front->cValues, 2u);
    const DWORD id = front->mxc.dwControlID;
    HMIXER other = RawHandle();

    // Each write through the model is checked by reading the device through the second handle.
    ASSERT_TRUE(mixer.SetValuePair(id, DWORD(0), DWORD(65535)));
    EXPECT_EQ(DeviceValues(other, *front), (std::vector<DWORD>{0, 65535}));
    // SetValue writes only the first channel; the right channel still holds 65535 from the step
    // before.
    ASSERT_TRUE(mixer.SetValue(id, DWORD(65535)));
    EXPECT_EQ(DeviceValues(other, *front), (std::vector<DWORD>{65535, 65535}));

    Observer observer, meterless;
    ASSERT_TRUE(mixer.AttachObserver(id, &observer));
    // Attaching to a non-meter control starts no meter poll.
    EXPECT_EQ(mixer.m_nTimerID, 0u);  // the card has no meters
    // Drains any reports of the model's own writes, so that only the other client's change is
    // counted below.
    RunFor(50);
    observer.calls.clear();

    // Another program lowers the front volume: the report arrives as a message and is passed on.
    std::vector<DWORD> lower = {0, 0};
    MIXERCONTROLDETAILS d = front->mxcd;
    d.paDetails = lower.data();
    ASSERT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(other), &d, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER),
              MMRESULT(MMSYSERR_NOERROR));
    // The device posts its report to the mixer window, so nothing arrives until messages are
    // pumped.
    EXPECT_TRUE(observer.calls.empty());  // posted, not sent
    RunFor(50);
    // A change report reaches the observer with refresh FALSE.
    EXPECT_EQ(observer.calls, (std::vector<std::pair<DWORD, BOOL>>{{id, FALSE}}));
    DWORD left = 1, right = 1;
    // GetValuePair reads the device first, so it sees the other client's zeros.
    ASSERT_TRUE(mixer.GetValuePair(id, &left, &right));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(right, 0u);

    // Reports of another handle's own window are not taken for ours.
    ::SendMessageW(mixer.m_hWnd, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(other), LPARAM(id));
    // Still the one call from before.
    EXPECT_EQ(observer.calls.size(), 1u);
    // The raw handle is not owned by the model, so the test closes it itself.
    EXPECT_EQ(mixerClose(other), MMRESULT(MMSYSERR_NOERROR));
}

// Zero ids mean the ids are not compared, and a null name opens device 0. The name must match
// exactly: case, a trailing space and a prefix all fail. Ids that do not match the device's caps
// also fail.
TEST_P(BindingTest, OpenFindsTheDeviceByExactNameAndIds) {
    MIXERCAPSW caps{};
    ASSERT_EQ(mixerGetDevCapsW(0, &caps, sizeof(caps)), MMRESULT(MMSYSERR_NOERROR));
    struct Case {
        const char16_t* name;
        WORD mid, pid;
        BOOL opened;
    } cases[] = {
        {u"Kestrune Wave", 0, 0, TRUE},
        {nullptr, 0, 0, TRUE},
        {u"Kestrune Wave", caps.wMid, caps.wPid, TRUE},
        {u"kestrune wave", 0, 0, FALSE},
        {u"Kestrune Wave ", 0, 0, FALSE},
        {u"Kestrune", 0, 0, FALSE},
        {u"Kestrune Wave", WORD(caps.wMid + 1), 0, FALSE},
        {u"Kestrune Wave", 0, WORD(caps.wPid + 1), FALSE},
    };
    for (const Case& c : cases) {
        // Narrows each char16_t to char for the trace; this is enough for the ASCII names used
        // here.
        SCOPED_TRACE(testing::Message() << (c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) : "null")
                                        << " " << c.mid << " " << c.pid);
        ProbeMixer m;
        HMIXER before = nullptr;
        // In failing cases the object is opened first, so the test can show that a failed Open
        // still closed the earlier handle. The later mixerClose on that handle then returns
        // INVALHANDLE.
        if (!c.opened) {  // an open object lets go of its device first
            ASSERT_TRUE(m.CWSSMixer::Open(nullptr, 0, 0));
            before = m.m_hMixer;
        }
        EXPECT_EQ(m.CWSSMixer::Open(c.name, c.mid, c.pid), c.opened);
        EXPECT_EQ(m.m_hMixer != nullptr, bool(c.opened));
        // A failed open leaves no destinations and an empty device name.
        EXPECT_EQ(m.GetDestinationCount(), c.opened ? 2 : 0);
        EXPECT_EQ(Text(m.GetDeviceName()), c.opened ? u"Kestrune Wave" : u"");
        if (before) {
            EXPECT_EQ(mixerClose(before), MMRESULT(MMSYSERR_INVALHANDLE));
        }
    }
    // The base-class Open reports failure only through its result; no message box is shown.
    EXPECT_TRUE(pf::MessageBoxCalls().empty());

    // Opening an open object again closes its old handle.
    ASSERT_TRUE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    HMIXER first = mixer.m_hMixer;
    ASSERT_TRUE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    // INVALHANDLE shows that the model itself closed the first handle.
    EXPECT_EQ(mixerClose(first), MMRESULT(MMSYSERR_INVALHANDLE));
    EXPECT_EQ(mixer.GetDestinationCount(), 2);
}

TEST_P(BindingTest, AFailedOpenOfTheDeviceSaysSoWithItsName) {
    // The failure is cleared right after the call, before any assertion that could end the test
    // early.
    pf::winmm::SetMixerOpenFailure(MMSYSERR_ALLOCATED);
    EXPECT_FALSE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    pf::winmm::SetMixerOpenFailure(MMSYSERR_NOERROR);
    EXPECT_EQ(mixer.m_hMixer, nullptr);
    const auto boxes = pf::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    // The message names the device after a tab, on a line of its own.
    EXPECT_EQ(boxes[0].text, "The specified audio mixer device could not be opened:\n\n\tKestrune Wave\n");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
}

TEST_P(BindingTest, WithoutAHandleNothingReachesAnyDevice) {
    ASSERT_TRUE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    ControlInfo* front = Control(mixer, 2, 0);
    const DWORD id = front->mxc.dwControlID;
    ASSERT_TRUE(mixer.SetValuePair(id, DWORD(65535), DWORD(65535)));
    ControlInfo* mux = nullptr;
    ASSERT_TRUE(mixer.GetDestinationControl(1, 0, &mux));
    // Closes only the device handle; the model keeps its image and maps.
    mixer.CloseHandle();

    // A null handle would be read as mixer device 0: this very card.
    HMIXER other = RawHandle();
    // Every call must fail rather than reach the device through a null handle.
    EXPECT_FALSE(mixer.SetValuePair(id, DWORD(0), DWORD(0)));
    EXPECT_FALSE(mixer.WriteDetails(front));
    EXPECT_FALSE(mixer.ReadDetails(front));
    EXPECT_FALSE(mixer.ReadListTexts(mux));
    DWORD value = 0;
    EXPECT_FALSE(mixer.GetValue(id, &value));
    // The device still holds the pair written before the handle was closed.
    EXPECT_EQ(DeviceValues(other, *front), (std::vector<DWORD>{65535, 65535}));
    mixerClose(other);
}

TEST_P(BindingTest, TheDeviceGoingAwayAndComingBack) {
    ASSERT_TRUE(mixer.Open(QVK7_MIXER_DEVICE_NAME));
    Observer observer;
    ASSERT_TRUE(mixer.AttachObserver(Control(mixer, 2, 0)->mxc.dwControlID, &observer));
    // Kept so the caps read after the reopen can be compared byte for byte.
    const MIXERCAPSW caps = mixer.m_caps;

    // Not reopened while open; a handle that went stale is given up and the device opened again.
    ::PostMessageW(mixer.m_hWnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    // 600 ms is past the 500 ms delay, so the check has run, and nothing happens while the handle
    // is valid.
    RunFor(600);
    EXPECT_EQ(mixer.lost + mixer.reopened, 0);
    // With the handle closed, the next device-change message makes the mixer look again and
    // reopen.
    mixer.CloseHandle();
    ::PostMessageW(mixer.m_hWnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    RunFor(100);
    EXPECT_EQ(mixer.reopened, 0) << "the look waits 500 ms on a timer";
    // The total wait is now 600 ms, past the 500 ms timer.
    RunFor(500);
    EXPECT_EQ(mixer.reopened, 1);
    EXPECT_NE(mixer.m_hMixer, nullptr);
    EXPECT_EQ(mixer.GetDestinationCount(), 2);
    // The reopened device reports the same caps as before.
    EXPECT_EQ(std::memcmp(&mixer.m_caps, &caps, sizeof(caps)), 0);

    // The card is pulled: the window hears of it, the observers go, the handle closes.
    machine.PullCard(0);
    RunFor(100);
    EXPECT_EQ(mixer.lost, 0);
    RunFor(500);
    EXPECT_EQ(mixer.lost, 1);
    EXPECT_EQ(mixer.m_hMixer, nullptr);
    // Losing the device removes every observer list.
    EXPECT_TRUE(mixer.m_mapObservers.IsEmpty());
    EXPECT_EQ(mixer.GetDestinationCount(), 2) << "the widgets keep their last state";
    EXPECT_EQ(mixer.reopened, 1);

    // Gone for good: further changes do nothing.
    ::PostMessageW(mixer.m_hWnd, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    // With the card gone there is no device to reopen, so both counts stay as they were.
    RunFor(600);
    EXPECT_EQ(mixer.lost, 1);
    EXPECT_EQ(mixer.reopened, 1);
}

// Which line of destination 0 each name lands on: by the line's Windows name.
struct Named {
    const char16_t* shortName;
    const char16_t* windowsName;  // contained in the line's long name
};

// The cases expect the filter to be in effect only when its lines exist, the switch is on and the
// process is not under WOW64.
TEST_P(BindingTest, TheProductMixerNamesTheLinesByEditionAndFilterInEffect) {
    struct Case {
        const char* what;
        bool filterLines;
        DWORD sensaura;
        BOOL wow64;
        bool inEffect;
    } cases[] = {
        {"no filter", false, 0, FALSE, false},
        {"switch on, filter lines absent", false, 1, FALSE, false},
        {"filter lines, switch off", true, 0, FALSE, false},
        {"filter in effect", true, 1, FALSE, true},
        {"filter lines and switch under WOW64", true, 1, TRUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallFilterLines(c.filterLines);
        ProbeMixer m;
        m.m_wEdition = GetParam();
        m.m_dwSensauraEnable = c.sensaura;
        m.m_bWow64 = c.wow64;
        ASSERT_TRUE(m.Open(QVK7_MIXER_DEVICE_NAME));
        // Filter lines add two sources to destination 0.
        const int sources = Sources() + (c.filterLines ? 2 : 0);
        ASSERT_EQ(m.GetSourceCount(0), sources);
        // The fourth argument is FALSE here; the Vista test below passes TRUE.
        EXPECT_EQ(bool(IsFilterInEffect(m.m_wEdition, c.sensaura, c.wow64, FALSE, &m)), c.inEffect);

        std::vector<Named> expected = {{u"Wave", u"Wave"}, {u"Synth", u"SW Synth"}};
        // When the filter is in effect, its lines take slots 2 and 3 with their own names, and the
        // usual lines follow two slots later. Otherwise the filter lines are renamed Front and
        // Rear, and the slots after them are not checked.
        if (c.filterLines) {  // the filter's own lines keep their names unless the table misplaces names
            if (c.inEffect) {
                expected.push_back({u"3D Front", u"3D Front"});
                expected.push_back({u"3D Rear", u"3D Rear"});
            } else {
                expected.push_back({u"Front", u"3D Front"});
                expected.push_back({u"Rear", u"3D Rear"});
            }
        }
        if (!c.filterLines || c.inEffect) {
            for (Named n : std::vector<Named>{{u"Front", u"Front"}, {u"Rear", u"Rear"}, {u"LFE", u"LFE"}, {u"Center", u"Center"}})
                expected.push_back(n);
            // Edition 0x5A21's extra source has the short name BS and "Back" in its long name. It
            // sits between Center and Mic.
            if (Lumo()) expected.push_back({u"BS", u"Back"});
            for (Named n : std::vector<Named>{{u"Mic", u"Mic"}, {u"Aux", u"Aux"}, {u"Line", u"Line"}, {u"CD", u"CD"}})
                expected.push_back(n);
        }
        // The expected list never runs past the real sources, so GetLine below stays in range.
        ASSERT_LE(expected.size(), size_t(sources));
        for (size_t s = 0; s < expected.size(); ++s) {
            SCOPED_TRACE(testing::Message() << "source " << s);
            LineInfo* line = nullptr;
            ASSERT_TRUE(m.GetLine(0, int(s), &line));
            EXPECT_EQ(Text(line->mxl.szShortName), expected[s].shortName);
            EXPECT_NE(Text(line->mxl.szName).find(expected[s].windowsName), std::u16string::npos);
        }
        LineInfo* master = nullptr;
        ASSERT_TRUE(m.GetLine(0, -1, &master));
        EXPECT_EQ(Text(master->mxl.szShortName), u"Master");
        LineInfo* record = nullptr;
        ASSERT_TRUE(m.GetLine(1, 0, &record));
        // The record destination keeps its own names.
        EXPECT_NE(Text(record->mxl.szShortName), u"Wave") << "only destination 0 is renamed";
    }
}

// The name generator labels each edition's instance in the test output.
INSTANTIATE_TEST_SUITE_P(Editions, BindingTest, testing::Values(USHORT(0x5A21), USHORT(0x5A23)),
                         [](const testing::TestParamInfo<USHORT>& info) { return info.param == 0x5A21 ? "Lumo" : "Dravo"; });

// Each row maps a name id to a source index under edition 0x5A23 and 0x5A21, each without and with
// the filter. -1 means the destination line, and -2 means the edition does not use the name. For
// example, id 144 gives 7, then 9 with the filter, on 0x5A23, and 8 and 10 on 0x5A21. The filter
// shifts most names by two, but 142 and 143 keep slots 0 and 1, and 0x5A21 adds id 155 at slot 6.
TEST(BindingTables, EachNameTakesItsSourceByEditionAndFilter) {
    struct Case {
        UINT id;
        int dravo, dravoFilter, lumo, lumoFilter;  // -2: not used
    } cases[] = {
        {137, -1, -1, -1, -1}, {138, 2, 4, 2, 4},   {139, 3, 5, 3, 5},  {140, 5, 7, 5, 7},
        {141, 4, 6, 4, 6},     {155, -2, -2, 6, 8}, {142, 0, 0, 0, 0},  {143, 1, 1, 1, 1},
        {144, 7, 9, 8, 10},    {145, 8, 10, 9, 11}, {146, 9, 11, 10, 12}, {147, 6, 8, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int expected[4] = {c.dravo, c.dravoFilter, c.lumo, c.lumoFilter};
        for (int k = 0; k < 4; ++k) {
            int source = 99;
            // k below 2 selects edition 0x5A23, and k % 2 is the filter flag.
            const BOOL used = QVK7LineOfName(c.id, k < 2 ? 0x5A23 : 0x5A21, k % 2, &source);
            EXPECT_EQ(used, expected[k] != -2);
            if (used) {
                EXPECT_EQ(source, expected[k]);
            }
        }
    }
    // An unknown id returns FALSE and leaves the output untouched.
    int source = 99;
    EXPECT_FALSE(QVK7LineOfName(100, 0x5A21, FALSE, &source));
    EXPECT_EQ(source, 99);
}

TEST(BindingMachines, NoDeviceAndVista) {
    {
        // The card's driver is never loaded, so there is no mixer device.
        pf::Machine machine(Machine(0x5A21));  // the card's driver is not loaded: no mixer device
        pf::ClearShellLog();
        ProbeMixer m;
        // Preset, to show that a failed Open zeroes the caps.
        m.m_caps.cDestinations = 5;
        EXPECT_FALSE(m.Open(QVK7_MIXER_DEVICE_NAME));
        EXPECT_EQ(m.GetDestinationCount(), 0);
        EXPECT_EQ(m.m_caps.cDestinations, 0u);
        // Finding no device shows no message box, unlike a device that fails to open.
        EXPECT_TRUE(pf::MessageBoxCalls().empty());
    }
    {
        pf::Machine machine(Machine(0x5A21, pf::WindowsVersion::Vista));
        ASSERT_EQ(machine.LoadCardDriver("QV1724ht", u"QV1724ht"), STATUS_SUCCESS);
        ProbeMixer m;
        // On Vista, Open succeeds without opening a handle or building destinations. The filter is
        // then not in effect, even with the switch on.
        m.m_bVista = TRUE;
        EXPECT_TRUE(m.Open(QVK7_MIXER_DEVICE_NAME));
        EXPECT_EQ(m.m_hMixer, nullptr);
        EXPECT_EQ(m.GetDestinationCount(), 0);
        EXPECT_FALSE(IsFilterInEffect(0x5A21, 1, FALSE, TRUE, &m));
    }
}

TEST(MeterPoll, RunsOnlyWhileAMeterIsObserved) {
    // Default options add no card. The meter mixer is opened with a null name.
    pf::Machine machine{pf::MachineOptions{}};
    CMeterStandInMixer m;
    ASSERT_TRUE(m.Open(nullptr, 0, 0));
    Observer volume, meter, second;
    ASSERT_TRUE(m.AttachObserver(CMeterStandInMixer::kVolumeID, &volume));
    // A volume observer alone starts no timer.
    EXPECT_EQ(m.m_nTimerID, 0u);
    RunFor(200);
    EXPECT_TRUE(volume.calls.empty());

    ASSERT_TRUE(m.AttachObserver(CMeterStandInMixer::kPeakID, &meter));
    // The first meter observer starts the poll timer under MIXER_METER_TIMER.
    EXPECT_EQ(m.m_nTimerID, UINT_PTR(MIXER_METER_TIMER));
    // A second meter observer uses the same timer.
    ASSERT_TRUE(m.AttachObserver(CMeterStandInMixer::kMonoPeakID, &second));
    RunFor(500);
    // About ten ticks of 50 ms, each reporting every observed meter once and nothing else.
    EXPECT_GE(meter.calls.size(), 8u);
    EXPECT_LE(meter.calls.size(), 11u);
    EXPECT_EQ(second.calls.size(), meter.calls.size());
    // Each meter observer is told only of its own control, with refresh FALSE.
    for (const auto& call : meter.calls) EXPECT_EQ(call, (std::pair<DWORD, BOOL>{CMeterStandInMixer::kPeakID, FALSE}));
    EXPECT_TRUE(volume.calls.empty());
    // A change report for a meter is not passed on: meters are polled.
    EXPECT_FALSE(m.NotifyObservers(CMeterStandInMixer::kPeakID, FALSE));

    // Levels move as the observer reads them.
    LONG left = 0, right = 0;
    ASSERT_TRUE(m.GetValuePair(CMeterStandInMixer::kPeakID, &left, &right));
    LONG left2 = 0, right2 = 0;
    ASSERT_TRUE(m.GetValuePair(CMeterStandInMixer::kPeakID, &left2, &right2));
    // Successive reads give different levels.
    EXPECT_NE(left, left2);

    ASSERT_TRUE(m.DetachObserver(CMeterStandInMixer::kPeakID, &meter));
    EXPECT_EQ(m.m_nTimerID, UINT_PTR(MIXER_METER_TIMER)) << "one meter is still observed";
    ASSERT_TRUE(m.DetachObserver(CMeterStandInMixer::kMonoPeakID, &second));
    // Detaching the last meter observer stops the timer.
    EXPECT_EQ(m.m_nTimerID, 0u);
    const size_t told = second.calls.size();
    RunFor(300);
    // No ticks arrive once the timer is gone.
    EXPECT_EQ(second.calls.size(), told);

    // Observed again, polled again.
    ASSERT_TRUE(m.AttachObserver(CMeterStandInMixer::kMonoPeakID, &second));
    RunFor(120);
    // Attaching a meter observer again restarts the poll.
    EXPECT_GT(second.calls.size(), told);
}

}  // namespace
