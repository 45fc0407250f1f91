#include "asio_cpl_app.h"

#include "asio_cpl_dlg.h"

BEGIN_MESSAGE_MAP(CASIOCplApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CASIOCplApp theApp;

// The dialog is the main window while it runs; its result is not used. FALSE: no message loop
// follows, the program ends when the dialog closes (with the code of a quit posted meanwhile).
BOOL CASIOCplApp::InitInstance() {
    CWinApp::InitInstance();
    CASIOCplDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
