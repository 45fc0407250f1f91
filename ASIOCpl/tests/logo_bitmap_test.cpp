// The logo composed in the skin's light colour: its black lettering stays black (the static's
// transparent colour) and its white takes the flat light colour or the skin's gradient.
#include <gtest/gtest.h>

#include "CoolDraw.h"
#include "logo_bitmap.h"
#include "pf/machine.h"
#include "resource.h"

namespace {

class LogoTest : public testing::Test {
protected:
    pf::Machine machine{pf::MachineOptions{}};
};

// A pixel of a bitmap, read through a memory DC.
COLORREF Pixel(HBITMAP bitmap, int x, int y) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), bitmap);
    const COLORREF colour = dc.GetPixel(x, y);
    ::SelectObject(dc.GetSafeHdc(), old);
    return colour;
}

// The logo as it is on file: black lettering on white, 100 x 32.
constexpr POINT kLetter{11, 4};  // in the K's upright stroke
constexpr POINT kWhite{2, 2};    // left of the lettering
constexpr POINT kCentre{50, 16};

TEST_F(LogoTest, TheLetteringStaysBlackAndTheWhiteTakesTheFlatLightColour) {
    CCoolAddOn skin;
    skin.SetStyle(skin.GetStyle(nullptr) & ~COOL_STYLE_REFLECTIONS);  // flat
    ASSERT_TRUE(skin.IsFlat());
    CClientDC screen(nullptr);
    HBITMAP logo = ComposeLogo(nullptr, IDB_LOGO, skin, &screen);
    ASSERT_NE(logo, nullptr);
    BITMAP info{};
    ::GetObject(logo, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 100);
    EXPECT_EQ(info.bmHeight, 32);
    EXPECT_EQ(Pixel(logo, kLetter.x, kLetter.y), RGB(0, 0, 0));
    for (POINT p : {kWhite, kCentre, POINT{99, 31}}) EXPECT_EQ(Pixel(logo, p.x, p.y), skin.Color(COOLCOLOR_LIGHT));
    ::DeleteObject(logo);
}

TEST_F(LogoTest, WithReflectionsTheWhiteTakesTheSkinsGradientBetweenTwoShadesOfTheLight) {
    CCoolAddOn skin;
    ASSERT_FALSE(skin.IsFlat());
    CClientDC screen(nullptr);
    HBITMAP logo = ComposeLogo(nullptr, IDB_LOGO, skin, &screen);
    ASSERT_NE(logo, nullptr);
    // The same gradient painted alone, as the skin paints it.
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap reference;
    reference.CreateCompatibleBitmap(&screen, 100, 32);
    CBitmap* old = dc.SelectObject(&reference);
    CCoolDC cool;
    cool.Attach(dc.GetSafeHdc());
    const CRect area(0, 0, 100, 32);
    const COLORREF light = skin.Color(COOLCOLOR_LIGHT);
    cool.PaintGradient(&area, CCoolAddOn::Shade(light, 0.6f), CCoolAddOn::Shade(light, 1.2f), nullptr, 0);
    const COLORREF atWhite = cool.GetPixel(kWhite.x, kWhite.y), atCentre = cool.GetPixel(kCentre.x, kCentre.y);
    cool.Detach();
    dc.SelectObject(old);
    EXPECT_EQ(Pixel(logo, kWhite.x, kWhite.y), atWhite);
    EXPECT_EQ(Pixel(logo, kCentre.x, kCentre.y), atCentre);
    EXPECT_NE(atWhite, atCentre);  // a gradient, not a fill
    EXPECT_EQ(Pixel(logo, kLetter.x, kLetter.y), RGB(0, 0, 0));
    ::DeleteObject(logo);
}

TEST_F(LogoTest, AMissingLogoGivesNoBitmap) {
    CCoolAddOn skin;
    CClientDC screen(nullptr);
    EXPECT_EQ(ComposeLogo(nullptr, 999, skin, &screen), nullptr);
}

}  // namespace
