// The settings file as the mixers read and write it: the generic mixer its control section, the
// product mixer the hardware section in front of it. These live with the file's reader and writer
// (mixer_settings), which the model's library links back to.
#include "ds_playsound.h"
#include "generic_mixer.h"
#include "qvk7_mixer.h"
#include "settings_file.h"

BOOL CGenericMixer::SaveSettings(FILE* pFile) { return SaveControlSettings(*this, pFile); }

BOOL CGenericMixer::LoadSettings(FILE* pFile) { return LoadControlSettings(*this, pFile); }

BOOL CQVK7Mixer::SaveSettings(FILE* pFile) {
    if (!pFile) return FALSE;
    // The configuration the player remembers, without asking DirectSound again.
    DWORD config = 0;
    if (m_pPlaysound && SUCCEEDED(m_pPlaysound->GetSpeakerConfig(&config, FALSE))) m_dwSpeakerMode = config;
    return SaveMixerSettings(*this, pFile, m_pCard, m_dwSpeakerMode);
}

BOOL CQVK7Mixer::LoadSettings(FILE* pFile) {
    return LoadMixerSettings(*this, pFile, m_pCard, m_pPlaysound, &m_dwSpeakerMode);
}
