// The framework's window classes: its own two, registered on first use with the window system's
// default procedure (the framework subclasses each window as it is created), and the generated
// classes of AfxRegisterWndClass.
#include <deque>

#include "afx_state.h"

AFX_BEGIN_NAMESPACE

namespace {

BOOL Register(LPCTSTR name, UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name;
    return AfxRegisterClass(&wc);
}

}  // namespace

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
    WNDCLASS existing;
    if (::GetClassInfo(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
    return ::RegisterClass(lpWndClass) != 0;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::deque<CString> names;  // the names handed out stay valid for the process
    CString name;
    name.Format(_T("Afx:%p:%x:%p:%p:%p"), static_cast<void*>(AfxGetInstanceHandle()), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    for (const CString& known : names)
        if (known == name) return known;
    if (!Register(name, nClassStyle, hCursor, hbrBackground, hIcon)) return nullptr;
    names.push_back(name);
    return names.back();
}

namespace afx_detail {

// Registered again whenever missing: the window system may have been started anew (tests).
LPCTSTR DefaultWindowClass() {
    const BOOL registered =
        Register(_T("AfxWnd"), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
    return registered ? _T("AfxWnd") : nullptr;
}

LPCTSTR FrameWindowClass() {
    const BOOL registered =
        Register(_T("AfxFrameOrView"), CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW),
                 reinterpret_cast<HBRUSH>(UINT_PTR(COLOR_WINDOW + 1)), ::LoadIconW(nullptr, IDI_APPLICATION));
    return registered ? _T("AfxFrameOrView") : nullptr;
}

}  // namespace afx_detail

AFX_END_NAMESPACE
