// The generic mixer page: one column of widgets (label, volume slider with meter, switch buttons,
// input selector) per shown line of one destination of any Windows mixer device, laid out at run
// time from an in-memory dialog template.
#pragma once

#include "CoolPropertySheet.h"
#include "CoolStatic.h"
#include "afxcoll.h"

class CGenericMixer;

// Layout of the generic page, in pixels.
#define MIXER_PAGE_COLUMN_WIDTH 45
#define MIXER_PAGE_MARGIN 20
#define MIXER_PAGE_HEIGHT 280
#define MIXER_PAGE_BUTTON_TOP 190
#define MIXER_PAGE_BUTTON_STEP 30
// Control ids of the page's widgets (a line's index i, -1 for the destination, is added).
#define MIXER_PAGE_SLIDER_ID 1001
#define MIXER_PAGE_MUX_ID 1096
#define MIXER_PAGE_BUTTON_ID 1129

class CMixerPropertyPage : public CCoolPropertyPage {
    DECLARE_DYNCREATE(CMixerPropertyPage)
public:
    CMixerPropertyPage();
    ~CMixerPropertyPage() override;

    // The mixer and the destination the page shows; called before the sheet's window exists.
    void Setup(CGenericMixer* pMixer, int nDestination);

    BOOL OnInitDialog() override;
    int GetPageWidth() override { return m_nPageWidth; }
    int GetPageHeight() override { return m_nPageHeight; }

    DWORD m_dwReserved;
    int m_nColumns;
    CPtrArray m_arrMux;            // CMixerMuxControl*, owned
    CPtrArray m_arrLabels;         // CCoolStatic*, owned
    CPtrArray m_arrSliders;        // CMixerSliderEx*, owned
    CPtrArray m_arrMixerButtons;   // CMixerButton*, owned
    CGenericMixer* m_pMixer;
    int m_nDestination;
    int m_nPageHeight;
    int m_nPageWidth;

private:
    // The columns the shown lines take: one a line, two for a line with a source selector.
    int CountColumns() const;
    void DeleteWidgets();
    void BuildTemplate();

    WORD* m_pTemplate;  // the page's in-memory dialog template, owned
    CString m_strTitle;
};
