// The skinned status bar and tab strip: parts and frames by type, the tab strip of a real sheet
// worked by clicks and keys (disabled tabs, the page's answer to leaving), its cached image and
// the drag strip of a sheet without a caption bar.
#include "CoolTabCtrl.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// A page template with no controls (dialog units).
std::vector<WORD> PageTemplate() {
    // The in-memory dialog template: the style's low word then its high word, then the extended
    // style as two words, then the item count, x, y, cx, cy, and empty menu, class and title.
    std::vector<WORD> w;
    const DWORD style = WS_CHILD;
    w.push_back(WORD(style & 0xFFFF));
    w.push_back(WORD(style >> 16));
    w.insert(w.end(), {0, 0, 0, 0, 0, 200, 100, 0, 0, 0});  // ex style, items, x, y, cx, cy, menu, class, title
    return w;
}

class Page : public CPropertyPage {
public:
    // PSP_DLGINDIRECT makes the page read its template from pResource. That points into the
    // caller's vector, so the vector must outlive the page.
    Page(const std::vector<WORD>& words, LPCTSTR title) {
        m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
        m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(words.data());
        m_psp.pszTitle = title;
    }
    // Returning FALSE keeps this page active when the sheet tries to change pages.
    BOOL OnKillActive() override { return allowLeave; }
    BOOL allowLeave = TRUE;
};

// A sheet that carries a skin, as the skinned sheet does.
class SkinnedSheet : public CPropertySheet, public CCoolAddOn {
public:
    using CWnd::GetStyle;
    using CCoolAddOn::GetStyle;
    SkinnedSheet() : CPropertySheet(_T("Sheet")) {}
};

// Holds the last strip handed to the caption route, in sheet coordinates.
RECT g_caption{};
BOOL RecordCaption(CWnd*, const RECT* strip) {
    g_caption = *strip;
    return TRUE;
}

class TabTest : public ControlTest {
protected:
    // Pages must be added before Create. The tab control exists only after Create; it is fetched
    // with PSM_GETTABCONTROL and subclassed, then given the same skin and painted.
    void Open(DWORD skin = COOL_STYLE_AUTOSHADES) {
        for (Page* p : pages) sheet.AddPage(p);
        sheet.SetStyle(skin);
        ASSERT_TRUE(sheet.Create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0));
        ASSERT_TRUE(tab.SubclassWindow(reinterpret_cast<HWND>(::SendMessage(sheet.m_hWnd, PSM_GETTABCONTROL, 0, 0))));
        tab.SetStyle(skin);
        tab.Invalidate();
        Paint(sheet.m_hWnd);
    }
    void TearDown() override {
        if (sheet.m_hWnd) sheet.DestroyWindow();
        ControlTest::TearDown();
    }
    CRect TabRect(int i) {
        CRect r;
        tab.GetItemRect(i, &r);
        return r;
    }
    // Clicks the centre of tab i in screen coordinates, then pumps and repaints, so pixel checks
    // see the outcome.
    void ClickTab(int i) {
        CRect r = TabRect(i);
        POINT p = ScreenPoint(tab.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
        pf::user::InjectClick(p.x, p.y, VK_LBUTTON);
        Pump();
        Paint(sheet.m_hWnd);
    }
    // words is declared before the pages, so it is built first, and the pages' pResource pointers
    // refer to live data.
    std::vector<WORD> words = PageTemplate();
    Page first{words, _T("First")}, second{words, _T("Second")}, third{words, _T("Third")};
    std::vector<Page*> pages{&first, &second, &third};
    SkinnedSheet sheet;
    CCoolTabCtrl tab;
};

// The selected tab has a sunken ring over a STATIC fill with STATIC_BRIGHT text. The others have a
// raised ring over a sunken one, a STATIC_DARK fill and STATIC text. The tab row must show no
// system face colour.
TEST_F(TabTest, TabsAndThePageAreaPaintFromThePalette) {
    Open();
    const CRect selected = TabRect(0), other = TabRect(1);
    EXPECT_EQ(Pixel(tab.m_hWnd, selected.left, selected.bottom - 1), tab.Color(COOLCOLOR_LIGHT)) << "sunken ring";
    EXPECT_EQ(Pixel(tab.m_hWnd, selected.left + 2, selected.top + 2), tab.Color(COOLCOLOR_STATIC));
    EXPECT_EQ(Pixel(tab.m_hWnd, other.left, other.top), tab.Color(COOLCOLOR_LIGHT)) << "raised ring";
    EXPECT_EQ(Pixel(tab.m_hWnd, other.left + 1, other.top + 1), tab.Color(COOLCOLOR_SHADOW)) << "inner sunken ring";
    EXPECT_EQ(Pixel(tab.m_hWnd, other.left + 2, other.top + 2), tab.Color(COOLCOLOR_STATIC_DARK));
    EXPECT_GT(CountColour(tab.m_hWnd, selected, tab.Color(COOLCOLOR_STATIC_BRIGHT)), 5);
    EXPECT_GT(CountColour(tab.m_hWnd, other, tab.Color(COOLCOLOR_STATIC)), 5);
    CRect client;
    tab.GetClientRect(&client);
    // The page area under the tab row: a sunken frame inside the raised outer frame.
    const int top = selected.bottom + 1;
    EXPECT_EQ(Pixel(tab.m_hWnd, 1, top), tab.Color(COOLCOLOR_SHADOW));
    EXPECT_EQ(Pixel(tab.m_hWnd, client.right - 2, client.bottom - 2), tab.Color(COOLCOLOR_LIGHT));
    EXPECT_EQ(Pixel(tab.m_hWnd, client.right - 1, client.bottom - 1), tab.Color(COOLCOLOR_SHADOW));
    EXPECT_EQ(CountColour(tab.m_hWnd, CRect(0, 0, client.right, selected.bottom), ::GetSysColor(COLOR_BTNFACE)), 0);
}

TEST_F(TabTest, ClicksRespectTheDisabledListAndThePagesAnswer) {
    Open();
    tab.m_arrDisabled.Add(1);
    tab.Invalidate();
    Paint(sheet.m_hWnd);
    int where = -1;
    // Only tab 1 is in m_arrDisabled, and where comes back 0. Indexes outside the three tabs count
    // as not enabled.
    EXPECT_FALSE(tab.IsTabEnabled(1, &where));
    EXPECT_EQ(where, 0);
    EXPECT_FALSE(tab.IsTabEnabled(-1));
    EXPECT_FALSE(tab.IsTabEnabled(3));
    EXPECT_TRUE(tab.IsTabEnabled(2));

    // A click on the disabled tab changes neither the tab strip nor the sheet, and its caption is
    // not drawn.
    ClickTab(1);
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    CRect disabled = TabRect(1);
    disabled.DeflateRect(2, 2);
    EXPECT_EQ(CountColour(tab.m_hWnd, disabled, tab.Color(COOLCOLOR_STATIC)), 0) << "no caption";

    // The sheet asks the current page first; while it refuses, the click on tab 2 is ignored.
    first.allowLeave = FALSE;
    ClickTab(2);
    EXPECT_EQ(sheet.GetActiveIndex(), 0) << "the page refused";
    first.allowLeave = TRUE;
    ClickTab(2);
    EXPECT_EQ(sheet.GetActiveIndex(), 2);
    EXPECT_EQ(tab.GetCurSel(), 2);
}

TEST_F(TabTest, AKeyboardChangeAwayFromTheTabsIsTheSheetsToJudge) {
    Open();
    tab.m_arrDisabled.Add(1);
    // The pointer is moved off first. A right-arrow key then reaches disabled tab 1, because only
    // the tab under the pointer is checked against the list.
    MoveAway();
    tab.SetFocus();
    pf::user::InjectKeyPress(VK_RIGHT);
    Pump();
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the disabled list judges the tab under the pointer only";
}

// The longer last title keeps the cached image and memory DC. The shorter one frees both. The
// paint at the start of each case rebuilds them first.
TEST_F(TabTest, ARetitledLastTabRebuildsTheImageOnlyWhenTheRowShrinks) {
    Open();
    struct Case {
        LPCTSTR title;
        bool rebuilt;
    } cases[] = {{_T("Third and longer"), false}, {_T("3"), true}};
    for (const Case& c : cases) {
        Paint(sheet.m_hWnd);
        ASSERT_NE(tab.m_pImage, nullptr);
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPTSTR>(c.title);
        EXPECT_TRUE(tab.SetItem(2, &item));
        EXPECT_EQ(tab.m_pImage == nullptr, c.rebuilt) << int(c.rebuilt);
        EXPECT_EQ(tab.m_pMemDC == nullptr, c.rebuilt);
    }
}

TEST_F(TabTest, SkinMessagesAreAnsweredOneByTheTabStripAndZeroByTheStatusBar) {
    Open();
    CCoolStatusBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 20), &parent, 300));
    EXPECT_EQ(tab.SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_TEXT, RGB(1, 2, 3)), 1);
    // The status bar answers 0 yet still takes the colour.
    EXPECT_EQ(bar.SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_TEXT, RGB(1, 2, 3)), 0);
    EXPECT_EQ(tab.Color(COOLCOLOR_TEXT), RGB(1, 2, 3));
    EXPECT_EQ(bar.Color(COOLCOLOR_TEXT), RGB(1, 2, 3));
    CoolAnchorInfo info{};
    EXPECT_EQ(tab.SendMessage(WM_COOL_GETLAYOUT, 0, reinterpret_cast<LPARAM>(&info)), 1);
    // A zero lParam gets 0 rather than being written through.
    EXPECT_EQ(tab.SendMessage(WM_COOL_GETLAYOUT, 0, 0), 0) << "not a pointer";
    EXPECT_EQ(bar.GetVariant(), 0u);
}

TEST_F(TabTest, ASheetWithoutCaptionGetsItsDragStripWithGripsShortOfTheButtons) {
    // The main window and the caption route are switched only for the length of Open, then
    // restored.
    app.m_pMainWnd = &sheet;
    const PFN_CoolSheetCaption route = g_coolSheetCaption;
    g_coolSheetCaption = RecordCaption;
    Open(COOL_STYLE_AUTOSHADES | COOL_STYLE_NOCAPTION);
    g_coolSheetCaption = route;
    app.m_pMainWnd = &main;
    const CRect last = TabRect(2);
    CRect client;
    tab.GetClientRect(&client);
    // The strip runs from the last tab's right edge to the client's right edge, one row below the
    // tabs' top. Mapped into sheet coordinates, it must equal what the route received.
    CRect strip(last.right, last.top + 1, client.right, last.bottom);
    CRect mapped(strip);
    tab.MapWindowPoints(&sheet, &mapped);
    EXPECT_EQ(CRect(g_caption), mapped);
    const int b = 2;  // WS_SYSMENU, no minimise box
    // The grips stop short of two small caption buttons. For example, if SM_CXSMSIZE is 16, x1 is
    // strip.right - ((16 + 3) * 2 + 5) = strip.right - 43.
    const int x0 = strip.left + 5, x1 = strip.right - ((::GetSystemMetrics(SM_CXSMSIZE) + 3) * b + 5);
    // One grip per 4 rows, starting at strip.top + 3. For example, a 20-pixel strip gives (20 - 7)
    // / 3 + 1 = 5 grips.
    const int grips = (strip.Height() - 7) / 3 + 1;
    ASSERT_GT(grips, 0);
    for (int k = 0; k < grips; ++k) {
        const int y = strip.top + 3 + 4 * k;
        // Each grip is a LIGHT row from x0 to x1 - 1, then a row with SHADOW at its left end and
        // LIGHT at its right, then a SHADOW end one pixel further in.
        EXPECT_EQ(Pixel(tab.m_hWnd, x0, y - 2), tab.Color(COOLCOLOR_LIGHT)) << k;
        EXPECT_EQ(Pixel(tab.m_hWnd, x1 - 1, y - 2), tab.Color(COOLCOLOR_LIGHT)) << k;
        EXPECT_NE(Pixel(tab.m_hWnd, x1, y - 2), tab.Color(COOLCOLOR_LIGHT)) << k;
        EXPECT_EQ(Pixel(tab.m_hWnd, x0, y - 1), tab.Color(COOLCOLOR_SHADOW)) << k;
        EXPECT_EQ(Pixel(tab.m_hWnd, x1 - 1, y - 1), tab.Color(COOLCOLOR_LIGHT)) << k;
        EXPECT_EQ(Pixel(tab.m_hWnd, x1 - 2, y), tab.Color(COOLCOLOR_SHADOW)) << k;
        EXPECT_NE(Pixel(tab.m_hWnd, x1 - 1, y), tab.Color(COOLCOLOR_SHADOW)) << k;
    }
    // The row where another grip would start must hold no grip.
    const int below = strip.top + 3 + 4 * grips - 2;
    if (below < strip.bottom) {
        EXPECT_NE(Pixel(tab.m_hWnd, x0 + 3, below), tab.Color(COOLCOLOR_LIGHT));
    }
}

// Parts end at 100, 200 and the client's right edge (-1). The default border, SBT_NOBORDERS and
// SBT_POPOUT give a sunken ring, no ring and a raised ring, each over a background interior.
TEST_F(TabTest, StatusBarPartsByTypeAndTheLastReachesTheEdge) {
    CCoolStatusBarCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE, CRect(0, 0, 400, 24), &parent, 300));
    bar.SetStyle(COOL_STYLE_AUTOSHADES);
    int rights[] = {100, 200, -1};
    ASSERT_TRUE(bar.SetParts(3, rights));
    bar.SetText(_T("Ready WWW"), 0, 0);
    bar.SetText(_T(""), 1, SBT_NOBORDERS);
    bar.SetText(_T(""), 2, SBT_POPOUT);
    Paint(parent);
    CRect client;
    bar.GetClientRect(&client);
    struct Case {
        int left, right;
        UINT topLeft, bottomRight;
    } cases[] = {
        {0, 100, COOLCOLOR_SHADOW, COOLCOLOR_LIGHT},
        {100, 200, COOLCOLOR_BACKGROUND, COOLCOLOR_BACKGROUND},
        {200, int(client.right), COOLCOLOR_LIGHT, COOLCOLOR_SHADOW},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pixel(bar.m_hWnd, c.left + 1, client.top + 1), bar.Color(c.topLeft)) << c.left;
        EXPECT_EQ(Pixel(bar.m_hWnd, c.right - 2, client.bottom - 2), bar.Color(c.bottomRight)) << c.left;
        EXPECT_EQ(Pixel(bar.m_hWnd, c.left + 3, client.top + 3), bar.Color(COOLCOLOR_BACKGROUND)) << c.left;
    }
    EXPECT_GT(CountColour(bar.m_hWnd, CRect(0, 0, 100, client.bottom), bar.Color(COOLCOLOR_TEXT)), 10);
    // No pure white may show anywhere in the bar.
    EXPECT_EQ(CountColour(bar.m_hWnd, client, RGB(255, 255, 255)), 0);
    bar.EnableWindow(FALSE);
    bar.Invalidate();
    Paint(parent);
    // Disabled, the first part's text switches wholly to TEXT_DISABLED.
    EXPECT_GT(CountColour(bar.m_hWnd, CRect(0, 0, 100, client.bottom), bar.Color(COOLCOLOR_TEXT_DISABLED)), 10);
    EXPECT_EQ(CountColour(bar.m_hWnd, CRect(0, 0, 100, client.bottom), bar.Color(COOLCOLOR_TEXT)), 0);
}

}  // namespace
