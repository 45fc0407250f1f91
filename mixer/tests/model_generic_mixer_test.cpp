// The mixer model on an in-memory device: the kind table, how controls and lines enter the image,
// value words, list details and the observer rules.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "generic_mixer.h"

namespace {

// A device kept in memory: one destination with the given sources; WriteDetails and ReadDetails
// move the words between the model and `device`, and either may be made to fail.
class MemoryMixer : public CGenericMixer {
public:
    // items becomes cMultipleItems in the description handed to EnterControl.
    struct Control {
        DWORD id;
        DWORD type;
        DWORD flags = 0;
        DWORD items = 0;
    };
    struct Line {
        const char16_t* shortName;
        DWORD id;
        DWORD channels;
        std::vector<Control> controls;
    };

    // Allocates a single destination and fills it. Then it allocates the source array,
    // value-initialized so that unfilled fields are zero. An empty source list leaves pSources
    // null.
    void Build(const Line& destination, const std::vector<Line>& sources) {
        DestinationInfo* d = AllocateDestinations(1);
        Fill(*d, destination);
        d->mxl.cConnections = DWORD(sources.size());
        d->pSources = sources.empty() ? nullptr : new LineInfo[sources.size()]();
        for (size_t s = 0; s < sources.size(); ++s) Fill(d->pSources[s], sources[s]);
    }

    // Open ignores its arguments: the image comes from Build.
    BOOL Open(LPCWSTR, WORD, WORD) override { return TRUE; }
    int GetDestinationCount() override { return int(m_nDestinations); }
    // Only one destination exists, so the destination index is ignored here and in the overrides
    // below.
    LPCWSTR GetDestinationName(int) override { return m_pDestinations[0].mxl.szName; }
    int GetSourceCount(int) override { return int(m_pDestinations[0].mxl.cConnections); }
    // Source -1 yields the destination itself, the same convention GetLine uses with the device.
    BOOL GetLine(int, int s, LineInfo** pp) override {
        *pp = s < 0 ? static_cast<LineInfo*>(&m_pDestinations[0]) : &m_pDestinations[0].pSources[s];
        return TRUE;
    }
    BOOL GetDestination(int, DestinationInfo** pp) override {
        *pp = &m_pDestinations[0];
        return TRUE;
    }
    BOOL GetDestinationControl(int, int c, ControlInfo** pp) override {
        *pp = &m_pDestinations[0].pControls[c];
        return TRUE;
    }
    // Always FALSE: these tests reach controls through FindControl and the destination's own
    // array.
    BOOL GetControl(int, int, int, ControlInfo**) override { return FALSE; }
    // Counts every attempt, failed ones too, so each setter can be checked for exactly one write.
    BOOL WriteDetails(ControlInfo* p) override {
        ++writes;
        if (failWrite) return FALSE;
        // Stores cValues words under the control id.
        device[p->mxc.dwControlID].assign(p->Values(), p->Values() + p->cValues);
        return TRUE;
    }
    BOOL ReadDetails(ControlInfo* p) override {
        if (failRead) return FALSE;
        // operator[] creates an empty entry for a control never written. The resize then pads it
        // with zeros, so reading such a control gives zeros.
        std::vector<DWORD>& words = device[p->mxc.dwControlID];
        words.resize(p->cValues);
        std::copy(words.begin(), words.end(), p->Values());
        return TRUE;
    }
    // List texts always succeed and are left as they are.
    BOOL ReadListTexts(ControlInfo*) override { return TRUE; }

    using CGenericMixer::EnterControl;

    std::map<DWORD, std::vector<DWORD>> device;
    bool failWrite = false, failRead = false;
    int writes = 0;

private:
    // Copies the short name with its terminator, then the id, channels and control count. If
    // EnterLine refuses the line, no controls are allocated. The hidden-line test shows such a
    // line ends with zero controls and a null array.
    void Fill(LineInfo& line, const Line& from) {
        std::char_traits<char16_t>::copy(line.mxl.szShortName, from.shortName,
                                         std::char_traits<char16_t>::length(from.shortName) + 1);
        line.mxl.dwLineID = from.id;
        line.mxl.cChannels = from.channels;
        line.mxl.cControls = DWORD(from.controls.size());
        if (!EnterLine(&line)) return;
        AllocateControls(&line);
        for (size_t i = 0; i < from.controls.size(); ++i) {
            MIXERCONTROLW mxc{};
            mxc.cbStruct = sizeof(mxc);
            mxc.dwControlID = from.controls[i].id;
            mxc.dwControlType = from.controls[i].type;
            mxc.fdwControl = from.controls[i].flags;
            mxc.cMultipleItems = from.controls[i].items;
            // Each control is entered with its line's channel count.
            EnterControl(&line.pControls[i], mxc, line.mxl.cChannels);
        }
    }
};

// An observer that counts its reports and runs an action once inside its first callback.
struct Observer : CMixerControl {
    // The action is moved out and cleared before it runs. A nested callback therefore cannot run
    // it again, and the action can change the observer lists freely.
    void OnControlChange(DWORD id, BOOL refresh) override {
        calls.push_back({id, refresh});
        std::function<void()> once = std::move(action);
        action = nullptr;
        if (once) once();
    }
    BOOL UpdateControl(BOOL) override { return TRUE; }
    std::vector<std::pair<DWORD, BOOL>> calls;
    std::function<void()> action;
};

// kCustom names a CUSTOM control, which the model keeps in its line but never maps.
constexpr DWORD kVolume = 10, kMute = 11, kPeak = 12, kMux = 13, kMono = 14, kCustom = 15;

class ModelTest : public testing::Test {
protected:
    // The destination is stereo, with volume, mute, meter, a four-item uniform MUX and a custom
    // control. Wave is mono with one volume. NA is hidden by its short name. CD has no controls.
    ModelTest() {
        mixer.Build({u"Master", 100, 2,
                     {{kVolume, MIXERCONTROL_CONTROLTYPE_VOLUME},
                      {kMute, MIXERCONTROL_CONTROLTYPE_MUTE},
                      {kPeak, MIXERCONTROL_CONTROLTYPE_PEAKMETER},
                      {kMux, MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE, 4},
                      {kCustom, MIXERCONTROL_CONTROLTYPE_CUSTOM}}},
                    {{u"Wave", 200, 1, {{kMono, MIXERCONTROL_CONTROLTYPE_VOLUME}}},
                     {u"NA", 201, 2, {{30, MIXERCONTROL_CONTROLTYPE_VOLUME}}},
                     {u"CD", 202, 2, {}}});
    }
    // Returns a copy; operator[] adds an empty entry for an unknown id.
    std::vector<DWORD> Device(DWORD id) { return mixer.device[id]; }
    MemoryMixer mixer;
};

// Only the three meter types are meters. Selectors combine boolean with list text, and the
// equalizer combines unsigned with list text. Bass boost and custom have kind 0.
TEST(ModelKinds, KindAndMeterClassOfEveryControlType) {
    struct Case {
        DWORD type;
        DWORD kind;
        BOOL meter;
    } cases[] = {
        {MIXERCONTROL_CONTROLTYPE_BOOLEANMETER, MIXKIND_BOOLEAN, TRUE},
        {MIXERCONTROL_CONTROLTYPE_BOOLEAN, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_ONOFF, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MUTE, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MONO, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_LOUDNESS, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_STEREOENH, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_BUTTON, MIXKIND_BOOLEAN, FALSE},
        {MIXERCONTROL_CONTROLTYPE_SIGNEDMETER, MIXKIND_SIGNED, TRUE},
        {MIXERCONTROL_CONTROLTYPE_PEAKMETER, MIXKIND_SIGNED, TRUE},
        {MIXERCONTROL_CONTROLTYPE_SIGNED, MIXKIND_SIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_DECIBELS, MIXKIND_SIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_SLIDER, MIXKIND_SIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_PAN, MIXKIND_SIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_QSOUNDPAN, MIXKIND_SIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER, MIXKIND_UNSIGNED, TRUE},
        {MIXERCONTROL_CONTROLTYPE_UNSIGNED, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_PERCENT, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_FADER, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_VOLUME, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_BASS, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_TREBLE, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MICROTIME, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MILLITIME, MIXKIND_UNSIGNED, FALSE},
        {MIXERCONTROL_CONTROLTYPE_SINGLESELECT, MIXKIND_BOOLEAN | MIXKIND_LISTTEXT, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MUX, MIXKIND_BOOLEAN | MIXKIND_LISTTEXT, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, MIXKIND_BOOLEAN | MIXKIND_LISTTEXT, FALSE},
        {MIXERCONTROL_CONTROLTYPE_MIXER, MIXKIND_BOOLEAN | MIXKIND_LISTTEXT, FALSE},
        {MIXERCONTROL_CONTROLTYPE_EQUALIZER, MIXKIND_UNSIGNED | MIXKIND_LISTTEXT, FALSE},
        {MIXERCONTROL_CONTROLTYPE_BASS_BOOST, 0, FALSE},
        {MIXERCONTROL_CONTROLTYPE_CUSTOM, 0, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        EXPECT_EQ(CGenericMixer::KindOfControlType(c.type), c.kind);
        EXPECT_EQ(CGenericMixer::IsMeterControlType(c.type), c.meter);
    }
}

// cValues is channels times items when MULTIPLE is set, and plain channels otherwise. UNIFORM
// forces one channel. For example, MIXER with 3 items on 2 channels gives 6 values, and a uniform
// MUX with 5 items gives 1 × 5 = 5. 0x10000 × 0x10000 wraps to 0 in 32 bits and must still be
// refused, as must zero channels and a CUSTOM control.
TEST(ModelControls, ValueWordsFromChannelsItemsAndTheCap) {
    struct Case {
        DWORD type, flags, items, channels;
        BOOL entered;
        DWORD cChannels, cMultipleItems, cValues, cbList;
    } cases[] = {
        {MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, 2, TRUE, 2, 0, 2, 0},
        {MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_UNIFORM, 0, 2, TRUE, 1, 0, 1, 0},
        {MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE, 5, 2, TRUE, 1, 5, 5,
         sizeof(MIXERCONTROLDETAILS_LISTTEXTW)},
        {MIXERCONTROL_CONTROLTYPE_MIXER, MIXERCONTROL_CONTROLF_MULTIPLE, 3, 2, TRUE, 2, 3, 6,
         sizeof(MIXERCONTROLDETAILS_LISTTEXTW)},
        // Items without the multiple flag do not count.
        {MIXERCONTROL_CONTROLTYPE_MUTE, 0, 7, 2, TRUE, 2, 0, 2, 0},
        {MIXERCONTROL_CONTROLTYPE_BASS_BOOST, 0, 0, 1, TRUE, 1, 0, 1, 0},
        {MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, MIXER_MAX_CONTROL_VALUES, TRUE, MIXER_MAX_CONTROL_VALUES, 0,
         MIXER_MAX_CONTROL_VALUES, 0},
        // Over the cap, by channels, by their product with items, or by a product that wraps 32 bits.
        {MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, MIXER_MAX_CONTROL_VALUES + 1, FALSE, 0, 0, 0, 0},
        {MIXERCONTROL_CONTROLTYPE_MIXER, MIXERCONTROL_CONTROLF_MULTIPLE, 600, 2, FALSE, 0, 0, 0, 0},
        {MIXERCONTROL_CONTROLTYPE_MIXER, MIXERCONTROL_CONTROLF_MULTIPLE, 0x10000, 0x10000, FALSE, 0, 0, 0, 0},
        {MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 0, 0, FALSE, 0, 0, 0, 0},
        {MIXERCONTROL_CONTROLTYPE_CUSTOM, 0, 0, 2, FALSE, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " items " << c.items << " ch " << c.channels);
        MemoryMixer mixer;
        ControlInfo control;
        MIXERCONTROLW mxc{};
        mxc.dwControlID = 7;
        mxc.dwControlType = c.type;
        mxc.fdwControl = c.flags;
        mxc.cMultipleItems = c.items;
        EXPECT_EQ(mixer.EnterControl(&control, mxc, c.channels), c.entered);
        EXPECT_EQ(control.mxc.dwControlType, c.type);  // the description is kept either way
        EXPECT_EQ(mixer.FindControl(7, nullptr), c.entered);
        EXPECT_EQ(control.cValues, c.cValues);
        EXPECT_EQ(control.mxcd.cChannels, c.cChannels);
        EXPECT_EQ(control.mxcd.cMultipleItems, c.cMultipleItems);
        // Only list controls get a list buffer, of one LISTTEXTW per entry.
        EXPECT_EQ(control.mxcdList.cbDetails, c.cbList);
        EXPECT_EQ(control.Values() != nullptr, bool(c.entered));
        if (c.entered) {
            EXPECT_EQ(control.mxcd.cbStruct, sizeof(MIXERCONTROLDETAILS));
            EXPECT_EQ(control.mxcd.dwControlID, 7u);
            // One DWORD per value.
            EXPECT_EQ(control.mxcd.cbDetails, 4u);
        }
        // The list details mirror the value details' channels and items.
        if (c.cbList) {
            EXPECT_EQ(control.mxcdList.cChannels, control.mxcd.cChannels);
            EXPECT_EQ(control.mxcdList.cMultipleItems, control.mxcd.cMultipleItems);
            EXPECT_NE(control.ListTexts(), nullptr);
        }
    }
}

TEST_F(ModelTest, HiddenLineKeepsItsSlotAndLeavesTheMaps) {
    DestinationInfo* d = nullptr;
    ASSERT_TRUE(mixer.GetDestination(0, &d));
    ASSERT_EQ(d->mxl.cConnections, 3u);
    // The hidden line keeps its slot, so the indices of the sources after it do not move.
    const LineInfo& hidden = d->pSources[1];
    EXPECT_EQ(hidden.mxl.dwLineID, 201u);
    EXPECT_EQ(hidden.mxl.cControls, 0u);
    EXPECT_EQ(hidden.pControls, nullptr);
    EXPECT_TRUE(hidden.mxl.dwUser & MIXLINE_HIDDEN);
    EXPECT_FALSE(mixer.FindLine(201, nullptr));
    EXPECT_FALSE(mixer.FindControl(30, nullptr));
    EXPECT_TRUE(mixer.FindLine(202, nullptr));

    // Only the exact short name hides a line.
    for (const char16_t* name : {u"na", u"NA ", u"N", u"NAX"}) {
        MIXERLINEW mxl{};
        std::char_traits<char16_t>::copy(mxl.szShortName, name, std::char_traits<char16_t>::length(name) + 1);
        EXPECT_FALSE(CGenericMixer::IsHiddenLineName(mxl));
    }

    // HideLine takes a mapped line out once.
    EXPECT_TRUE(mixer.HideLine(202));
    EXPECT_TRUE(d->pSources[2].mxl.dwUser & MIXLINE_HIDDEN);
    EXPECT_FALSE(mixer.HideLine(202));
    EXPECT_FALSE(mixer.FindLine(202, nullptr));
}

TEST_F(ModelTest, LookupsLeaveTheOutputAloneWhenTheIdIsUnknown) {
    // Sentinel pointers, never dereferenced, that show whether a failed lookup wrote to its
    // output.
    LineInfo* line = reinterpret_cast<LineInfo*>(0x1);
    ControlInfo* control = reinterpret_cast<ControlInfo*>(0x1);
    EXPECT_FALSE(mixer.FindLine(999, &line));
    EXPECT_FALSE(mixer.FindControl(kCustom, &control));  // CUSTOM controls are not mapped
    EXPECT_EQ(line, reinterpret_cast<LineInfo*>(0x1));
    EXPECT_EQ(control, reinterpret_cast<ControlInfo*>(0x1));
    ASSERT_TRUE(mixer.FindLine(100, &line));
    EXPECT_EQ(line->mxl.dwLineID, 100u);
    ASSERT_TRUE(mixer.FindControl(kMux, &control));
    EXPECT_EQ(control->mxc.dwControlID, kMux);
    // The custom control still occupies slot 4 of its line's array.
    EXPECT_EQ(mixer.m_pDestinations[0].pControls[4].mxc.dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_CUSTOM));

    MIXERCONTROLDETAILS details{};
    // A non-list control returns TRUE but leaves the details untouched; an unknown id returns
    // FALSE.
    details.cbStruct = 0xABCD;
    EXPECT_FALSE(mixer.GetListDetails(999, &details));
    EXPECT_TRUE(mixer.GetListDetails(kVolume, &details));
    EXPECT_EQ(details.cbStruct, 0xABCDu);
    EXPECT_TRUE(mixer.GetListDetails(kMux, &details));
    EXPECT_EQ(details.cbDetails, sizeof(MIXERCONTROLDETAILS_LISTTEXTW));
    // The returned details point at the control's own list buffer, not a copy.
    EXPECT_EQ(details.paDetails, control->mxcdList.paDetails);
}

TEST_F(ModelTest, SettersAndGettersByWord) {
    const DWORD four[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        std::function<BOOL(MemoryMixer&)> op;
        DWORD id;
        BOOL result;
        std::vector<DWORD> device;  // the words written (empty: nothing written)
    } cases[] = {
        {"SetValue changes the first channel only", [](MemoryMixer& m) { return m.SetValue(kVolume, DWORD(9)); },
         kVolume, TRUE, {9, 5}},
        {"SetAllValues changes both", [](MemoryMixer& m) { return m.SetAllValues(kVolume, DWORD(9)); }, kVolume, TRUE,
         {9, 9}},
        {"SetValuePair", [](MemoryMixer& m) { return m.SetValuePair(kVolume, DWORD(7), DWORD(8)); }, kVolume, TRUE,
         {7, 8}},
        {"signed pair", [](MemoryMixer& m) { return m.SetValuePair(kVolume, LONG(-1), LONG(3)); }, kVolume, TRUE,
         {0xFFFFFFFF, 3}},
        {"SetValuePair on one word", [](MemoryMixer& m) { return m.SetValuePair(kMono, DWORD(7), DWORD(8)); }, kMono,
         FALSE, {}},
        {"SetValues bounded by the array", [&](MemoryMixer& m) { return m.SetValues(kMux, four, 8); }, kMux, TRUE,
         {1, 2, 5, 5}},
        {"SetValues bounded by the control", [&](MemoryMixer& m) { return m.SetValues(kVolume, four, 16); }, kVolume,
         TRUE, {1, 2}},
        {"unknown control", [](MemoryMixer& m) { return m.SetValue(999, DWORD(1)); }, 999, FALSE, {}},
        {"CUSTOM control", [](MemoryMixer& m) { return m.SetAllValues(kCustom, DWORD(1)); }, kCustom, FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryMixer& m = mixer;
        m.device.clear();
        // The device map is cleared so that only the words a case writes appear in it.
        for (DWORD id : {kVolume, kMux, kMono}) {  // every word 5, in the device and the model
            ControlInfo* p = nullptr;
            ASSERT_TRUE(m.FindControl(id, &p));
            std::fill_n(p->Values(), p->cValues, 5u);
        }
        m.writes = 0;
        EXPECT_EQ(c.op(m), c.result);
        // A successful setter writes once; a refused one does not write at all. For example, 8
        // bytes to SetValues gives two words, {1, 2, 5, 5}, and -1 is stored as 0xFFFFFFFF.
        EXPECT_EQ(m.writes, c.device.empty() ? 0 : 1);
        if (!c.device.empty()) {
            EXPECT_EQ(m.device[c.id], c.device);
        }
    }

    // Getters read the device first.
    mixer.device[kVolume] = {0x10, 0xFFFFFFF0};
    DWORD first = 0, second = 0, one = 0;
    LONG signedFirst = 0, signedSecond = 0;
    EXPECT_TRUE(mixer.GetValuePair(kVolume, &first, &second));
    EXPECT_EQ(first, 0x10u);
    EXPECT_EQ(second, 0xFFFFFFF0u);
    EXPECT_TRUE(mixer.GetValuePair(kVolume, &signedFirst, &signedSecond));
    // The same word read as LONG is -16.
    EXPECT_EQ(signedSecond, -16);
    EXPECT_TRUE(mixer.GetValue(kVolume, &one));
    EXPECT_EQ(one, 0x10u);
    DWORD words[3] = {0, 0, 77};
    // Twelve bytes are offered, but the volume has two words, so words[2] keeps 77.
    EXPECT_TRUE(mixer.GetValues(kVolume, words, sizeof(words)));
    EXPECT_EQ(words[2], 77u);
    mixer.device[kMux] = {1, 2, 3, 4};
    // Eight bytes copy two of the MUX's four words.
    EXPECT_TRUE(mixer.GetValues(kMux, words, 8));
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 77u);

    // Too few words, unknown controls and failed reads give FALSE and leave the outputs.
    first = second = 42;
    EXPECT_FALSE(mixer.GetValuePair(kMono, &first, &second));
    EXPECT_FALSE(mixer.GetValue(999, &first));
    mixer.failRead = true;
    EXPECT_FALSE(mixer.GetValue(kVolume, &first));
    EXPECT_FALSE(mixer.GetValues(kVolume, words, sizeof(words)));
    EXPECT_EQ(first, 42u);
    EXPECT_EQ(second, 42u);

    // A failed write keeps the new words in the model.
    mixer.failWrite = true;
    EXPECT_FALSE(mixer.SetValue(kMono, DWORD(3)));
    ControlInfo* mono = nullptr;
    ASSERT_TRUE(mixer.FindControl(kMono, &mono));
    // The model holds 3 even though the device write failed.
    EXPECT_EQ(mono->Values()[0], 3u);
}

// Unknown and CUSTOM ids are refused. A meter goes to the meter map and anything else to the
// observer map, with one list per id.
TEST_F(ModelTest, ObserverListsByMapAndTheirLifetime) {
    Observer a, b;
    EXPECT_FALSE(mixer.AttachObserver(999, &a));
    EXPECT_FALSE(mixer.AttachObserver(kCustom, &a));
    EXPECT_TRUE(mixer.AttachObserver(kVolume, &a));
    EXPECT_TRUE(mixer.AttachObserver(kPeak, &a));
    EXPECT_EQ(mixer.m_mapObservers.GetCount(), 1);
    EXPECT_EQ(mixer.m_mapMeterObservers.GetCount(), 1);

    struct Case {
        DWORD id;
        CMixerControl* observer;
        BOOL result;
        INT_PTR observers, meterObservers;
    } detaches[] = {
        {kVolume, &b, FALSE, 1, 1},  // not in the list
        {kMute, &a, TRUE, 1, 1},     // an id in neither map
        {kVolume, &a, TRUE, 0, 1},   // the last one: the list goes
        {kVolume, &a, TRUE, 0, 1},
        {kPeak, &a, TRUE, 0, 0},
    };
    for (const Case& c : detaches) {
        EXPECT_EQ(mixer.DetachObserver(c.id, c.observer), c.result);
        EXPECT_EQ(mixer.m_mapObservers.GetCount(), c.observers);
        EXPECT_EQ(mixer.m_mapMeterObservers.GetCount(), c.meterObservers);
    }
    // With no list for the id, nobody is told and the result is FALSE.
    EXPECT_FALSE(mixer.NotifyObservers(kVolume, FALSE));

    // Attaching again makes a new list; twice attached is told twice and detached one at a time.
    EXPECT_TRUE(mixer.AttachObserver(kVolume, &a));
    EXPECT_TRUE(mixer.AttachObserver(kVolume, &a));
    // An observer attached twice is told twice.
    EXPECT_TRUE(mixer.NotifyObservers(kVolume, TRUE));
    EXPECT_EQ(a.calls, (std::vector<std::pair<DWORD, BOOL>>{{kVolume, TRUE}, {kVolume, TRUE}}));
    EXPECT_TRUE(mixer.DetachObserver(kVolume, &a));
    EXPECT_EQ(mixer.m_mapObservers.GetCount(), 1);
    mixer.RemoveAllObservers();
    EXPECT_TRUE(mixer.m_mapObservers.IsEmpty());
}

TEST_F(ModelTest, MetersAreToldOnlyByTheMeterPoll) {
    Observer volume, meter;
    ASSERT_TRUE(mixer.AttachObserver(kVolume, &volume));
    ASSERT_TRUE(mixer.AttachObserver(kPeak, &meter));
    // A change report for a meter returns FALSE and tells nobody. NotifyMeterObservers tells each
    // meter observer with refresh FALSE and leaves the volume observer at its one call.
    EXPECT_FALSE(mixer.NotifyObservers(kPeak, FALSE));
    EXPECT_TRUE(mixer.NotifyObservers(kVolume, FALSE));
    EXPECT_TRUE(meter.calls.empty());
    EXPECT_TRUE(mixer.NotifyMeterObservers());
    EXPECT_EQ(meter.calls, (std::vector<std::pair<DWORD, BOOL>>{{kPeak, FALSE}}));
    EXPECT_EQ(volume.calls.size(), 1u);
}

// An observer that detaches itself does not stop the rest from being told. Detaching one not yet
// reached skips it. Dropping every list stops the round after the first observer.
TEST_F(ModelTest, ObserversChangingTheListsFromInsideTheirCallback) {
    struct Case {
        const char* what;
        bool meter;
        // What the first observer does; which of the three are then told.
        std::function<void(MemoryMixer&, Observer&, Observer&, Observer&)> action;
        std::vector<size_t> told;
    } cases[] = {
        {"detaches itself", false, [](MemoryMixer& m, Observer& a, Observer&, Observer&) { m.DetachObserver(kVolume, &a); },
         {1, 1, 1}},
        {"detaches the next", false,
         [](MemoryMixer& m, Observer&, Observer& b, Observer&) { m.DetachObserver(kVolume, &b); }, {1, 0, 1}},
        {"detaches every one", false,
         [](MemoryMixer& m, Observer& a, Observer& b, Observer& c) {
             m.DetachObserver(kVolume, &a);
             m.DetachObserver(kVolume, &b);
             m.DetachObserver(kVolume, &c);
         },
         {1, 0, 0}},
        {"drops all observers", false, [](MemoryMixer& m, Observer&, Observer&, Observer&) { m.RemoveAllObservers(); },
         {1, 0, 0}},
        {"meter detaches the next", true,
         [](MemoryMixer& m, Observer&, Observer& b, Observer&) { m.DetachObserver(kPeak, &b); }, {1, 0, 1}},
        {"meter drops all observers", true,
         [](MemoryMixer& m, Observer&, Observer&, Observer&) { m.RemoveAllObservers(); }, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mixer.RemoveAllObservers();
        Observer a, b, o;
        const DWORD id = c.meter ? kPeak : kVolume;
        // Attached in the order a, b, o, so a is told first and runs the action.
        for (Observer* observer : {&a, &b, &o}) ASSERT_TRUE(mixer.AttachObserver(id, observer));
        a.action = [&] { c.action(mixer, a, b, o); };
        if (c.meter)
            mixer.NotifyMeterObservers();
        else
            mixer.NotifyObservers(id, FALSE);
        EXPECT_EQ(a.calls.size(), c.told[0]);
        EXPECT_EQ(b.calls.size(), c.told[1]);
        EXPECT_EQ(o.calls.size(), c.told[2]);
    }
}

TEST_F(ModelTest, AttachRebindsAWidgetFromItsOldControl) {
    struct Widget : Observer {
        // Uses m_pMixer and m_dwControlID, so Attach must set them before calling InitControl.
        BOOL InitControl() override { return m_pMixer->AttachObserver(m_dwControlID, this); }
    } widget;
    EXPECT_TRUE(widget.Attach(&mixer, 100, kVolume));
    EXPECT_TRUE(widget.Attach(&mixer, 100, kMute));
    // Rebinding leaves kVolume with no observer list, so the report there returns FALSE.
    EXPECT_FALSE(mixer.NotifyObservers(kVolume, FALSE));
    EXPECT_TRUE(mixer.NotifyObservers(kMute, FALSE));
    EXPECT_EQ(widget.calls.size(), 1u);
    EXPECT_EQ(widget.m_dwLineID, 100u);
}

}  // namespace
