// The mixer control panel's main window: a modeless, skinned property sheet holding the product
// pages chosen by edition and Windows version, with the tray commands, the settings-file commands,
// the user's colours, and the speaker test player and 3D-filter channel the Speaker page uses.
#pragma once

#include "ds_playsound.h"
#include "ds_private.h"
#include "mixer_property_sheet.h"
#include "speaker_channel.h"

class CAudioEndpoints;
class CQVK7Mixer;
class CQVK7PageDigital;
class CQVK7PagePlayback;
class CQVK7PagePlayback7_1;
class CQVK7PageSources;
class CQVK7PageRecord;
class CQVK7PageSettings;
class CQVK7PageMisc;

// The most pages the sheet holds.
inline constexpr int kQVK7MaxPages = 6;

class CQVK7Sheet : public CMixerPropertySheet {
    DECLARE_DYNCREATE(CQVK7Sheet)
public:
    CQVK7Sheet();
    CQVK7Sheet(LPCTSTR pszTitle, CQVK7Mixer* pMixer, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CQVK7Sheet() override;
    CQVK7Sheet(const CQVK7Sheet&) = delete;
    CQVK7Sheet& operator=(const CQVK7Sheet&) = delete;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    BOOL AddPages() override;

    // Titles the tabs from the current language and rebuilds the mnemonic table.
    void UpdateTabTitles();
    // The Misc page's Load and Save buttons: a file dialog, then the mixer's settings file.
    void LoadSettingsFile();
    void SaveSettingsFile();
    // The mixer device came back: every page's mixer widgets are bound to it again, so that they
    // follow it and change it once more.
    void OnMixerReopened();

    CQVK7PageDigital* m_pPageDigital = nullptr;
    CQVK7PagePlayback* m_pPagePlayback = nullptr;
    CQVK7PagePlayback7_1* m_pPagePlayback7_1 = nullptr;
    CQVK7PageSources* m_pPageSources = nullptr;
    CQVK7PageRecord* m_pPageRecord = nullptr;
    CQVK7PageSettings* m_pPageSettings = nullptr;
    CQVK7PageMisc* m_pPageMisc = nullptr;
    // The upper-case mnemonic of each tab in tab order ('-' for a title without '&'), terminated.
    WCHAR m_szMnemonics[kQVK7MaxPages + 1] = {};
    CDSPlaysound m_Playsound;
    CAudioEndpoints* m_pEndpoints = nullptr;  // Windows Vista only
    DSPDevs m_DevList;
    CSpeakerSetupChannel m_SpeakerChannel;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTrayShow();
    void OnTrayExit();
    DECLARE_MESSAGE_MAP()

private:
    CQVK7Mixer* Mixer() const;
    // The speaker test player and the 3D-filter channel (step 1 of OnInitDialog).
    void OpenSpeakerTest();
    // The user's colours and render mode from the panel's registry key.
    void ApplySkinSettings();
    // The string id of a page's tab title, 0 for a page the sheet does not know.
    UINT TabTitleOf(CPropertyPage* pPage) const;
};
