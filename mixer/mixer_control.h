// The observer side of a mixer widget: a mix-in that every widget bound to one control of the
// mixer model carries beside its window class. The model reports changes through OnControlChange;
// the widget moves values between itself and the model with UpdateControl.
#pragma once

#include "mmeapi.h"
#include "winuser.h"

// The notification a widget sends its parent after every change report of its control.
#define NM_MIXERCONTROLCHANGE (-990)

struct NMMIXERCONTROL {
    NMHDR hdr;           // the widget's window and dialog control id, code NM_MIXERCONTROLCHANGE
    WORD wLineID;        // the low 16 bits of the line id
    WORD wReserved;
    DWORD dwControlID;
};

class CGenericMixer;

class CMixerControl {
public:
    virtual ~CMixerControl() = default;

    // The model reports that this control (or another one the widget watches) changed. The
    // refresh flag is TRUE when the widget should also read the control's description again.
    virtual void OnControlChange(DWORD dwControlID, BOOL bRefresh) = 0;
    // TRUE: copy the mixer's values into the widget; FALSE: copy the widget's state into the mixer.
    virtual BOOL UpdateControl(BOOL bFromMixer) = 0;
    // Read the control's description, attach as observer and build the widget.
    virtual BOOL InitControl() { return TRUE; }

    // Binds the widget to a control: detaches from the control it was bound to first, then stores
    // mixer and ids and runs InitControl.
    BOOL Attach(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID);

    DWORD m_dwLineID = 0;
    DWORD m_dwControlID = 0;
    MIXERCONTROLW m_mxc{};
    CGenericMixer* m_pMixer = nullptr;
    NMMIXERCONTROL m_nmChange{};
};
