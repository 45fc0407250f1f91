// CMixerMuxControl: one push-like radio button per item of a MUX control.
#include "mixer_mux_control.h"

#include <algorithm>

#include "generic_mixer.h"

IMPLEMENT_DYNAMIC(CMixerMuxControl, CCoolStatic)

BEGIN_MESSAGE_MAP(CMixerMuxControl, CCoolStatic)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_CONTROL_RANGE(BN_CLICKED, MIXER_MUX_FIRST_ITEM_ID, MIXER_MUX_LAST_ITEM_ID, &CMixerMuxControl::OnItemClicked)
END_MESSAGE_MAP()

CMixerMuxControl::CMixerMuxControl(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID)
    : m_mxl{}, m_mxcMux{}, m_pStates(nullptr) {
    // Only stores the binding; the item buttons are built by InitControl.
    m_pMixer = pMixer;
    m_dwLineID = dwLineID;
    m_dwControlID = dwControlID;
}

CMixerMuxControl::~CMixerMuxControl() { DeleteItems(); }

// The array holds CCoolButton objects that InitControl allocated, so they are destroyed and
// deleted here. The states array is freed as well, so that InitControl can rebuild both.
void CMixerMuxControl::DeleteItems() {
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i) {
        auto* button = static_cast<CCoolButton*>(m_arrButtons[i]);
        if (button->m_hWnd) button->DestroyWindow();
        delete button;
    }
    m_arrButtons.RemoveAll();
    delete[] m_pStates;
    m_pStates = nullptr;
}

int CMixerMuxControl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CCoolStatic::OnCreate(lpCreateStruct) == -1) return -1;
    // When InitControl ran before the window existed, it made no buttons, so it runs again here.
    if (m_arrButtons.GetSize() == 0) InitControl();
    return 0;
}

void CMixerMuxControl::OnDestroy() {
    if (m_pMixer && m_dwControlID) m_pMixer->DetachObserver(m_dwControlID, this);
    CCoolStatic::OnDestroy();
}

void CMixerMuxControl::OnPaint() {
    // The item buttons draw themselves.
    ValidateRect(nullptr);
}

// A click on any item, whatever its id, rereads every button and writes the whole list.
void CMixerMuxControl::OnItemClicked(UINT) { UpdateControl(FALSE); }

void CMixerMuxControl::SetItemsFont(CFont* pFont, BOOL bRedraw) {
    const HFONT font = pFont ? HFONT(pFont->m_hObject) : nullptr;
    SendMessage(WM_SETFONT, WPARAM(font), bRedraw);
    for (INT_PTR i = 0; i < m_arrButtons.GetSize(); ++i)
        static_cast<CWnd*>(m_arrButtons[i])->SendMessage(WM_SETFONT, WPARAM(font), bRedraw);
}

BOOL CMixerMuxControl::InitControl() {
    if (!m_pMixer) return FALSE;
    LineInfo* line = nullptr;
    ControlInfo* control = nullptr;
    // A line or control the mixer does not know counts as success: the widget returns TRUE and has
    // no items.
    if (!m_pMixer->FindLine(m_dwLineID, &line) || !m_pMixer->FindControl(m_dwControlID, &control)) return TRUE;
    m_mxl = line->mxl;
    m_mxcMux = control->mxc;
    m_mxc = control->mxc;
    DeleteItems();
    // Only a MUX marked as multiple gets buttons; any other control leaves the widget empty and
    // unobserved.
    if (m_mxcMux.dwControlType != MIXERCONTROL_CONTROLTYPE_MUX || !(m_mxcMux.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE))
        return TRUE;
    MIXERCONTROLDETAILS list{};
    if (!m_pMixer->GetListDetails(m_dwControlID, &list)) return FALSE;
    // Allocates at least one slot; when cMultipleItems is 0, one button is made.
    const int n = std::max(1, int(m_mxcMux.cMultipleItems));
    m_pStates = new DWORD[size_t(n)]();
    if (m_hWnd) {
        const auto* texts = static_cast<const MIXERCONTROLDETAILS_LISTTEXTW*>(list.paDetails);
        // Buttons beyond the texts returned get an empty caption.
        const int entries = texts ? int(list.cMultipleItems) : 0;
        CRect client;
        GetClientRect(&client);
        // The client height is split evenly. For example, 120 pixels and 4 items give 30-pixel
        // slices, and each button is inset 2 pixels on every side, which leaves it 26 pixels tall.
        const int slice = client.Height() / n;
        CRect rc(client.left, client.top, client.right, client.top + slice);
        rc.DeflateRect(2, 2);
        CFont* font = GetFont();
        for (int i = 0; i < n; ++i) {
            auto* button = new CCoolButton;
            // Item i gets id MIXER_MUX_FIRST_ITEM_ID + i, so its clicks fall in the message map's
            // range.
            button->Create(i < entries ? texts[i].szName : _T(""),
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE | BS_AUTORADIOBUTTON, rc, this,
                           UINT(MIXER_MUX_FIRST_ITEM_ID + i));
            if (font) button->SetFont(font, FALSE);
            rc.OffsetRect(0, slice);
            m_arrButtons.Add(button);
        }
    }
    // Observes the control only after the items exist, then shows the current selection.
    m_pMixer->AttachObserver(m_dwControlID, this);
    UpdateControl(TRUE);
    return TRUE;
}

BOOL CMixerMuxControl::UpdateControl(BOOL bFromMixer) {
    if (!m_pMixer) return TRUE;
    const int n = GetItemCount();
    // With no items or no states nothing is read or written. Every path returns TRUE, failures
    // included.
    if (n == 0 || !m_pStates) return TRUE;
    const UINT cb = UINT(sizeof(DWORD) * size_t(n));
    if (bFromMixer) {
        if (!m_pMixer->GetValues(m_dwControlID, m_pStates, cb)) return TRUE;
        for (int i = 0; i < n; ++i) GetItemButton(i)->SetCheck(m_pStates[i] ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    // Collects every button's check state into the shared array and writes it as one list.
    for (int i = 0; i < n; ++i) m_pStates[i] = GetItemButton(i)->GetCheck() ? 1 : 0;
    // A refused write leaves the device as it was: show that again.
    if (!m_pMixer->SetValues(m_dwControlID, m_pStates, cb)) UpdateControl(TRUE);
    return TRUE;
}

void CMixerMuxControl::OnControlChange(DWORD dwControlID, BOOL) {
    // The refresh flag is ignored: a report updates only the checks and never rebuilds the
    // buttons.
    if (dwControlID == m_dwControlID) UpdateControl(TRUE);
}
