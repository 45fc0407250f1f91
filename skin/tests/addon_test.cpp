// The skin add-on: palette and shades, style mapping, the library-wide fonts and the layered-window
// binding, the skin messages' argument checks.
#include <vector>

#include "CoolAddOn.h"
#include "skin_fixture.h"

namespace {

using skintest::SkinTest;

// An add-on that counts its skin changes and opens the shared message handling to the tests.
class CountingAddOn : public CCoolAddOn {
public:
    // Counting lets the tests check that each style or colour change reports exactly one change.
    void OnSkinChanged() override { ++changes; }
    // Forwards to HandleSkinMessage. The result stays -1 unless the handler writes it, and handled
    // receives whether the message was taken.
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled = nullptr) {
        LRESULT result = -1;
        BOOL took = HandleSkinMessage(message, wParam, lParam, &result);
        if (handled) *handled = took;
        return result;
    }
    int changes = 0;
};

// A fresh add-on is expected to have the default palette, style 0x09 both as GetStyle's return and
// through its out pointer, variant 0, an unset layout, full opacity and no help text.
TEST_F(SkinTest, ANewAddOnHasTheDefaultPaletteAndStyle) {
    CCoolAddOn addOn;
    const COLORREF expected[COOLCOLOR_COUNT] = {0x594437, 0x97745E, 0x2D221C, 0x5A3C00, 0xB47800, 0xFFB905,
                                                0xFFFF82, 0xFFFFFF, 0x6BB6FA, 0x365B7D, 0x00FF00, 0x0000FF};
    for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) {
        // Prefilled so that an entry GetColor leaves unwritten shows up as a mismatch.
        COLORREF cr = 0xDEAD;
        addOn.GetColor(i, &cr);
        EXPECT_EQ(cr, expected[i]) << "entry " << i;
    }
    DWORD style = 0;
    EXPECT_EQ(addOn.GetStyle(&style), 0x09u);
    EXPECT_EQ(style, 0x09u);
    EXPECT_EQ(addOn.GetVariant(), 0u);
    EXPECT_EQ(addOn.m_Anchor.dwFlags, 0x80000033u);
    EXPECT_EQ(addOn.m_Anchor.nLeft, -1);
    EXPECT_EQ(addOn.m_Anchor.nHeight, -1);
    EXPECT_EQ(addOn.m_nAlpha, 255);
    EXPECT_EQ(addOn.m_nBkAlpha, 255);
    EXPECT_EQ(addOn.m_pszHelpText, nullptr);
}

// The table ties the default palette together: entries 1 and 2 are entry 0 shaded by 1.7 and 0.5,
// entries 5 and 6 are entry 4 shaded by 1.5 and 3.0, and entry 9 is entry 8 shaded by 0.5. White
// shaded by 2.0 stays white, so channels stop at 0xFF. Black stays black even shaded by 6.0.
TEST(SkinShade, WorkedValues) {
    struct Case {
        COLORREF cr;
        float f;
        COLORREF expected;
    } cases[] = {
        {0x594437, 1.7f, 0x97745E}, {0xB47800, 1.5f, 0xFFB905}, {0xB47800, 3.0f, 0xFFFF82},
        {0x6BB6FA, 2.0f, 0xFFFFFF}, {0x6BB6FA, 0.5f, 0x365B7D}, {0xFFFFFF, 2.0f, 0xFFFFFF},
        {0x00FF80, 1.5f, 0x2AFFEA}, {0x594437, 0.5f, 0x2D221C}, {0x000000, 6.0f, 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCoolAddOn::Shade(c.cr, c.f), c.expected) << std::hex << c.cr << " by " << c.f;
}

// Tracing the table: internal bit 0 is set exactly when style bit 0 is clear, style bit 1 is
// dropped, and style bits 2 to 5 move down one place to internal bits 1 to 4. Higher bits are
// ignored. So 0x3F gives 0x1E and reads back as 0x3D.
TEST_F(SkinTest, StyleFlagsMapToTheInternalBitsAndBack) {
    struct Case {
        DWORD set;
        DWORD flags;  // internal bits 0..4
        DWORD get;
    } cases[] = {
        {0x00, 0x01, 0x00}, {0x01, 0x00, 0x01}, {0x02, 0x01, 0x00}, {0x04, 0x03, 0x04},
        {0x08, 0x05, 0x08}, {0x10, 0x09, 0x10}, {0x20, 0x11, 0x20}, {0x3F, 0x1E, 0x3D},
        {0xFFFFFFC0, 0x01, 0x00},
    };
    for (const Case& c : cases) {
        CountingAddOn addOn;
        // The bits above the style bits are set first, so the mask check below proves that
        // SetStyle leaves them alone.
        addOn.m_dwFlags |= COOL_FLAG_HELPNOTOWNED | (2u << COOL_FLAG_VARIANT_SHIFT);
        addOn.SetStyle(c.set);
        EXPECT_EQ(addOn.m_dwFlags & 0x1F, c.flags) << std::hex << c.set;
        EXPECT_EQ(addOn.m_dwFlags & 0xE0, 0xA0u) << "bits 5 and up are kept";
        EXPECT_EQ(addOn.GetStyle(nullptr), c.get);
        // Each case uses a fresh add-on, so exactly one change per SetStyle is expected.
        EXPECT_EQ(addOn.changes, 1);
    }
}

// Automatic shades are applied inside SetColor of the background, not at the moment the style
// turns them on.
TEST_F(SkinTest, ShadesFollowOnlyWhileAutomaticAndOnlyOnTheNextSetColor) {
    CountingAddOn addOn;
    addOn.SetStyle(COOL_STYLE_REFLECTIONS);  // automatic shades off
    addOn.SetColor(COOLCOLOR_BACKGROUND, 0x102030);
    EXPECT_EQ(addOn.Color(COOLCOLOR_BACKGROUND), 0x102030u);
    // While shades are off, the light entry keeps its default.
    EXPECT_EQ(addOn.Color(COOLCOLOR_LIGHT), 0x97745Eu);
    addOn.SetStyle(COOL_STYLE_REFLECTIONS | COOL_STYLE_AUTOSHADES);
    EXPECT_EQ(addOn.Color(COOLCOLOR_LIGHT), 0x97745Eu) << "turning shades on recomputes nothing";
    addOn.SetColor(COOLCOLOR_BACKGROUND, 0x102030);
    EXPECT_EQ(addOn.Color(COOLCOLOR_LIGHT), CCoolAddOn::Shade(0x102030, 1.7f));
    EXPECT_EQ(addOn.Color(COOLCOLOR_SHADOW), CCoolAddOn::Shade(0x102030, 0.5f));
    // Out of range: nothing stored anywhere, the change still reported.
    COLORREF before[COOLCOLOR_COUNT];
    for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) before[i] = addOn.Color(i);
    const int changes = addOn.changes;
    // Index 12 and UINT(-1) both fall outside the palette, yet each still calls OnSkinChanged.
    addOn.SetColor(12, 0x123456);
    addOn.SetColor(UINT(-1), 0x123456);
    EXPECT_EQ(addOn.changes, changes + 2);
    COLORREF untouched = 0xABCDEF;
    addOn.GetColor(12, &untouched);
    // A null out pointer is ignored rather than written.
    addOn.GetColor(0, nullptr);
    EXPECT_EQ(untouched, 0xABCDEFu);
    for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) EXPECT_EQ(addOn.Color(i), before[i]);
}

// The two styles differ only in bit 3, and the reset must leave the style as it was. Background,
// shadow, light and the text entries come straight from system colours, and the four static
// entries are the active caption colour shaded by 6.0, 3.0, 0.75 and 1.5. The peak entries keep
// what they held: the one just set and the default.
TEST_F(SkinTest, SystemColoursKeepThePeakEntriesAndTheShadesSwitch) {
    for (DWORD style : {DWORD(0x09), DWORD(0x01)}) {
        CountingAddOn addOn;
        addOn.SetStyle(style);
        addOn.SetColor(COOLCOLOR_PEAK_LOW, 0x010203);
        addOn.ResetToSystemColors();
        const COLORREF caption = ::GetSysColor(COLOR_ACTIVECAPTION);
        EXPECT_EQ(addOn.Color(COOLCOLOR_BACKGROUND), ::GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(addOn.Color(COOLCOLOR_SHADOW), ::GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(addOn.Color(COOLCOLOR_LIGHT), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(addOn.Color(COOLCOLOR_TEXT), ::GetSysColor(COLOR_BTNTEXT));
        EXPECT_EQ(addOn.Color(COOLCOLOR_TEXT_DISABLED), ::GetSysColor(COLOR_GRAYTEXT));
        EXPECT_EQ(addOn.Color(COOLCOLOR_TEXT_HOT), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        EXPECT_EQ(addOn.Color(COOLCOLOR_STATIC_BRIGHT), CCoolAddOn::Shade(caption, 6.0f));
        EXPECT_EQ(addOn.Color(COOLCOLOR_STATIC_LIGHT), CCoolAddOn::Shade(caption, 3.0f));
        EXPECT_EQ(addOn.Color(COOLCOLOR_STATIC_DARK), CCoolAddOn::Shade(caption, 0.75f));
        EXPECT_EQ(addOn.Color(COOLCOLOR_STATIC), CCoolAddOn::Shade(caption, 1.5f));
        EXPECT_EQ(addOn.Color(COOLCOLOR_PEAK_LOW), 0x010203u);
        EXPECT_EQ(addOn.Color(COOLCOLOR_PEAK_HIGH), 0x0000FFu);
        EXPECT_EQ(addOn.GetStyle(nullptr), style);
    }
}

TEST_F(SkinTest, PointerMessagesWithoutAPointerAreAnsweredZero) {
    CountingAddOn addOn;
    const UINT pointerMessages[] = {WM_COOL_GETCOLOR, WM_COOL_SETLIGHTPOS, WM_COOL_GETSTYLE, WM_COOL_GETLAYOUT};
    for (UINT message : pointerMessages) {
        // Each of 0, 1 and 0xFFFF is treated as no pointer: the message is taken and answered 0,
        // with nothing written and no change reported.
        for (LPARAM bad : {LPARAM(0), LPARAM(1), LPARAM(0xFFFF)}) {
            BOOL handled = FALSE;
            EXPECT_EQ(addOn.Message(message, 0, bad, &handled), 0) << std::hex << message << " " << bad;
            EXPECT_TRUE(handled);
        }
    }
    EXPECT_EQ(addOn.changes, 0);
    // The answered forms.
    COLORREF cr = 0;
    // GetColor answers 1 and writes through the pointer. The expected text colour equals entry 8
    // of the default table.
    EXPECT_EQ(addOn.Message(WM_COOL_GETCOLOR, COOLCOLOR_TEXT, reinterpret_cast<LPARAM>(&cr)), 1);
    EXPECT_EQ(cr, 0x6BB6FAu);
    // SetColor answers 1 even for an index it does not store.
    EXPECT_EQ(addOn.Message(WM_COOL_SETCOLOR, 12, 0x123456), 1);
    EXPECT_EQ(addOn.Message(WM_COOL_SETCOLOR, WPARAM(-1), 0x123456), 1);
    POINT light{7, 9};
    EXPECT_EQ(addOn.Message(WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&light)), 1);
    EXPECT_EQ(addOn.m_ptLight.x, 7);
    CoolAnchorInfo anchor{};
    EXPECT_EQ(addOn.Message(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&anchor)), 1);
    EXPECT_EQ(anchor.dwFlags, 0x80000033u);
    BOOL handled = TRUE;
    // handled starts TRUE, so a FALSE afterwards must come from the handler.
    addOn.Message(WM_COOL_GETBKBITMAP, 0, 0, &handled);
    EXPECT_FALSE(handled) << "background messages are the window classes' own";
}

// The faces each library font was made with.
struct FontFaces {
    // Face names and heights read back from the shared fonts; they stay empty and 0 when a font is
    // missing.
    std::basic_string<TCHAR> bold, normal;
    LONG boldHeight = 0, normalHeight = 0;
};

// Besides collecting the faces, this checks the shared fonts' weights and the bold font's
// non-antialiased quality.
FontFaces LibraryFonts() {
    FontFaces f;
    LOGFONT lf;
    if (CCoolAddOn::m_pBoldFont) {
        CCoolAddOn::m_pBoldFont->GetLogFont(&lf);
        f.bold = lf.lfFaceName;
        f.boldHeight = lf.lfHeight;
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);
    }
    if (CCoolAddOn::m_pNormalFont) {
        CCoolAddOn::m_pNormalFont->GetLogFont(&lf);
        f.normal = lf.lfFaceName;
        f.normalHeight = lf.lfHeight;
        EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    }
    return f;
}

// Each failed creation costs one face. The bold font tries three faces before the normal font
// starts, so 4 failures leave no bold font and put the normal font on its second face. -1 makes
// every creation fail. The face order and the heights depend on the build's character set.
TEST_F(SkinTest, LibraryFontsTakeTheFirstFaceThatCanBeMade) {
#ifdef _UNICODE
    const TCHAR* second = _T("Arial Unicode MS");
    const LONG secondBold = 18, secondNormal = 16;
    const TCHAR* third = _T("Tahoma");
#else
    const TCHAR* second = _T("Tahoma");
    const LONG secondBold = -14, secondNormal = -11;
    const TCHAR* third = _T("MS Sans Serif");
#endif
    const TCHAR* first = _T("MS Shell Dlg 2");
    // The bold font is looked for first; each failure of the layer's switch costs one face.
    struct Case {
        int failures;
        const TCHAR *bold, *normal;
        LONG boldHeight, normalHeight;
    } cases[] = {
        {0, first, first, -14, -11},
        {1, second, first, secondBold, -11},
        {2, third, first, -14, -11},
        {4, nullptr, second, 0, secondNormal},
        {-1, nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // Failures are armed before the constructor, which makes the fonts, and disarmed right
        // after it, so later creations succeed.
        pf::gdi::FailNextCreations(pf::gdi::ObjectKind::Font, c.failures);
        {
            CCoolAddOn addOn;
            pf::gdi::FailNextCreations(pf::gdi::ObjectKind::Font, 0);
            FontFaces f = LibraryFonts();
            EXPECT_EQ(CCoolAddOn::m_pBoldFont == nullptr, c.bold == nullptr) << c.failures;
            EXPECT_EQ(CCoolAddOn::m_pNormalFont == nullptr, c.normal == nullptr) << c.failures;
            if (c.bold) {
                EXPECT_EQ(f.bold, c.bold) << c.failures;
                EXPECT_EQ(f.boldHeight, c.boldHeight) << c.failures;
            }
            if (c.normal) {
                EXPECT_EQ(f.normal, c.normal) << c.failures;
                EXPECT_EQ(f.normalHeight, c.normalHeight) << c.failures;
            }
        }
        // Leaving the scope destroys the only add-on, which must free both shared fonts.
        EXPECT_EQ(CCoolAddOn::m_pBoldFont, nullptr);
        EXPECT_EQ(CCoolAddOn::m_pNormalFont, nullptr);
    }
}

// Counting font creations: each of two separate add-ons makes and frees its own pair, giving 2 + 2
// = 4. Two overlapping add-ons share one pair, adding 2 for 6 in all. The user32 handle and the
// layered-window pointer live exactly as long as some instance does.
TEST_F(SkinTest, TheFirstAddOnInMakesTheSharedResourcesAndTheLastOutFreesThem) {
    const ULONG fontsBefore = pf::gdi::Counts(pf::gdi::ObjectKind::Font).created;
    { CCoolAddOn one; }
    { CCoolAddOn two; }
    EXPECT_EQ(pf::gdi::Counts(pf::gdi::ObjectKind::Font).created - fontsBefore, 4u) << "made and freed twice";
    {
        CCoolAddOn a;
        const CFont* bold = CCoolAddOn::m_pBoldFont;
        CCoolAddOn b;
        EXPECT_EQ(CCoolAddOn::m_pBoldFont, bold);
        EXPECT_EQ(CCoolAddOn::m_nInstances, 2);
        EXPECT_NE(CCoolAddOn::m_hUser32, nullptr);
        EXPECT_NE(CCoolAddOn::m_pfnSetLayeredWindowAttributes, nullptr);
    }
    EXPECT_EQ(pf::gdi::Counts(pf::gdi::ObjectKind::Font).created - fontsBefore, 6u) << "overlapping share one pair";
    EXPECT_EQ(pf::gdi::Counts(pf::gdi::ObjectKind::Font).live, 0u);
    EXPECT_EQ(CCoolAddOn::m_nInstances, 0);
    EXPECT_EQ(CCoolAddOn::m_hUser32, nullptr);
    EXPECT_EQ(CCoolAddOn::m_pfnSetLayeredWindowAttributes, nullptr);
}

// SetAlpha answers FALSE here yet still stores the alpha. IsTranslucent needs both the resolved
// layered call and an alpha below 255.
TEST_F(SkinTest, TranslucencyNeedsTheLayeredCallAndAnAlphaBelowOpaque) {
    {
        CCoolAddOn addOn;
        EXPECT_FALSE(addOn.IsTranslucent());
        EXPECT_FALSE(addOn.SetAlpha(200));
        EXPECT_EQ(addOn.m_nAlpha, 200);
        EXPECT_TRUE(addOn.IsTranslucent());
    }
    // Hides the export, so user32 loads but resolving SetLayeredWindowAttributes yields null.
    pf::SetExportLeftOut("user32.dll", "SetLayeredWindowAttributes", true);
    CCoolAddOn addOn;
    EXPECT_NE(CCoolAddOn::m_hUser32, nullptr) << "user32 stays loaded either way";
    EXPECT_EQ(CCoolAddOn::m_pfnSetLayeredWindowAttributes, nullptr);
    addOn.SetAlpha(200);
    EXPECT_FALSE(addOn.IsTranslucent());
}

// The base class refuses a variant change, clears the bitmap out pointer, leaves a rect untouched
// and accepts a null light position. GetLightPos hands back the pointer it was given.
TEST_F(SkinTest, DefaultVirtualsRefuseAndTheAppIconFallsBack) {
    CCoolAddOn addOn;
    EXPECT_FALSE(addOn.SetVariant(1));
    EXPECT_EQ(addOn.GetVariant(), 0u);
    CBitmap dummy;
    CBitmap* bitmap = &dummy;
    EXPECT_FALSE(addOn.GetBackgroundBitmap(&bitmap));
    EXPECT_EQ(bitmap, nullptr);
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(addOn.GetBackgroundRect(&r));
    EXPECT_EQ(r.left, 1);
    POINT p{0, 0};
    addOn.SetLightPos(nullptr);
    EXPECT_EQ(addOn.GetLightPos(&p), &p);
    // In this test process CoolGetAppSmallIcon falls back to the stock IDI_APPLICATION icon.
    EXPECT_EQ(CoolGetAppSmallIcon(), ::LoadIconW(nullptr, IDI_APPLICATION));
}

}  // namespace
