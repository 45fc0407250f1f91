// The product sheet's pages of Windows mixer lines: Playback (5.1 and 7.1 editions), Sources and
// Record. Each shows fixed columns of a volume slider and a button bound once, when the page is
// built, to controls of the product mixer; the bound widgets then follow and change the mixer
// themselves. A column whose line or control the mixer lacks is disabled.
#pragma once

#include "CoolPropertySheet.h"
#include "CoolStatic.h"
#include "mixer_button.h"
#include "mixer_slider_ex.h"
#include "qvk7_mixer.h"

// Dialog templates and control ids of the pages (column k is added to the first id).
#define IDD_QVK7_PLAYBACK 102
#define IDD_QVK7_PLAYBACK7_1 154
#define IDD_QVK7_SOURCES 107
#define IDD_QVK7_RECORD 108
#define IDC_QVK7_SLIDER 1000
#define IDC_QVK7_LABEL 1007
#define IDC_QVK7_PLAYBACK_TITLE 1013
#define IDC_QVK7_SOURCES_TITLE 1014
#define IDC_QVK7_MUTE 1022
#define IDC_QVK7_RECORD_TITLE 1022
#define IDC_QVK7_RECORD_BUTTON 1016
#define IDS_QVK7_MUTE 130

// The columns of the line pages (at most six).
inline constexpr int kQVK7MaxColumns = 6;

// The Playback and Sources pages: n columns of label, slider and mute button.
class CQVK7LinePage : public CCoolPropertyPage {
    DECLARE_DYNAMIC(CQVK7LinePage)
public:
    CQVK7LinePage(UINT nIDTemplate, UINT nTitleID, CQVK7Mixer* pMixer, const UINT* pLabels, int nColumns);

    BOOL OnInitDialog() override;
    // The edition whose column table the page follows.
    virtual WORD ColumnEdition() const;

    CQVK7Mixer* m_pMixer = nullptr;
    CCoolStatic m_stTitle;
    CCoolStatic m_stLabels[kQVK7MaxColumns];
    CMixerButton m_btnMute[kQVK7MaxColumns];
    CMixerSliderEx m_sliders[kQVK7MaxColumns];
    // The source index of destination 0 each column shows (-1 the destination itself), or -2
    // for a column without a line.
    int m_nSources[kQVK7MaxColumns] = {};
    int m_nColumns;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Translate();

private:
    UINT m_nTitleID;
    const UINT* m_pLabels;
};

class CQVK7PagePlayback : public CQVK7LinePage {
    DECLARE_DYNCREATE(CQVK7PagePlayback)
public:
    explicit CQVK7PagePlayback(CQVK7Mixer* pMixer = nullptr);
    WORD ColumnEdition() const override { return 0x5A23; }
};

class CQVK7PagePlayback7_1 : public CQVK7LinePage {
    DECLARE_DYNCREATE(CQVK7PagePlayback7_1)
public:
    explicit CQVK7PagePlayback7_1(CQVK7Mixer* pMixer = nullptr);
    WORD ColumnEdition() const override { return 0x5A21; }
};

class CQVK7PageSources : public CQVK7LinePage {
    DECLARE_DYNCREATE(CQVK7PageSources)
public:
    explicit CQVK7PageSources(CQVK7Mixer* pMixer = nullptr);
};

// The Record page: one slider and one record-source button per recording source (six at most).
class CQVK7PageRecord : public CCoolPropertyPage {
    DECLARE_DYNCREATE(CQVK7PageRecord)
public:
    explicit CQVK7PageRecord(CQVK7Mixer* pMixer = nullptr);

    BOOL OnInitDialog() override;

    CQVK7Mixer* m_pMixer = nullptr;
    CCoolStatic m_stTitle;
    CMixerButton m_btnSources[kQVK7MaxColumns];
    CMixerSliderEx m_sliders[kQVK7MaxColumns];
    int m_nSources = 0;  // the recording sources that have a column

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Translate();
};

// The page's texts: through the application's localisation when it has one, else the program's
// string tables.
CString QVK7PageString(UINT nID);
void QVK7TranslatePage(CWnd* pPage);
