// The product mixer's open and its renaming table.
#include "qvk7_mixer.h"

#include "filter_in_effect.h"
#include "resource.h"

namespace {

// The order of the names and the source each takes without the 3D filter; the filter's two lines
// follow the synthesizer (source 1) and move every later source up by two. -1 is destination 0,
// -2 a name the edition does not use.
struct LineName {
    UINT id;
    int source5_1;
    int source7_1;
};
constexpr LineName kLineNames[] = {
    {IDS_LINE_MASTER, -1, -1}, {IDS_LINE_FRONT, 2, 2}, {IDS_LINE_REAR, 3, 3}, {IDS_LINE_CENTER, 5, 5},
    {IDS_LINE_LFE, 4, 4},      {IDS_LINE_BS, -2, 6},   {IDS_LINE_WAVE, 0, 0}, {IDS_LINE_SYNTH, 1, 1},
    {IDS_LINE_AUX, 7, 8},      {IDS_LINE_LINE, 8, 9},  {IDS_LINE_CD, 9, 10},  {IDS_LINE_MIC, 6, 7},
};

}  // namespace

BOOL QVK7LineOfName(UINT nStringID, WORD wEdition, BOOL bFilterInEffect, int* pnSource) {
    for (const LineName& name : kLineNames) {
        if (name.id != nStringID) continue;
        int source = wEdition == 0x5A21 ? name.source7_1 : name.source5_1;
        if (source == -2) return FALSE;
        if (bFilterInEffect && source >= 2) source += kQVK7FilterSources;
        if (pnSource) *pnSource = source;
        return TRUE;
    }
    return FALSE;
}

BOOL CQVK7Mixer::Open(LPCWSTR pszName) {
    if (m_bVista) return TRUE;
    if (!CWSSMixer::Open(pszName, 0, 0)) return FALSE;
    RenameLines();
    return TRUE;
}

void CQVK7Mixer::RenameLines(HINSTANCE hStrings) {
    const BOOL filter = IsFilterInEffect(m_wEdition, m_dwSensauraEnable, m_bWow64, m_bVista, this);
    for (const LineName& name : kLineNames) {
        int source = 0;
        if (!QVK7LineOfName(name.id, m_wEdition, filter, &source)) continue;
        LineInfo* line = nullptr;
        if (!GetLine(0, source, &line) || (line->mxl.dwUser & MIXLINE_HIDDEN)) continue;
        WCHAR text[MIXER_SHORT_NAME_CHARS] = {};
        if (::LoadStringW(hStrings, name.id, text, MIXER_SHORT_NAME_CHARS) <= 0) continue;
        text[MIXER_SHORT_NAME_CHARS - 1] = 0;
        std::char_traits<WCHAR>::copy(line->mxl.szShortName, text, MIXER_SHORT_NAME_CHARS);
    }
}

void CQVK7Mixer::OnMixerReopened() {
    // The model was built anew from the device, with Windows's names.
    if (m_hMixer) RenameLines();
    if (m_hReopenNotify && ::IsWindow(m_hReopenNotify)) ::SendMessage(m_hReopenNotify, WM_QVK7_MIXER_REOPENED, 0, 0);
}
