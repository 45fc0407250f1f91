// The product mixer: the card's Windows mixer device "Kestrune Wave" with the panel's own short
// names for the source lines of destination 0, which depend on the card's edition and on whether
// the 3D filter is in effect (its two lines then follow the synthesizer).
#pragma once

#include "wss_mixer.h"

// The card's Windows mixer device.
#define QVK7_MIXER_DEVICE_NAME u"Kestrune Wave"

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

    // The speaker configuration exchanged with the settings file.
    DWORD m_dwSpeakerMode = 0;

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
