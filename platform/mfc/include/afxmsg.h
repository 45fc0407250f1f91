// The window-message entries of message maps: each names the handler the framework gives the
// message to and unpacks wParam and lParam into the handler's arguments.
#pragma once

#include "afxmsgmap.h"

#ifndef WM_CTLCOLOR
// The guard lets a definition made earlier, by a platform header, take precedence over this one,
// so every colour entry below uses whichever value was defined first.
#define WM_CTLCOLOR 0x0019  // the framework's one colour request for every WM_CTLCOLOR* message
#endif

// The colour request as the framework routes it: WM_CTLCOLOR with this record in lParam.
struct AFX_CTLCOLOR {
    // The control asking for its colours; ON_WM_CTLCOLOR passes it to the handler as a CWnd
    // through AFX_WND_ARG.
    HWND hWnd;
    // The device context the control will paint with; handlers usually set its text and background
    // colours before returning a brush.
    HDC hDC;
    // Stored as an offset, so a WM_CTLCOLORMSGBOX request carries 0 and each other kind carries
    // its distance from that message.
    UINT nCtlType;  // WM_CTLCOLORxxx - WM_CTLCOLORMSGBOX
};

// Expands to an expression over `call`, so it compiles only inside an entry body where that local
// exists; it hands the whole lParam to CPoint's LPARAM constructor instead of splitting the words
// by hand.
#define AFX_POINT_ARG CPoint(call.lParam)
// lParam and wParam are integer types, so the handle needs a reinterpret_cast before the CWnd
// lookup; like AFX_POINT_ARG it is meant for use inside entry bodies.
#define AFX_WND_ARG(handle) CWnd::FromHandle(reinterpret_cast<HWND>(handle))
// The CDC returned may be a temporary made for the handle and deleted at idle time with the
// thread's other temporary GDI objects, so a handler must not keep the pointer after it returns.
#define AFX_DC_ARG(handle) CDC::FromHandle(reinterpret_cast<HDC>(handle))

// The handler's int becomes the message result unchanged; for example OnCreate returning -1 stores
// -1 in call.result, which makes window creation fail, while 0 lets it go on.
#define ON_WM_CREATE()                                                                                    \
    AFX_WM_ENTRY(WM_CREATE, call.result = (self->*AFX_HANDLER(int (CWnd::*)(LPCREATESTRUCT), &ThisClass::OnCreate))( \
                                              reinterpret_cast<LPCREATESTRUCT>(call.lParam));             \
                 return TRUE;)
// The BOOL from OnNcCreate is the message result, so returning FALSE stops the window from being
// created before WM_CREATE is ever sent.
#define ON_WM_NCCREATE()                                                                                       \
    AFX_WM_ENTRY(WM_NCCREATE, call.result = (self->*AFX_HANDLER(BOOL (CWnd::*)(LPCREATESTRUCT), &ThisClass::OnNcCreate))( \
                                                reinterpret_cast<LPCREATESTRUCT>(call.lParam));                \
                 return TRUE;)
// Shared by handlers that take nothing and return nothing: the result is fixed at 0, and `fn` is
// named through ThisClass so each map binds the member of the class that declares it.
#define AFX_WM_NOARGS(message, fn) \
    AFX_WM_ENTRY(message, (self->*AFX_HANDLER(void (CWnd::*)(), &ThisClass::fn))(); call.result = 0; return TRUE;)
#define ON_WM_DESTROY() AFX_WM_NOARGS(WM_DESTROY, OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_NOARGS(WM_NCDESTROY, OnNcDestroy)
// OnPaint is expected to validate the update region itself, for example through a CPaintDC; the
// entry only reports the message handled.
#define ON_WM_PAINT() AFX_WM_NOARGS(WM_PAINT, OnPaint)
#define ON_WM_NCPAINT() AFX_WM_NOARGS(WM_NCPAINT, OnNcPaint)
#define ON_WM_CLOSE() AFX_WM_NOARGS(WM_CLOSE, OnClose)
#define ON_WM_CANCELMODE() AFX_WM_NOARGS(WM_CANCELMODE, OnCancelMode)
#define ON_WM_SYSCOLORCHANGE() AFX_WM_NOARGS(WM_SYSCOLORCHANGE, OnSysColorChange)
// Windows sends WM_MOUSELEAVE only after the window has asked for it with TrackMouseEvent, so this
// entry stays silent until then.
#define ON_WM_MOUSELEAVE() AFX_WM_NOARGS(WM_MOUSELEAVE, OnMouseLeave)
// wParam carries the HDC to erase with; the handler's BOOL becomes the result, and nonzero tells
// Windows the background is already erased.
#define ON_WM_ERASEBKGND()                                                                               \
    AFX_WM_ENTRY(WM_ERASEBKGND, call.result = (self->*AFX_HANDLER(BOOL (CWnd::*)(CDC*), &ThisClass::OnEraseBkgnd))( \
                                                  AFX_DC_ARG(call.wParam));                              \
                 return TRUE;)
// Same unpacking as ON_WM_ERASEBKGND, but the handler returns nothing and the result is fixed at
// 0.
#define ON_WM_ICONERASEBKGND()                                                                           \
    AFX_WM_ENTRY(WM_ICONERASEBKGND, (self->*AFX_HANDLER(void (CWnd::*)(CDC*), &ThisClass::OnIconEraseBkgnd))( \
                                        AFX_DC_ARG(call.wParam));                                        \
                 call.result = 0; return TRUE;)
// wParam is the sizing type; lParam packs the new client width in its low word and height in its
// high word, so 0x00C80140 gives cx 320 and cy 200.
#define ON_WM_SIZE()                                                                                     \
    AFX_WM_ENTRY(WM_SIZE, (self->*AFX_HANDLER(void (CWnd::*)(UINT, int, int), &ThisClass::OnSize))(      \
                              UINT(call.wParam), short(LOWORD(call.lParam)), short(HIWORD(call.lParam))); \
                 call.result = 0; return TRUE;)
// The short casts make each word signed: a client origin ten pixels left of the screen arrives as
// low word 0xFFF6 and reaches OnMove as -10, not 65526.
#define ON_WM_MOVE()                                                                                        \
    AFX_WM_ENTRY(WM_MOVE, (self->*AFX_HANDLER(void (CWnd::*)(int, int), &ThisClass::OnMove))(               \
                              short(LOWORD(call.lParam)), short(HIWORD(call.lParam)));                     \
                 call.result = 0; return TRUE;)
// wParam is nonzero when the window was enabled and zero when it was disabled.
#define ON_WM_ENABLE() \
    AFX_WM_ENTRY(WM_ENABLE, (self->*AFX_HANDLER(void (CWnd::*)(BOOL), &ThisClass::OnEnable))(BOOL(call.wParam)); \
                 call.result = 0; return TRUE;)
// For focus messages wParam holds the other window involved, the one losing or gaining focus,
// which may be none.
#define AFX_WM_WND(message, fn)                                                                        \
    AFX_WM_ENTRY(message, (self->*AFX_HANDLER(void (CWnd::*)(CWnd*), &ThisClass::fn))(AFX_WND_ARG(call.wParam)); \
                 call.result = 0; return TRUE;)
#define ON_WM_SETFOCUS() AFX_WM_WND(WM_SETFOCUS, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_WND(WM_KILLFOCUS, OnKillFocus)
// Unlike the focus entries, the window gaining capture comes from lParam, not wParam.
#define ON_WM_CAPTURECHANGED() \
    AFX_WM_ENTRY(WM_CAPTURECHANGED, (self->*AFX_HANDLER(void (CWnd::*)(CWnd*), &ThisClass::OnCaptureChanged))( \
                                        AFX_WND_ARG(call.lParam)); \
                 call.result = 0; return TRUE;)
// wParam carries the key and button state flags; the point comes from lParam in client coordinates
// for the client-area messages below.
#define AFX_WM_MOUSE(message, fn)                                                                     \
    AFX_WM_ENTRY(message, (self->*AFX_HANDLER(void (CWnd::*)(UINT, CPoint), &ThisClass::fn))(UINT(call.wParam), \
                                                                                          AFX_POINT_ARG); \
                 call.result = 0; return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// For the non-client mouse messages wParam is a hit-test code rather than key flags, and the point
// is in screen coordinates.
#define ON_WM_NCMOUSEMOVE() AFX_WM_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_WM_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_WM_MOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_WM_MOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
// The low word of wParam holds the key flags and the high word the wheel delta, kept signed by the
// short cast: one notch toward the user arrives as 0xFF88 and reaches the handler as -120; the
// handler's BOOL becomes the result.
#define ON_WM_MOUSEWHEEL()                                                                                  \
    AFX_WM_ENTRY(WM_MOUSEWHEEL,                                                                            \
                 call.result = (self->*AFX_HANDLER(BOOL (CWnd::*)(UINT, short, CPoint), &ThisClass::OnMouseWheel))( \
                     UINT(LOWORD(call.wParam)), short(HIWORD(call.wParam)), AFX_POINT_ARG);                 \
                 return TRUE;)
// The handler's LRESULT is returned as the hit-test code, such as HTCLIENT or HTCAPTION, without
// any translation.
#define ON_WM_NCHITTEST() \
    AFX_WM_ENTRY(WM_NCHITTEST, call.result = (self->*AFX_HANDLER(LRESULT (CWnd::*)(CPoint), &ThisClass::OnNcHitTest))( \
                                   AFX_POINT_ARG); \
                 return TRUE;)
// wParam is the virtual key or character code; lParam splits into the repeat count in its low word
// and the scan code and state flags in its high word, so 0x001E0001 gives a count of 1 and flags
// 0x001E.
#define AFX_WM_KEY(message, fn)                                                                          \
    AFX_WM_ENTRY(message, (self->*AFX_HANDLER(void (CWnd::*)(UINT, UINT, UINT), &ThisClass::fn))(         \
                              UINT(call.wParam), UINT(LOWORD(call.lParam)), UINT(HIWORD(call.lParam)));  \
                 call.result = 0; return TRUE;)
#define ON_WM_KEYDOWN() AFX_WM_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_KEY(WM_KEYUP, OnKeyUp)
// For WM_CHAR the first argument is the translated character rather than a virtual key; the other
// two arguments unpack the same way.
#define ON_WM_CHAR() AFX_WM_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WM_KEY(WM_SYSCHAR, OnSysChar)
// OnGetDlgCode's UINT is widened into the result, telling the dialog manager which keys the
// control wants to receive itself.
#define ON_WM_GETDLGCODE() \
    AFX_WM_ENTRY(WM_GETDLGCODE, call.result = (self->*AFX_HANDLER(UINT (CWnd::*)(), &ThisClass::OnGetDlgCode))(); \
                 return TRUE;)
// Every WM_CTLCOLOR* message arrives here as WM_CTLCOLOR (see AFX_CTLCOLOR).
#define ON_WM_CTLCOLOR()                                                                                   \
    AFX_WM_ENTRY(WM_CTLCOLOR, {                                                                            \
        auto* c = reinterpret_cast<AFX_CTLCOLOR*>(call.lParam);                                            \
        call.result = reinterpret_cast<LRESULT>(                                                           \
            (self->*AFX_HANDLER(HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), &ThisClass::OnCtlColor))(              \
                AFX_DC_ARG(c->hDC), AFX_WND_ARG(c->hWnd), c->nCtlType));                                    \
        return TRUE;                                                                                       \
    })
// The low word of wParam is the scroll request; the position goes through short before UINT, so a
// high word of 0xFFFF arrives as 0xFFFFFFFF, not 65535.
#define AFX_WM_SCROLL(message, fn)                                                                            \
    AFX_WM_ENTRY(message, (self->*AFX_HANDLER(void (CWnd::*)(UINT, UINT, CScrollBar*), &ThisClass::fn))(        \
                              UINT(LOWORD(call.wParam)), UINT(short(HIWORD(call.wParam))),                    \
                              reinterpret_cast<CScrollBar*>(AFX_WND_ARG(call.lParam)));                       \
                 call.result = 0; return TRUE;)
#define ON_WM_HSCROLL() AFX_WM_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_WM_SCROLL(WM_VSCROLL, OnVScroll)
// The cursor handle from the handler is cast back into the LRESULT that Windows reads.
#define ON_WM_QUERYDRAGICON()                                                                                 \
    AFX_WM_ENTRY(WM_QUERYDRAGICON, call.result = reinterpret_cast<LRESULT>(                                  \
                                       (self->*AFX_HANDLER(HCURSOR (CWnd::*)(), &ThisClass::OnQueryDragIcon))()); \
                 return TRUE;)
// wParam is the identifier that was given when the timer was set, so one handler can tell several
// timers apart.
#define ON_WM_TIMER() \
    AFX_WM_ENTRY(WM_TIMER, (self->*AFX_HANDLER(void (CWnd::*)(UINT_PTR), &ThisClass::OnTimer))(UINT_PTR(call.wParam)); \
                 call.result = 0; return TRUE;)
// wParam says whether the window is being shown; lParam gives the status code, which is 0 when the
// call came from ShowWindow.
#define ON_WM_SHOWWINDOW()                                                                                   \
    AFX_WM_ENTRY(WM_SHOWWINDOW, (self->*AFX_HANDLER(void (CWnd::*)(BOOL, UINT), &ThisClass::OnShowWindow))(   \
                                    BOOL(call.wParam), UINT(call.lParam));                                   \
                 call.result = 0; return TRUE;)
// The whole wParam is passed on as the command, and lParam holds the cursor position for commands
// chosen with the mouse; the result is fixed at 0.
#define ON_WM_SYSCOMMAND()                                                                                  \
    AFX_WM_ENTRY(WM_SYSCOMMAND, (self->*AFX_HANDLER(void (CWnd::*)(UINT, LPARAM), &ThisClass::OnSysCommand))( \
                                    UINT(call.wParam), call.lParam);                                        \
                 call.result = 0; return TRUE;)
// wParam is the window that was right-clicked and the point is in screen coordinates; a menu
// requested from the keyboard comes with the point (-1, -1).
#define ON_WM_CONTEXTMENU()                                                                                   \
    AFX_WM_ENTRY(WM_CONTEXTMENU, (self->*AFX_HANDLER(void (CWnd::*)(CWnd*, CPoint), &ThisClass::OnContextMenu))( \
                                     AFX_WND_ARG(call.wParam), AFX_POINT_ARG);                                \
                 call.result = 0; return TRUE;)
// wParam is the identifier of the owner-drawn control; the result is always TRUE, whatever the
// handler does.
#define ON_WM_DRAWITEM()                                                                                      \
    AFX_WM_ENTRY(WM_DRAWITEM, (self->*AFX_HANDLER(void (CWnd::*)(int, LPDRAWITEMSTRUCT), &ThisClass::OnDrawItem))( \
                                  int(call.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam));         \
                 call.result = TRUE; return TRUE;)
// The handler fills the sizes in the MEASUREITEMSTRUCT in place, and the result is always TRUE.
#define ON_WM_MEASUREITEM()                                                                                     \
    AFX_WM_ENTRY(WM_MEASUREITEM,                                                                               \
                 (self->*AFX_HANDLER(void (CWnd::*)(int, LPMEASUREITEMSTRUCT), &ThisClass::OnMeasureItem))(     \
                     int(call.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(call.lParam));                     \
                 call.result = TRUE; return TRUE;)
// The low word is sign-extended through short, so a hit-test code stored as 0xFFFE (HTERROR)
// reaches the handler as 0xFFFFFFFE; the high word is the mouse message that caused the request.
#define ON_WM_SETCURSOR()                                                                                    \
    AFX_WM_ENTRY(WM_SETCURSOR,                                                                               \
                 call.result = (self->*AFX_HANDLER(BOOL (CWnd::*)(CWnd*, UINT, UINT), &ThisClass::OnSetCursor))( \
                     AFX_WND_ARG(call.wParam), UINT(short(LOWORD(call.lParam))), UINT(HIWORD(call.lParam)));  \
                 return TRUE;)
// wParam says whether the caption should be drawn active; the handler's BOOL becomes the result,
// and FALSE can block deactivation.
#define ON_WM_NCACTIVATE() \
    AFX_WM_ENTRY(WM_NCACTIVATE, call.result = (self->*AFX_HANDLER(BOOL (CWnd::*)(BOOL), &ThisClass::OnNcActivate))( \
                                    BOOL(call.wParam)); \
                 return TRUE;)
// The low word of wParam is the activation state and the high word is nonzero when the window is
// minimized; lParam is the other window in the change.
#define ON_WM_ACTIVATE()                                                                                       \
    AFX_WM_ENTRY(WM_ACTIVATE, (self->*AFX_HANDLER(void (CWnd::*)(UINT, CWnd*, BOOL), &ThisClass::OnActivate))(  \
                                  UINT(LOWORD(call.wParam)), AFX_WND_ARG(call.lParam), BOOL(HIWORD(call.wParam))); \
                 call.result = 0; return TRUE;)
// wParam is nonzero when the application is being activated; lParam is the thread identifier of
// the other application.
#define ON_WM_ACTIVATEAPP()                                                                                  \
    AFX_WM_ENTRY(WM_ACTIVATEAPP, (self->*AFX_HANDLER(void (CWnd::*)(BOOL, DWORD), &ThisClass::OnActivateApp))( \
                                     BOOL(call.wParam), DWORD(call.lParam));                                 \
                 call.result = 0; return TRUE;)
// wParam is the top-level parent window; the low word of lParam is the hit-test code and the high
// word the mouse message, and the handler's int, such as MA_NOACTIVATE, becomes the result.
#define ON_WM_MOUSEACTIVATE()                                                                                  \
    AFX_WM_ENTRY(WM_MOUSEACTIVATE,                                                                             \
                 call.result = (self->*AFX_HANDLER(int (CWnd::*)(CWnd*, UINT, UINT), &ThisClass::OnMouseActivate))( \
                     AFX_WND_ARG(call.wParam), UINT(LOWORD(call.lParam)), UINT(HIWORD(call.lParam)));           \
                 return TRUE;)
// The handler edits the MINMAXINFO in place; Windows reads back the sizes once the entry returns
// 0.
#define ON_WM_GETMINMAXINFO()                                                                                  \
    AFX_WM_ENTRY(WM_GETMINMAXINFO, (self->*AFX_HANDLER(void (CWnd::*)(MINMAXINFO*), &ThisClass::OnGetMinMaxInfo))( \
                                       reinterpret_cast<MINMAXINFO*>(call.lParam));                            \
                 call.result = 0; return TRUE;)
// Both messages pass the same WINDOWPOS record; during WM_WINDOWPOSCHANGING the handler may edit
// it to change the move or resize still to come.
#define AFX_WM_WINDOWPOS(message, fn)                                                                        \
    AFX_WM_ENTRY(message, (self->*AFX_HANDLER(void (CWnd::*)(WINDOWPOS*), &ThisClass::fn))(                   \
                              reinterpret_cast<WINDOWPOS*>(call.lParam));                                    \
                 call.result = 0; return TRUE;)
#define ON_WM_WINDOWPOSCHANGING() AFX_WM_WINDOWPOS(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() AFX_WM_WINDOWPOS(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
// wParam says whether lParam points to an NCCALCSIZE_PARAMS; the handler adjusts the rectangles in
// place, and the result is always 0.
#define ON_WM_NCCALCSIZE()                                                                                     \
    AFX_WM_ENTRY(WM_NCCALCSIZE,                                                                               \
                 (self->*AFX_HANDLER(void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), &ThisClass::OnNcCalcSize))(     \
                     BOOL(call.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(call.lParam));                    \
                 call.result = 0; return TRUE;)
// Only the low word of wParam, the event, reaches the handler; the high word of wParam is dropped,
// and lParam is passed through whole.
#define ON_WM_PARENTNOTIFY()                                                                                  \
    AFX_WM_ENTRY(WM_PARENTNOTIFY, (self->*AFX_HANDLER(void (CWnd::*)(UINT, LPARAM), &ThisClass::OnParentNotify))( \
                                      UINT(LOWORD(call.wParam)), call.lParam);                                 \
                 call.result = 0; return TRUE;)
// wParam is the popup menu, which becomes a CMenu through CMenu::FromHandle; the low word of
// lParam is its position and the high word is nonzero for the window menu.
#define ON_WM_INITMENUPOPUP()                                                                                   \
    AFX_WM_ENTRY(WM_INITMENUPOPUP,                                                                             \
                 (self->*AFX_HANDLER(void (CWnd::*)(CMenu*, UINT, BOOL), &ThisClass::OnInitMenuPopup))(         \
                     CMenu::FromHandle(reinterpret_cast<HMENU>(call.wParam)), UINT(LOWORD(call.lParam)),       \
                     BOOL(HIWORD(call.lParam)));                                                               \
                 call.result = 0; return TRUE;)
// The low word of wParam is the item identifier or popup index and the high word its flags; the
// menu handle in lParam is passed as a raw HMENU, not wrapped.
#define ON_WM_MENUSELECT()                                                                                       \
    AFX_WM_ENTRY(WM_MENUSELECT, (self->*AFX_HANDLER(void (CWnd::*)(UINT, UINT, HMENU), &ThisClass::OnMenuSelect))( \
                                    UINT(LOWORD(call.wParam)), UINT(HIWORD(call.wParam)),                        \
                                    reinterpret_cast<HMENU>(call.lParam));                                       \
                 call.result = 0; return TRUE;)
// wParam is the device event and lParam its data; the handler's BOOL becomes the result, which
// lets a handler refuse a query event.
#define ON_WM_DEVICECHANGE()                                                                                  \
    AFX_WM_ENTRY(WM_DEVICECHANGE,                                                                            \
                 call.result = (self->*AFX_HANDLER(BOOL (CWnd::*)(UINT, DWORD_PTR), &ThisClass::OnDeviceChange))( \
                     UINT(call.wParam), DWORD_PTR(call.lParam));                                             \
                 return TRUE;)

// ---- Messages reflected to the control that caused them ----
// NULL from the handler leaves the colour to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                                                      \
    AFX_WM_ENTRY(WM_CTLCOLOR + WM_REFLECT_BASE, {                                                     \
        auto* c = reinterpret_cast<AFX_CTLCOLOR*>(call.lParam);                                       \
        HBRUSH brush = (self->*AFX_HANDLER(HBRUSH (CWnd::*)(CDC*, UINT), &ThisClass::CtlColor))(       \
            AFX_DC_ARG(c->hDC), c->nCtlType);                                                         \
        call.result = reinterpret_cast<LRESULT>(brush);                                               \
        return brush != nullptr;                                                                      \
    })
// The parent's WM_DRAWITEM is sent back to the control at WM_REFLECT_BASE above its number, so the
// control draws itself; no control identifier is passed, and the result is always TRUE.
#define ON_WM_DRAWITEM_REFLECT()                                                                         \
    AFX_WM_ENTRY(WM_DRAWITEM + WM_REFLECT_BASE,                                                         \
                 (self->*AFX_HANDLER(void (CWnd::*)(LPDRAWITEMSTRUCT), &ThisClass::DrawItem))(           \
                     reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam));                                   \
                 call.result = TRUE; return TRUE;)
// Reflected like ON_WM_DRAWITEM_REFLECT: the control fills its own MEASUREITEMSTRUCT, and the
// result is always TRUE.
#define ON_WM_MEASUREITEM_REFLECT()                                                                      \
    AFX_WM_ENTRY(WM_MEASUREITEM + WM_REFLECT_BASE,                                                      \
                 (self->*AFX_HANDLER(void (CWnd::*)(LPMEASUREITEMSTRUCT), &ThisClass::MeasureItem))(     \
                     reinterpret_cast<LPMEASUREITEMSTRUCT>(call.lParam));                                \
                 call.result = TRUE; return TRUE;)
// Unpacks wParam as AFX_WM_SCROLL does, with the same sign extension of the position, but passes
// no scroll-bar argument, since the control receiving it is the scroll bar.
#define AFX_WM_SCROLL_REFLECT(message, fn)                                                             \
    AFX_WM_ENTRY(message + WM_REFLECT_BASE, (self->*AFX_HANDLER(void (CWnd::*)(UINT, UINT), &ThisClass::fn))( \
                                                UINT(LOWORD(call.wParam)), UINT(short(HIWORD(call.wParam)))); \
                 call.result = 0; return TRUE;)
#define ON_WM_HSCROLL_REFLECT() AFX_WM_SCROLL_REFLECT(WM_HSCROLL, HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_WM_SCROLL_REFLECT(WM_VSCROLL, VScroll)

// ---- Any message ----
#define ON_MESSAGE(message, memberFxn)                                                                  \
    AFX_WM_ENTRY(message, call.result = (self->*AFX_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn))( \
                              call.wParam, call.lParam);                                                \
                 return TRUE;)
// `nMessageVariable` holds the number RegisterWindowMessage gave.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                           \
    AFX_MSG_ENTRY(0xC000, 0, 0, 0, &nMessageVariable,                                                \
                  call.result = (self->*AFX_HANDLER(LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn))(   \
                      call.wParam, call.lParam);                                                     \
                  return TRUE;)
