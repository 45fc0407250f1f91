// A skinned container that shows the items of a MUX control as a column of exclusive push-like
// radio buttons; Windows keeps exactly one of them selected.
#pragma once

#include "CoolButton.h"
#include "CoolStatic.h"
#include "afxcoll.h"
#include "mixer_control.h"

// Command ids of the item buttons: 1024 for the first; the first 32 items are handled.
#define MIXER_MUX_FIRST_ITEM_ID 1024
#define MIXER_MUX_LAST_ITEM_ID 1055

class CMixerMuxControl : public CCoolStatic, public CMixerControl {
    DECLARE_DYNAMIC(CMixerMuxControl)
public:
    // Attach binds to a mixer control; the window's Attach (to a handle) stays reachable.
    using CMixerControl::Attach;
    using CWnd::Attach;
    CMixerMuxControl(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID);
    ~CMixerMuxControl() override;

    void OnControlChange(DWORD dwControlID, BOOL bRefresh) override;
    BOOL UpdateControl(BOOL bFromMixer) override;
    BOOL InitControl() override;

    // WM_SETFONT to the container and then to each item button.
    void SetItemsFont(CFont* pFont, BOOL bRedraw = TRUE);

    int GetItemCount() const { return int(m_arrButtons.GetSize()); }
    CCoolButton* GetItemButton(int nItem) const { return static_cast<CCoolButton*>(m_arrButtons[nItem]); }

    MIXERLINEW m_mxl;
    MIXERCONTROLW m_mxcMux;
    CPtrArray m_arrButtons;  // CCoolButton*, owned
    DWORD* m_pStates;        // one word per item, owned

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnPaint();
    void OnItemClicked(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    void DeleteItems();
};
