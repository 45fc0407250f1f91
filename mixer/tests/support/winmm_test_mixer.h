// A small binding of the mixer model to a Windows mixer device for tests: it opens the device by
// name, reads every destination, source and control into the image and moves value words to and
// from the device. It has no callback window and no meter timer.
#pragma once

#include <vector>

#include "generic_mixer.h"
#include "mmeapi.h"

// Binds the generic mixer model to a Windows mixer device through the winmm API, for tests. Open
// picks a device by product name, opens it and copies each destination, then each of its sources,
// into an owned image, and gives every line its controls with their current values and list texts.
// The Get accessors only index that image with bounds checks, and ReadDetails and WriteDetails
// move one control's detail block between the image and the device through the held handle. Open
// must succeed before any accessor is used, and the destructor closes the handle.
class CTestWinmmMixer : public CGenericMixer {
public:
    ~CTestWinmmMixer() override {
        if (m_hMixer) mixerClose(m_hMixer);
    }

    BOOL Open(LPCWSTR pszName, WORD, WORD) override {
        // Drops any image from an earlier Open, so a second Open starts from nothing.
        FreeDestinations();
        const UINT devices = mixerGetNumDevs();
        // found == devices means no match yet; the loop condition stops at the first device that
        // matches.
        UINT found = devices;
        for (UINT id = 0; id < devices && found == devices; ++id) {
            if (mixerGetDevCapsW(id, &m_caps, sizeof m_caps) != MMSYSERR_NOERROR) continue;
            // Comparing length + 1 characters takes in the terminator, so only the whole name
            // matches: "Wave" does not match "Wave Out". A null name takes the first device whose
            // caps can be read.
            if (!pszName || std::char_traits<WCHAR>::compare(m_caps.szPname, pszName,
                                                             std::char_traits<WCHAR>::length(pszName) + 1) == 0)
                found = id;
        }
        if (found == devices || mixerOpen(&m_hMixer, found, 0, 0, 0) != MMSYSERR_NOERROR) return FALSE;
        DestinationInfo* destinations = AllocateDestinations(m_caps.cDestinations);
        for (UINT d = 0; d < m_caps.cDestinations; ++d) {
            DestinationInfo& dest = destinations[d];
            dest.mxl.cbStruct = sizeof dest.mxl;
            dest.mxl.dwDestination = d;
            mixerGetLineInfoW(Object(), &dest.mxl, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER);
            // A line that EnterLine refuses gets neither controls nor sources.
            if (!EnterLine(&dest)) continue;
            LoadControls(&dest);
            // Value-initialised, and null when there are no connections, which GetLine checks
            // before it indexes.
            dest.pSources = dest.mxl.cConnections ? new LineInfo[dest.mxl.cConnections]() : nullptr;
            for (DWORD s = 0; s < dest.mxl.cConnections; ++s) {
                LineInfo& source = dest.pSources[s];
                source.mxl.cbStruct = sizeof source.mxl;
                source.mxl.dwDestination = d;
                source.mxl.dwSource = s;
                mixerGetLineInfoW(Object(), &source.mxl, MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_HMIXER);
                if (EnterLine(&source)) LoadControls(&source);
            }
        }
        return TRUE;
    }
    int GetDestinationCount() override { return int(m_nDestinations); }
    LPCWSTR GetDestinationName(int d) override { return m_pDestinations[d].mxl.szName; }
    int GetSourceCount(int d) override { return int(m_pDestinations[d].mxl.cConnections); }
    BOOL GetLine(int d, int s, LineInfo** pp) override {
        if (d < 0 || UINT(d) >= m_nDestinations) return FALSE;
        // A negative source selects the destination line itself.
        if (s < 0) return (*pp = &m_pDestinations[d]), TRUE;
        if (!m_pDestinations[d].pSources || DWORD(s) >= m_pDestinations[d].mxl.cConnections) return FALSE;
        return (*pp = &m_pDestinations[d].pSources[s]), TRUE;
    }
    BOOL GetDestination(int d, DestinationInfo** pp) override {
        if (d < 0 || UINT(d) >= m_nDestinations) return FALSE;
        return (*pp = &m_pDestinations[d]), TRUE;
    }
    BOOL GetDestinationControl(int d, int c, ControlInfo** pp) override { return GetControl(d, -1, c, pp); }
    BOOL GetControl(int d, int s, int c, ControlInfo** pp) override {
        LineInfo* line = nullptr;
        // A line without controls has no control array, so both the count and the pointer are
        // checked.
        if (!GetLine(d, s, &line) || c < 0 || DWORD(c) >= line->mxl.cControls || !line->pControls) return FALSE;
        return (*pp = &line->pControls[c]), TRUE;
    }
    BOOL WriteDetails(ControlInfo* p) override {
        return mixerSetControlDetails(Object(), &p->mxcd, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR;
    }
    BOOL ReadDetails(ControlInfo* p) override {
        return mixerGetControlDetailsW(Object(), &p->mxcd, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR;
    }
    BOOL ReadListTexts(ControlInfo* p) override {
        if (!p->ListTexts()) return FALSE;
        return mixerGetControlDetailsW(Object(), &p->mxcdList, MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR;
    }

    // Tests add controls of their own.
    using CGenericMixer::EnterControl;

    HMIXER m_hMixer = nullptr;

private:
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_hMixer); }
    void LoadControls(LineInfo* line) {
        // Lines with no controls get no allocation and no query.
        if (!line->mxl.cControls) return;
        AllocateControls(line);
        std::vector<MIXERCONTROLW> controls(line->mxl.cControls);
        for (MIXERCONTROLW& c : controls) c.cbStruct = sizeof c;
        MIXERLINECONTROLSW query{};
        query.cbStruct = sizeof query;
        query.dwLineID = line->mxl.dwLineID;
        query.cControls = line->mxl.cControls;
        query.cbmxctrl = sizeof(MIXERCONTROLW);
        query.pamxctrl = controls.data();
        // One query returns all of the line's controls in the device's order, and control i of the
        // line is built from controls[i].
        mixerGetLineControlsW(Object(), &query, MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_HMIXER);
        for (DWORD i = 0; i < line->mxl.cControls; ++i) {
            // A control that EnterControl rejects is neither read nor given list texts.
            if (!EnterControl(&line->pControls[i], controls[i], line->mxl.cChannels)) continue;
            ReadDetails(&line->pControls[i]);
            ReadListTexts(&line->pControls[i]);
        }
    }
};
