// The mixer model: records, maps, value words and observer lists.
#include "generic_mixer.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// Each array is freed with the type it was made with; for a control without list texts,
// mxcdList.paDetails stays null, so that delete[] does nothing.
ControlInfo::~ControlInfo() {
    delete[] static_cast<DWORD*>(mxcd.paDetails);
    delete[] static_cast<MIXERCONTROLDETAILS_LISTTEXTW*>(mxcdList.paDetails);
}

LineInfo::~LineInfo() { delete[] pControls; }

DestinationInfo::~DestinationInfo() { delete[] pSources; }

CGenericMixer::CGenericMixer() : m_caps{}, m_pDestinations(nullptr), m_nDestinations(0) {}

// Observer lists go before the destinations, while the control records they belong to still exist.
CGenericMixer::~CGenericMixer() {
    RemoveAllObservers();
    FreeDestinations();
}

// List kinds carry MIXKIND_LISTTEXT alongside the kind of their value words, so code testing
// MIXKIND_BOOLEAN also matches a MUX or MIXER control.
DWORD CGenericMixer::KindOfControlType(DWORD type) {
    switch (type) {
    case MIXERCONTROL_CONTROLTYPE_BOOLEANMETER:
    case MIXERCONTROL_CONTROLTYPE_BOOLEAN:
    case MIXERCONTROL_CONTROLTYPE_ONOFF:
    case MIXERCONTROL_CONTROLTYPE_MUTE:
    case MIXERCONTROL_CONTROLTYPE_MONO:
    case MIXERCONTROL_CONTROLTYPE_LOUDNESS:
    case MIXERCONTROL_CONTROLTYPE_STEREOENH:
    case MIXERCONTROL_CONTROLTYPE_BUTTON:
        return MIXKIND_BOOLEAN;
    case MIXERCONTROL_CONTROLTYPE_SIGNEDMETER:
    case MIXERCONTROL_CONTROLTYPE_PEAKMETER:
    case MIXERCONTROL_CONTROLTYPE_SIGNED:
    case MIXERCONTROL_CONTROLTYPE_DECIBELS:
    case MIXERCONTROL_CONTROLTYPE_SLIDER:
    case MIXERCONTROL_CONTROLTYPE_PAN:
    case MIXERCONTROL_CONTROLTYPE_QSOUNDPAN:
        return MIXKIND_SIGNED;
    case MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER:
    case MIXERCONTROL_CONTROLTYPE_UNSIGNED:
    case MIXERCONTROL_CONTROLTYPE_PERCENT:
    case MIXERCONTROL_CONTROLTYPE_FADER:
    case MIXERCONTROL_CONTROLTYPE_VOLUME:
    case MIXERCONTROL_CONTROLTYPE_BASS:
    case MIXERCONTROL_CONTROLTYPE_TREBLE:
    case MIXERCONTROL_CONTROLTYPE_MICROTIME:
    case MIXERCONTROL_CONTROLTYPE_MILLITIME:
        return MIXKIND_UNSIGNED;
    case MIXERCONTROL_CONTROLTYPE_SINGLESELECT:
    case MIXERCONTROL_CONTROLTYPE_MUX:
    case MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT:
    case MIXERCONTROL_CONTROLTYPE_MIXER:
        return MIXKIND_BOOLEAN | MIXKIND_LISTTEXT;
    case MIXERCONTROL_CONTROLTYPE_EQUALIZER:
        return MIXKIND_UNSIGNED | MIXKIND_LISTTEXT;
    default:
        return 0;
    }
}

// Compares exactly two characters and the terminator, so "NAX" or "na" are not hidden.
BOOL CGenericMixer::IsHiddenLineName(const MIXERLINEW& mxl) {
    return mxl.szShortName[0] == u'N' && mxl.szShortName[1] == u'A' && mxl.szShortName[2] == 0;
}

// --- Building ---

void CGenericMixer::FreeDestinations() {
    // Both maps point into the destinations array, so they are emptied before it is deleted;
    // otherwise lookups would reach freed records.
    m_mapLines.RemoveAll();
    m_mapControls.RemoveAll();
    delete[] m_pDestinations;
    m_pDestinations = nullptr;
    m_nDestinations = 0;
}

// With n == 0 there is no array and the count is 0, so the result is null.
DestinationInfo* CGenericMixer::AllocateDestinations(UINT n) {
    FreeDestinations();
    if (n == 0) return nullptr;
    m_pDestinations = new DestinationInfo[n]();
    m_nDestinations = n;
    return m_pDestinations;
}

BOOL CGenericMixer::EnterLine(LineInfo* pLine) {
    // A hidden line keeps its slot in the arrays; its controls are dropped and cControls is set to
    // 0, so a later AllocateControls makes none.
    if (IsHiddenLineName(pLine->mxl)) {
        pLine->mxl.cControls = 0;
        pLine->mxl.dwUser |= MIXLINE_HIDDEN;
        delete[] pLine->pControls;
        pLine->pControls = nullptr;
        return FALSE;
    }
    m_mapLines.SetAt(pLine->mxl.dwLineID, pLine);
    return TRUE;
}

ControlInfo* CGenericMixer::AllocateControls(LineInfo* pLine) {
    delete[] pLine->pControls;
    // A line without controls gets null rather than an empty array.
    pLine->pControls = pLine->mxl.cControls ? new ControlInfo[pLine->mxl.cControls]() : nullptr;
    return pLine->pControls;
}

BOOL CGenericMixer::EnterControl(ControlInfo* pControl, const MIXERCONTROLW& mxc, DWORD nChannels) {
    pControl->mxc = mxc;
    // A CUSTOM control keeps its copied description but gets no arrays and no map entry, so every
    // lookup by its id fails.
    if (mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_CUSTOM) return FALSE;

    // A uniform control keeps one word per item, whatever the line's channel count.
    const DWORD channels = (mxc.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : nChannels;
    const DWORD items = (mxc.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? mxc.cMultipleItems : 0;
    // Computed in 64 bits so that channels times items cannot wrap; for example, 2 channels with 4
    // multiple items give 8 words, and a plain stereo control gives 2.
    const unsigned long long words = items ? 1ull * channels * items : channels;
    // A rejected control keeps the description copied above but has no value array and is not
    // entered in the map.
    if (words == 0 || words > MIXER_MAX_CONTROL_VALUES) return FALSE;

    pControl->mxcd.cbStruct = sizeof(MIXERCONTROLDETAILS);
    pControl->mxcd.dwControlID = mxc.dwControlID;
    pControl->mxcd.cChannels = channels;
    pControl->mxcd.cMultipleItems = items;
    pControl->mxcd.cbDetails = sizeof(DWORD);
    pControl->cValues = DWORD(words);
    pControl->dwKind = KindOfControlType(mxc.dwControlType);
    // Value-initialised, so each word starts at 0 until the first ReadDetails.
    pControl->mxcd.paDetails = new DWORD[words]();
    if (pControl->dwKind & MIXKIND_LISTTEXT) {
        // The list details copy the control id, channels and items from mxcd, so both describe the
        // same number of entries; only the entry size and the array differ.
        pControl->mxcdList = pControl->mxcd;
        pControl->mxcdList.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTW);
        pControl->mxcdList.paDetails = new MIXERCONTROLDETAILS_LISTTEXTW[words]();
    }
    // A second control with the same id replaces the first one in the map.
    m_mapControls.SetAt(mxc.dwControlID, pControl);
    return TRUE;
}

// --- Lookups ---

ControlInfo* CGenericMixer::Lookup(DWORD id) const {
    ControlInfo* p = nullptr;
    return m_mapControls.Lookup(id, p) ? p : nullptr;
}

BOOL CGenericMixer::FindLine(DWORD id, LineInfo** ppLine) {
    LineInfo* p = nullptr;
    if (!m_mapLines.Lookup(id, p)) return FALSE;
    if (ppLine) *ppLine = p;
    return TRUE;
}

BOOL CGenericMixer::FindControl(DWORD id, ControlInfo** ppControl) {
    ControlInfo* p = Lookup(id);
    if (!p) return FALSE;
    if (ppControl) *ppControl = p;
    return TRUE;
}

BOOL CGenericMixer::GetListDetails(DWORD id, MIXERCONTROLDETAILS* pDetails) {
    ControlInfo* p = Lookup(id);
    if (!p) return FALSE;
    // A control without list texts still gives TRUE, and *pDetails is then left as it was.
    if ((p->dwKind & MIXKIND_LISTTEXT) && pDetails) *pDetails = p->mxcdList;
    return TRUE;
}

// --- Setters ---

BOOL CGenericMixer::SetValues(DWORD id, const DWORD* pValues, UINT cbValues) {
    ControlInfo* p = Lookup(id);
    if (!p || !p->Values() || !pValues) return FALSE;
    // Copies whichever is fewer, the control's words or the caller's; with cValues 2 and cbValues
    // 4, only word 0 changes and word 1 keeps its stored value before the write.
    const DWORD n = std::min<DWORD>(p->cValues, cbValues / sizeof(DWORD));
    std::memcpy(p->Values(), pValues, n * sizeof(DWORD));
    return WriteDetails(p);
}

BOOL CGenericMixer::SetValuePair(DWORD id, DWORD first, DWORD second) {
    ControlInfo* p = Lookup(id);
    // Requires at least two words, so a uniform or mono control refuses a pair.
    if (!p || !p->Values() || p->cValues < 2) return FALSE;
    p->Values()[0] = first;
    p->Values()[1] = second;
    return WriteDetails(p);
}

BOOL CGenericMixer::SetValue(DWORD id, DWORD value) {
    ControlInfo* p = Lookup(id);
    if (!p || !p->Values() || p->cValues < 1) return FALSE;
    p->Values()[0] = value;
    return WriteDetails(p);
}

BOOL CGenericMixer::SetAllValues(DWORD id, DWORD value) {
    ControlInfo* p = Lookup(id);
    if (!p || !p->Values()) return FALSE;
    // Writes the same value into every word, channels and items alike.
    std::fill_n(p->Values(), p->cValues, value);
    return WriteDetails(p);
}

BOOL CGenericMixer::SetValues(DWORD id, const LONG* pValues, UINT cbValues) {
    // LONG and DWORD have the same 32-bit size on Windows, so the words are reused bit for bit.
    return SetValues(id, reinterpret_cast<const DWORD*>(pValues), cbValues);
}

BOOL CGenericMixer::SetValuePair(DWORD id, LONG first, LONG second) {
    return SetValuePair(id, DWORD(first), DWORD(second));
}

BOOL CGenericMixer::SetValue(DWORD id, LONG value) { return SetValue(id, DWORD(value)); }

// --- Getters ---

BOOL CGenericMixer::GetValues(DWORD id, DWORD* pValues, UINT cbValues) {
    ControlInfo* p = Lookup(id);
    // The device is read first; when that read fails, nothing reaches the caller's array.
    if (!p || !p->Values() || !pValues || !ReadDetails(p)) return FALSE;
    const DWORD n = std::min<DWORD>(p->cValues, cbValues / sizeof(DWORD));
    std::memcpy(pValues, p->Values(), n * sizeof(DWORD));
    return TRUE;
}

BOOL CGenericMixer::GetValuePair(DWORD id, DWORD* pFirst, DWORD* pSecond) {
    ControlInfo* p = Lookup(id);
    if (!p || !p->Values() || p->cValues < 2 || !ReadDetails(p)) return FALSE;
    // A null output is skipped, but the device read still takes place.
    if (pFirst) *pFirst = p->Values()[0];
    if (pSecond) *pSecond = p->Values()[1];
    return TRUE;
}

BOOL CGenericMixer::GetValue(DWORD id, DWORD* pValue) {
    ControlInfo* p = Lookup(id);
    if (!p || !p->Values() || p->cValues < 1 || !ReadDetails(p)) return FALSE;
    if (pValue) *pValue = p->Values()[0];
    return TRUE;
}

BOOL CGenericMixer::GetValues(DWORD id, LONG* pValues, UINT cbValues) {
    return GetValues(id, reinterpret_cast<DWORD*>(pValues), cbValues);
}

BOOL CGenericMixer::GetValuePair(DWORD id, LONG* pFirst, LONG* pSecond) {
    return GetValuePair(id, reinterpret_cast<DWORD*>(pFirst), reinterpret_cast<DWORD*>(pSecond));
}

BOOL CGenericMixer::GetValue(DWORD id, LONG* pValue) { return GetValue(id, reinterpret_cast<DWORD*>(pValue)); }

// --- Lines ---

BOOL CGenericMixer::HideLine(DWORD id) {
    LineInfo* p = nullptr;
    if (!m_mapLines.Lookup(id, p)) return FALSE;
    // Only the line-map entry goes; the record stays in the arrays and its controls stay in the
    // control map.
    p->mxl.dwUser |= MIXLINE_HIDDEN;
    m_mapLines.RemoveKey(id);
    return TRUE;
}

// --- Observers ---

CGenericMixer::ObserverMap& CGenericMixer::MapFor(DWORD id) {
    ControlInfo* p = Lookup(id);
    // Meter-class controls go to their own map, so NotifyMeterObservers can poll them apart from
    // the others; an unknown id gives the ordinary map.
    return p && IsMeterControlType(p->mxc.dwControlType) ? m_mapMeterObservers : m_mapObservers;
}

BOOL CGenericMixer::AttachObserver(DWORD id, CMixerControl* pObserver) {
    if (!Lookup(id)) return FALSE;
    ObserverMap& map = MapFor(id);
    // operator[] adds a null entry for a new id, which the next line fills with a fresh list.
    ObserverList*& list = map[id];
    if (!list) list = new ObserverList;
    list->AddTail(pObserver);
    return TRUE;
}

BOOL CGenericMixer::DetachObserver(DWORD id, CMixerControl* pObserver) {
    // The ordinary map is searched first; the meter map is tried only when the id is not in the
    // ordinary map.
    for (ObserverMap* map : {&m_mapObservers, &m_mapMeterObservers}) {
        ObserverList* list = nullptr;
        if (!map->Lookup(id, list)) continue;
        POSITION pos = list->Find(pObserver);
        // An observer missing from the first matching list gives FALSE without looking in the
        // other map.
        if (!pos) return FALSE;
        list->RemoveAt(pos);
        if (list->IsEmpty()) {
            // An emptied list is deleted and its key removed, so a later Notify on the id finds
            // nothing and returns FALSE.
            delete list;
            map->RemoveKey(id);
        }
        return TRUE;
    }
    return TRUE;
}

// The observers of one id, told from a copy of the list: an observer may detach itself or
// others, or every observer may be dropped, from inside its callback. An entry is called only
// while it is still in the id's list, so an observer detached by another is not called again.
BOOL CGenericMixer::Notify(ObserverMap& map, DWORD id, BOOL bRefresh) {
    ObserverList* list = nullptr;
    if (!map.Lookup(id, list)) return FALSE;
    std::vector<CMixerControl*> copy;
    for (POSITION pos = list->GetHeadPosition(); pos;) copy.push_back(list->GetNext(pos));
    for (CMixerControl* observer : copy) {
        ObserverList* current = nullptr;
        // Stops when the id's list has gone, for instance after its last observer detached or all
        // observers were removed.
        if (!map.Lookup(id, current)) break;
        if (current->Find(observer)) observer->OnControlChange(id, bRefresh);
    }
    return TRUE;
}

BOOL CGenericMixer::NotifyObservers(DWORD id, BOOL bRefresh) {
    // Early out, so a missing id and an empty map both give FALSE.
    if (m_mapObservers.IsEmpty()) return FALSE;
    return Notify(m_mapObservers, id, bRefresh);
}

BOOL CGenericMixer::NotifyMeterObservers() {
    // The ids are collected first, because callbacks may add or remove map entries while the map
    // is being walked.
    std::vector<DWORD> ids;
    for (POSITION pos = m_mapMeterObservers.GetStartPosition(); pos;) {
        DWORD id = 0;
        ObserverList* list = nullptr;
        m_mapMeterObservers.GetNextAssoc(pos, id, list);
        ids.push_back(id);
    }
    // Each id's own result is ignored; the call gives TRUE even when no meter observers are
    // attached.
    for (DWORD id : ids) Notify(m_mapMeterObservers, id, FALSE);
    return TRUE;
}

void CGenericMixer::RemoveAllObservers() {
    for (ObserverMap* map : {&m_mapObservers, &m_mapMeterObservers}) {
        for (POSITION pos = map->GetStartPosition(); pos;) {
            DWORD id = 0;
            ObserverList* list = nullptr;
            map->GetNextAssoc(pos, id, list);
            // Each list is deleted during the walk, and the map's entries are removed afterwards
            // in one call.
            delete list;
        }
        map->RemoveAll();
    }
}
