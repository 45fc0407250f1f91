// The window's drawing members (GetDC, BeginPaint, fonts) and the window DC classes.
#include "afxwin.h"

// Gives windows their device contexts. CPaintDC, CClientDC and CWindowDC each take a DC from the
// window in their constructor and attach it; their destructor detaches it and hands it back
// through EndPaint or ReleaseDC. The CWnd members instead return CDC objects found by
// CDC::FromHandle over the raw handle, and the caller releases them with ReleaseDC. Fonts pass to
// and from the window as WM_SETFONT and WM_GETFONT messages.
AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// A null DC becomes a thrown resource exception, so no DC class is built around a missing handle.
HDC Required(HDC dc) {
    if (!dc) AfxThrowResourceException();
    return dc;
}

}  // namespace

CPaintDC::CPaintDC(CWnd* window) : m_ps{}, m_hWnd(window->m_hWnd) {
    Attach(Required(::BeginPaint(m_hWnd, &m_ps)));
}
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(AfxGetSafeHwnd(window)) { Attach(Required(::GetDC(m_hWnd))); }
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* window) : m_hWnd(AfxGetSafeHwnd(window)) { Attach(Required(::GetWindowDC(m_hWnd))); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return ::ReleaseDC(m_hWnd, dc ? dc->m_hDC : nullptr); }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT paint) { return CDC::FromHandle(::BeginPaint(m_hWnd, paint)); }
void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}
// The window's own scroll bars are no controls: a window has no scroll-bar control of its own.
CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }
CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

AFX_END_NAMESPACE
