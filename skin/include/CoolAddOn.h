// The skin add-on: the second base of every skinned window. It holds the palette of twelve colours
// (seven of them derived as shades of the other five), the style flags, the light position of
// gradients, the anchor layout record, the opacity values and the hover help text, and it owns the
// library-wide resources (two fonts and SetLayeredWindowAttributes bound by name). It has no
// window of its own: a change is reported to the window through the virtual OnSkinChanged.
#pragma once

#include "afxwin.h"

// The transparent key colour of the whole library: pixels of this colour are never drawn.
#define COOL_TRANSPARENT_KEY RGB(5, 0, 5)

// The skin messages that skinned windows pass between parents and children.
#define WM_COOL_SETCOLOR 0x0500     // wParam palette index, lParam COLORREF
#define WM_COOL_GETCOLOR 0x0501     // wParam palette index, lParam COLORREF*
#define WM_COOL_SETLIGHTPOS 0x0502  // lParam POINT* in the receiver's client coordinates
#define WM_COOL_SETSTYLE 0x0504     // lParam external style flags
#define WM_COOL_GETSTYLE 0x0505     // lParam DWORD*
#define WM_COOL_RESETCOLORS 0x0506
#define WM_COOL_GETBKBITMAP 0x050E  // lParam CBitmap**
#define WM_COOL_GETBKRECT 0x050F    // lParam RECT* (screen coordinates)
#define WM_COOL_GETLAYOUT 0x0511    // lParam CoolAnchorInfo*
#define WM_COOL_TRAYNOTIFY 0x0514   // wParam tray icon id, lParam mouse message

// External style flags: the form in which styles travel between windows and are stored.
#define COOL_STYLE_REFLECTIONS 0x01
#define COOL_STYLE_EMBOSSED 0x04
#define COOL_STYLE_AUTOSHADES 0x08
#define COOL_STYLE_OWNFRAME 0x10
#define COOL_STYLE_NOCAPTION 0x20

// Internal flag word of the add-on.
#define COOL_FLAG_FLAT 0x01
#define COOL_FLAG_EMBOSSED 0x02
#define COOL_FLAG_AUTOSHADES 0x04
#define COOL_FLAG_OWNFRAME 0x08
#define COOL_FLAG_NOCAPTION 0x10
#define COOL_FLAG_HELPNOTOWNED 0x20
#define COOL_FLAG_VARIANT_SHIFT 6
#define COOL_FLAG_VARIANT_MASK 0xC0

// Palette indexes.
#define COOLCOLOR_BACKGROUND 0
#define COOLCOLOR_LIGHT 1
#define COOLCOLOR_SHADOW 2
#define COOLCOLOR_STATIC_DARK 3
#define COOLCOLOR_STATIC 4
#define COOLCOLOR_STATIC_LIGHT 5
#define COOLCOLOR_STATIC_BRIGHT 6
#define COOLCOLOR_TEXT_HOT 7
#define COOLCOLOR_TEXT 8
#define COOLCOLOR_TEXT_DISABLED 9
#define COOLCOLOR_PEAK_LOW 10
#define COOLCOLOR_PEAK_HIGH 11
#define COOLCOLOR_COUNT 12

// Anchor flags.
#define COOL_ANCHOR_LEFT 0x01
#define COOL_ANCHOR_TOP 0x02
#define COOL_ANCHOR_RIGHT 0x04
#define COOL_ANCHOR_BOTTOM 0x08
#define COOL_ANCHOR_KEEPHEIGHT 0x10
#define COOL_ANCHOR_KEEPWIDTH 0x20
#define COOL_ANCHOR_UNMEASURED 0x80000000u

// The anchor layout record, copied whole between windows by WM_COOL_GETLAYOUT.
struct CoolAnchorInfo {
    DWORD dwFlags;
    int nLeft;    // left edge from the parent's client left edge
    int nRight;   // parent's client right minus the right edge
    int nTop;     // top edge from the parent's client top edge
    int nBottom;  // parent's client bottom minus the bottom edge
    int nWidth;
    int nHeight;
};
static_assert(sizeof(CoolAnchorInfo) == 28, "CoolAnchorInfo is an interface between windows");

using PFN_SetLayeredWindowAttributes = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

class CCoolAddOn {
public:
    CCoolAddOn();
    virtual ~CCoolAddOn();
    CCoolAddOn(const CCoolAddOn&) = delete;
    CCoolAddOn& operator=(const CCoolAddOn&) = delete;

    // nIndex above 11 stores nothing; OnSkinChanged is called in any case.
    virtual void SetColor(UINT nIndex, COLORREF cr);
    virtual void SetStyle(DWORD dwStyle);
    // The add-on itself has no variants: FALSE, nothing changes.
    virtual BOOL SetVariant(UINT nVariant);
    virtual BOOL GetBackgroundBitmap(CBitmap** ppBitmap);
    virtual BOOL GetBackgroundRect(RECT* pRect);
    virtual BOOL SetAlpha(BYTE nAlpha);
    virtual void OnSkinChanged();

    void GetColor(UINT nIndex, COLORREF* pcr) const;
    // Each channel scaled by f and rounded; what one channel gains over 255 brightens the others.
    static COLORREF Shade(COLORREF cr, float f);
    void SetLightPos(const POINT* ppt);
    POINT* GetLightPos(POINT* ppt) const;
    DWORD GetStyle(DWORD* pdwStyle) const;
    void ResetToSystemColors();
    BOOL IsTranslucent() const;
    UINT GetVariant() const { return (m_dwFlags & COOL_FLAG_VARIANT_MASK) >> COOL_FLAG_VARIANT_SHIFT; }

    // The palette colour nIndex (0..11).
    COLORREF Color(UINT nIndex) const { return m_crColors[nIndex]; }
    BOOL IsFlat() const { return (m_dwFlags & COOL_FLAG_FLAT) != 0; }
    BOOL IsEmbossed() const { return (m_dwFlags & COOL_FLAG_EMBOSSED) != 0; }

    DWORD m_dwFlags;
    CoolAnchorInfo m_Anchor;
    LPTSTR m_pszHelpText;
    COLORREF m_crColors[COOLCOLOR_COUNT];
    POINT m_ptLight;
    BYTE m_nBkAlpha;
    BYTE m_nAlpha;

    static int m_nInstances;
    static CFont* m_pBoldFont;
    static CFont* m_pNormalFont;
    static HMODULE m_hUser32;
    static PFN_SetLayeredWindowAttributes m_pfnSetLayeredWindowAttributes;

protected:
    // Stores a variant in the flag word (the overrides of SetVariant check their range first).
    BOOL StoreVariant(UINT nVariant, UINT nLast);
    // Measures the anchor record from the window's place in its parent, while it is unmeasured.
    void MeasureAnchor(HWND hWnd);
    // The skin messages every skinned control answers alike (colour, light, style, layout), with
    // pointer arguments checked: TRUE when the message was one of them, its answer in *pResult.
    BOOL HandleSkinMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult, BOOL bLayout = TRUE);
    // Hover texts to the application's main window: the help text or the control id on entering,
    // (0, 0) on leaving. Nothing is sent without a main window.
    void SendHoverEnter(HWND hWnd) const;
    static void SendHoverLeave();

private:
    static void MakeLibraryResources();
    static void FreeLibraryResources();
};

// Whether a skin message's lParam can be the pointer it should be: any program can send these
// messages, and NULL or an address in the never-mapped lowest 64 KB is answered 0.
inline bool CoolPointerArgument(LPARAM lParam) { return ULONG_PTR(lParam) >= 0x10000; }

// The application's small icon (the main window's), else the system's application icon.
HICON CoolGetAppSmallIcon();

// Runs the default processing of a message with WS_VISIBLE cleared from the window's style word,
// so that a stock control cannot paint over the skin, and sets it again afterwards.
template <class Fn>
LRESULT CoolHiddenDefault(HWND hWnd, Fn&& fnDefault) {
    const bool visible = (::GetWindowLong(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible) CWnd::ModifyStyle(hWnd, WS_VISIBLE, 0, 0);
    LRESULT result = fnDefault();
    if (visible && ::IsWindow(hWnd)) CWnd::ModifyStyle(hWnd, 0, WS_VISIBLE, 0);
    return result;
}
