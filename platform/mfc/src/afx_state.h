// The framework's state. The library is loaded once per process (each process gets a copy of its
// own), so what is per process lives in plain globals here; what Windows keeps per thread (the
// handle maps, the message being handled, the window being created) is thread_local.
#pragma once

#include "afxhandlemap.h"
#include "afxwin.h"

AFX_BEGIN_NAMESPACE

namespace afx_detail {

struct ThreadState {
    MSG lastSentMsg{};           // the message being handled: Default, ReflectLastMsg
    CWnd* pWndInit = nullptr;    // bound to the next window created (AfxHookWindowCreate)
    HHOOK hHookCbt = nullptr;
    int nCreating = 0;           // creations under way (the hook is installed while one is)
    int nTempMapLock = 0;
    CWinThread* pThread = nullptr;
};
ThreadState& Thread();

CHandleMap<CWnd, HWND>& WindowMap();
CHandleMap<CMenu, HMENU>& MenuMap();

struct ProcessState {
    CWinApp* pApp = nullptr;
    HINSTANCE hInstance = nullptr;
    HINSTANCE hResource = nullptr;
    bool richEditLoaded = false;
};
ProcessState& Process();

// The program's module when the application has not said (tests without WinMain).
HINSTANCE ProgramInstance();

// The framework's window classes, registered on first use.
LPCTSTR DefaultWindowClass();
LPCTSTR FrameWindowClass();

// The framework's debug output line (TRACE).
void Trace(LPCTSTR text);

}  // namespace afx_detail

AFX_END_NAMESPACE
