// A program made of the skinned-control library's windows, for the hostile-messages test: a
// modeless skinned sheet with its own frame and a tray icon (as the mixer control panel runs in
// the tray), a page of every skinned control and a page of text, and the colour-scheme editor
// opened over the sheet when WM_HOST_OPEN_EDITOR is posted to it. "Exit" (164) ends the program.
#include "CoolButton.h"
#include "CoolColorButton.h"
#include "CoolColorDialog.h"
#include "CoolComboBox.h"
#include "CoolEdit.h"
#include "CoolListCtrl.h"
#include "CoolPropertySheet.h"
#include "CoolSliderCtrl.h"
#include "CoolStatic.h"
#include "CoolTabCtrl.h"
#include "host_ids.h"

namespace {

// Builds a modeless CCoolPropertySheet as the application's main window, with two property pages
// whose members DDX_Control binds to the dialog templates' controls. InitInstance adds the pages
// and sets the skin style and tray icon before Create, then stores the sheet in m_pMainWnd, so
// destroying the sheet ends the message loop. HostSheet handles two messages before the base
// window procedure: WM_HOST_OPEN_EDITOR runs the colour-scheme editor modally and returns its
// DoModal result, and the ID_HOST_EXIT command destroys the sheet.
class ControlsPage : public CCoolPropertyPage {
public:
    ControlsPage() : CCoolPropertyPage(IDD_HOST_CONTROLS) {}

    CCoolButton m_group, m_push, m_check, m_radio1, m_radio2;
    CCoolColorButton m_color;
    CCoolStatic m_label;
    CCoolComboBox m_combo;
    CCoolEdit m_edit;
    CCoolSliderCtrl m_slider;
    CCoolListCtrl m_list;
    CCoolTabCtrl m_tabs;
    CCoolStatusBarCtrl m_status;

protected:
    // Each id must name a control in the IDD_HOST_CONTROLS template.
    void DoDataExchange(CDataExchange* pDX) override {
        CCoolPropertyPage::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_HOST_GROUP, m_group);
        DDX_Control(pDX, IDC_HOST_PUSH, m_push);
        DDX_Control(pDX, IDC_HOST_CHECK, m_check);
        DDX_Control(pDX, IDC_HOST_RADIO1, m_radio1);
        DDX_Control(pDX, IDC_HOST_RADIO2, m_radio2);
        DDX_Control(pDX, IDC_HOST_COLOR, m_color);
        DDX_Control(pDX, IDC_HOST_LABEL, m_label);
        DDX_Control(pDX, IDC_HOST_COMBO, m_combo);
        DDX_Control(pDX, IDC_HOST_EDIT, m_edit);
        DDX_Control(pDX, IDC_HOST_SLIDER, m_slider);
        DDX_Control(pDX, IDC_HOST_LIST, m_list);
        DDX_Control(pDX, IDC_HOST_TABS, m_tabs);
        DDX_Control(pDX, IDC_HOST_STATUS, m_status);
    }
    BOOL OnInitDialog() override {
        // The base runs first so the members are bound before they are filled.
        CCoolPropertyPage::OnInitDialog();
        for (LPCTSTR item : {_T("First"), _T("Second"), _T("Third")}) {
            m_combo.AddString(item);
            // Inserting at GetItemCount appends, keeping the same order as the combo.
            m_list.InsertItem(m_list.GetItemCount(), item);
        }
        m_combo.SetCurSel(0);
        m_tabs.InsertItem(0, _T("One"));
        m_tabs.InsertItem(1, _T("Two"));
        m_slider.SetRange(0, 100, TRUE);
        m_edit.SetWindowText(_T("text"));
        // The text goes into pane 0 with no drawing flags.
        m_status.SetText(_T("Ready"), 0, 0);
        return TRUE;
    }
};

class TextPage : public CCoolPropertyPage {
public:
    TextPage() : CCoolPropertyPage(IDD_HOST_TEXT) {}
    CCoolStatic m_note;
    CCoolEdit m_name;

protected:
    // This page has no OnInitDialog, so its controls keep the template's text.
    void DoDataExchange(CDataExchange* pDX) override {
        CCoolPropertyPage::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_HOST_NOTE, m_note);
        DDX_Control(pDX, IDC_HOST_NAME, m_name);
    }
};

class HostSheet : public CCoolPropertySheet {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_HOST_OPEN_EDITOR) {
            // The editor is owned by the sheet. DoModal blocks inside the sheet's window procedure
            // until the editor closes.
            CCoolColorDialog editor(this);
            return editor.DoModal();
        }
        // lParam == 0 limits this to menu and accelerator commands, so a control's notification
        // with the same id is not taken for Exit.
        if (message == WM_COMMAND && LOWORD(wParam) == ID_HOST_EXIT && lParam == 0) {
            DestroyWindow();  // the main window: its end ends the program's loop
            return 0;
        }
        return CCoolPropertySheet::WindowProc(message, wParam, lParam);
    }
};

class HostApp : public CWinApp {
public:
    HostApp() : CWinApp(_T("SkinHost")) {}
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        m_sheet.AddPage(&m_controls);
        m_sheet.AddPage(&m_text);
        m_sheet.SetStyle(COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES | COOL_STYLE_OWNFRAME);
        m_sheet.SetTrayIcon(LoadStandardIcon(IDI_APPLICATION), IDR_HOST_TRAY);
        // Create has no parent. If it fails, InitInstance returns FALSE and the program ends.
        if (!m_sheet.Create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0)) return FALSE;
        m_sheet.SetWindowText(_T("Skin host"));
        m_pMainWnd = &m_sheet;
        return TRUE;
    }
    int ExitInstance() override {
        // The sheet is destroyed here only if its window still exists when the loop ends.
        if (m_sheet.m_hWnd) m_sheet.DestroyWindow();
        m_pMainWnd = nullptr;
        return CWinApp::ExitInstance();
    }

private:
    ControlsPage m_controls;
    TextPage m_text;
    // The pages are declared before the sheet, so the sheet, which holds pointers to them, is
    // destroyed first.
    HostSheet m_sheet;
};

// The single global CWinApp object the MFC start-up code runs.
HostApp theApp;

}  // namespace
