// The mixer model over the Windows mixer API: opening by name, reading every line and control,
// values in both directions, change reports through the callback window, the meter poll and the
// device's removal and arrival.
#include "wss_mixer.h"

#include "dbt.h"

namespace {

// More lines or controls than any mixer device has: a record that claims more is not believed.
constexpr DWORD kMaxDestinations = 64;
// A destination that claims more sources than this is taken to have none (see Open), so the source
// array is never sized from a wild count.
constexpr DWORD kMaxConnections = 256;
// A line that claims more controls than this gets none (see LoadControls).
constexpr DWORD kMaxControls = 256;

// Exact, case-sensitive comparison of two null-terminated wide strings, neither of which may be
// null. It walks while the characters are equal and nonzero, then compares the pair where it
// stopped. For "Mix" against "Mixer" it stops at the terminator against 'e' and returns false.
bool SameName(LPCWSTR a, LPCWSTR b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// A criterion that is null or zero is skipped, so Matches(caps, nullptr, 0, 0) accepts the first
// device that is looked at.
bool Matches(const MIXERCAPSW& caps, LPCWSTR pszName, WORD wMid, WORD wPid) {
    if (pszName && !SameName(caps.szPname, pszName)) return false;
    if (wMid && caps.wMid != wMid) return false;
    if (wPid && caps.wPid != wPid) return false;
    return true;
}

// Reads device id's capabilities; a device that does not answer has a name of its own (empty)
// and no destinations.
MIXERCAPSW Capabilities(UINT id) {
    MIXERCAPSW caps{};
    // A failed query may have written part of the record, so the whole record is reset rather than
    // kept.
    if (mixerGetDevCapsW(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR) caps = MIXERCAPSW{};
    // Forces a terminator even when the driver filled the whole name, so SameName and
    // GetDeviceName stay inside the array.
    caps.szPname[MAXPNAMELEN - 1] = 0;
    return caps;
}

}  // namespace

// Starts with no handle and no meter timer. The callback window comes only from Open or
// CreateCallbackWindow.
CWSSMixer::CWSSMixer() : m_hMixer(nullptr), m_nTimerID(0) {}

// KillTimer is a window member, so timers are stopped only while the window exists. The handle is
// closed before the window is destroyed, so the mixer stops reporting to a window that is going
// away.
CWSSMixer::~CWSSMixer() {
    if (m_hWnd) {
        if (m_nTimerID) KillTimer(m_nTimerID);
        KillTimer(MIXER_DEVICECHANGE_TIMER);
    }
    m_nTimerID = 0;
    CloseHandle();
    if (m_hWnd) DestroyWindow();
}

// Calling it again is harmless: an existing window is reused.
BOOL CWSSMixer::CreateCallbackWindow() {
    if (m_hWnd) return TRUE;
    return Create(nullptr, u"wss cb", WS_OVERLAPPEDWINDOW, rectDefault, nullptr, nullptr);
}

// Only the handle goes. m_caps and the line and control arrays stay, and a second call does
// nothing.
void CWSSMixer::CloseHandle() {
    if (!m_hMixer) return;
    mixerClose(m_hMixer);
    m_hMixer = nullptr;
}

BOOL CWSSMixer::Open(LPCWSTR pszName, WORD wMid, WORD wPid) {
    // A window failure is reported but Open carries on. With m_hWnd null, mixerOpen below gets
    // CALLBACK_NULL, and the device then sends no change reports.
    if (!CreateCallbackWindow()) AfxMessageBox(u"Error creating Callback Window Handle");
    CloseHandle();
    FreeDestinations();

    const UINT devices = mixerGetNumDevs();
    // found == devices means no match yet. The loop ends at the first match, leaving m_caps as
    // that device's record. With 3 devices and a match at id 1, found becomes 1 and ids 0 and 1
    // are the only ones queried.
    UINT found = devices;
    for (UINT id = 0; id < devices && found == devices; ++id) {
        m_caps = Capabilities(id);
        if (Matches(m_caps, pszName, wMid, wPid)) found = id;
    }
    if (found == devices) {
        m_caps = MIXERCAPSW{};
        return FALSE;
    }

    HMIXER h = nullptr;
    // With CALLBACK_WINDOW the mixer posts MM_MIXM_* messages to this window, and WindowProc
    // handles them.
    const DWORD_PTR callback = reinterpret_cast<DWORD_PTR>(m_hWnd);
    if (mixerOpen(&h, found, callback, 0, m_hWnd ? CALLBACK_WINDOW : CALLBACK_NULL) != MMSYSERR_NOERROR) {
        CString text;
        text.Format(u"The specified audio mixer device could not be opened:\n\n\t%s\n", pszName ? pszName : u"");
        AfxMessageBox(text, MB_ICONERROR);
        return FALSE;
    }
    m_hMixer = h;

    // A destination count above kMaxDestinations gives an open device with no destinations, and
    // Open still returns TRUE.
    const DWORD destinations = m_caps.cDestinations <= kMaxDestinations ? m_caps.cDestinations : 0;
    DestinationInfo* pDestinations = AllocateDestinations(destinations);
    for (DWORD d = 0; d < destinations; ++d) {
        DestinationInfo& dest = pDestinations[d];
        dest.mxl.cbStruct = sizeof(MIXERLINEW);
        dest.mxl.dwDestination = d;
        dest.mxl.dwSource = 0;
        // The result of the query is ignored. EnterLine alone decides whether the line is used,
        // and a rejected destination gets neither controls nor sources.
        mixerGetLineInfoW(Object(), &dest.mxl, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER);
        if (!EnterLine(&dest)) continue;
        LoadControls(&dest);
        // Controls are loaded before the source count is checked, so a destination with no sources
        // still has its own controls.
        if (dest.mxl.cConnections > kMaxConnections) dest.mxl.cConnections = 0;
        if (dest.mxl.cConnections == 0) continue;
        // The () value-initialises the array, so a source whose query fails stays zeroed apart
        // from the request fields set below.
        dest.pSources = new LineInfo[dest.mxl.cConnections]();
        for (DWORD s = 0; s < dest.mxl.cConnections; ++s) {
            LineInfo& source = dest.pSources[s];
            source.mxl.cbStruct = sizeof(MIXERLINEW);
            source.mxl.dwDestination = d;
            source.mxl.dwSource = s;
            mixerGetLineInfoW(Object(), &source.mxl, MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_HMIXER);
            if (EnterLine(&source)) LoadControls(&source);
        }
    }
    return TRUE;
}

// Asks for all of a line's controls in one call, into a temporary array with cbStruct set in every
// element. Each control that EnterControl accepts then reads its current values and list texts.
// The temporary array is freed on both paths.
void CWSSMixer::LoadControls(LineInfo* pLine) {
    if (pLine->mxl.cControls > kMaxControls) pLine->mxl.cControls = 0;
    const DWORD count = pLine->mxl.cControls;
    if (count == 0) return;
    ControlInfo* pControls = AllocateControls(pLine);
    MIXERCONTROLW* described = new MIXERCONTROLW[count]();
    for (DWORD i = 0; i < count; ++i) described[i].cbStruct = sizeof(MIXERCONTROLW);
    MIXERLINECONTROLSW request{};
    request.cbStruct = sizeof(request);
    request.dwLineID = pLine->mxl.dwLineID;
    request.cControls = count;
    request.cbmxctrl = sizeof(MIXERCONTROLW);
    request.pamxctrl = described;
    if (mixerGetLineControlsW(Object(), &request, MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_HMIXER) != MMSYSERR_NOERROR) {
        // A line whose controls cannot be read has none.
        pLine->mxl.cControls = 0;
        delete[] pLine->pControls;
        pLine->pControls = nullptr;
        delete[] described;
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        described[i].szShortName[MIXER_SHORT_NAME_CHARS - 1] = 0;
        described[i].szName[MIXER_LONG_NAME_CHARS - 1] = 0;
        // A control that EnterControl rejects keeps its slot but has no values read.
        if (!EnterControl(&pControls[i], described[i], pLine->mxl.cChannels)) continue;
        ReadDetails(&pControls[i]);
        ReadListTexts(&pControls[i]);
    }
    delete[] described;
}

// --- Lookups by index ---

int CWSSMixer::GetDestinationCount() { return int(m_nDestinations); }

LPCWSTR CWSSMixer::GetDestinationName(int d) {
    // An out-of-range index gives an empty string rather than null, so callers can display the
    // result directly.
    if (d < 0 || DWORD(d) >= m_nDestinations) return u"";
    return m_pDestinations[d].mxl.szName;
}

int CWSSMixer::GetSourceCount(int d) {
    if (d < 0 || DWORD(d) >= m_nDestinations) return 0;
    return int(m_pDestinations[d].mxl.cConnections);
}

// A source index of -1 selects the destination line itself. Other negative or out-of-range indices
// give null, and so does a destination without a source array (no connections, or a count cut to
// zero).
LineInfo* CWSSMixer::Source(int d, int s) {
    if (d < 0 || DWORD(d) >= m_nDestinations) return nullptr;
    DestinationInfo& dest = m_pDestinations[d];
    if (s == -1) return &dest;
    if (s < 0 || DWORD(s) >= dest.mxl.cConnections || !dest.pSources) return nullptr;
    return &dest.pSources[s];
}

// ppLine may be null, so a caller can just test whether the line exists.
BOOL CWSSMixer::GetLine(int d, int s, LineInfo** ppLine) {
    LineInfo* p = Source(d, s);
    if (!p) return FALSE;
    if (ppLine) *ppLine = p;
    return TRUE;
}

BOOL CWSSMixer::GetDestination(int d, DestinationInfo** ppDestination) {
    if (d < 0 || DWORD(d) >= m_nDestinations) return FALSE;
    if (ppDestination) *ppDestination = &m_pDestinations[d];
    return TRUE;
}

// Uses -1 as the source, so this reaches the destination's own controls.
BOOL CWSSMixer::GetDestinationControl(int d, int c, ControlInfo** ppControl) { return GetControl(d, -1, c, ppControl); }

BOOL CWSSMixer::GetControl(int d, int s, int c, ControlInfo** ppControl) {
    LineInfo* p = Source(d, s);
    // pControls is checked as well, because LoadControls can leave a line with no array.
    if (!p || c < 0 || DWORD(c) >= p->mxl.cControls || !p->pControls) return FALSE;
    if (ppControl) *ppControl = &p->pControls[c];
    return TRUE;
}

// --- Values ---

BOOL CWSSMixer::WriteDetails(ControlInfo* pControl) {
    if (!m_hMixer || !pControl || !pControl->mxcd.paDetails) return FALSE;
    // Sends the values already held in the control's details buffer. ReadDetails fills the same
    // buffer from the device.
    return mixerSetControlDetails(Object(), &pControl->mxcd, MIXER_SETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) ==
           MMSYSERR_NOERROR;
}

BOOL CWSSMixer::ReadDetails(ControlInfo* pControl) {
    if (!m_hMixer || !pControl || !pControl->mxcd.paDetails) return FALSE;
    return mixerGetControlDetailsW(Object(), &pControl->mxcd, MIXER_GETCONTROLDETAILSF_VALUE | MIXER_OBJECTF_HMIXER) ==
           MMSYSERR_NOERROR;
}

BOOL CWSSMixer::ReadListTexts(ControlInfo* pControl) {
    if (!m_hMixer || !pControl || !pControl->mxcdList.paDetails) return FALSE;
    const BOOL ok = mixerGetControlDetailsW(Object(), &pControl->mxcdList,
                                            MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR;
    // Terminates every entry even when the call failed, so the texts can be printed safely in
    // either case; cValues gives the entry count.
    for (DWORD i = 0; i < pControl->cValues; ++i) pControl->ListTexts()[i].szName[MIXER_LONG_NAME_CHARS - 1] = 0;
    return ok;
}

// --- Observers and the meter poll ---

BOOL CWSSMixer::AttachObserver(DWORD id, CMixerControl* pObserver) {
    // The base class does the bookkeeping. The poll starts only when no timer is running, the
    // window exists and the meter map is not empty. A nonzero m_nTimerID marks the poll as
    // running.
    if (!CGenericMixer::AttachObserver(id, pObserver)) return FALSE;
    if (!m_nTimerID && m_hWnd && !m_mapMeterObservers.IsEmpty())
        m_nTimerID = SetTimer(MIXER_METER_TIMER, MIXER_METER_PERIOD, MeterTimerProc);
    return TRUE;
}

BOOL CWSSMixer::DetachObserver(DWORD id, CMixerControl* pObserver) {
    if (!CGenericMixer::DetachObserver(id, pObserver)) return FALSE;
    // The poll stops with the last meter observer. The id is cleared even without a window, so a
    // later attach can start it again.
    if (m_nTimerID && m_mapMeterObservers.IsEmpty()) {
        if (m_hWnd) KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    return TRUE;
}

void CALLBACK CWSSMixer::MeterTimerProc(HWND hWnd, UINT, UINT_PTR, DWORD) {
    // A timer procedure receives only the HWND. FromHandlePermanent maps it back to this object,
    // and the cast gives null for any other window.
    if (CWSSMixer* mixer = dynamic_cast<CWSSMixer*>(CWnd::FromHandlePermanent(hWnd))) mixer->NotifyMeterObservers();
}

// --- The callback window ---

LRESULT CWSSMixer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Mixer messages carry the device handle in wParam. Reports for another handle, or arriving
    // after CloseHandle, fall through to default processing.
    const bool ours = m_hMixer && reinterpret_cast<HMIXER>(wParam) == m_hMixer;
    switch (message) {
    case MM_MIXM_CONTROL_CHANGE:
        if (!ours) break;
        // lParam holds the id of the control that changed.
        NotifyObservers(DWORD(lParam), FALSE);
        return 0;
    case MM_MIXM_LINE_CHANGE:
        if (!ours) break;
        return 0;
    case WM_DEVICECHANGE:
        // Devices come and go in bursts: look once they have settled, without blocking the thread.
        if (wParam == DBT_DEVNODES_CHANGED && m_hWnd) SetTimer(MIXER_DEVICECHANGE_TIMER, MIXER_DEVICECHANGE_WAIT, nullptr);
        break;
    case WM_TIMER:
        if (wParam != MIXER_DEVICECHANGE_TIMER) break;
        // The timer is used once: it is stopped before CheckDevice runs.
        KillTimer(MIXER_DEVICECHANGE_TIMER);
        CheckDevice();
        return 0;
    default:
        break;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CWSSMixer::CheckDevice() {
    // A copy is kept because Open below overwrites m_caps.
    const MIXERCAPSW kept = m_caps;
    bool found = false;
    const UINT devices = mixerGetNumDevs();
    for (UINT id = 0; id < devices && !found; ++id) {
        const MIXERCAPSW caps = Capabilities(id);
        found = SameName(caps.szPname, kept.szPname) && caps.wMid == kept.wMid && caps.wPid == kept.wPid;
    }
    // A handle of a device that went and came back between two looks is dead: the device is lost
    // and found again.
    UINT current = 0;
    const bool alive =
        m_hMixer && mixerGetID(Object(), &current, MIXER_OBJECTF_HMIXER) == MMSYSERR_NOERROR && kept.szPname[0];
    // The open device is dropped when no device now matches, when the handle no longer answers, or
    // when no name is kept.
    if (m_hMixer && (!found || !alive)) {
        RemoveAllObservers();
        CloseHandle();
        OnMixerLost();
    }
    // The device is reopened in the same call if it is present. This covers a device that came
    // back, and one whose handle was dead and was just closed above. OnMixerReopened runs after
    // the attempt.
    if (found && !m_hMixer) {
        Open(kept.szPname, kept.wMid, kept.wPid);
        OnMixerReopened();
    }
}
