// CMenu: the framework's object of a menu, in this thread's menu map like windows in theirs.
#include "afx_state.h"

// The window system's menu loading, bound when the window system has it.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) __attribute__((weak));
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) __attribute__((weak));

AFX_BEGIN_NAMESPACE

using afx_detail::MenuMap;

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
    if (m_hMenu && MenuMap().LookupPermanent(m_hMenu) == this) DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) { return MenuMap().FromHandle(hMenu); }

CMenu* CMenu::FromHandlePermanent(HMENU hMenu) { return hMenu ? MenuMap().LookupPermanent(hMenu) : nullptr; }

void CMenu::DeleteTempMap() { MenuMap().DeleteTemporaries(); }

BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu || m_hMenu) return FALSE;
    MenuMap().SetPermanent(hMenu, this);
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU hMenu = m_hMenu;
    if (hMenu && MenuMap().LookupPermanent(hMenu) == this) MenuMap().RemoveHandle(hMenu);
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    HINSTANCE module = AfxFindResourceHandle(lpszResourceName, RT_MENU);
#ifdef _UNICODE
    HMENU menu = ::LoadMenuW ? ::LoadMenuW(module, lpszResourceName) : nullptr;
#else
    HMENU menu = ::LoadMenuA ? ::LoadMenuA(module, lpszResourceName) : nullptr;
#endif
    return Attach(menu);
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

AFX_END_NAMESPACE
