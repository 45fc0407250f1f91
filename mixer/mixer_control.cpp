// Binding a widget to a control of the mixer model.
#include "mixer_control.h"

#include "generic_mixer.h"

BOOL CMixerControl::Attach(CGenericMixer* pMixer, DWORD dwLineID, DWORD dwControlID) {
    if (m_dwControlID != 0 && m_pMixer) m_pMixer->DetachObserver(m_dwControlID, this);
    m_pMixer = pMixer;
    m_dwLineID = dwLineID;
    m_dwControlID = dwControlID;
    return InitControl();
}
