// The framework for window programs: windows (CWnd, CFrameWnd), menus, the application and its
// threads, and the helpers programs call (AfxGetApp, AfxMessageBox ...). The drawing, dialog and
// control classes follow at the end.
#pragma once

#include "afx.h"
#include "afxcoll.h"
#include "afxwnd.h"
#include "windows.h"
#include "wingdi.h"
#include "winuser.h"

// Framework command and window ids
#define ID_HELP 0xE146
#define ID_CONTEXT_HELP 0xE145
#define ID_DEFAULT_HELP 0xE147
#define ID_APP_EXIT 0xE141
#define ID_APP_ABOUT 0xE140
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDC_TAB_CONTROL 0x3020
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
#define AFX_IDP_NO_ERROR_AVAILABLE 0xF020

AFX_BEGIN_NAMESPACE

// ---- Menus ----
class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    HMENU m_hMenu = nullptr;

    CMenu() = default;
    // Destroys a menu still attached.
    ~CMenu() override;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    static CMenu* FromHandle(HMENU hMenu);
    static CMenu* FromHandlePermanent(HMENU hMenu);
    static void DeleteTempMap();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    // The menu resource nIDResource of the module that holds it.
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
    BOOL DestroyMenu();

    CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
    UINT GetMenuItemCount() const { return UINT(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr) {
        return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
        return UINT(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
    }
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
    UINT GetDefaultItem(UINT gmdiFlags, BOOL fByPos = FALSE) {
        return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
    }
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr) {
        return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxGetSafeHwnd(pWnd), lpRect);
    }
};

// ---- Threads and the application ----
class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};  // the message PumpMessage retrieved last (WM_QUIT's wParam is the exit code)

    CWinThread();
    ~CWinThread() override;

    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    // The message loop: idle work while the queue is empty, then messages until WM_QUIT; returns
    // ExitInstance's result.
    virtual int Run();
    // Retrieves one message into m_msgCur and dispatches it unless PreTranslateMessage took it;
    // FALSE for WM_QUIT.
    virtual BOOL PumpMessage();
    // Walks from the message's window up to the main window (CWnd::PreTranslateMessage of each).
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // lCount 0: command user interfaces of the main window; lCount 1: the temporary objects of the
    // handle maps are deleted. TRUE while there is more to do.
    virtual BOOL OnIdle(LONG lCount);
    // FALSE for messages that do not end idle time (mouse moves that did not move, WM_PAINT, the
    // caret's timer).
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);

protected:
    POINT m_ptCursorLast{-1, -1};
    UINT m_nMsgLast = 0;
};

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;
    // Once per argument, in order: the argument without a leading "/" or "-" with bFlag TRUE, or
    // as it stands; bLast for the last one.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

protected:
    void ParseParamFlag(LPCTSTR pszParam);
    void ParseParamNotFlag(LPCTSTR pszParam);
    void ParseLast(BOOL bLast);
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCTSTR m_pszAppName = nullptr;  // the program's name: the constructor's, else string AFX_IDS_APP_TITLE, else the module's
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;

    // The one application object of the program, built before WinMain.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);

    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }
    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCE(nIDResource)); }
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursor(nullptr, lpszCursorName); }

    // The help command (ID_HELP): records the request for the help file.
    void OnHelp();
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = 0x0001 /* HELP_CONTEXT */);
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
    CString m_strExeName;
};

// ---- Frame windows ----
class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    // x and y CW_USEDEFAULT: the window system places and sizes the window.
    static const CRect rectDefault;
    UINT m_nIDLastMessage = 0;
    UINT m_nIDTracking = 0;

    CFrameWnd() = default;
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, void* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Frames live on the heap: the object deletes itself once its window is gone.
    void PostNcDestroy() override;
    // The status-bar text of command nID: string nID up to its first newline.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // The descendant with id AFX_IDW_STATUS_BAR among the permanent objects, or null.
    virtual CWnd* GetMessageBar();

    // The frame first, then the thread (the application) for commands nobody in the frame takes.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    void OnClose();

    DECLARE_MESSAGE_MAP()

private:
    CString m_strTitle;
    HMENU m_hMenuDefault = nullptr;
};

// ---- The program's framework state ----
CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The module that holds resource lpszName of lpszType: the resource module, else the program.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
LPCTSTR AfxGetAppName();
void AfxPostQuitMessage(int nExitCode);
// The temporary objects of this thread's handle maps are deleted when the last lock goes (and
// bDeleteTemps); CWinThread::OnIdle does it while no lock is held.
void AfxLockTempMaps();
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);

// The framework's WinMain: the application object's InitApplication, InitInstance, Run (or, when
// InitInstance fails, ExitInstance) make the program's exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
void AfxWinTerm();

// ---- Messages and strings ----
// A message box owned by GetSafeOwner's window, captioned with the program's name.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));
// Loads string nID from the module that holds it; the length, 0 (and an empty buffer) without one.
int AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf = 256);
// Loads "riched20.dll", the rich edit control's module, once per process.
BOOL AfxInitRichEdit2();

namespace afx_detail {
// ParseCommandLine of a given command line (the program's name first).
void ParseCommandLine(LPCWSTR commandLine, CCommandLineInfo& rCmdInfo);
}  // namespace afx_detail

// Window classes: the framework's own, registered on first use.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);

AFX_END_NAMESPACE

// The drawing, dialog and control classes.
#include "afxgdi.h"
#include "afxdialog.h"
#include "afxctrls.h"
