// The product sheet's Misc page: system information, the colour-scheme editor, the language,
// settings files through the main window, and the autostart with the tray icon.
#pragma once

#include "CoolButton.h"
#include "CoolComboBox.h"
#include "CoolPropertySheet.h"
#include "CoolStatic.h"
#include "QVKestruneht.h"
#include "afxctrls.h"
#include "system_info.h"

#define IDD_QVK7_MISC 162

// The autostart command that starts this very program file at logon, minimised:
// "<program path>" /minimize (the path quoted, as it may hold blanks).
CString QVK7AutostartCommand(LPCWSTR pszProgramPath);

class CQVK7PageMisc : public CCoolPropertyPage, public CQVSystemInfo {
    DECLARE_DYNCREATE(CQVK7PageMisc)
public:
    // The card whose edition the page names (the sheet passes the application's first card).
    explicit CQVK7PageMisc(CSndHw* pSndHw = nullptr);
    ~CQVK7PageMisc() override;

    // Translates the page, pushes the main window's skin to every page and control, and writes
    // the system information into the rich edit control in the skin's colours.
    void UpdateInfo();
    // The information text as it is formatted (before it goes into the control).
    CString FormatInfo();

    CRichEditCtrl m_reInfo;
    CCoolStatic m_stInfoFrame;
    CCoolButton m_btnColors;
    CCoolButton m_btnSave;
    CCoolButton m_btnLoad;
    CCoolStatic m_stLanguageFrame;
    CCoolStatic m_stPresetsFrame;
    CCoolStatic m_stColorsFrame;
    CCoolStatic m_stTaskbarFrame;
    CCoolComboBox m_cbLanguage;
    CCoolButton m_btnTaskbar;

    CSndHw* m_pSndHw = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    void OnLanguageChange();
    void OnColors();
    void OnSave();
    void OnLoad();
    void OnTaskbar();
    DECLARE_MESSAGE_MAP()

private:
    void FillLanguages();
    // The driver's version text; bFoundUnredirected tells whether it was found only with the
    // file-system redirection of 64-bit Windows turned off.
    CString DriverText(BOOL* pbFoundUnredirected);
    void FormatInfoControl(const CString& text);
};
