// The skin add-on: palette, shades, styles, light, anchor record, hover texts and the library-wide
// fonts and layered-window binding.
#include "CoolAddOn.h"

#include <cstring>

// These statics are shared by every add-on. The first constructor makes the fonts and looks up the
// layered-window entry point, and the last destructor frees them, with m_nInstances counting the
// live add-ons in between.
int CCoolAddOn::m_nInstances = 0;
CFont* CCoolAddOn::m_pBoldFont = nullptr;
CFont* CCoolAddOn::m_pNormalFont = nullptr;
HMODULE CCoolAddOn::m_hUser32 = nullptr;
PFN_SetLayeredWindowAttributes CCoolAddOn::m_pfnSetLayeredWindowAttributes = nullptr;

namespace {

// The library's font faces in the order they are tried, with the bold and the normal height.
struct FontFace {
    LPCTSTR face;
    // Heights follow LOGFONT: a negative value asks for that character height, and a positive one
    // asks for that cell height.
    LONG boldHeight;
    LONG normalHeight;
};

#ifdef _UNICODE
// The mixer's build: a face for every script of its languages before the dialog faces.
constexpr FontFace kFaces[] = {
    {_T("MS Shell Dlg 2"), -14, -11},
    {_T("Arial Unicode MS"), 18, 16},
    {_T("Tahoma"), -14, -11},
};
#else
// The ASIO control panel's build.
constexpr FontFace kFaces[] = {
    {_T("MS Shell Dlg 2"), -14, -11},
    {_T("Tahoma"), -14, -11},
    {_T("MS Sans Serif"), -14, -11},
};
#endif

// The first face that yields a font; NULL (and the object deleted) when none does.
CFont* MakeLibraryFont(LONG weight, bool bold) {
    // One CFont object is reused across the attempts. A face whose CreateFontIndirect fails passes
    // the object on to the next face in kFaces.
    auto* font = new CFont;
    for (const FontFace& f : kFaces) {
        LOGFONT lf;
        std::memset(&lf, 0, sizeof lf);
        lf.lfWeight = weight;
        lf.lfQuality = NONANTIALIASED_QUALITY;
        lf.lfHeight = bold ? f.boldHeight : f.normalHeight;
        // The memset zeroed lfFaceName, and the copy stops at LF_FACESIZE - 1 characters, so a
        // longer face name is cut and still ends in a zero.
        for (int i = 0; i < LF_FACESIZE - 1 && f.face[i]; ++i) lf.lfFaceName[i] = f.face[i];
        if (font->CreateFontIndirect(&lf)) return font;
    }
    delete font;
    return nullptr;
}

}  // namespace

CCoolAddOn::CCoolAddOn() : m_dwFlags(0), m_Anchor{}, m_pszHelpText(nullptr), m_crColors{}, m_ptLight{0, 0} {
    m_dwFlags &= ~(COOL_FLAG_FLAT | COOL_FLAG_EMBOSSED | COOL_FLAG_OWNFRAME | COOL_FLAG_NOCAPTION);
    m_dwFlags |= COOL_FLAG_AUTOSHADES;
    m_nBkAlpha = 255;
    m_nAlpha = 255;
    // Non-virtual here: a derived window's OnSkinChanged cannot run before it is constructed.
    CCoolAddOn::SetColor(COOLCOLOR_BACKGROUND, 0x594437);
    CCoolAddOn::SetColor(COOLCOLOR_TEXT, 0x6BB6FA);
    CCoolAddOn::SetColor(COOLCOLOR_STATIC, 0xB47800);
    CCoolAddOn::SetColor(COOLCOLOR_PEAK_HIGH, 0x0000FF);
    CCoolAddOn::SetColor(COOLCOLOR_PEAK_LOW, 0x00FF00);
    m_dwFlags &= ~(COOL_FLAG_HELPNOTOWNED | COOL_FLAG_VARIANT_MASK);
    m_pszHelpText = nullptr;
    // The anchor starts unmeasured with every distance at -1, and MeasureAnchor fills it in on its
    // first call with a window.
    m_Anchor = CoolAnchorInfo{COOL_ANCHOR_UNMEASURED | COOL_ANCHOR_LEFT | COOL_ANCHOR_TOP | COOL_ANCHOR_KEEPWIDTH |
                                  COOL_ANCHOR_KEEPHEIGHT,
                              -1, -1, -1, -1, -1, -1};
    // The shared resources are made before the count rises, so only the first live add-on builds
    // them.
    if (m_nInstances == 0) MakeLibraryResources();
    ++m_nInstances;
}

CCoolAddOn::~CCoolAddOn() {
    // COOL_FLAG_HELPNOTOWNED marks a help text this object must not free.
    if (!(m_dwFlags & COOL_FLAG_HELPNOTOWNED)) delete[] m_pszHelpText;
    m_pszHelpText = nullptr;
    if (--m_nInstances == 0) FreeLibraryResources();
}

void CCoolAddOn::MakeLibraryResources() {
    // The entry point is looked up only while it is missing. When user32 lacks it, the pointer
    // stays NULL and IsTranslucent answers FALSE for every add-on.
    if (m_pfnSetLayeredWindowAttributes == nullptr) {
        m_hUser32 = ::LoadLibrary(_T("user32.dll"));
        if (m_hUser32)
            m_pfnSetLayeredWindowAttributes = reinterpret_cast<PFN_SetLayeredWindowAttributes>(
                ::GetProcAddress(m_hUser32, "SetLayeredWindowAttributes"));
    }
    // The normal font's object is made first, the bold face is looked for first.
    m_pBoldFont = MakeLibraryFont(FW_BOLD, true);
    // Either font pointer stays NULL when no face in kFaces yields a font.
    m_pNormalFont = MakeLibraryFont(FW_NORMAL, false);
}

void CCoolAddOn::FreeLibraryResources() {
    delete m_pNormalFont;
    m_pNormalFont = nullptr;
    delete m_pBoldFont;
    m_pBoldFont = nullptr;
    if (m_hUser32) {
        ::FreeLibrary(m_hUser32);
        m_hUser32 = nullptr;
    }
    // Clearing the pointer lets the next first instance load user32 and look the function up
    // again.
    m_pfnSetLayeredWindowAttributes = nullptr;
}

// Each channel is scaled with rounding, and the excess above 255 is summed and a third of it added
// to every channel, clipped at 255. For example, text 0x6BB6FA at 2.0 gives R 500, G 364, B 214.
// The overflow is 354, the spread 118, and the result is white.
COLORREF CCoolAddOn::Shade(COLORREF cr, float f) {
    int ch[3] = {int(GetRValue(cr)), int(GetGValue(cr)), int(GetBValue(cr))};
    int overflow = 0;
    for (int& c : ch) {
        c = int(float(c) * f + 0.5f);
        if (c > 255) overflow += c - 255;
    }
    const int spread = overflow / 3;
    for (int& c : ch) c = c + spread > 255 ? 255 : c + spread;
    return COLORREF(ch[0] | (ch[1] << 8) | (ch[2] << 16));
}

// An index out of range or a NULL pointer leaves *pcr unchanged.
void CCoolAddOn::GetColor(UINT nIndex, COLORREF* pcr) const {
    if (nIndex < COOLCOLOR_COUNT && pcr) *pcr = m_crColors[nIndex];
}

// With auto shades on, setting a base colour rewrites its dependents. For example, background
// 0x594437 gives a shadow with R 28, G 34, B 45 and a light with R 94, G 116, B 151. A dependent
// set by hand is overwritten at the next set of its base.
void CCoolAddOn::SetColor(UINT nIndex, COLORREF cr) {
    if (nIndex < COOLCOLOR_COUNT) {
        m_crColors[nIndex] = cr;
        if (m_dwFlags & COOL_FLAG_AUTOSHADES) {
            switch (nIndex) {
            case COOLCOLOR_BACKGROUND:
                m_crColors[COOLCOLOR_SHADOW] = Shade(cr, 0.5f);
                m_crColors[COOLCOLOR_LIGHT] = Shade(cr, 1.7f);
                break;
            case COOLCOLOR_STATIC:
                m_crColors[COOLCOLOR_STATIC_DARK] = Shade(cr, 0.5f);
                m_crColors[COOLCOLOR_STATIC_LIGHT] = Shade(cr, 1.5f);
                m_crColors[COOLCOLOR_STATIC_BRIGHT] = Shade(cr, 3.0f);
                break;
            case COOLCOLOR_TEXT:
                m_crColors[COOLCOLOR_TEXT_DISABLED] = Shade(cr, 0.5f);
                m_crColors[COOLCOLOR_TEXT_HOT] = Shade(cr, 2.0f);
                break;
            default:
                break;
            }
        }
    }
    // OnSkinChanged runs even for an index out of range.
    OnSkinChanged();
}

void CCoolAddOn::SetLightPos(const POINT* ppt) {
    // A NULL point keeps the light where it was but still notifies.
    if (ppt) m_ptLight = *ppt;
    OnSkinChanged();
}

POINT* CCoolAddOn::GetLightPos(POINT* ppt) const {
    if (ppt) *ppt = m_ptLight;
    return ppt;
}

// COOL_STYLE_REFLECTIONS maps to the absence of COOL_FLAG_FLAT. Only the low five flag bits are
// replaced, and the bits above them are kept.
void CCoolAddOn::SetStyle(DWORD dwStyle) {
    DWORD bits = 0;
    if (!(dwStyle & COOL_STYLE_REFLECTIONS)) bits |= COOL_FLAG_FLAT;
    if (dwStyle & COOL_STYLE_EMBOSSED) bits |= COOL_FLAG_EMBOSSED;
    if (dwStyle & COOL_STYLE_AUTOSHADES) bits |= COOL_FLAG_AUTOSHADES;
    if (dwStyle & COOL_STYLE_OWNFRAME) bits |= COOL_FLAG_OWNFRAME;
    if (dwStyle & COOL_STYLE_NOCAPTION) bits |= COOL_FLAG_NOCAPTION;
    m_dwFlags = (m_dwFlags & ~DWORD(0x1F)) | bits;
    OnSkinChanged();
}

DWORD CCoolAddOn::GetStyle(DWORD* pdwStyle) const {
    DWORD style = 0;
    if (!(m_dwFlags & COOL_FLAG_FLAT)) style |= COOL_STYLE_REFLECTIONS;
    if (m_dwFlags & COOL_FLAG_EMBOSSED) style |= COOL_STYLE_EMBOSSED;
    if (m_dwFlags & COOL_FLAG_AUTOSHADES) style |= COOL_STYLE_AUTOSHADES;
    if (m_dwFlags & COOL_FLAG_OWNFRAME) style |= COOL_STYLE_OWNFRAME;
    if (m_dwFlags & COOL_FLAG_NOCAPTION) style |= COOL_STYLE_NOCAPTION;
    if (pdwStyle) *pdwStyle = style;
    return style;
}

void CCoolAddOn::ResetToSystemColors() {
    // Auto shades are off while the colours are set, so that each system colour stands as given
    // instead of being overwritten by a shade of its base. The static colours come from the active
    // caption colour at fixed factors. Each SetColor notifies, and the final call notifies once
    // more.
    const DWORD autoShades = m_dwFlags & COOL_FLAG_AUTOSHADES;
    m_dwFlags &= ~COOL_FLAG_AUTOSHADES;
    SetColor(COOLCOLOR_BACKGROUND, ::GetSysColor(COLOR_BTNFACE));
    SetColor(COOLCOLOR_SHADOW, ::GetSysColor(COLOR_BTNSHADOW));
    SetColor(COOLCOLOR_LIGHT, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    SetColor(COOLCOLOR_TEXT, ::GetSysColor(COLOR_BTNTEXT));
    SetColor(COOLCOLOR_TEXT_DISABLED, ::GetSysColor(COLOR_GRAYTEXT));
    SetColor(COOLCOLOR_TEXT_HOT, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    const COLORREF caption = ::GetSysColor(COLOR_ACTIVECAPTION);
    SetColor(COOLCOLOR_STATIC_BRIGHT, Shade(caption, 6.0f));
    SetColor(COOLCOLOR_STATIC_LIGHT, Shade(caption, 3.0f));
    SetColor(COOLCOLOR_STATIC_DARK, Shade(caption, 0.75f));
    SetColor(COOLCOLOR_STATIC, Shade(caption, 1.5f));
    m_dwFlags |= autoShades;
    OnSkinChanged();
}

// The window counts as translucent only when the entry point was found and the alpha is below 255.
BOOL CCoolAddOn::IsTranslucent() const { return m_pfnSetLayeredWindowAttributes != nullptr && m_nAlpha != 255; }

BOOL CCoolAddOn::SetVariant(UINT) { return FALSE; }

// The current variant answers TRUE without a notification. A variant above nLast is refused; any
// other is stored shifted into the flag word.
BOOL CCoolAddOn::StoreVariant(UINT nVariant, UINT nLast) {
    if (nVariant == GetVariant()) return TRUE;
    if (nVariant > nLast) return FALSE;
    m_dwFlags = (m_dwFlags & ~DWORD(COOL_FLAG_VARIANT_MASK)) | (nVariant << COOL_FLAG_VARIANT_SHIFT);
    OnSkinChanged();
    return TRUE;
}

BOOL CCoolAddOn::GetBackgroundBitmap(CBitmap** ppBitmap) {
    if (ppBitmap) *ppBitmap = nullptr;
    return FALSE;
}

BOOL CCoolAddOn::GetBackgroundRect(RECT*) { return FALSE; }

// The base only records the alpha and reports FALSE; nothing is applied to a window here.
BOOL CCoolAddOn::SetAlpha(BYTE nAlpha) {
    m_nAlpha = nAlpha;
    return FALSE;
}

void CCoolAddOn::OnSkinChanged() {}

// The measurement happens once. The window's rectangle is mapped into the parent's client
// coordinates and kept as distances from the client edges. For example, a child at
// (10,20)-(110,50) in a 300x200 client gives left 10, right 190, top 20, bottom 150, width 100 and
// height 30.
void CCoolAddOn::MeasureAnchor(HWND hWnd) {
    if (!(m_Anchor.dwFlags & COOL_ANCHOR_UNMEASURED) || !::IsWindow(hWnd)) return;
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    RECT parentClient{0, 0, 0, 0};
    if (HWND parent = ::GetParent(hWnd)) {
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
        ::GetClientRect(parent, &parentClient);
    }
    m_Anchor.dwFlags &= ~COOL_ANCHOR_UNMEASURED;
    m_Anchor.nLeft = rc.left;
    m_Anchor.nRight = parentClient.right - rc.right;
    m_Anchor.nTop = rc.top;
    m_Anchor.nBottom = parentClient.bottom - rc.bottom;
    m_Anchor.nWidth = rc.right - rc.left;
    m_Anchor.nHeight = rc.bottom - rc.top;
}

// TRUE means the message was taken, with *pResult set. WM_COOL_SETCOLOR and WM_COOL_SETSTYLE carry
// values, not pointers, and are applied as sent. A refused pointer still returns TRUE, with result
// 0.
BOOL CCoolAddOn::HandleSkinMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult, BOOL bLayout) {
    // Any program on the desktop can send these: a pointer argument that cannot be one is answered 0.
    switch (message) {
    case WM_COOL_SETCOLOR:
        SetColor(UINT(wParam), COLORREF(lParam));
        *pResult = 1;
        return TRUE;
    case WM_COOL_GETCOLOR:
        if (!CoolPointerArgument(lParam)) break;
        GetColor(UINT(wParam), reinterpret_cast<COLORREF*>(lParam));
        *pResult = 1;
        return TRUE;
    case WM_COOL_SETLIGHTPOS:
        if (!CoolPointerArgument(lParam)) break;
        SetLightPos(reinterpret_cast<const POINT*>(lParam));
        *pResult = 1;
        return TRUE;
    case WM_COOL_SETSTYLE:
        SetStyle(DWORD(lParam));
        *pResult = 1;
        return TRUE;
    case WM_COOL_GETSTYLE:
        if (!CoolPointerArgument(lParam)) break;
        GetStyle(reinterpret_cast<DWORD*>(lParam));
        *pResult = 1;
        return TRUE;
    case WM_COOL_GETLAYOUT:
        // Without bLayout, WM_COOL_GETLAYOUT is left to the caller's default handling.
        if (!bLayout) return FALSE;
        if (!CoolPointerArgument(lParam)) break;
        std::memcpy(reinterpret_cast<void*>(lParam), &m_Anchor, sizeof m_Anchor);
        *pResult = 1;
        return TRUE;
    default:
        return FALSE;
    }
    *pResult = 0;
    return TRUE;
}

// With a help text, its pointer goes to the main window. Without one, the control's id is sent in
// wParam so that the receiver can look up a string for it.
void CCoolAddOn::SendHoverEnter(HWND hWnd) const {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return;
    if (m_pszHelpText)
        ::SendMessage(main->m_hWnd, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(m_pszHelpText));
    else
        ::SendMessage(main->m_hWnd, WM_SETMESSAGESTRING, WPARAM(::GetDlgCtrlID(hWnd)), 0);
}

void CCoolAddOn::SendHoverLeave() {
    CWnd* main = AfxGetMainWnd();
    // Zero in both parameters asks the main window to clear the message text.
    if (main && main->m_hWnd) ::SendMessage(main->m_hWnd, WM_SETMESSAGESTRING, 0, 0);
}

// The main window's small icon is tried first; when it has none, WM_GETICON returns zero and the
// stock application icon is loaded instead.
HICON CoolGetAppSmallIcon() {
    CWinThread* thread = AfxGetThread();
    CWnd* main = thread ? thread->GetMainWnd() : nullptr;
    if (main && ::IsWindow(main->m_hWnd)) {
        if (auto icon = reinterpret_cast<HICON>(::SendMessage(main->m_hWnd, WM_GETICON, ICON_SMALL, 0))) return icon;
    }
    return ::LoadIconW(nullptr, IDI_APPLICATION);
}
