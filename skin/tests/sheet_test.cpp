// The skinned property sheet and page: pages showing the sheet's cache at their place, the
// standard buttons replaced as they were (and reached by the keyboard as before), the own frame's
// geometry, the skin protocol between sheet, pages and children, and the tray icon worked by
// clicks on the notification area, its menu and the ways of closing the sheet into the tray.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "CoolPropertySheet.h"
#include "pf/user_modal.h"
#include "pf/user_shell.h"
#include "skin_test_ids.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// A page template (dialog units), with a push button of id 700 when asked.
std::vector<WORD> PageTemplate(SHORT cx, SHORT cy, bool withButton = false) {
    // Builds a DLGTEMPLATE as words: the style's low and high halves, two words of extended style,
    // the item count, x, y, cx, cy, then three zero words for the menu, class and title.
    std::vector<WORD> w;
    const DWORD style = WS_CHILD;
    w.push_back(WORD(style & 0xFFFF));
    w.push_back(WORD(style >> 16));
    w.insert(w.end(), {0, 0, WORD(withButton ? 1 : 0), 0, 0, WORD(cx), WORD(cy), 0, 0, 0});
    // A DLGITEMTEMPLATE: style, extended style, x, y, cx, cy and id 700. Then 0xFFFF with 0x0080
    // names the predefined button class by ordinal, followed by the title "B" and a zero word for
    // no creation data. The 12-word header before it keeps the item DWORD-aligned.
    if (withButton) {
        const DWORD item = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
        w.insert(w.end(), {WORD(item & 0xFFFF), WORD(item >> 16), 0, 0, 10, 10, 50, 14, 700, 0xFFFF, 0x0080, 'B', 0, 0});
    }
    return w;
}

// A skinned page built from an in-memory template, which records what it holds when its window is
// made.
class TestPage : public CCoolPropertyPage {
public:
    TestPage(const std::vector<WORD>& words, LPCTSTR title) {
        // With PSP_DLGINDIRECT the sheet reads pResource, so the word vector must outlive the
        // page. The fixture's `words` and `buttonWords` do.
        m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
        m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(words.data());
        m_psp.pszTitle = title;
    }
    // Only counts calls, for the RefreshPages checks.
    void RefreshPage() override { ++refreshed; }
    // What the page took from its sheet as it was made.
    BOOL OnInitDialog() override {
        // The base class runs first, so the values recorded below are what the skinned page took
        // from its sheet.
        const BOOL result = CCoolPropertyPage::OnInitDialog();
        initialised = true;
        for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) colorsAtInit[i] = Color(i);
        styleAtInit = GetStyle(nullptr);
        lightAtInit = m_ptLight;
        ::MapWindowPoints(m_hWnd, ::GetParent(m_hWnd), &originAtInit, 1);
        return result;
    }
    int refreshed = 0;
    bool initialised = false;
    COLORREF colorsAtInit[COOLCOLOR_COUNT] = {};
    DWORD styleAtInit = 0;
    POINT lightAtInit{0, 0}, originAtInit{0, 0};
};

// The framework's plain page of the same template, for the sheets the skinned ones are compared with.
class PlainPage : public CPropertyPage {
public:
    PlainPage(const std::vector<WORD>& words, LPCTSTR title) {
        m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
        m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(words.data());
        m_psp.pszTitle = title;
    }
};

// A skinned sheet that notes the commands it gets.
class TestSheet : public CCoolPropertySheet {
public:
    // The control id of each WM_COMMAND, in arrival order, noted before the base class handles it.
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        return CCoolPropertySheet::OnCommand(wParam, lParam);
    }
};

// Dispatches what waits for the thread as the program's loop does (the sheet's keyboard interface
// first), noting the messages posted to `watched`.
std::vector<MSG>* g_posted = nullptr;
HWND g_watched = nullptr;
// Runs the same dispatch path as the framework's loop: WalkPreTranslateTree lets the sheet's
// PreTranslateMessage take keys such as Tab and Enter. Only posted messages pass through here, so
// `g_posted` never sees sent ones.
void PumpAsProgram() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (g_posted && msg.hwnd == g_watched) g_posted->push_back(msg);
        if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// The cache's pixel at (x, y) of the sheet's client area.
class CachePixels {
public:
    // Restores the sheet's cache and selects it into a memory DC for GetPixel. The sheet's cache
    // must outlive this object.
    explicit CachePixels(CCoolPropertySheet& sheet) : bitmap_(sheet.m_pBkBitmap) {
        dc_.CreateCompatibleDC(nullptr);
        bitmap_->Restore();
        old_ = dc_.SelectObject(bitmap_);
    }
    // Puts the previous bitmap back, so the cache is not left selected into this DC.
    ~CachePixels() { dc_.SelectObject(old_); }
    COLORREF At(int x, int y) { return dc_.GetPixel(x, y); }

private:
    CCoolBitmap* bitmap_;
    CDC dc_;
    CBitmap* old_;
};

// Fixture that opens skinned sheets on the plain parent. `made` keeps their windows for TearDown.
class SheetTest : public ControlTest {
protected:
    // Unhooks the modal hook and stops recording posted messages before destroying the windows, so
    // nothing runs against the state of a finished test.
    void TearDown() override {
        pf::user::SetModalHook(nullptr);
        g_posted = nullptr;
        g_watched = nullptr;
        // The windows only: their objects were the test body's and are gone by now.
        for (HWND w : made)
            if (::IsWindow(w)) ::DestroyWindow(w);
        ControlTest::TearDown();
    }
    // A modeless skinned sheet of the given pages, owned by the test's plain parent.
    void Open(TestSheet& sheet, std::vector<CPropertyPage*> pages, DWORD skin = 0x09,
              DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, DWORD exStyle = 0) {
        // The pages are added before Create. The window is noted for TearDown, and one paint
        // builds the cache.
        for (CPropertyPage* p : pages) sheet.AddPage(p);
        sheet.SetStyle(skin);
        ASSERT_TRUE(sheet.Create(&parent, style, exStyle));
        made.push_back(sheet.m_hWnd);
        Paint(sheet.m_hWnd);
    }
    // Every client pixel of the page against the sheet's cache at the page's place.
    void ExpectPageShowsCache(TestSheet& sheet, CWnd& page) {
        ASSERT_NE(sheet.m_pBkBitmap, nullptr);
        Paint(sheet.m_hWnd);
        CRect client;
        page.GetClientRect(&client);
        ASSERT_GT(client.Width(), 20);
        // The page's client origin in the sheet's client coordinates, where its pixels sit in the
        // cache.
        POINT origin{0, 0};
        ::MapWindowPoints(page.m_hWnd, sheet.m_hWnd, &origin, 1);
        CachePixels cache(sheet);
        int mismatches = 0;
        std::vector<COLORREF> seen;
        // Every pixel must match. More than five distinct colours keeps a flat fill from passing
        // by chance.
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) {
                const COLORREF want = cache.At(origin.x + x, origin.y + y);
                if (Pixel(page.m_hWnd, x, y) != want) ++mismatches;
                if (std::find(seen.begin(), seen.end(), want) == seen.end()) seen.push_back(want);
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(seen.size(), 5u) << "a gradient, not one flat colour";
    }
    std::vector<HWND> made;
    std::vector<WORD> words = PageTemplate(180, 90);
    std::vector<WORD> buttonWords = PageTemplate(180, 90, true);
};

TEST_F(SheetTest, APageShowsTheSheetsCacheAtItsPlaceAlsoWhenAddedLater) {
    TestSheet sheet;
    TestPage first(words, _T("First")), second(words, _T("Second")), later(words, _T("Later"));
    Open(sheet, {&first, &second});
    ExpectPageShowsCache(sheet, first);
    EXPECT_TRUE(sheet.GetStyle() & WS_CLIPCHILDREN) << "the sheet never paints over its pages";
    // Another page, made after the sheet's first paint, continues the gradient under it.
    CCoolBitmap* cache = sheet.m_pBkBitmap;
    sheet.AddPage(&later);
    // Index 2 is `later`; activating it makes its window.
    ASSERT_TRUE(sheet.SetActivePage(2));
    Paint(sheet.m_hWnd);
    EXPECT_EQ(sheet.m_pBkBitmap, cache);
    ExpectPageShowsCache(sheet, later);
    // A page whose parent is not a skinned sheet paints nothing of its own and takes no light.
    CPropertySheet plain(_T("Plain"));
    TestPage outside(words, _T("Outside"));
    // Nothing may overwrite this light, since no skinned sheet hands one out.
    outside.m_ptLight = POINT{3, 4};
    plain.AddPage(&outside);
    ASSERT_TRUE(plain.Create(&parent, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0));
    made.push_back(plain.m_hWnd);
    Paint(plain.m_hWnd);
    EXPECT_EQ(outside.m_ptLight.x, 3);
    EXPECT_EQ(outside.m_ptLight.y, 4);
    CBitmap* bk = reinterpret_cast<CBitmap*>(1);
    // A page outside a skinned sheet answers 0 to the background question.
    EXPECT_EQ(outside.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&bk)), 0);
}

// The standard buttons of a plain sheet of the same pages and flags, as the skinned one must keep them.
struct ButtonState {
    UINT id;
    CRect rect;
    CString text;
    UINT type;
    bool enabled;
    bool visible;
    DWORD keyboard;  // WS_TABSTOP | WS_GROUP
};
// Ids with no window are skipped, so the result follows the order of `ids` among the buttons
// present. Rectangles are in the sheet's client coordinates.
std::vector<ButtonState> ButtonsOf(HWND sheet, const std::vector<UINT>& ids) {
    std::vector<ButtonState> out;
    for (UINT id : ids) {
        HWND b = ::GetDlgItem(sheet, int(id));
        if (!b) continue;
        ButtonState s{id, {}, {}, 0, false, false, 0};
        ::GetWindowRect(b, &s.rect);
        ::MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&s.rect), 2);
        CWnd::FromHandle(b)->GetWindowText(s.text);
        const DWORD style = DWORD(::GetWindowLong(b, GWL_STYLE));
        // The low four bits of the style are the button type.
        s.type = style & 0x0F;
        s.enabled = ::IsWindowEnabled(b) != FALSE;
        s.visible = (style & WS_VISIBLE) != 0;
        s.keyboard = style & (WS_TABSTOP | WS_GROUP);
        out.push_back(s);
    }
    return out;
}

TEST_F(SheetTest, TheStandardButtonsAreReplacedAsTheyWere) {
    const std::vector<UINT> ids{IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP, ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH};
    struct Case {
        const char* name;
        bool wizard;
        size_t buttons;
    } cases[] = {{"standard", false, 4}, {"wizard", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainPage plainPage(words, _T("One"));
        CPropertySheet plain(_T("Plain"));
        if (c.wizard) plain.SetWizardMode();
        plain.AddPage(&plainPage);
        ASSERT_TRUE(plain.Create(&parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0));
        const auto before = ButtonsOf(plain.m_hWnd, ids);
        // The plain sheet is gone before the skinned one opens on the same parent.
        plain.DestroyWindow();
        ASSERT_EQ(before.size(), c.buttons);

        TestSheet sheet;
        if (c.wizard) sheet.SetWizardMode();
        TestPage page(words, _T("One"));
        Open(sheet, {&page});
        const auto after = ButtonsOf(sheet.m_hWnd, ids);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(after[i].id);
            // Only a window subclassed by a CWnd object has a permanent map entry. The cast then
            // proves that the object is a CCoolButton.
            CWnd* object = CWnd::FromHandlePermanent(::GetDlgItem(sheet.m_hWnd, int(after[i].id)));
            EXPECT_NE(dynamic_cast<CCoolButton*>(object), nullptr) << "a skinned button";
            EXPECT_EQ(after[i].rect, before[i].rect);
            EXPECT_EQ(after[i].text, before[i].text);
            EXPECT_EQ(after[i].type, before[i].type);
            EXPECT_EQ(after[i].enabled, before[i].enabled);
            EXPECT_EQ(after[i].keyboard, before[i].keyboard);
            // A standard sheet's hidden buttons come back; a wizard keeps showing what its pages ask.
            EXPECT_EQ(after[i].visible, c.wizard ? before[i].visible : true);
        }
        HWND tab = ::GetDlgItem(sheet.m_hWnd, AFX_IDC_TAB_CONTROL);
        // Only a standard sheet's tab control is subclassed as m_tabCtrl.
        EXPECT_EQ(CWnd::FromHandlePermanent(tab) == &sheet.m_tabCtrl, !c.wizard) << "the tab control is skinned";
        sheet.DestroyWindow();
    }
}

TEST_F(SheetTest, TheKeyboardReachesTheReplacedButtonsInTheirOrder) {
    // A wizard's buttons stay enabled in a modeless sheet; Tab walks them as in the plain one.
    auto focusWalk = [&](CWnd& sheet) {
        ::SetForegroundWindow(sheet.m_hWnd);
        PumpAsProgram();
        std::vector<int> ids;
        // Six Tab presses, noting the id of the control that has focus after each one.
        for (int i = 0; i < 6; ++i) {
            pf::user::InjectKeyPress(VK_TAB);
            PumpAsProgram();
            ids.push_back(::GetDlgCtrlID(::GetFocus()));
        }
        return ids;
    };
    PlainPage plainPage(buttonWords, _T("One"));
    CPropertySheet plain(_T("Plain"));
    plain.SetWizardMode();
    plain.AddPage(&plainPage);
    ASSERT_TRUE(plain.Create(&parent, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0));
    // The plain wizard's order, which must pass through Next.
    const std::vector<int> expected = focusWalk(plain);
    plain.DestroyWindow();
    EXPECT_NE(std::find(expected.begin(), expected.end(), ID_WIZNEXT), expected.end());

    TestSheet sheet;
    sheet.SetWizardMode();
    TestPage page(buttonWords, _T("One"));
    Open(sheet, {&page});
    EXPECT_EQ(focusWalk(sheet), expected);
    // Enter presses the focused replacement.
    sheet.commands.clear();
    // Focus is on the last button of the walk, so Enter must give exactly one command with that
    // id.
    pf::user::InjectKeyPress(VK_RETURN);
    PumpAsProgram();
    EXPECT_EQ(sheet.commands, std::vector<UINT>{UINT(expected.back())});
}

// Shorthand for the system metrics in the geometry case table.
int M(int index) { return ::GetSystemMetrics(index); }

TEST_F(SheetTest, OwnFrameGeometryFollowsTheStylesItReplaces) {
    const DWORD captioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    struct Case {
        const char* name;
        DWORD style, exStyle, skin;
    } cases[] = {
        {"caption", captioned, 0, 0x09 | COOL_STYLE_OWNFRAME},
        {"minimize box", captioned | WS_MINIMIZEBOX, 0, 0x09 | COOL_STYLE_OWNFRAME},
        {"modal frame", captioned, WS_EX_DLGMODALFRAME, 0x09 | COOL_STYLE_OWNFRAME},
        {"no caption bar", captioned | WS_MINIMIZEBOX, 0, 0x09 | COOL_STYLE_OWNFRAME | COOL_STYLE_NOCAPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainPage plainPage(words, _T("One"));
        CPropertySheet plain(_T("Plain"));
        plain.AddPage(&plainPage);
        ASSERT_TRUE(plain.Create(&parent, c.style, c.exStyle));
        CRect window, tab, ok;
        plain.GetWindowRect(&window);
        ::GetWindowRect(::GetDlgItem(plain.m_hWnd, AFX_IDC_TAB_CONTROL), &tab);
        plain.ScreenToClient(&tab);
        ::GetWindowRect(::GetDlgItem(plain.m_hWnd, IDOK), &ok);
        plain.ScreenToClient(&ok);
        plain.DestroyWindow();

        // Back to the former client area by the frames the styles name, then out for the own frame.
        const bool bar = !(c.skin & COOL_STYLE_NOCAPTION);
        const bool modal = (c.exStyle & WS_EX_DLGMODALFRAME) != 0;
        // Takes away a dialog frame and a border on each side, and the caption, to get back the
        // former client size. A modal frame takes away one more dialog frame on each side.
        int width = window.Width() - 2 * M(SM_CXDLGFRAME) - 2 * M(SM_CXBORDER);
        int height = window.Height() - M(SM_CYCAPTION) - 2 * M(SM_CYDLGFRAME) - 2 * M(SM_CYBORDER);
        if (modal) width -= 2 * M(SM_CXDLGFRAME), height -= 2 * M(SM_CYDLGFRAME);
        // The own caption bar adds 18 pixels of height.
        if (bar) height += 18;
        // The own modal frame adds 7 pixels on each side.
        if (modal) width += 14, height += 14;

        TestSheet sheet;
        TestPage page(words, _T("One"));
        Open(sheet, {&page}, c.skin, c.style, c.exStyle);
        CRect w, client;
        sheet.GetWindowRect(&w);
        sheet.GetClientRect(&client);
        EXPECT_EQ(w.Size(), CSize(width, height));
        EXPECT_EQ(client.Size(), w.Size()) << "no Windows frame is left";
        EXPECT_FALSE(sheet.GetStyle() & WS_CAPTION);
        EXPECT_FALSE(sheet.GetExStyle() & WS_EX_DLGMODALFRAME);
        CRect movedTab, movedOk, pageRect;
        sheet.m_tabCtrl.GetWindowRect(&movedTab);
        sheet.ScreenToClient(&movedTab);
        ::GetWindowRect(::GetDlgItem(sheet.m_hWnd, IDOK), &movedOk);
        sheet.ScreenToClient(&movedOk);
        // With a bar, the tab control moves to (7, 25) and OK moves down 20 pixels. Without one,
        // both keep their places.
        EXPECT_EQ(movedTab.TopLeft(), bar ? CPoint(7, 25) : tab.TopLeft());
        EXPECT_EQ(movedTab.Size(), tab.Size());
        EXPECT_EQ(movedOk, bar ? CRect(ok.left, ok.top + 20, ok.right, ok.bottom + 20) : ok);
        // The current page sits in the moved tab control.
        page.GetWindowRect(&pageRect);
        sheet.ScreenToClient(&pageRect);
        RECT display = movedTab;
        sheet.m_tabCtrl.AdjustRect(FALSE, &display);
        // The current page sits at the tab control's display area.
        EXPECT_EQ(pageRect.TopLeft(), CPoint(display.left, display.top));
        // The own buttons in the caption bar, none without one.
        ASSERT_EQ(sheet.m_btnClose.m_hWnd != nullptr, bar);
        const bool minimize = bar && (c.style & WS_MINIMIZEBOX);
        ASSERT_EQ(sheet.m_btnMinimize.m_hWnd != nullptr, minimize);
        if (bar) {
            CRect close;
            sheet.m_btnClose.GetWindowRect(&close);
            sheet.ScreenToClient(&close);
            // A 16-by-16 button, 7 pixels from the top and right edges.
            EXPECT_EQ(close, CRect(width - 23, 7, width - 7, 23));
            // Compared with the low four bits masked off.
            EXPECT_EQ(sheet.m_btnClose.GetStyle() & 0xFFFFFFF0, 0x50010380u);
            // Hit testing: the drawn icon is the system menu, the title the caption.
            const int right = width - (minimize ? 43 : 25);
            struct Hit {
                int x, y;
                LRESULT expected;
            } hits[] = {{15, 15, HTSYSMENU}, {(23 + right) / 2, 15, HTCAPTION}, {right - 1, 22, HTCAPTION}, {right, 15, HTCLIENT}};
            for (const Hit& h : hits) {
                const POINT p = ScreenPoint(sheet.m_hWnd, h.x, h.y);
                EXPECT_EQ(sheet.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), h.expected) << h.x << "," << h.y;
            }
        }
        if (minimize) {
            CRect box;
            sheet.m_btnMinimize.GetWindowRect(&box);
            sheet.ScreenToClient(&box);
            EXPECT_EQ(box, CRect(width - 41, 7, width - 25, 23));
        }
        // Opaque: a rounded region 3 pixels inside.
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(sheet.GetWindowRgn(region), ERROR);
        EXPECT_FALSE(::PtInRegion(region, 2, 2));
        EXPECT_TRUE(::PtInRegion(region, width / 2, 4));
        ::DeleteObject(region);
        sheet.DestroyWindow();
    }
}

// ---- The skin between sheet, pages and children ----

TEST_F(SheetTest, APageTakesTheSheetsPaletteStyleAndLightWhenItIsMade) {
    TestSheet sheet;
    sheet.SetColor(COOLCOLOR_BACKGROUND, RGB(10, 20, 30));
    sheet.SetColor(COOLCOLOR_TEXT, RGB(200, 100, 50));
    sheet.SetColor(COOLCOLOR_STATIC, RGB(1, 100, 1));
    sheet.SetColor(COOLCOLOR_PEAK_LOW, RGB(1, 1, 1));
    sheet.SetColor(COOLCOLOR_PEAK_HIGH, RGB(2, 2, 2));
    // Set, but with COOL_STYLE_AUTOSHADES the page derives the shadow again from the background.
    sheet.SetColor(COOLCOLOR_SHADOW, RGB(7, 7, 7));  // a shade: not asked for, derived again
    sheet.m_ptLight = POINT{60, 70};
    TestPage page(words, _T("One"));
    Open(sheet, {&page}, COOL_STYLE_EMBOSSED | COOL_STYLE_AUTOSHADES);
    ASSERT_TRUE(page.initialised);
    for (UINT i : {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_LOW, COOLCOLOR_PEAK_HIGH})
        EXPECT_EQ(page.colorsAtInit[i], sheet.Color(i)) << i;
    // The derived shadow is the background shaded by 0.5.
    EXPECT_EQ(page.colorsAtInit[COOLCOLOR_SHADOW], CCoolAddOn::Shade(RGB(10, 20, 30), 0.5f));
    EXPECT_EQ(page.styleAtInit, DWORD(COOL_STYLE_EMBOSSED | COOL_STYLE_AUTOSHADES));
    // The sheet's light at (60, 70), less the page's origin in the sheet.
    EXPECT_EQ(page.lightAtInit.x, 60 - page.originAtInit.x) << "the sheet's light in the page's coordinates";
    EXPECT_EQ(page.lightAtInit.y, 70 - page.originAtInit.y);
}

TEST_F(SheetTest, APagePassesSkinMessagesToItsChildrenAndServesTheSheetsBackground) {
    TestSheet sheet;
    TestPage page(buttonWords, _T("One"));
    Open(sheet, {&page});
    // A child at (100, 10), 60 by 30 pixels, that logs the skin messages it gets.
    HWND spy = MakeSpy(page.m_hWnd, 100, 10, 60, 30);
    POINT light{5, 6};
    DWORD style = 0;
    COLORREF colour = 0;
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        size_t toEachChild;  // skin messages each child gets
    } cases[] = {
        {WM_COOL_SETCOLOR, COOLCOLOR_STATIC, LPARAM(RGB(9, 8, 7)), 1, 14},
        {WM_COOL_SETLIGHTPOS, 0, reinterpret_cast<LPARAM>(&light), 1, 14},
        {WM_COOL_SETSTYLE, 0, COOL_STYLE_EMBOSSED, 1, 14},
        {WM_COOL_RESETCOLORS, 0, 0, 1, 14},
        {WM_COOL_GETCOLOR, COOLCOLOR_TEXT, reinterpret_cast<LPARAM>(&colour), 1, 0},
        {WM_COOL_GETSTYLE, 0, reinterpret_cast<LPARAM>(&style), 1, 0},
        {WM_COOL_SETLIGHTPOS, 0, 8, 0, 0},
        {WM_COOL_GETCOLOR, 0, 0, 0, 0},
        {WM_NCPAINT, 1, 0, 0, 0},
        {WM_KICKIDLE, 0, 0, 0, 0},
    };
    // The log is cleared before each message, and only the spy's entries are counted.
    for (const Case& c : cases) {
        SpyLog().clear();
        EXPECT_EQ(page.SendMessage(c.message, c.wParam, c.lParam), c.result) << std::hex << c.message;
        size_t toSpy = 0;
        for (const SkinMessage& m : SpyLog()) toSpy += m.hwnd == spy;
        EXPECT_EQ(toSpy, c.toEachChild) << std::hex << c.message;
    }
    // The first SETLIGHTPOS, with a pointer to (5, 6), set the light; the later one with lParam 8
    // answered 0.
    EXPECT_EQ(page.m_ptLight.x, 5);
    EXPECT_EQ(colour, page.Color(COOLCOLOR_TEXT));
    EXPECT_EQ(style, DWORD(COOL_STYLE_EMBOSSED));
    // RESETCOLORS in the table returned the background to the button face.
    EXPECT_EQ(page.Color(COOLCOLOR_BACKGROUND), ::GetSysColor(COLOR_BTNFACE));
    // The children get the library's normal font.
    ASSERT_NE(CCoolAddOn::m_pNormalFont, nullptr);
    // Id 700 is the push button from `buttonWords`.
    EXPECT_EQ(::SendMessage(::GetDlgItem(page.m_hWnd, 700), WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(CCoolAddOn::m_pNormalFont->m_hObject));
    // The background is the sheet's cache over the sheet's client area.
    CBitmap* bk = nullptr;
    RECT rect{};
    // GETBKBITMAP hands over the sheet's cache, and GETBKRECT the sheet's client area in screen
    // coordinates.
    EXPECT_EQ(page.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&bk)), 1);
    EXPECT_EQ(bk, sheet.m_pBkBitmap);
    EXPECT_EQ(page.SendMessage(WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(&rect)), 1);
    CRect sheetClient;
    sheet.GetClientRect(&sheetClient);
    sheet.ClientToScreen(&sheetClient);
    EXPECT_EQ(CRect(rect), sheetClient);
    // A page of no width or height sends no light (the mapping divides by its size).
    page.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    SpyLog().clear();
    page.PropagateSkin();
    EXPECT_EQ(SpyLog(), PropagationTo(spy, {}, page.GetStyle(nullptr), false));
}

TEST_F(SheetTest, TheSheetPassesItsSkinToPagesAndChildrenAndRefreshesTheMadePages) {
    TestSheet sheet;
    TestPage first(words, _T("First")), second(words, _T("Second"));
    Open(sheet, {&first, &second});
    // The spy is a child of the sheet itself, at (2, 2).
    HWND spy = MakeSpy(sheet.m_hWnd, 2, 2, 20, 10);
    sheet.SetColor(COOLCOLOR_STATIC, RGB(90, 20, 20));
    sheet.SetStyle(COOL_STYLE_EMBOSSED);
    SpyLog().clear();
    sheet.PropagateSkin();
    CRect client, r;
    sheet.GetClientRect(&client);
    ::GetWindowRect(spy, &r);
    sheet.ScreenToClient(&r);
    // The light comes from CoolMapLight: the sheet's light mapped to the spy's rectangle in the
    // sheet's client area.
    EXPECT_EQ(SpyLog(), PropagationTo(spy, CoolMapLight(sheet.m_ptLight, r, client.Width(), client.Height()),
                                      COOL_STYLE_EMBOSSED));
    EXPECT_EQ(::SendMessage(spy, WM_GETFONT, 0, 0), 0) << "a window that keeps no font";
    for (TestPage* p : {&first, &second}) {
        for (UINT i = 0; i < COOLCOLOR_COUNT; ++i) EXPECT_EQ(p->Color(i), sheet.Color(i)) << i;
        // The second page has no window yet and still gets the style.
        EXPECT_EQ(p->GetStyle(nullptr), DWORD(COOL_STYLE_EMBOSSED)) << "also a page not made yet";
    }
    // Pages are refreshed once they have a window.
    sheet.RefreshPages();
    EXPECT_EQ(first.refreshed, 1);
    EXPECT_EQ(second.refreshed, 0);
    ASSERT_TRUE(sheet.SetActivePage(1));
    sheet.RefreshPages();
    EXPECT_EQ(first.refreshed, 2);
    EXPECT_EQ(second.refreshed, 1);
    // A skin message changes the sheet only: the cache goes, nothing is passed on.
    Paint(sheet.m_hWnd);
    ASSERT_NE(sheet.m_pBkBitmap, nullptr);
    CBitmap* bk = nullptr;
    EXPECT_EQ(sheet.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&bk)), 1);
    EXPECT_EQ(bk, sheet.m_pBkBitmap);
    SpyLog().clear();
    // A skin message sent straight to the sheet drops its cache and passes nothing on, and the
    // pages keep their colours.
    EXPECT_EQ(sheet.SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_BACKGROUND, RGB(1, 2, 3)), 1);
    EXPECT_EQ(sheet.m_pBkBitmap, nullptr);
    EXPECT_TRUE(SpyLog().empty());
    EXPECT_NE(first.Color(COOLCOLOR_BACKGROUND), RGB(1, 2, 3));
    // A sheet of no size passes nothing on.
    sheet.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    sheet.PropagateSkin();
    EXPECT_TRUE(SpyLog().empty());
    EXPECT_NE(first.Color(COOLCOLOR_BACKGROUND), RGB(1, 2, 3));
}

TEST_F(SheetTest, TheOwnTitleFollowsTheTextAndATranslucentSheetKeysItsCorners) {
    TestSheet sheet;
    TestPage page(words, _T("One"));
    sheet.SetTitle(_T("A"));
    // An alpha below 255 makes the sheet layered.
    sheet.m_nAlpha = 200;
    Open(sheet, {&page}, COOL_STYLE_AUTOSHADES | COOL_STYLE_OWNFRAME);
    EXPECT_TRUE(sheet.GetExStyle() & WS_EX_LAYERED);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // A layered sheet has no window region.
    EXPECT_EQ(sheet.GetWindowRgn(region), ERROR) << "no region while layered";
    ::DeleteObject(region);
    CRect client;
    sheet.GetClientRect(&client);
    // Three client corners show COOL_TRANSPARENT_KEY.
    for (POINT p : {POINT{0, 0}, POINT{client.right - 1, 0}, POINT{0, client.bottom - 1}})
        EXPECT_EQ(Pixel(sheet.m_hWnd, p.x, p.y), COOL_TRANSPARENT_KEY) << p.x << "," << p.y;
    EXPECT_EQ(Pixel(sheet.m_hWnd, client.Width() / 2, 3), sheet.Color(COOLCOLOR_SHADOW)) << "the inner rounded frame";
    const CRect caption(sheet.m_rcCaption);
    // The text pixels of the one-letter title, the baseline for the longer one.
    const int shortTitle = CountColour(sheet.m_hWnd, caption, sheet.Color(COOLCOLOR_TEXT));
    EXPECT_GT(shortTitle, 5);
    // The grooves run to the caption's right edge.
    int shadows = 0, lights = 0;
    // Scans the column 3 pixels left of the caption's right edge.
    for (int y = caption.top; y < caption.bottom; ++y) {
        shadows += Pixel(sheet.m_hWnd, caption.right - 3, y) == sheet.Color(COOLCOLOR_SHADOW);
        lights += Pixel(sheet.m_hWnd, caption.right - 3, y) == sheet.Color(COOLCOLOR_LIGHT);
    }
    EXPECT_GE(shadows, 4);
    EXPECT_GE(lights, 4);
    // Setting the text drops the cache. The longer title must draw more than three times the
    // pixels of "A".
    sheet.SetWindowText(_T("A much longer title"));
    EXPECT_EQ(sheet.m_pBkBitmap, nullptr);
    Paint(sheet.m_hWnd);
    EXPECT_GT(CountColour(sheet.m_hWnd, caption, sheet.Color(COOLCOLOR_TEXT)), 3 * shortTitle);
    // SetAlpha(255) is expected to answer FALSE and still leave the sheet without WS_EX_LAYERED.
    EXPECT_FALSE(sheet.SetAlpha(255));
    EXPECT_FALSE(sheet.GetExStyle() & WS_EX_LAYERED);
}

TEST_F(SheetTest, WithoutACaptionBarTheFreePartOfTheTabRowDragsTheSheet) {
    TestSheet sheet;
    TestPage page(words, _T("One"));
    Open(sheet, {&page}, 0x09 | COOL_STYLE_OWNFRAME | COOL_STYLE_NOCAPTION);
    app.m_pMainWnd = &sheet;
    sheet.m_tabCtrl.Invalidate();
    Paint(sheet.m_hWnd);
    CRect last;
    sheet.m_tabCtrl.GetItemRect(0, &last);
    CRect tab;
    sheet.m_tabCtrl.GetClientRect(&tab);
    // The strip runs from the right of the only tab to the tab control's right edge, one pixel
    // below the tab's top. In sheet coordinates it must equal m_rcCaption.
    CRect strip(last.right, last.top + 1, tab.right, last.bottom);
    ::MapWindowPoints(sheet.m_tabCtrl.m_hWnd, sheet.m_hWnd, reinterpret_cast<POINT*>(&strip), 2);
    EXPECT_EQ(CRect(sheet.m_rcCaption), strip);
    const POINT grip = ScreenPoint(sheet.m_hWnd, strip.left + 10, strip.CenterPoint().y);
    EXPECT_EQ(sheet.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
    CRect before, after;
    sheet.GetWindowRect(&before);
    // Dragging from 10 pixels into the strip by (30, 20) must move the sheet by the same amount.
    pf::user::InjectMouseMove(grip.x, grip.y);
    pf::user::InjectMouseButton(VK_LBUTTON, true);
    pf::user::InjectMouseMove(grip.x + 30, grip.y + 20);
    pf::user::InjectMouseButton(VK_LBUTTON, false);
    PumpAsProgram();
    sheet.GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft() - before.TopLeft(), CSize(30, 20));
}

TEST_F(SheetTest, HoverTextsGoToTheSheetsStatusBarAndTheIdsAreTracked) {
    TestSheet sheet;
    TestPage page(words, _T("One"));
    Open(sheet, {&page});
    CStatic bar;
    // A static with the status-bar id serves as the sheet's message bar.
    ASSERT_TRUE(bar.Create(_T("idle"), WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 12), &sheet, AFX_IDW_STATUS_BAR));
    static TCHAR help[] = _T("Hovered");
    struct Case {
        WPARAM id;
        LPARAM text;
        LRESULT previous;
        const TCHAR* shown;
    } cases[] = {{0, reinterpret_cast<LPARAM>(help), 0, _T("Hovered")}, {77, 0, 0, _T("")}, {0, 0, 77, _T("")}};
    for (const Case& c : cases) {
        EXPECT_EQ(sheet.SendMessage(WM_SETMESSAGESTRING, c.id, c.text), c.previous);
        EXPECT_EQ(sheet.m_nIDTracking, UINT(c.id));
        CString text;
        bar.GetWindowText(text);
        EXPECT_EQ(text, CString(c.shown));
    }
    // Found by its id, and gone once the window is destroyed.
    EXPECT_EQ(sheet.GetMessageBar(), &bar);
    bar.DestroyWindow();
    EXPECT_EQ(sheet.GetMessageBar(), nullptr);
}

TEST_F(SheetTest, AModalSheetsOwnCloseButtonEndsItWithOk) {
    TestSheet sheet;
    TestPage page(words, _T("One"));
    sheet.AddPage(&page);
    sheet.SetStyle(0x09 | COOL_STYLE_OWNFRAME);
    // The hook runs as the modal loop starts. Pump first lets the dialog finish its layout, so the
    // close button exists before its place is read.
    pf::user::SetModalHook([&](HWND window, pf::user::ModalKind kind) {
        if (kind != pf::user::ModalKind::Dialog) return;
        Pump();
        const HWND close = ::GetDlgItem(window, COOL_ID_CLOSE);
        ASSERT_NE(close, nullptr);
        RECT r;
        ::GetWindowRect(close, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    });
    // The own close button ends the modal sheet with IDOK, and its window is gone.
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
}

TEST_F(SheetTest, BothClassesAreMadeByTheirRunTimeClassesAndTheCacheFollowsTheDisplayDepth) {
    // Dynamic creation through the runtime class. The objects are owned by the unique_ptrs.
    std::unique_ptr<CObject> sheetObject(RUNTIME_CLASS(CCoolPropertySheet)->CreateObject());
    std::unique_ptr<CObject> pageObject(RUNTIME_CLASS(CCoolPropertyPage)->CreateObject());
    ASSERT_NE(sheetObject, nullptr);
    ASSERT_NE(pageObject, nullptr);
    EXPECT_TRUE(sheetObject->IsKindOf(RUNTIME_CLASS(CPropertySheet)));
    EXPECT_TRUE(pageObject->IsKindOf(RUNTIME_CLASS(CPropertyPage)));
    auto* made = static_cast<CCoolPropertySheet*>(sheetObject.get());
    EXPECT_EQ(made->m_pBkBitmap, nullptr);
    EXPECT_FALSE(made->m_bTrayIcon);
    EXPECT_EQ(made->m_nIDLastMessage, 0u);

    TestSheet sheet;
    TestPage page(words, _T("One"));
    Open(sheet, {&page});
    CCoolBitmap* cache = sheet.m_pBkBitmap;
    ASSERT_NE(cache, nullptr);
    // WM_DISPLAYCHANGE carries the new depth in wParam. The same depth keeps the cache; a
    // different one, 16 here, drops it.
    sheet.SendMessage(WM_DISPLAYCHANGE, WPARAM(cache->GetBitsPerPixel()), 0);
    EXPECT_EQ(sheet.m_pBkBitmap, cache) << "the same depth keeps it";
    sheet.SendMessage(WM_DISPLAYCHANGE, 16, 0);
    EXPECT_EQ(sheet.m_pBkBitmap, nullptr);
    Paint(sheet.m_hWnd);
    // The next paint rebuilds the cache, and the page shows it.
    ExpectPageShowsCache(sheet, page);
}

// ---- The tray icon ----

class TrayTest : public SheetTest {
protected:
    // The title and icon are set before Create. After the sheet takes the foreground and the queue
    // is drained, recording starts with an empty list, so only later posted messages are seen.
    void OpenWithTray(TestSheet& sheet, TestPage& page, UINT menu = IDR_TRAY, LPCTSTR title = _T("Mixer")) {
        sheet.SetTitle(title);
        sheet.SetTrayIcon(icon, menu);
        Open(sheet, {&page}, 0x09 | COOL_STYLE_OWNFRAME, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);
        ::SetForegroundWindow(sheet.m_hWnd);
        PumpAsProgram();
        posted.clear();
        g_watched = sheet.m_hWnd;
        g_posted = &posted;
    }
    static std::vector<pf::user::TrayIconInfo> IconsOf(HWND hwnd) {
        std::vector<pf::user::TrayIconInfo> out;
        for (const auto& i : pf::user::TrayIcons())
            if (i.hwnd == hwnd) out.push_back(i);
        return out;
    }
    // The centre of the icon's screen rectangle. The check fails if the shell has no such icon.
    static POINT TrayPoint(HWND hwnd) {
        RECT r{};
        EXPECT_TRUE(pf::user::TrayIconScreenRect(hwnd, COOL_TRAY_ICON_ID, &r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The posted messages of the kinds given, in their order.
    std::vector<MSG> Posted(std::initializer_list<UINT> kinds) const {
        std::vector<MSG> out;
        for (const MSG& m : posted)
            if (std::find(kinds.begin(), kinds.end(), m.message) != kinds.end()) out.push_back(m);
        return out;
    }
    HICON icon = ::LoadIconW(nullptr, IDI_APPLICATION);
    // A second stock icon, checked in the test to differ from `icon`.
    HICON otherIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32514));
    std::vector<MSG> posted;
};

TEST_F(TrayTest, TheIconIsAddedOnceWithTheSheetsTextAndDeleted) {
    const std::basic_string<TCHAR> longTitle(70, _T('M'));
    struct Case {
        LPCTSTR title;
        std::u16string tip;
    } cases[] = {{_T("Mixer"), u"Mixer"}, {longTitle.c_str(), std::u16string(63, u'M')}};
    for (const Case& c : cases) {
        TestSheet sheet;
        TestPage page(words, _T("One"));
        ASSERT_NE(otherIcon, nullptr);
        ASSERT_NE(otherIcon, icon);
        OpenWithTray(sheet, page, IDR_TRAY, c.title);
        auto icons = IconsOf(sheet.m_hWnd);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].id, UINT(COOL_TRAY_ICON_ID));
        EXPECT_EQ(icons[0].flags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(icons[0].callbackMessage, UINT(WM_COOL_TRAYNOTIFY));
        EXPECT_EQ(icons[0].icon, icon);
        EXPECT_EQ(icons[0].tip, c.tip);
        EXPECT_TRUE(sheet.m_bTrayIcon);
        // A second call keeps the first icon and menu.
        sheet.SetTrayIcon(otherIcon, 999);
        EXPECT_EQ(sheet.m_nTrayMenu, UINT(IDR_TRAY));
        icons = IconsOf(sheet.m_hWnd);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].icon, icon);
        // Deleted: off, and a second delete is the shell's refusal.
        EXPECT_TRUE(sheet.RemoveTrayIcon());
        EXPECT_FALSE(sheet.m_bTrayIcon);
        EXPECT_TRUE(IconsOf(sheet.m_hWnd).empty());
        EXPECT_FALSE(sheet.RemoveTrayIcon());
        // On a sheet that exists the icon comes at once; the window's end takes it away.
        sheet.SetTrayIcon(otherIcon, IDR_TRAY);
        icons = IconsOf(sheet.m_hWnd);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].icon, otherIcon);
        const HWND gone = sheet.m_hWnd;
        // Destroying the window removes the icon and clears m_bTrayIcon.
        sheet.DestroyWindow();
        EXPECT_TRUE(IconsOf(gone).empty());
        EXPECT_FALSE(sheet.m_bTrayIcon);
    }
}

TEST_F(TrayTest, ARightClickOpensTheMenuAtTheCursorInTheForeground) {
    struct Case {
        const char* name;
        bool contextMessage;  // the shell's WM_CONTEXTMENU instead of the click's button-up
        int item;             // the item clicked, -1: a click outside the menu
        std::vector<UINT> commands;
    } cases[] = {
        {"exit", false, 1, {164}},
        {"show by the context menu message", true, 0, {163}},
        {"a click elsewhere closes it", false, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSheet sheet;
        TestPage page(words, _T("One"));
        OpenWithTray(sheet, page);
        pf::user::ClearTrackedMenus();
        HWND foregroundInMenu = nullptr;
        // Inside the menu's modal loop the hook notes the foreground, then clicks the chosen
        // item's centre or the point (5, 5), outside the menu.
        pf::user::SetModalHook([&](HWND, pf::user::ModalKind kind) {
            ASSERT_EQ(kind, pf::user::ModalKind::Menu);
            foregroundInMenu = ::GetForegroundWindow();
            const auto tracked = pf::user::TrackedMenus();
            ASSERT_FALSE(tracked.empty());
            if (c.item < 0) {
                pf::user::InjectClick(5, 5, VK_LBUTTON);
                return;
            }
            RECT r;
            ASSERT_TRUE(::GetMenuItemRect(sheet.m_hWnd, tracked.back().menu, UINT(c.item), &r));
            pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        });
        const POINT at = TrayPoint(sheet.m_hWnd);
        // The cursor is moved first because the menu opens at the cursor, which must be the icon's
        // point.
        if (c.contextMessage) {
            pf::user::InjectMouseMove(at.x, at.y);
            sheet.PostMessage(WM_COOL_TRAYNOTIFY, COOL_TRAY_ICON_ID, WM_CONTEXTMENU);
        } else {
            pf::user::InjectClick(at.x, at.y, VK_RBUTTON);
        }
        // The second pump handles what the menu's choice posted.
        PumpAsProgram();
        PumpAsProgram();
        pf::user::SetModalHook(nullptr);
        const auto tracked = pf::user::TrackedMenus();
        ASSERT_EQ(tracked.size(), 1u);
        EXPECT_EQ(tracked[0].x, at.x);
        EXPECT_EQ(tracked[0].y, at.y);
        EXPECT_EQ(tracked[0].flags, UINT(TPM_LEFTBUTTON));
        EXPECT_EQ(tracked[0].owner, sheet.m_hWnd);
        EXPECT_EQ(foregroundInMenu, sheet.m_hWnd) << "the owner takes the foreground first";
        EXPECT_EQ(sheet.commands, c.commands);
        const auto after = Posted({WM_COMMAND, WM_NULL});
        // One WM_COMMAND per chosen item, then WM_NULL; a click outside leaves only WM_NULL.
        ASSERT_EQ(after.size(), c.commands.size() + 1);
        EXPECT_EQ(after.back().message, UINT(WM_NULL)) << "posted after the menu";
        EXPECT_FALSE(::IsMenu(tracked[0].menu)) << "the menu is destroyed";
        sheet.DestroyWindow();
    }
}

TEST_F(TrayTest, NotificationsForAnotherIconOrWithoutAMenuAreRefused) {
    TestSheet sheet;
    TestPage page(words, _T("One"));
    // No menu for the icon. The hidden sheet shows whether a notification restored it.
    OpenWithTray(sheet, page, COOL_NO_TRAY_MENU);
    sheet.ShowWindow(SW_HIDE);
    pf::user::ClearTrackedMenus();
    // Any modal loop fails the test.
    pf::user::SetModalHook([](HWND, pf::user::ModalKind) { ADD_FAILURE() << "no menu or dialog opens"; });
    struct Case {
        WPARAM id;
        LPARAM mouse;
    } cases[] = {{2, WM_RBUTTONUP}, {0, WM_CONTEXTMENU}, {7, WM_LBUTTONDBLCLK}, {WPARAM(-1), WM_LBUTTONDBLCLK},
                 {COOL_TRAY_ICON_ID, WM_RBUTTONUP}, {COOL_TRAY_ICON_ID, WM_CONTEXTMENU}, {COOL_TRAY_ICON_ID, 0x7FFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(sheet.SendMessage(WM_COOL_TRAYNOTIFY, c.id, c.mouse), 0);
        PumpAsProgram();
    }
    EXPECT_TRUE(pf::user::TrackedMenus().empty());
    EXPECT_FALSE(sheet.IsWindowVisible()) << "no foreign double click restores it";
}

TEST_F(TrayTest, ClosingHidesTheSheetAndADoubleClickOnTheIconBringsItBack) {
    struct Case {
        const char* name;
        std::function<void(TestSheet&)> close;
        bool minimised;  // else hidden
    } cases[] = {
        {"own close button",
         [](TestSheet& s) {
             CRect r;
             s.m_btnClose.GetWindowRect(&r);
             pf::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y, VK_LBUTTON);
         },
         false},
        {"Close in the system menu of the drawn icon",
         [](TestSheet& s) {
             // Clicks the SC_CLOSE item of the system menu, which the click on the drawn icon at
             // (15, 15), a HTSYSMENU point, opens.
             pf::user::SetModalHook([&s](HWND, pf::user::ModalKind kind) {
                 ASSERT_EQ(kind, pf::user::ModalKind::Menu);
                 HMENU menu = ::GetSystemMenu(s.m_hWnd, FALSE);
                 for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
                     if (::GetMenuItemID(menu, i) == SC_CLOSE) {
                         RECT r;
                         ASSERT_TRUE(::GetMenuItemRect(s.m_hWnd, menu, UINT(i), &r));
                         pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
                     }
             });
             const POINT icon = ScreenPoint(s.m_hWnd, 15, 15);
             pf::user::InjectClick(icon.x, icon.y, VK_LBUTTON);
         },
         false},
        {"Alt+F4",
         [](TestSheet&) {
             pf::user::InjectKey(VK_MENU, true);
             pf::user::InjectKeyPress(VK_F4);
             pf::user::InjectKey(VK_MENU, false);
         },
         false},
        {"own minimize button",
         [](TestSheet& s) {
             CRect r;
             s.m_btnMinimize.GetWindowRect(&r);
             pf::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y, VK_LBUTTON);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSheet sheet;
        TestPage page(words, _T("One"));
        OpenWithTray(sheet, page);
        c.close(sheet);
        PumpAsProgram();
        PumpAsProgram();
        pf::user::SetModalHook(nullptr);
        // Every way of closing keeps the window. Visibility equals minimised, since a minimised
        // window stays visible and a hidden one does not.
        ASSERT_TRUE(::IsWindow(sheet.m_hWnd)) << "not ended";
        EXPECT_EQ(sheet.IsIconic() != FALSE, c.minimised);
        EXPECT_EQ(sheet.IsWindowVisible() != FALSE, c.minimised);
        EXPECT_EQ(IconsOf(sheet.m_hWnd).size(), 1u);

        posted.clear();
        const POINT at = TrayPoint(sheet.m_hWnd);
        // Two clicks on the icon make the double click.
        pf::user::InjectClick(at.x, at.y, VK_LBUTTON);
        pf::user::InjectClick(at.x, at.y, VK_LBUTTON);
        PumpAsProgram();
        PumpAsProgram();
        EXPECT_TRUE(sheet.IsWindowVisible());
        EXPECT_FALSE(sheet.IsIconic());
        EXPECT_FALSE(sheet.GetExStyle() & WS_EX_TOPMOST) << "topmost only for the moment of the restore";
        EXPECT_EQ(::GetActiveWindow(), sheet.m_hWnd);
        const DWORD thread = ::GetCurrentThreadId();
        // The activation messages posted to the sheet during the restore, in this order.
        const auto activation = Posted({WM_NCACTIVATE, WM_ACTIVATEAPP, WM_ACTIVATETOPLEVEL});
        struct Expected {
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
        } expected[] = {{WM_NCACTIVATE, TRUE, 0},
                        {WM_ACTIVATEAPP, TRUE, LPARAM(thread)},
                        {WM_NCACTIVATE, TRUE, 0},
                        {WM_ACTIVATETOPLEVEL, TRUE, LPARAM(thread)}};
        ASSERT_EQ(activation.size(), std::size(expected));
        for (size_t i = 0; i < activation.size(); ++i) {
            EXPECT_EQ(activation[i].message, expected[i].message) << i;
            EXPECT_EQ(activation[i].wParam, expected[i].wParam) << i;
            EXPECT_EQ(activation[i].lParam, expected[i].lParam) << i;
        }
        sheet.DestroyWindow();
    }
    // Without the tray icon the own close button ends the sheet.
    TestSheet sheet;
    TestPage page(words, _T("One"));
    Open(sheet, {&page}, 0x09 | COOL_STYLE_OWNFRAME, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    CRect r;
    sheet.m_btnClose.GetWindowRect(&r);
    pf::user::InjectClick(r.CenterPoint().x, r.CenterPoint().y, VK_LBUTTON);
    PumpAsProgram();
    EXPECT_EQ(sheet.m_hWnd, nullptr);
}

}  // namespace
