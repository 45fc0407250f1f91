// The product sheet's pages of Windows mixer lines.
#include "qvk7_pages.h"

#include "filter_in_effect.h"
#include "localize.h"

// Uses the localisation only when the running application derives from CQVLocalize; otherwise the
// id is loaded from the program's own string tables, and an id that fails to load leaves the
// returned string empty.
CString QVK7PageString(UINT nID) {
    if (auto* localize = dynamic_cast<CQVLocalize*>(AfxGetApp())) return localize->LoadString(nID);
    CString text;
    text.LoadString(nID);
    return text;
}

// Without a localising application the page keeps the texts of its dialog template unchanged.
void QVK7TranslatePage(CWnd* pPage) {
    if (auto* localize = dynamic_cast<CQVLocalize*>(AfxGetApp())) localize->TranslateWindow(pPage);
}

namespace {

// String ids of the column labels in column order; each id is also passed to QVK7LineOfName, so
// the position of an id decides which mixer line its column shows. The five-column Playback page
// uses only the first five entries.
const UINT kPlaybackLabels[kQVK7MaxColumns] = {137, 138, 139, 140, 141, 155};
const UINT kSourcesLabels[kQVK7MaxColumns] = {142, 143, 144, 145, 146, 147};
// The Record page's button labels, taken by the source's position on destination 1, not by its
// name.
const UINT kRecordLabels[kQVK7MaxColumns] = {149, 148, 147, 144, 145, 146};

// The line's control at the index, when the mixer has both.
ControlInfo* ControlOf(CGenericMixer* pMixer, int nDestination, int nSource, int nControl) {
    // A failed lookup and a success that leaves the pointer null both give nullptr, so callers
    // test a single value.
    ControlInfo* control = nullptr;
    if (!pMixer->GetControl(nDestination, nSource, nControl, &control) || !control) return nullptr;
    return control;
}

// Case-sensitive equality of two terminated names of at most nMax characters.
bool SameName(const WCHAR* a, const WCHAR* b, int nMax) {
    // Stops at the first differing character or at a shared terminator; names that agree in all
    // nMax characters without a terminator also count as equal. E.g. "Line" and "Line In" differ
    // at index 4, where 0 meets ' '.
    for (int i = 0; i < nMax; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// Each window is touched only once it exists, and c may be null.
void EnableColumn(CWnd& a, CWnd& b, CWnd* c, BOOL bEnable) {
    if (a.m_hWnd) a.EnableWindow(bEnable);
    if (b.m_hWnd) b.EnableWindow(bEnable);
    if (c && c->m_hWnd) c->EnableWindow(bEnable);
}

}  // namespace

// ---- Playback and Sources ----

IMPLEMENT_DYNAMIC(CQVK7LinePage, CCoolPropertyPage)
IMPLEMENT_DYNCREATE(CQVK7PagePlayback, CQVK7LinePage)
IMPLEMENT_DYNCREATE(CQVK7PagePlayback7_1, CQVK7LinePage)
IMPLEMENT_DYNCREATE(CQVK7PageSources, CQVK7LinePage)

CQVK7LinePage::CQVK7LinePage(UINT nIDTemplate, UINT nTitleID, CQVK7Mixer* pMixer, const UINT* pLabels, int nColumns)
    : CCoolPropertyPage(nIDTemplate), m_nColumns(nColumns), m_nTitleID(nTitleID), m_pLabels(pLabels) {
    // A null mixer keeps m_pMixer null, so DoDataExchange subclasses only the title and
    // OnInitDialog leaves every column unbound.
    if (pMixer) m_pMixer = pMixer;
    // -2 marks every column as having no line until OnInitDialog binds it.
    for (int& s : m_nSources) s = -2;
}

// Five columns of the shared playback label table; the 7.1 variant below shows six from the same
// table.
CQVK7PagePlayback::CQVK7PagePlayback(CQVK7Mixer* pMixer)
    : CQVK7LinePage(IDD_QVK7_PLAYBACK, IDC_QVK7_PLAYBACK_TITLE, pMixer, kPlaybackLabels, 5) {}
CQVK7PagePlayback7_1::CQVK7PagePlayback7_1(CQVK7Mixer* pMixer)
    : CQVK7LinePage(IDD_QVK7_PLAYBACK7_1, IDC_QVK7_PLAYBACK_TITLE, pMixer, kPlaybackLabels, 6) {}
CQVK7PageSources::CQVK7PageSources(CQVK7Mixer* pMixer)
    : CQVK7LinePage(IDD_QVK7_SOURCES, IDC_QVK7_SOURCES_TITLE, pMixer, kSourcesLabels, 6) {}

// The two Playback pages override this with a fixed edition; Sources follows the mixer's own
// edition, and 0 without a mixer.
WORD CQVK7LinePage::ColumnEdition() const { return m_pMixer ? m_pMixer->m_wEdition : 0; }

void CQVK7LinePage::DoDataExchange(CDataExchange* pDX) {
    CCoolPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, m_nTitleID, m_stTitle);
    // Without a mixer the column controls stay unsubclassed, so their m_hWnd is null and
    // EnableColumn later skips them.
    if (!m_pMixer) return;
    // Column k's controls are the first id plus k, e.g. sliders 1000 to 1005 for six columns.
    for (int k = 0; k < m_nColumns; ++k) {
        DDX_Control(pDX, IDC_QVK7_LABEL + k, m_stLabels[k]);
        DDX_Control(pDX, IDC_QVK7_SLIDER + k, m_sliders[k]);
        DDX_Control(pDX, IDC_QVK7_MUTE + k, m_btnMute[k]);
    }
}

BOOL CQVK7LinePage::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    // The columns follow the 3D filter in effect: with its two lines shown the channel lines
    // move two places down.
    const BOOL filter = m_pMixer && IsFilterInEffect(m_pMixer->m_wEdition, m_pMixer->m_dwSensauraEnable,
                                                     m_pMixer->m_bWow64, m_pMixer->m_bVista, m_pMixer);
    // Sources of destination 0; a source index at or past this count leaves its column unbound.
    const int sources = m_pMixer ? m_pMixer->GetSourceCount(0) : 0;
    for (int k = 0; k < m_nColumns; ++k) {
        int source = -2;
        LineInfo* line = nullptr;
        ControlInfo* volume = nullptr;
        ControlInfo* mute = nullptr;
        // A column binds only when its label id maps to a source under the current filter state,
        // that index is in range, and the line exists and is not marked hidden.
        BOOL bound = m_pMixer && QVK7LineOfName(m_pLabels[k], ColumnEdition(), filter, &source) && source < sources &&
                     m_pMixer->GetLine(0, source, &line) && line && !(line->mxl.dwUser & MIXLINE_HIDDEN);
        if (bound) {
            // Control 0 must be a volume control and control 1 a boolean-unit control; any other
            // layout leaves the column disabled.
            volume = ControlOf(m_pMixer, 0, source, 0);
            mute = ControlOf(m_pMixer, 0, source, 1);
            bound = volume && mute && volume->mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME &&
                    (mute->mxc.dwControlType & MIXERCONTROL_CT_UNITS_MASK) == MIXERCONTROL_CT_UNITS_BOOLEAN;
        }
        if (bound) {
            const DWORD lineId = line->mxl.dwLineID;
            m_nSources[k] = source;
            // This short name is shown only briefly: Translate, called at the end of OnInitDialog,
            // replaces every label with its string-table text.
            m_stLabels[k].SetWindowText(line->mxl.szShortName);
            m_sliders[k].Bind(m_pMixer, lineId, volume->mxc.dwControlID);
            // Both item fields are zeroed before Attach; the Record page's buttons instead carry a
            // selector item and the selector's item count.
            m_btnMute[k].m_nItems = 0;
            m_btnMute[k].m_nItem = 0;
            m_btnMute[k].Attach(m_pMixer, lineId, mute->mxc.dwControlID);
            m_btnMute[k].SetWindowText(QVK7PageString(IDS_QVK7_MUTE));
        } else {
            m_nSources[k] = -2;
            EnableColumn(m_btnMute[k], m_sliders[k], &m_stLabels[k], FALSE);
        }
    }
    // Runs after the binding loop, so its localised labels replace the line names written above.
    Translate();
    PropagateSkin();
    return TRUE;
}

// Labels come from the label ids, not from the mixer, so they follow a language change even on
// bound columns.
void CQVK7LinePage::Translate() {
    QVK7TranslatePage(this);
    for (int k = 0; k < m_nColumns; ++k) {
        if (m_stLabels[k].m_hWnd) m_stLabels[k].SetWindowText(QVK7PageString(m_pLabels[k]));
        if (m_btnMute[k].m_hWnd) m_btnMute[k].SetWindowText(QVK7PageString(IDS_QVK7_MUTE));
    }
    Invalidate();
}

LRESULT CQVK7LinePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The language message is consumed here and not passed to the base window procedure.
    if (message == WM_LANGUAGE_CHANGED) {
        Translate();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}

// ---- Record ----

IMPLEMENT_DYNCREATE(CQVK7PageRecord, CCoolPropertyPage)

CQVK7PageRecord::CQVK7PageRecord(CQVK7Mixer* pMixer) : CCoolPropertyPage(IDD_QVK7_RECORD) {
    if (pMixer) m_pMixer = pMixer;
}

void CQVK7PageRecord::DoDataExchange(CDataExchange* pDX) {
    CCoolPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_QVK7_RECORD_TITLE, m_stTitle);
    // All six columns are subclassed whether or not a mixer exists, so unused columns are real
    // windows that can be disabled.
    for (int k = 0; k < kQVK7MaxColumns; ++k) {
        DDX_Control(pDX, IDC_QVK7_SLIDER + k, m_sliders[k]);
        DDX_Control(pDX, IDC_QVK7_RECORD_BUTTON + k, m_btnSources[k]);
    }
}

BOOL CQVK7PageRecord::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    const int count = m_pMixer ? m_pMixer->GetSourceCount(1) : 0;
    // Clamped to 0..6: a mixer reporting eight recording sources gives six columns, a negative
    // count gives none.
    m_nSources = count < 0 ? 0 : (count > kQVK7MaxColumns ? kQVK7MaxColumns : count);

    // The recording-source selector and its item texts.
    DestinationInfo* destination = nullptr;
    ControlInfo* selector = nullptr;
    MIXERCONTROLDETAILS list{};
    // The selector is destination 1's first control read as a list; any failure in this chain
    // leaves every button disabled, while sliders still bind.
    const BOOL haveSelector = m_pMixer && m_pMixer->GetDestination(1, &destination) && destination &&
                              m_pMixer->GetDestinationControl(1, 0, &selector) && selector &&
                              m_pMixer->GetListDetails(selector->mxc.dwControlID, &list) && list.paDetails;
    const auto* texts = haveSelector ? static_cast<const MIXERCONTROLDETAILS_LISTTEXTW*>(list.paDetails) : nullptr;
    // Number of entries in the item-text array, one per selector item.
    const int items = haveSelector ? int(selector->mxc.cMultipleItems) : 0;

    for (int k = 0; k < kQVK7MaxColumns; ++k) {
        LineInfo* line = nullptr;
        // k < m_nSources is tested first, so with a null mixer (count 0) the mixer is never
        // dereferenced.
        const BOOL haveLine = k < m_nSources && m_pMixer->GetLine(1, k, &line) && line &&
                              !(line->mxl.dwUser & MIXLINE_HIDDEN);
        // The slider: the first volume control of a source that is not undefined or digital.
        BOOL sliderBound = FALSE;
        // Sources of undefined or digital type get no slider even when they have a volume control.
        if (haveLine && line->mxl.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED &&
            line->mxl.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_DIGITAL) {
            // Takes controls in order; a volume control whose Bind fails does not end the scan,
            // later ones are still tried.
            for (DWORD c = 0; c < line->mxl.cControls && !sliderBound; ++c) {
                ControlInfo* control = ControlOf(m_pMixer, 1, k, int(c));
                if (control && control->mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
                    sliderBound = m_sliders[k].Bind(m_pMixer, line->mxl.dwLineID, control->mxc.dwControlID);
            }
        }
        if (!sliderBound && m_sliders[k].m_hWnd) m_sliders[k].EnableWindow(FALSE);

        // The button: the selector's item whose text is this source's name.
        int item = -1;
        // The first item whose text equals the source's full name wins, so a button follows the
        // selector item of the same name wherever it sits in the list.
        for (int i = 0; haveLine && texts && i < items && item < 0; ++i)
            if (SameName(texts[i].szName, line->mxl.szName, MIXER_LONG_NAME_CHARS)) item = i;
        if (item >= 0) {
            m_btnSources[k].m_nItem = item;
            m_btnSources[k].m_nItems = items;
            // Attaches to the recording destination's selector, not to the source line, with the
            // item position picked above.
            m_btnSources[k].Attach(m_pMixer, destination->mxl.dwLineID, selector->mxc.dwControlID);
        } else if (m_btnSources[k].m_hWnd) {
            m_btnSources[k].EnableWindow(FALSE);
        }
    }
    Translate();
    RefreshPage();
    PropagateSkin();
    Invalidate();
    return TRUE;
}

void CQVK7PageRecord::Translate() {
    QVK7TranslatePage(this);
    // Only columns with a source get a label, and label k is the k-th fixed text whatever the
    // source's name.
    for (int k = 0; k < m_nSources; ++k)
        if (m_btnSources[k].m_hWnd) m_btnSources[k].SetWindowText(QVK7PageString(kRecordLabels[k]));
    Invalidate();
}

LRESULT CQVK7PageRecord::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LANGUAGE_CHANGED) {
        Translate();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}
