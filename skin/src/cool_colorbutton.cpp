// CCoolColorButton: the push-button face replaced by one with a colour swatch, and the colour
// chooser on a click.
#include "CoolColorButton.h"

#include "afxdlgs.h"

IMPLEMENT_DYNAMIC(CCoolColorButton, CCoolButton)

BEGIN_MESSAGE_MAP(CCoolColorButton, CCoolButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CCoolColorButton::OnClicked)
END_MESSAGE_MAP()

namespace {

// Shrinks a rectangle by d on every side, as in the button file.
RECT Inset(const RECT& r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// The system colours offered as custom colours 8 to 15.
constexpr int kSystemCustom[8] = {COLOR_BACKGROUND, COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION, COLOR_INFOBK,
                                  COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW};
// The palette entries asked from the parent as custom colours 0 to 4.
constexpr UINT kParentCustom[5] = {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_HIGH,
                                   COOLCOLOR_PEAK_LOW};

}  // namespace

// The swatch starts in the skin's background colour.
CCoolColorButton::CCoolColorButton() : m_crSwatch(0) { m_crSwatch = Color(COOLCOLOR_BACKGROUND); }

CCoolColorButton::~CCoolColorButton() = default;

// The cached faces include the swatch, so they are dropped and the control repainted.
void CCoolColorButton::SetSwatchColor(COLORREF cr) {
    m_crSwatch = cr;
    OnSkinChanged();
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// BS_RIGHT puts a square as tall as the client at the left edge; BS_LEFT puts it at the right
// edge; any other alignment uses the whole client. The result is inset 3 pixels. Example: an 80×24
// client with BS_RIGHT gives (3,3,21,21).
RECT CCoolColorButton::SwatchRect(const RECT& client) const {
    RECT r = client;
    const LONG height = client.bottom - client.top;
    switch (CWnd::GetStyle() & 0x300) {
    case BS_RIGHT:
        r.right = r.left + height;
        break;
    case BS_LEFT:
        r.left = r.right - height;
        break;
    default:
        break;
    }
    return Inset(r, 3);
}

void CCoolColorButton::DrawSwatch(CDC* pDC, const RECT& client) {
    RECT swatch = SwatchRect(client);
    if (IsFlat()) {
        pDC->FillSolidRect(&swatch, m_crSwatch);
    } else {
        POINT centre{(swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2};
        // A gradient between two Shade variants of the swatch colour, with factors 0.75 and 1.5,
        // centred on the swatch.
        CoolPaintGradient(pDC, &swatch, Shade(m_crSwatch, 0.75f), Shade(m_crSwatch, 1.5f), &centre);
    }
    pDC->Draw3dRect(&swatch, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
}

// Like the base push button, but the swatch is part of each cached face. The face is drawn without
// m_nBkAlpha, and the outer bevel is drawn over it, in focus colours when focused. With BS_FLAT
// only the image and the caption are drawn.
void CCoolColorButton::DrawPushButton(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    const DWORD style = CWnd::GetStyle();
    if (!(style & BS_FLAT)) {
        const BOOL down = (CButton::GetState() & BST_PUSHED) != 0 || (GetCheck() & BST_CHECKED) != 0;
        if (!down) {
            CoolBuildFace(&m_pBmpUp, pDC, client, [&](CDC* dc) {
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_BACKGROUND), &m_ptLight);
                RECT inner = Inset(client, 1);
                dc->Draw3dRect(&inner, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
                DrawSwatch(dc, client);
            });
        } else {
            CoolBuildFace(&m_pBmpDown, pDC, client, [&](CDC* dc) {
                POINT light{client.CenterPoint().x - m_ptLight.x, client.CenterPoint().y - m_ptLight.y};
                if (IsFlat())
                    dc->FillSolidRect(&client, Color(COOLCOLOR_BACKGROUND));
                else
                    CoolPaintGradient(dc, &client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_BACKGROUND), &light);
                RECT r1 = Inset(client, 1), r2 = Inset(client, 2);
                dc->Draw3dRect(&r1, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
                dc->Draw3dRect(&r2, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
                DrawSwatch(dc, client);
            });
        }
        CoolDrawFace(down ? m_pBmpDown : m_pBmpUp, pDC);
        if (down) {
            if (m_bFocus)
                pDC->Draw3dRect(&client, Color(COOLCOLOR_STATIC), Color(COOLCOLOR_STATIC_BRIGHT));
            else
                pDC->Draw3dRect(&client, Color(COOLCOLOR_SHADOW), Color(COOLCOLOR_LIGHT));
        } else {
            if (m_bFocus)
                pDC->Draw3dRect(&client, Color(COOLCOLOR_STATIC_BRIGHT), Color(COOLCOLOR_STATIC));
            else
                pDC->Draw3dRect(&client, Color(COOLCOLOR_LIGHT), Color(COOLCOLOR_SHADOW));
        }
    }
    // Unlike a plain push button, an image does not take the caption's place.
    if (style & BS_BITMAP) DrawImage(pDC);
    DrawCaption(pDC, &client, style, nullptr);
}

// Opens the colour dialog, fully expanded, preset to the swatch colour. Custom colours 0–4 are
// requested from the parent, 5–7 stay white, and 8–15 are the system colours. Through the
// reflect-EX map entry, returning TRUE on cancel keeps the click from the parent. Returning FALSE
// after a colour is chosen lets the parent see it.
BOOL CCoolColorButton::OnClicked() {
    CColorDialog chooser(0, 0, nullptr);
    chooser.m_cc.Flags |= CC_RGBINIT | CC_FULLOPEN;
    chooser.m_cc.rgbResult = m_crSwatch;
    // The dialog reads this array only during DoModal, so stack storage lasts long enough.
    COLORREF custom[16];
    for (COLORREF& c : custom) c = RGB(255, 255, 255);
    if (HWND parent = ::GetParent(m_hWnd)) {
        for (int i = 0; i < 5; ++i) {
            COLORREF cr = custom[i];
            // cr starts as white and is kept only if the parent's reply is nonzero.
            if (::SendMessage(parent, WM_COOL_GETCOLOR, kParentCustom[i], reinterpret_cast<LPARAM>(&cr))) custom[i] = cr;
        }
    }
    for (int i = 0; i < 8; ++i) custom[8 + i] = ::GetSysColor(kSystemCustom[i]);
    chooser.m_cc.lpCustColors = custom;
    if (chooser.DoModal() != IDOK) return TRUE;
    SetSwatchColor(chooser.GetColor());
    return FALSE;
}
