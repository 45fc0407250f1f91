// A stand-in mixer device with peak meters, for the tests of everything that polls meters (the
// card's topology has none): one destination "Master" of two channels with a volume (id
// kVolumeID), a mute (kMuteID) and a stereo peak meter (kPeakID), and a source "Wave" with a mono
// peak meter (kMonoPeakID). The meters read as a level that rises by 1000 on every read; the
// other controls keep what was written. The image is built by Open like the Windows binding's, on
// the real callback window and meter timer of the binding; no Windows mixer device is opened.
#pragma once

#include <map>
#include <vector>

#include "wss_mixer.h"

class CMeterStandInMixer : public CWSSMixer {
public:
    static constexpr DWORD kMasterLineID = 0x100, kWaveLineID = 0x101;
    static constexpr DWORD kVolumeID = 1, kMuteID = 2, kPeakID = 3, kMonoPeakID = 4;

    BOOL Open(LPCWSTR, WORD, WORD) override {
        CreateCallbackWindow();
        FreeDestinations();
        m_caps = MIXERCAPSW{};
        const char16_t name[] = u"Meter Stand-In";
        std::char_traits<WCHAR>::copy(m_caps.szPname, name, sizeof(name) / sizeof(name[0]));
        m_caps.cDestinations = 1;
        DestinationInfo* d = AllocateDestinations(1);
        Describe(*d, u"Master", u"Master Volume", kMasterLineID, 2,
                 {{kVolumeID, MIXERCONTROL_CONTROLTYPE_VOLUME}, {kMuteID, MIXERCONTROL_CONTROLTYPE_MUTE},
                  {kPeakID, MIXERCONTROL_CONTROLTYPE_PEAKMETER}});
        d->mxl.cConnections = 1;
        d->pSources = new LineInfo[1]();
        Describe(d->pSources[0], u"Wave", u"Wave", kWaveLineID, 1, {{kMonoPeakID, MIXERCONTROL_CONTROLTYPE_PEAKMETER}});
        return TRUE;
    }
    BOOL WriteDetails(ControlInfo* p) override {
        ++writes;
        stored[p->mxc.dwControlID].assign(p->Values(), p->Values() + p->cValues);
        return TRUE;
    }
    BOOL ReadDetails(ControlInfo* p) override {
        ++reads[p->mxc.dwControlID];
        std::vector<DWORD>& words = stored[p->mxc.dwControlID];
        words.resize(p->cValues);
        if (IsMeterControlType(p->mxc.dwControlType))
            for (DWORD& w : words) w = (w + 1000) % 32768;
        std::copy(words.begin(), words.end(), p->Values());
        return TRUE;
    }
    BOOL ReadListTexts(ControlInfo*) override { return FALSE; }

    std::map<DWORD, std::vector<DWORD>> stored;
    std::map<DWORD, int> reads;
    int writes = 0;

private:
    struct Control {
        DWORD id, type;
    };
    void Describe(LineInfo& line, const char16_t* shortName, const char16_t* name, DWORD id, DWORD channels,
                  const std::vector<Control>& controls) {
        std::char_traits<WCHAR>::copy(line.mxl.szShortName, shortName, std::char_traits<WCHAR>::length(shortName) + 1);
        std::char_traits<WCHAR>::copy(line.mxl.szName, name, std::char_traits<WCHAR>::length(name) + 1);
        line.mxl.cbStruct = sizeof(MIXERLINEW);
        line.mxl.dwLineID = id;
        line.mxl.cChannels = channels;
        line.mxl.cControls = DWORD(controls.size());
        EnterLine(&line);
        ControlInfo* p = AllocateControls(&line);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            MIXERCONTROLW mxc{};
            mxc.cbStruct = sizeof(mxc);
            mxc.dwControlID = controls[i].id;
            mxc.dwControlType = controls[i].type;
            if (controls[i].type == MIXERCONTROL_CONTROLTYPE_MUTE) mxc.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
            mxc.Bounds.lMinimum = controls[i].type == MIXERCONTROL_CONTROLTYPE_PEAKMETER ? -32768 : 0;
            mxc.Bounds.lMaximum = controls[i].type == MIXERCONTROL_CONTROLTYPE_PEAKMETER ? 32767 : 65535;
            std::char_traits<WCHAR>::copy(mxc.szShortName, shortName, std::char_traits<WCHAR>::length(shortName) + 1);
            if (EnterControl(&p[i], mxc, channels)) ReadDetails(&p[i]);
        }
    }
};
