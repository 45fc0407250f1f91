// The settings file as the mixers read and write it: the generic mixer its control section, the
// product mixer the hardware section in front of it. These live with the file's reader and writer
// (mixer_settings), which the model's library links back to.
#include "ds_playsound.h"
#include "generic_mixer.h"
#include "qvk7_mixer.h"
#include "settings_file.h"

namespace {

// The image holds a control's words as they were when it was last read: a control that no widget
// watches did not hear of other programs' changes. A file gets the device's state.
void ReadEveryControl(CGenericMixer& mixer) {
    POSITION pos = mixer.m_mapControls.GetStartPosition();
    while (pos) {
        DWORD id = 0;
        ControlInfo* control = nullptr;
        mixer.m_mapControls.GetNextAssoc(pos, id, control);
        if (control && !CGenericMixer::IsMeterControlType(control->mxc.dwControlType) && control->Values())
            mixer.ReadDetails(control);
    }
}

}  // namespace

BOOL CGenericMixer::SaveSettings(FILE* pFile) {
    if (!pFile) return FALSE;
    ReadEveryControl(*this);
    return SaveControlSettings(*this, pFile);
}

BOOL CGenericMixer::LoadSettings(FILE* pFile) { return LoadControlSettings(*this, pFile); }

BOOL CQVK7Mixer::SaveSettings(FILE* pFile) {
    if (!pFile) return FALSE;
    // The configuration the player remembers, without asking DirectSound again.
    DWORD config = 0;
    if (m_pPlaysound && SUCCEEDED(m_pPlaysound->GetSpeakerConfig(&config, FALSE))) m_dwSpeakerMode = config;
    ReadEveryControl(*this);
    return SaveMixerSettings(*this, pFile, m_pCard, m_dwSpeakerMode);
}

BOOL CQVK7Mixer::LoadSettings(FILE* pFile) {
    return LoadMixerSettings(*this, pFile, m_pCard, m_pPlaysound, &m_dwSpeakerMode);
}
