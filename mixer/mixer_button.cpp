// CMixerButton: a boolean control's state, or one list item's, on a skinned button.
#include "mixer_button.h"

#include <vector>

#include "generic_mixer.h"

IMPLEMENT_DYNAMIC(CMixerButton, CCoolButton)

BEGIN_MESSAGE_MAP(CMixerButton, CCoolButton)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CMixerButton::OnClicked)
END_MESSAGE_MAP()

void MixerNotifyParent(CWnd* pWnd, CMixerControl* pControl) {
    // Does nothing for a widget without a window or without a parent. The record is the control's
    // own m_nmChange member, so the pointer passed to SendMessage points at the control's data for
    // the whole call.
    if (!pWnd || !pWnd->m_hWnd) return;
    CWnd* parent = pWnd->GetParent();
    if (!parent) return;
    NMMIXERCONTROL& nm = pControl->m_nmChange;
    nm.hdr.hwndFrom = pWnd->m_hWnd;
    nm.hdr.idFrom = UINT_PTR(pWnd->GetDlgCtrlID());
    nm.hdr.code = UINT(NM_MIXERCONTROLCHANGE);
    // Only the low 16 bits of the line id fit the record's WORD field; for example, line id
    // 0x00010002 is sent as 2.
    nm.wLineID = WORD(pControl->m_dwLineID & 0xFFFF);
    nm.wReserved = 0;
    nm.dwControlID = pControl->m_dwControlID;
    // wParam carries the code NM_MIXERCONTROLCHANGE; receivers find the sender's id in hdr.idFrom.
    parent->SendMessage(WM_NOTIFY, WPARAM(NM_MIXERCONTROLCHANGE), reinterpret_cast<LPARAM>(&nm));
}

CMixerButton::CMixerButton() : m_nItems(0), m_nItem(0) {}

// Only stores the binding here; InitControl runs when the window is created.
CMixerButton::CMixerButton(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID, int nItems, int nItem)
    : m_nItems(nItems), m_nItem(nItem) {
    m_pMixer = pMixer;
    m_dwLineID = dwLineID;
    m_dwControlID = dwControlID;
}

int CMixerButton::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CCoolButton::OnCreate(lpCreateStruct) == -1) return -1;
    // Creation goes ahead even when InitControl fails, for example when the control is unknown.
    InitControl();
    return 0;
}

void CMixerButton::OnDestroy() {
    // Ends the observer registration made by InitControl before the window goes away.
    if (m_pMixer && m_dwControlID) m_pMixer->DetachObserver(m_dwControlID, this);
    CCoolButton::OnDestroy();
}

BOOL CMixerButton::OnClicked() {
    // Copies the button's check state into the mixer.
    UpdateControl(FALSE);
    return FALSE;  // the parent hears the click as well
}

void CMixerButton::EnableByDescription() {
    if (!m_hWnd) return;
    // A list item is also disabled when it lies beyond the button's list or beyond the control's
    // item count.
    const BOOL disabled = (m_mxc.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) || (IsListItem() && !ItemInRange());
    EnableWindow(!disabled);
}

BOOL CMixerButton::InitControl() {
    ControlInfo* control = nullptr;
    if (!m_pMixer || !m_pMixer->FindControl(m_dwControlID, &control)) return FALSE;
    // Attached once however often the button is initialised (by Attach and again at WM_CREATE).
    m_pMixer->DetachObserver(m_dwControlID, this);
    m_pMixer->AttachObserver(m_dwControlID, this);
    // Keeps a copy of the description, which ItemInRange and EnableByDescription read without a
    // lookup.
    m_mxc = control->mxc;
    if (m_hWnd) {
        if (!IsListItem()) {
            SetWindowText(m_mxc.szShortName);
        } else {
            MIXERCONTROLDETAILS list{};
            // The caption changes only when the details came back with texts and the item lies
            // within both counts. With nItem 3 and cMultipleItems 3, the old text stays.
            if (m_pMixer->GetListDetails(m_dwControlID, &list) && list.paDetails && ItemInRange() &&
                DWORD(m_nItem) < list.cMultipleItems) {
                const auto* texts = static_cast<const MIXERCONTROLDETAILS_LISTTEXTW*>(list.paDetails);
                SetWindowText(texts[m_nItem].szName);
            }
        }
        EnableByDescription();
    }
    return UpdateControl(TRUE);
}

BOOL CMixerButton::UpdateControl(BOOL bFromMixer) {
    if (!m_hWnd || !m_pMixer) return FALSE;
    if (!IsListItem()) {
        if (bFromMixer) {
            DWORD value = 0;
            // For a boolean control, the single value becomes the check state.
            if (!m_pMixer->GetValue(m_dwControlID, &value)) return FALSE;
            SetCheck(int(value));
            return TRUE;
        }
        // The check state is written to every channel. If the mixer refuses, the button is read
        // back from the mixer so it shows the device's state, and FALSE is returned.
        if (!m_pMixer->SetAllValues(m_dwControlID, DWORD(GetCheck()))) {
            UpdateControl(TRUE);
            return FALSE;
        }
        return TRUE;
    }
    // A button for an item the control does not have stays disabled and does nothing.
    if (!ItemInRange()) return FALSE;
    // For a list control, all m_nItems states are read into one array, because SetValues writes
    // the whole list; only this item's slot is changed.
    std::vector<DWORD> states(size_t(m_nItems), 0);
    if (!m_pMixer->GetValues(m_dwControlID, states.data(), UINT(states.size() * sizeof(DWORD)))) return FALSE;
    if (bFromMixer) {
        SetCheck(int(states[size_t(m_nItem)]));
        return TRUE;
    }
    const int check = GetCheck();
    // For a MUX, every other item is cleared before this one is set, so one click moves the
    // selection. For example, items {0,1,0} with item 0 clicked become {1,0,0}.
    if (m_mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
        // A MUX always has exactly one item: it cannot be switched off, only another one on.
        if (!check) {
            UpdateControl(TRUE);
            return FALSE;
        }
        std::fill(states.begin(), states.end(), 0);
    }
    states[size_t(m_nItem)] = DWORD(check);
    if (!m_pMixer->SetValues(m_dwControlID, states.data(), UINT(states.size() * sizeof(DWORD)))) {
        UpdateControl(TRUE);
        return FALSE;
    }
    return TRUE;
}

void CMixerButton::OnControlChange(DWORD dwControlID, BOOL bRefresh) {
    // Reports for any other control the widget watches are ignored.
    if (dwControlID != m_dwControlID) return;
    UpdateControl(TRUE);
    // On a refresh the description is read again, so a control that became disabled, or lost this
    // item, disables the button.
    if (bRefresh && m_pMixer) {
        ControlInfo* control = nullptr;
        if (m_pMixer->FindControl(m_dwControlID, &control)) {
            m_mxc = control->mxc;
            EnableByDescription();
        }
    }
    // Every report, refresh or not, reaches the parent as NM_MIXERCONTROLCHANGE.
    if (m_hWnd) MixerNotifyParent(this, this);
}
