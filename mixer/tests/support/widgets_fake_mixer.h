// A mixer model over a device of the test's own making, for the widgets' tests: lines and controls
// as a table, the device's value words in a map, and a change reported to the model as Windows
// reports it, by a message posted to a callback window after every successful write (and after a
// change made "elsewhere"). The device refuses a MUX state without exactly one item, as the card
// does, and can be told to refuse every write.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "afxwin.h"
#include "generic_mixer.h"

namespace mixertest {

// Each field is copied into the MIXERCONTROLW by FillLine: min and max become Bounds, steps
// becomes Metrics.cSteps, and the item count becomes cMultipleItems.
struct FakeControl {
    DWORD type;
    std::u16string name;
    DWORD flags = 0;
    LONG min = 0;
    LONG max = 0;
    DWORD steps = 0;
    std::vector<std::u16string> items;  // list texts; their count is the item count
};

// The name is used as both the short and the long line name, cut to each buffer's size; channels
// is passed to EnterControl for every control of the line.
struct FakeLine {
    std::u16string name;
    DWORD channels;
    std::vector<FakeControl> controls;
};

// The count of sources becomes the destination line's cConnections.
struct FakeDestination {
    FakeLine line;
    std::vector<FakeLine> sources;
};

// Volume spans 0 to 65535 in the given number of steps, 128 unless stated.
inline FakeControl Volume(DWORD steps = 128) {
    return {MIXERCONTROL_CONTROLTYPE_VOLUME, u"Volume", 0, 0, 65535, steps, {}};
}
inline FakeControl Mute() { return {MIXERCONTROL_CONTROLTYPE_MUTE, u"Mute", MIXERCONTROL_CONTROLF_UNIFORM, 0, 0, 0, {}}; }
// A signed range from -32768 up to max, so a test can lower the top of the meter.
inline FakeControl PeakMeter(LONG max = 32767) {
    return {MIXERCONTROL_CONTROLTYPE_PEAKMETER, u"Peak", 0, -32768, max, 0, {}};
}
// The device starts with the first item on, and WriteDetails refuses any state of this type whose
// words do not have exactly one nonzero entry.
inline FakeControl Mux(std::vector<std::u16string> items) {
    return {MIXERCONTROL_CONTROLTYPE_MUX, u"Mux", MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE, 0,
            0, 0, std::move(items)};
}
// Same flags as Mux but of the MIXER type, so WriteDetails takes any number of selected items,
// none included.
inline FakeControl MultipleSelect(std::vector<std::u16string> items) {
    return {MIXERCONTROL_CONTROLTYPE_MIXER, u"Mixer", MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE, 0,
            0, 0, std::move(items)};
}

class CFakeMixer;

// The window the device's change reports are posted to.
class CFakeMixerCallback : public CWnd {
public:
    // Set by CFakeMixer's constructor; while null, WindowProc passes every message to the default
    // handling.
    CFakeMixer* mixer = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CFakeMixer : public CGenericMixer {
public:
    // The callback window exists before the first write or ChangeElsewhere can post to it; Build
    // then fills destinations, controls and device words.
    explicit CFakeMixer(std::vector<FakeDestination> destinations) : m_layout(std::move(destinations)) {
        m_callback.mixer = this;
        m_callback.CreateEx(0, _T("STATIC"), _T("fake mixer cb"), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
        Build();
    }
    // Destroys the window only if CreateEx succeeded.
    ~CFakeMixer() override {
        if (m_callback.m_hWnd) m_callback.DestroyWindow();
    }

    // The device's value words of a control.
    std::map<DWORD, std::vector<DWORD>> device;
    int writes = 0;    // writes the device took
    int attempts = 0;  // writes asked for, taken or not
    // When set, WriteDetails counts the attempt and returns FALSE, leaving device untouched and
    // posting nothing.
    bool failWrites = false;

    // Ids by place: source -1 is the destination's own line.
    DWORD LineId(int d, int s = -1) const { return (DWORD(d + 1) << 16) | DWORD(s + 1); }
    // Ids are handed out in build order from 1, so a destination with Volume and Mute and a source
    // with a PeakMeter yields 1, 2 and 3. d, s and index must name an existing control.
    DWORD ControlId(int d, int s, int index) const {
        LineInfo* line = nullptr;
        const_cast<CFakeMixer*>(this)->GetLine(d, s, &line);
        return line->pControls[index].mxc.dwControlID;
    }
    // A change on the device that did not come through this model: reported as Windows reports it.
    void ChangeElsewhere(DWORD id, std::vector<DWORD> values) {
        // The change reaches observers only when the test's thread dispatches the posted message.
        device[id] = std::move(values);
        m_callback.PostMessage(MM_MIXM_CONTROL_CHANGE, 0, LPARAM(id));
    }
    // The meters polled every 50 ms, as the Windows binding polls them while meters are observed.
    void StartMeterPoll() { m_callback.SetTimer(kMeterTimer, 50, nullptr); }
    // The timer id WindowProc checks to tell a meter poll from other timers.
    static constexpr UINT_PTR kMeterTimer = 777;

    // The control's description changes (its disabled flag, say), as after a settings file was read.
    void SetControlFlags(DWORD id, DWORD flags) {
        // An id FindControl does not find leaves everything unchanged.
        ControlInfo* control = nullptr;
        if (FindControl(id, &control)) control->mxc.fdwControl = flags;
    }

    // Nothing to open: the constructor has already built the whole image.
    BOOL Open(LPCWSTR, WORD, WORD) override { return TRUE; }
    int GetDestinationCount() override { return int(m_nDestinations); }
    LPCWSTR GetDestinationName(int d) override {
        // An out-of-range destination gives nullptr rather than a name.
        return d >= 0 && UINT(d) < m_nDestinations ? m_pDestinations[d].mxl.szName : nullptr;
    }
    int GetSourceCount(int d) override {
        return d >= 0 && UINT(d) < m_nDestinations ? int(m_pDestinations[d].mxl.cConnections) : 0;
    }
    BOOL GetLine(int d, int s, LineInfo** ppLine) override {
        // s runs from -1, the destination's own line, to its source count minus one.
        if (d < 0 || UINT(d) >= m_nDestinations || s < -1 || s >= GetSourceCount(d)) return FALSE;
        *ppLine = s < 0 ? static_cast<LineInfo*>(&m_pDestinations[d]) : &m_pDestinations[d].pSources[s];
        return TRUE;
    }
    BOOL GetDestination(int d, DestinationInfo** ppDestination) override {
        if (d < 0 || UINT(d) >= m_nDestinations) return FALSE;
        *ppDestination = &m_pDestinations[d];
        return TRUE;
    }
    BOOL GetDestinationControl(int d, int c, ControlInfo** ppControl) override { return GetControl(d, -1, c, ppControl); }
    BOOL GetControl(int d, int s, int c, ControlInfo** ppControl) override {
        LineInfo* line = nullptr;
        // c is also checked against the line's control count.
        if (!GetLine(d, s, &line) || c < 0 || DWORD(c) >= line->mxl.cControls) return FALSE;
        *ppControl = &line->pControls[c];
        return TRUE;
    }
    BOOL ReadDetails(ControlInfo* pControl) override {
        // operator[] makes an empty entry for an unknown id, so such a control reads as zeros; a
        // shorter entry is zero-filled, e.g. {5} read into two values gives {5, 0}.
        const std::vector<DWORD>& words = device[pControl->mxc.dwControlID];
        for (DWORD i = 0; i < pControl->cValues; ++i) pControl->Values()[i] = i < words.size() ? words[i] : 0;
        return TRUE;
    }
    BOOL WriteDetails(ControlInfo* pControl) override {
        // Counted before any refusal, so attempts minus writes is the number of refused writes.
        ++attempts;
        if (failWrites) return FALSE;
        std::vector<DWORD> words(pControl->Values(), pControl->Values() + pControl->cValues);
        // {0, 1, 0} is taken; {0, 0, 0} and {1, 1, 0} are refused, counted in neither writes nor
        // posts.
        if (pControl->mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
            int on = 0;
            for (DWORD w : words) on += w != 0;
            if (on != 1) return FALSE;
        }
        ++writes;
        device[pControl->mxc.dwControlID] = words;
        // Posted after the store, so a handler that reads the control sees the new words.
        m_callback.PostMessage(MM_MIXM_CONTROL_CHANGE, 0, LPARAM(pControl->mxc.dwControlID));
        return TRUE;
    }
    BOOL ReadListTexts(ControlInfo* pControl) override {
        // Controls built without items have no texts and report failure.
        const auto it = m_texts.find(pControl->mxc.dwControlID);
        if (it == m_texts.end()) return FALSE;
        // At most cValues texts are copied, each cut to MIXER_LONG_NAME_CHARS characters.
        for (size_t i = 0; i < it->second.size() && i < pControl->cValues; ++i)
            std::memcpy(pControl->ListTexts()[i].szName, it->second[i].c_str(),
                        sizeof(char16_t) * std::min<size_t>(it->second[i].size() + 1, MIXER_LONG_NAME_CHARS));
        return TRUE;
    }

private:
    // Fills one line of the image; connections is nonzero only for a destination's own line.
    void FillLine(LineInfo* line, const FakeLine& shape, int d, int s, DWORD connections) {
        MIXERLINEW& mxl = line->mxl;
        mxl.cbStruct = sizeof(MIXERLINEW);
        mxl.dwDestination = DWORD(d);
        // A destination's own line reports source 0.
        mxl.dwSource = DWORD(s < 0 ? 0 : s);
        mxl.dwLineID = LineId(d, s);
        mxl.cChannels = shape.channels;
        mxl.cConnections = connections;
        mxl.cControls = DWORD(shape.controls.size());
        std::memcpy(mxl.szShortName, shape.name.c_str(),
                    sizeof(char16_t) * std::min<size_t>(shape.name.size() + 1, MIXER_SHORT_NAME_CHARS));
        std::memcpy(mxl.szName, shape.name.c_str(),
                    sizeof(char16_t) * std::min<size_t>(shape.name.size() + 1, MIXER_LONG_NAME_CHARS));
        // If EnterLine refuses the line, it keeps its description but gets no controls or device
        // words.
        if (!EnterLine(line)) return;
        ControlInfo* controls = AllocateControls(line);
        for (size_t i = 0; i < shape.controls.size(); ++i) {
            const FakeControl& c = shape.controls[i];
            MIXERCONTROLW mxc{};
            mxc.cbStruct = sizeof(MIXERCONTROLW);
            // Consecutive across the whole layout, which ControlId relies on.
            mxc.dwControlID = ++m_nextControlId;
            mxc.dwControlType = c.type;
            mxc.fdwControl = c.flags;
            mxc.cMultipleItems = DWORD(c.items.size());
            std::memcpy(mxc.szShortName, c.name.c_str(),
                        sizeof(char16_t) * std::min<size_t>(c.name.size() + 1, MIXER_SHORT_NAME_CHARS));
            std::memcpy(mxc.szName, c.name.c_str(),
                        sizeof(char16_t) * std::min<size_t>(c.name.size() + 1, MIXER_LONG_NAME_CHARS));
            mxc.Bounds.lMinimum = c.min;
            mxc.Bounds.lMaximum = c.max;
            mxc.Metrics.cSteps = c.steps;
            // A control EnterControl rejects gets no device words and no texts.
            if (!EnterControl(&controls[i], mxc, shape.channels)) continue;
            std::vector<DWORD>& words = device[mxc.dwControlID];
            // Sized by the value count EnterControl worked out for the control.
            words.assign(controls[i].cValues, 0);
            // So the first state already keeps the one-item rule WriteDetails enforces.
            if (c.type == MIXERCONTROL_CONTROLTYPE_MUX && !words.empty()) words[0] = 1;
            if (!c.items.empty()) m_texts[mxc.dwControlID] = c.items;
            // Loads the model's value words from the device, then the item names when the
            // control's kind carries list texts.
            ReadDetails(&controls[i]);
            if (controls[i].dwKind & MIXKIND_LISTTEXT) ReadListTexts(&controls[i]);
        }
    }
    void Build() {
        DestinationInfo* destinations = AllocateDestinations(UINT(m_layout.size()));
        m_caps.cDestinations = DWORD(m_layout.size());
        for (size_t d = 0; d < m_layout.size(); ++d) {
            const FakeDestination& shape = m_layout[d];
            DestinationInfo& dest = destinations[d];
            // Allocated before FillLine so the sources can be filled in place; nullptr when there
            // are none.
            dest.pSources = shape.sources.empty() ? nullptr : new LineInfo[shape.sources.size()]();
            FillLine(&dest, shape.line, int(d), -1, DWORD(shape.sources.size()));
            for (size_t s = 0; s < shape.sources.size(); ++s)
                FillLine(&dest.pSources[s], shape.sources[s], int(d), int(s), 0);
        }
    }

    std::vector<FakeDestination> m_layout;
    // Item names by control id, filled by FillLine and served by ReadListTexts.
    std::map<DWORD, std::vector<std::u16string>> m_texts;
    DWORD m_nextControlId = 0;
    CFakeMixerCallback m_callback;
};

// Turns the posted change into NotifyObservers with the control id carried in lParam, and the
// meter timer into NotifyMeterObservers; everything else gets the default handling.
inline LRESULT CFakeMixerCallback::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MIXM_CONTROL_CHANGE && mixer) {
        mixer->NotifyObservers(DWORD(lParam), FALSE);
        return 0;
    }
    if (message == WM_TIMER && wParam == CFakeMixer::kMeterTimer && mixer) {
        mixer->NotifyMeterObservers();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace mixertest
