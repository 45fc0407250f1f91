// The base of the panel's main window: a skinned property sheet that holds the mixer model, sizes
// itself to its pages, removes the standard property-sheet buttons and builds its pages through
// AddPages. By default that is one generic page for the playback and one for the record
// destination of any Windows mixer device.
#pragma once

#include "CoolPropertySheet.h"
#include "CoolTabCtrl.h"

class CGenericMixer;
class CMixerPropertyPage;

// Extra pixels around the largest page: the tab control and the sheet.
#define MIXER_SHEET_TAB_EXTRA 40
#define MIXER_SHEET_WIDTH_EXTRA 10
#define MIXER_SHEET_HEIGHT_EXTRA 60
// What the sheet gains (modeless) or loses (modal) in height once its buttons are gone.
#define MIXER_SHEET_BUTTON_BAND 20

class CMixerPropertySheet : public CCoolPropertySheet {
    DECLARE_DYNCREATE(CMixerPropertySheet)
public:
    CMixerPropertySheet();
    ~CMixerPropertySheet() override;

    // Called by the derived sheet's constructor once its own virtual table is in place.
    void ConstructSheet(LPCTSTR pszTitle, CGenericMixer* pMixer, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    BOOL OnInitDialog() override;
    // A generic page for the playback ("VOLUME" or "PLAYBACK" in the name) and the record
    // destination ("RECORD"), in that order.
    virtual BOOL AddPages();

    CCoolStatusBarCtrl m_statusBar;
    int m_nRecordDestination;
    int m_nVolumeDestination;
    BOOL m_bHasVolume;
    BOOL m_bHasRecord;
    CMixerPropertyPage* m_pRecordPage;  // owned
    CMixerPropertyPage* m_pVolumePage;  // owned
    CGenericMixer* m_pMixer;
};
