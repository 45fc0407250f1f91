// A skinned check or radio button bound to one mixer control: a boolean control (mute, on/off,
// loudness...) or one item of a list control (a MUX or a multiple-select mixer).
#pragma once

#include "CoolButton.h"
#include "mixer_control.h"

class CMixerButton : public CCoolButton, public CMixerControl {
    DECLARE_DYNAMIC(CMixerButton)
public:
    // Attach binds to a mixer control; the window's Attach (to a handle) stays reachable.
    using CMixerControl::Attach;
    using CWnd::Attach;
    // Unbound; the page binds it later with Attach.
    CMixerButton();
    // nItems 0: a plain boolean button; else item nItem of a list control with nItems items.
    CMixerButton(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID, int nItems, int nItem);

    void OnControlChange(DWORD dwControlID, BOOL bRefresh) override;
    BOOL UpdateControl(BOOL bFromMixer) override;
    BOOL InitControl() override;

    int m_nItems;
    int m_nItem;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    BOOL OnClicked();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    BOOL IsListItem() const { return m_nItems != 0; }
    // The item is one of the button's list and one the control has.
    BOOL ItemInRange() const {
        return m_nItem >= 0 && m_nItem < m_nItems &&
               (m_mxc.cMultipleItems == 0 || DWORD(m_nItem) < m_mxc.cMultipleItems);
    }
    // Enabled by the control's description, and never for an item the control does not have.
    void EnableByDescription();
};

// Fills the widget's change record and sends it to the window's parent as WM_NOTIFY.
void MixerNotifyParent(CWnd* pWnd, CMixerControl* pControl);
