/*
 * Loads the logo bitmap, paints a same-sized fill in the skin's light colour, ANDs the fill into
 * the logo and returns the logo's handle.
 */
#include "logo_bitmap.h"

#include "CoolDraw.h"

HBITMAP ComposeLogo(HINSTANCE instance, UINT id, const CCoolAddOn& skin, CDC* reference) {
    CBitmap logo;
    if (!logo.Attach(::LoadBitmap(instance, MAKEINTRESOURCE(id)))) return nullptr;
    BITMAP info{};
    logo.GetBitmap(&info);
    const CRect area(0, 0, info.bmWidth, info.bmHeight);

    CDC logoDC, fillDC;
    logoDC.CreateCompatibleDC(reference);
    fillDC.CreateCompatibleDC(reference);
    CBitmap fill;
    fill.CreateCompatibleBitmap(reference, info.bmWidth, info.bmHeight);
    CBitmap* oldLogo = logoDC.SelectObject(&logo);
    CBitmap* oldFill = fillDC.SelectObject(&fill);
    const COLORREF light = skin.m_crColors[COOLCOLOR_LIGHT];
    if (skin.m_dwFlags & COOL_FLAG_FLAT) {
        fillDC.FillSolidRect(&area, light);
    } else {
        CCoolDC cool;
        cool.Attach(fillDC.GetSafeHdc());
        cool.PaintGradient(&area, CCoolAddOn::Shade(light, 0.6f), CCoolAddOn::Shade(light, 1.2f), nullptr, 0);
        cool.Detach();
    }
    // SRCAND keeps black lettering black and turns white pixels into the fill's colour.
    logoDC.BitBlt(0, 0, info.bmWidth, info.bmHeight, &fillDC, 0, 0, SRCAND);
    logoDC.SelectObject(oldLogo);
    fillDC.SelectObject(oldFill);
    // Detached so the returned bitmap outlives this CBitmap; the fill bitmap is freed here.
    return HBITMAP(logo.Detach());
}
