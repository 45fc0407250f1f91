// The skinned button: faces by type and state, state changes by input and messages without stock
// pixels, hover texts on the machine clock, the face caches' lifetimes, notifications.
#include <functional>

#include "CoolButton.h"
#include "skin_test_ids.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// A fixture that creates skinned buttons as children of the fixture's parent window and owns them
// until the test ends.
class ButtonTest : public ControlTest {
protected:
    // A failed Create is reported, but the pointer is still returned. The extended style is
    // applied after creation through ModifyStyleEx.
    CCoolButton* Make(LPCTSTR text, DWORD style, int x, int y, int cx, int cy, UINT id = 100, DWORD exStyle = 0) {
        auto* b = new CCoolButton;
        buttons.emplace_back(b);
        EXPECT_TRUE(b->Create(text, WS_CHILD | WS_VISIBLE | style, CRect(x, y, x + cx, y + cy), &parent, id));
        if (exStyle) b->ModifyStyleEx(0, exStyle);
        return b;
    }
    // The mark box of a check box or radio button: the height of "X" in the button's font.
    static CRect MarkBox(CCoolButton* b) {
        CClientDC dc(b);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(b->SendMessage(WM_GETFONT));
        // The font is selected only when the button has one; otherwise the DC's default font does
        // the measuring. The old font is put back before the DC is released.
        HGDIOBJ old = font ? ::SelectObject(dc.m_hDC, font) : nullptr;
        SIZE x{0, 0};
        ::GetTextExtentPoint32(dc.m_hDC, _T("X"), 1, &x);
        if (old) ::SelectObject(dc.m_hDC, old);
        CRect client;
        b->GetClientRect(&client);
        // Example: a client height of 22 and a text height of 16 give a box from (1,3) to (17,19).
        CRect box(0, 0, x.cy, x.cy);
        box.OffsetRect(1, (client.Height() - x.cy) / 2);
        return box;
    }
    // Owns every button made by Make, so each is destroyed along with the fixture.
    std::vector<std::unique_ptr<CCoolButton>> buttons;
};

// Each case paints one 80x24 button and samples frame and face pixels against palette entries. No
// pixel may keep the system button-face colour, so nothing of the stock painting shows.
TEST_F(ButtonTest, FacesByTypeAndState) {
    struct Probe {
        int x, y;
        UINT colour;  // palette index
    };
    struct Case {
        const char* what;
        LPCTSTR text;
        DWORD style;
        std::function<void(CCoolButton*)> setup;
        std::vector<Probe> probes;
    };
    // Pressing swaps the light and shadow frame of the up face, focus puts the static colours on
    // the outer frame, and push-like check and radio buttons fill a checked face with PEAK_HIGH.
    const Case cases[] = {
        {"push button up", _T("OK"), BS_PUSHBUTTON, nullptr,
         {{0, 0, COOLCOLOR_LIGHT}, {1, 1, COOLCOLOR_LIGHT}, {79, 23, COOLCOLOR_SHADOW}, {3, 3, COOLCOLOR_BACKGROUND}}},
        {"push button pressed", _T("OK"), BS_PUSHBUTTON, [](CCoolButton* b) { b->SetState(TRUE); },
         {{0, 0, COOLCOLOR_SHADOW}, {1, 1, COOLCOLOR_SHADOW}, {2, 2, COOLCOLOR_LIGHT}, {79, 23, COOLCOLOR_LIGHT},
          {4, 4, COOLCOLOR_BACKGROUND}}},
        {"push button focused", _T("OK"), BS_PUSHBUTTON, [](CCoolButton* b) { b->SetFocus(); },
         {{0, 0, COOLCOLOR_STATIC_BRIGHT}, {79, 23, COOLCOLOR_STATIC}, {1, 1, COOLCOLOR_LIGHT}}},
        {"push-like check box down", _T("Mute"), BS_AUTOCHECKBOX | BS_PUSHLIKE, [](CCoolButton* b) { b->SetCheck(1); },
         {{0, 0, COOLCOLOR_SHADOW}, {3, 3, COOLCOLOR_PEAK_HIGH}, {79, 23, COOLCOLOR_LIGHT}}},
        {"push-like radio button down", _T("On"), BS_AUTORADIOBUTTON | BS_PUSHLIKE, [](CCoolButton* b) { b->SetCheck(1); },
         {{3, 3, COOLCOLOR_PEAK_HIGH}, {1, 1, COOLCOLOR_SHADOW}}},
        {"push-like radio button up", _T("On"), BS_AUTORADIOBUTTON | BS_PUSHLIKE, nullptr,
         {{3, 3, COOLCOLOR_BACKGROUND}, {1, 1, COOLCOLOR_LIGHT}, {79, 23, COOLCOLOR_SHADOW}}},
        {"group box", _T("Group"), BS_GROUPBOX, nullptr,
         {{0, 20, COOLCOLOR_SHADOW}, {79, 20, COOLCOLOR_LIGHT}, {40, 23, COOLCOLOR_LIGHT}}},
    };
    // Buttons are stacked 30 pixels apart so they never overlap.
    int y = 0;
    for (const Case& c : cases) {
        CCoolButton* b = Make(c.text, c.style, 10, y, 80, 24);
        b->SetStyle(COOL_STYLE_AUTOSHADES);  // flat fills: exact colours
        if (c.setup) c.setup(b);
        Paint(parent);
        for (const Probe& p : c.probes)
            EXPECT_EQ(Pixel(b->m_hWnd, p.x, p.y), b->Color(p.colour)) << c.what << " at " << p.x << "," << p.y;
        EXPECT_EQ(CountColour(b->m_hWnd, CRect(0, 0, 80, 24), ::GetSysColor(COLOR_BTNFACE)), 0) << c.what;
        y += 30;
    }
}

// Samples the frame at the mark box's top-left corner and the fill just inside its left edge.
// Checked fills use STATIC_BRIGHT, and disabled marks fall back to LIGHT or BACKGROUND.
TEST_F(ButtonTest, CheckAndRadioMarksByStateAndEnabling) {
    struct Case {
        DWORD type;
        int check;
        bool enabled;
        UINT frameTopLeft, fill;
    } cases[] = {
        {BS_AUTOCHECKBOX, 0, true, COOLCOLOR_LIGHT, COOLCOLOR_STATIC},
        {BS_AUTOCHECKBOX, 1, true, COOLCOLOR_SHADOW, COOLCOLOR_STATIC_BRIGHT},
        {BS_AUTOCHECKBOX, 1, false, COOLCOLOR_SHADOW, COOLCOLOR_LIGHT},
        {BS_AUTORADIOBUTTON, 0, true, COOLCOLOR_LIGHT, COOLCOLOR_STATIC},
        {BS_AUTORADIOBUTTON, 1, true, COOLCOLOR_SHADOW, COOLCOLOR_STATIC_BRIGHT},
        {BS_AUTORADIOBUTTON, 0, false, COOLCOLOR_LIGHT, COOLCOLOR_BACKGROUND},
    };
    int y = 0;
    for (const Case& c : cases) {
        CCoolButton* b = Make(_T("Mark"), c.type | WS_GROUP, 10, y, 120, 22);
        b->SetStyle(COOL_STYLE_AUTOSHADES);
        b->SetCheck(c.check);
        b->EnableWindow(c.enabled);
        Paint(parent);
        const CRect box = MarkBox(b);
        EXPECT_EQ(Pixel(b->m_hWnd, box.left, box.top), b->Color(c.frameTopLeft)) << c.type << "/" << c.check;
        EXPECT_EQ(Pixel(b->m_hWnd, box.left + 1, box.CenterPoint().y), b->Color(c.fill)) << c.type << "/" << c.check;
        const bool checkBox = c.type != BS_AUTORADIOBUTTON;
        // A check box's centre shows a cross whether checked or not: STATIC or STATIC_DARK while
        // enabled, BACKGROUND or SHADOW while disabled. A radio button's centre never matches, so
        // the comparison must equal checkBox.
        const COLORREF cross = c.check == 1 ? b->Color(c.enabled ? COOLCOLOR_STATIC : COOLCOLOR_BACKGROUND)
                                            : b->Color(c.enabled ? COOLCOLOR_STATIC_DARK : COOLCOLOR_SHADOW);
        EXPECT_EQ(Pixel(b->m_hWnd, box.CenterPoint().x, box.CenterPoint().y) == cross, checkBox)
            << c.type << "/" << c.check;
        y += 26;
    }
    // Without a text the mark box is the whole client area.
    CCoolButton* bare = Make(_T(""), BS_AUTOCHECKBOX, 200, 0, 30, 20);
    bare->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(parent);
    // With an empty text the frame starts at the top edge, and the fill lies just inside it.
    EXPECT_EQ(Pixel(bare->m_hWnd, 1, 0), bare->Color(COOLCOLOR_LIGHT));
    EXPECT_EQ(Pixel(bare->m_hWnd, 2, 10), bare->Color(COOLCOLOR_STATIC));
}

// The steps act in order on one check box: the click checks it, BM_SETCHECK unchecks it, focus
// leaves, the button is disabled, and its text changes. After each repaint the mark fill shows the
// resulting state.
TEST_F(ButtonTest, StateChangesNeverShowStockPixelsAndKeepVisibility) {
    CCoolButton* b = Make(_T("Check"), BS_AUTOCHECKBOX, 10, 10, 120, 22);
    b->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(parent);
    const CRect box = MarkBox(b);
    const CRect all(0, 0, 120, 22);
    const COLORREF stock = ::GetSysColor(COLOR_BTNFACE);
    struct Step {
        const char* what;
        std::function<void()> act;
        UINT fill;
    } steps[] = {
        {"click", [&] { pf::user::InjectClick(ScreenPoint(b->m_hWnd, 60, 11).x, ScreenPoint(b->m_hWnd, 60, 11).y, VK_LBUTTON); },
         COOLCOLOR_STATIC_BRIGHT},
        {"BM_SETCHECK", [&] { b->SendMessage(BM_SETCHECK, BST_UNCHECKED); }, COOLCOLOR_STATIC},
        {"focus away", [&] { parent.SetFocus(); }, COOLCOLOR_STATIC},
        {"WM_ENABLE", [&] { b->EnableWindow(FALSE); }, COOLCOLOR_BACKGROUND},
        {"WM_SETTEXT", [&] { b->SetWindowText(_T("Other")); }, COOLCOLOR_BACKGROUND},
    };
    for (const Step& s : steps) {
        s.act();
        // What the stock control painted during the message is on the surface before any repaint.
        EXPECT_EQ(CountColour(b->m_hWnd, all, stock), 0) << s.what;
        // Visibility is checked both as seen on screen and through the WS_VISIBLE style.
        EXPECT_TRUE(b->IsWindowVisible()) << s.what;
        EXPECT_TRUE(b->GetStyle() & WS_VISIBLE) << s.what;
        Paint(parent);
        EXPECT_EQ(Pixel(b->m_hWnd, box.left + 1, box.CenterPoint().y), b->Color(s.fill)) << s.what;
    }
}

// Hover texts reach the main window as (wParam, lParam) pairs: the control id on entry and (0,0)
// on leaving. The hover timer notices the leave within one 100 ms check and is then killed.
TEST_F(ButtonTest, OneHoverTextPerVisitAndOneLeaveOnTheClock) {
    CCoolButton* b = Make(_T("Hover"), BS_PUSHBUTTON, 10, 10, 80, 24, 321);
    Paint(parent);
    MoveInto(b->m_hWnd);
    pf::user::InjectMouseMove(ScreenPoint(b->m_hWnd, 5, 5).x, ScreenPoint(b->m_hWnd, 5, 5).y);
    // 350 ms lets the hover check run several times, yet only one text may arrive.
    RunFor(350);
    using Texts = std::vector<std::pair<WPARAM, LPARAM>>;
    EXPECT_EQ(main.texts, (Texts{{321, 0}}));
    EXPECT_TRUE(b->m_bHover);
    MoveAway();
    RunFor(100);
    EXPECT_EQ(main.texts, (Texts{{321, 0}, {0, 0}})) << "within one 100 ms check";
    RunFor(300);
    EXPECT_EQ(main.texts.size(), 2u);
    EXPECT_FALSE(b->m_bHover);
    EXPECT_EQ(b->m_nHoverTimer, 0u);
    // A help text goes instead of the id; a context menu ends the visit and the next move starts one.
    static TCHAR help[] = _T("Help");
    // With a help text, the entry message carries it in lParam with 0 in wParam.
    // COOL_FLAG_HELPNOTOWNED marks the static array as not the button's to free.
    b->m_pszHelpText = help;
    b->m_dwFlags |= COOL_FLAG_HELPNOTOWNED;
    MoveInto(b->m_hWnd);
    RECT r;
    b->GetWindowRect(&r);
    // The right click ends the visit with (0,0) and stops the timer; the move after it starts a
    // new visit, with another help text.
    pf::user::InjectClick(r.left + 3, r.top + 3, VK_RBUTTON);
    Pump();
    EXPECT_FALSE(b->m_bHover);
    EXPECT_EQ(b->m_nHoverTimer, 0u);
    pf::user::InjectMouseMove(r.left + 6, r.top + 6);
    Pump();
    MoveAway();
    RunFor(250);
    EXPECT_EQ(main.texts, (Texts{{321, 0}, {0, 0}, {0, LPARAM(help)}, {0, 0}, {0, LPARAM(help)}, {0, 0}}));
}

// rebuilt counts the bitmaps created by a change plus c's repaint. A rebuild of c makes three. A
// display change to the same depth and a light message without a point make none, and a depth
// change makes five because the flat button rebuilds as well.
TEST_F(ButtonTest, FacesAreRebuiltOnSkinSizeAndDepthChangesOnly) {
    CBitmap background;
    // A solid parent background, so that the flat button's see-through face can be checked.
    MakeBitmap(background, 500, 300, [](CDC& dc) { dc.FillSolidRect(0, 0, 500, 300, RGB(0, 0, 120)); });
    parent.background = &background;
    CCoolButton* b = Make(_T("Cache"), BS_PUSHBUTTON | BS_FLAT, 10, 10, 80, 24);
    CCoolButton* c = Make(_T("Cache"), BS_PUSHBUTTON, 10, 40, 80, 24);
    Paint(parent);
    EXPECT_EQ(Pixel(b->m_hWnd, 3, 3), RGB(0, 0, 120)) << "a flat button shows its parent's background";
    EXPECT_EQ(Pixel(b->m_hWnd, 0, 0), RGB(0, 0, 120)) << "and no frame";
    auto created = [] { return pf::gdi::Counts(pf::gdi::ObjectKind::Bitmap).created; };
    // The bitmaps made by `change` and the repaint after it.
    auto rebuilt = [&](const std::function<void()>& change) {
        const ULONG before = created();
        change();
        Pump();
        c->Invalidate();
        Paint(parent);
        return created() - before;
    };
    // c's face cache must exist after the first paint; otherwise the counts below would include
    // its first build.
    ASSERT_NE(c->m_pBmpUp, nullptr);
    struct Step {
        const char* what;
        std::function<void()> change;
        ULONG bitmaps;  // paint image, parent background and face, or none
    } steps[] = {
        {"nothing", [] {}, 0},
        {"colour", [&] { c->SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_BACKGROUND, RGB(0, 90, 0)); }, 3},
        {"size", [&] { c->SetWindowPos(nullptr, 0, 0, 90, 24, SWP_NOMOVE | SWP_NOZORDER); }, 3},
        {"same depth", [&] { c->SendMessage(WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600)); }, 0},
        // Every window hears a depth change: the flat button rebuilds its paint image and background too.
        {"other depth", [&] { pf::user::ChangeDisplayDepth(16); }, 5},
        {"depth back", [&] { pf::user::ChangeDisplayDepth(32); }, 5},
        {"style", [&] { c->SendMessage(WM_COOL_SETSTYLE, 0, COOL_STYLE_AUTOSHADES); }, 3},
        {"light", [&] { POINT p{1, 1}; c->SendMessage(WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&p)); }, 3},
        {"ignored light", [&] { EXPECT_EQ(c->SendMessage(WM_COOL_SETLIGHTPOS, 0, 0), 0); }, 0},
        {"enable", [&] { c->EnableWindow(FALSE); }, 3},
    };
    for (const Step& s : steps) EXPECT_EQ(rebuilt(s.change), s.bitmaps) << s.what;
    // After being disabled, the rebuilt face is still filled with the background entry.
    EXPECT_EQ(Pixel(c->m_hWnd, 3, 3), c->Color(COOLCOLOR_BACKGROUND));
    parent.background = nullptr;
}

// A 10x10 image in a 40x30 client is centred at (15,10). Its left half holds the key colour, which
// is skipped, so the face shows through. A click must send the parent a press and a release
// notification before BN_CLICKED.
TEST_F(ButtonTest, NotifyButtonsTellTheParentOfPressAndReleaseAndImagesAreCentred) {
    CCoolButton* b = Make(_T(""), BS_PUSHBUTTON | BS_NOTIFY | BS_BITMAP, 10, 10, 40, 30, 55);
    CBitmap image;
    MakeBitmap(image, 10, 10, [](CDC& dc) {
        dc.FillSolidRect(0, 0, 10, 10, RGB(0, 200, 0));
        dc.FillSolidRect(0, 0, 5, 10, COOL_TRANSPARENT_KEY);
    });
    b->SetBitmap(static_cast<HBITMAP>(image.m_hObject));
    b->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(parent);
    // (22,15) lies in the right half of the image, which is drawn.
    EXPECT_EQ(Pixel(b->m_hWnd, 15 + 7, 10 + 5), RGB(0, 200, 0));
    EXPECT_EQ(Pixel(b->m_hWnd, 15 + 2, 10 + 5), b->Color(COOLCOLOR_BACKGROUND)) << "the key colour is not drawn";
    // (14,15) is the column just left of the image.
    EXPECT_EQ(Pixel(b->m_hWnd, 14, 15), b->Color(COOLCOLOR_BACKGROUND));
    EXPECT_NE(::GetObjectType(image.m_hObject), 0u) << "the caller's bitmap survives";
    parent.commands.clear();
    RECT r;
    b->GetWindowRect(&r);
    pf::user::InjectClick(r.left + 5, r.top + 5, VK_LBUTTON);
    Pump();
    std::vector<WPARAM> clicks;
    for (WPARAM w : parent.commands)
        if (HIWORD(w) != BN_SETFOCUS && HIWORD(w) != BN_KILLFOCUS) clicks.push_back(w);
    EXPECT_EQ(clicks, (std::vector<WPARAM>{MAKEWPARAM(55, 0x0201), MAKEWPARAM(55, 0x0202), MAKEWPARAM(55, BN_CLICKED)}));
}

// LoadBitmaps loads what it can and answers FALSE when any requested image is missing. The button
// is resized to the normal image, and its anchor width and height follow.
TEST_F(ButtonTest, StateImagesFollowTheStateAndAMissingNormalImageLeavesNone) {
    CCoolButton* b = Make(_T(""), BS_PUSHBUTTON | BS_BITMAP, 10, 10, 40, 30);
    EXPECT_FALSE(b->LoadBitmaps(IDB_NORMAL, IDB_PRESSED, IDB_MISSING, 0, 0, TRUE)) << "the focus image is missing";
    ASSERT_NE(b->m_pImages[0], nullptr);
    EXPECT_TRUE(b->m_pImages[1]->HasImage());
    EXPECT_FALSE(b->m_pImages[2]->HasImage());
    CRect r;
    b->GetClientRect(&r);
    EXPECT_EQ(r.Size(), CSize(8, 6)) << "resized to the normal image";
    EXPECT_EQ(b->m_Anchor.nWidth, 8);
    EXPECT_EQ(b->m_Anchor.nHeight, 6);
    Paint(parent);
    EXPECT_EQ(Pixel(b->m_hWnd, 4, 3), RGB(200, 0, 0));
    b->SetState(TRUE);
    Paint(parent);
    // After SetState(TRUE) the pressed image replaces the normal one at the same pixel.
    EXPECT_EQ(Pixel(b->m_hWnd, 4, 3), RGB(0, 200, 0));
    // The old images are freed before the missing normal image is noticed.
    EXPECT_FALSE(b->LoadBitmaps(IDB_MISSING, IDB_PRESSED, 0, 0, 0, FALSE));
    EXPECT_FALSE(b->m_pImages[0]->HasImage());
    EXPECT_FALSE(b->m_pImages[1]->HasImage());
}

TEST_F(ButtonTest, EmbossedCaptionsAndTheFlatButtonsUnderline) {
    // A BS_FLAT button over a plain parent has a plain face and no frame: light and shadow pixels
    // come from the embossed caption only.
    CCoolButton* b = Make(_T("Emboss"), BS_PUSHBUTTON | BS_FLAT, 10, 10, 80, 24);
    const CRect all(0, 0, 80, 24);
    auto count = [&](UINT index) { return CountColour(b->m_hWnd, all, b->Color(index)); };
    b->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(parent);
    EXPECT_EQ(count(COOLCOLOR_LIGHT), 0);
    EXPECT_EQ(count(COOLCOLOR_SHADOW), 0);
    // The count of plain text pixels is the baseline for the focused caption below.
    const int plain = count(COOLCOLOR_TEXT);
    EXPECT_GT(plain, 10);
    // Embossing adds light and shadow copies of the caption.
    b->SetStyle(COOL_STYLE_AUTOSHADES | COOL_STYLE_EMBOSSED);
    b->Invalidate();
    Paint(parent);
    EXPECT_GT(count(COOLCOLOR_LIGHT), 10);
    EXPECT_GT(count(COOLCOLOR_SHADOW), 10);
    // Focused: the hot colour, underlined.
    b->SetStyle(COOL_STYLE_AUTOSHADES);
    b->SetFocus();
    Paint(parent);
    // Focus turns every text pixel to the hot colour, and the underline adds more than 10 pixels
    // beyond the plain caption.
    EXPECT_EQ(count(COOLCOLOR_TEXT), 0);
    EXPECT_GT(count(COOLCOLOR_TEXT_HOT), plain + 10);
}

// A 0x0 push button, a 0x0 group box and a check box 30000 pixels wide must all paint. The layout
// is still measured for the wide one.
TEST_F(ButtonTest, ZeroSizedAndVeryWideButtonsPaintWithoutHarm) {
    CCoolButton* none = Make(_T("x"), BS_PUSHBUTTON, 0, 0, 0, 0);
    CCoolButton* wide = Make(_T("wide"), BS_AUTOCHECKBOX, 0, 40, 30000, 20);
    CCoolButton* group = Make(_T("g"), BS_GROUPBOX, 0, 70, 0, 0);
    Paint(parent);
    // GETLAYOUT with lParam 0 only has to return; there is no pointer to write through.
    none->SendMessage(WM_COOL_GETLAYOUT, 0, 0);
    CoolAnchorInfo anchor{};
    EXPECT_EQ(wide->SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&anchor)), 1);
    EXPECT_EQ(anchor.nWidth, 30000);
    EXPECT_EQ(anchor.dwFlags & COOL_ANCHOR_UNMEASURED, 0u);
    EXPECT_EQ(anchor.nLeft, 0);
    EXPECT_EQ(anchor.nTop, 40);
    // nRight is the parent's right edge minus the button's, which is negative when the button is
    // wider than the parent: 500 - (0 + 30000).
    EXPECT_EQ(anchor.nRight, 500 - 30000);
    (void)group;
    // LoadBitmaps without the normal image fails and leaves the button as it was.
    EXPECT_FALSE(wide->LoadBitmaps(_T("NoSuchBitmap"), nullptr, nullptr, nullptr, nullptr, TRUE));
    CRect rc;
    wide->GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 30000);
}

}  // namespace
