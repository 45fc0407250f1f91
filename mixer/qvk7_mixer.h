// The product mixer: the card's Windows mixer device "Kestrune Wave" with the panel's own short
// names for the source lines of destination 0, which depend on the card's edition and on whether
// the 3D filter is in effect (its two lines then follow the synthesizer).
#pragma once

#include "wss_mixer.h"

class CDSPlaysound;
class CSndHw;

// The card's Windows mixer device.
#define QVK7_MIXER_DEVICE_NAME u"Kestrune Wave"

// Sent (wParam and lParam 0) to CQVK7Mixer::m_hReopenNotify after the device came back.
#define WM_QVK7_MIXER_REOPENED (WM_APP + 0x171)

class CQVK7Mixer : public CWSSMixer {
public:
    CQVK7Mixer() = default;
    ~CQVK7Mixer() override = default;

    // On Vista nothing is opened (TRUE, the image stays empty); otherwise the device by name and
    // the lines renamed.
    BOOL Open(LPCWSTR pszName);
    using CWSSMixer::Open;

    // Gives the source lines of destination 0 the panel's short names (string table of
    // hStrings, null: the program's own), by the table of the edition and of the filter being
    // in effect. A name that does not load leaves its line's name as it was; a table entry beyond
    // the source count or on a hidden line is skipped.
    void RenameLines(HINSTANCE hStrings = nullptr);

    // The settings file: the hardware section (the speaker mode from the speaker test player, the
    // card values of the first card) in front of the control section.
    BOOL LoadSettings(FILE* pFile) override;
    BOOL SaveSettings(FILE* pFile) override;

    // The device came back and was opened again: the lines get their short names again and the
    // window in m_hReopenNotify is told with WM_QVK7_MIXER_REOPENED, so that it binds its widgets
    // again.
    void OnMixerReopened() override;

    // The speaker configuration exchanged with the settings file.
    DWORD m_dwSpeakerMode = 0;
    // The first card (the application's) and the speaker test player (the product sheet's), for
    // the settings file's hardware section; either may be null.
    CSndHw* m_pCard = nullptr;
    CDSPlaysound* m_pPlaysound = nullptr;
    // The window told when the device came back (the product sheet), or null.
    HWND m_hReopenNotify = nullptr;

    // What the application learnt at start-up, set before Open: the card's edition (its PCI
    // subsystem id), the stored 3D-filter switch, WOW64 and Vista.
    WORD m_wEdition = 0;
    DWORD m_dwSensauraEnable = 0;
    BOOL m_bWow64 = FALSE;
    BOOL m_bVista = FALSE;
};

// The source of destination 0 that string nStringID names (-1: destination 0 itself), by edition
// and filter; FALSE when the string has no line in that table.
BOOL QVK7LineOfName(UINT nStringID, WORD wEdition, BOOL bFilterInEffect, int* pnSource);
