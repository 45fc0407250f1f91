// The skinned dialog: own-frame geometry and hit testing from the layer's metrics, the cached
// background (gradient, flat fill, title grooves, key-colour corners, window region), skin
// propagation by a message spy, anchor layout, the background served to skinned children, the
// own buttons, and the fallbacks without msimg32 or layered windows.
#include <cstring>
#include <functional>

#include "CoolDialog.h"
#include "CoolStatic.h"
#include "pf/user_modal.h"
#include "ui_fixture.h"

#ifndef DS_MODALFRAME
// Used only where the headers lack DS_MODALFRAME; the frame tests pass it in the dialog style.
#define DS_MODALFRAME 0x80
#endif

namespace {

using namespace skintest;

// An in-memory dialog template: the dialog and push buttons (id, x, y, cx, cy in dialog units).
struct ItemSpec {
    WORD id;
    SHORT x, y, cx, cy;
};
// Builds the words of a DLGTEMPLATE: style, extended style 0, the item count, position (10, 10)
// and size, then an empty menu and class and the title "Skinned". Each item follows with its own
// style, coordinates, id, a button class ordinal, the title "Item" and a zero creation-data count.
// The returned vector must outlive any pointer from AsTemplate.
std::vector<WORD> MakeTemplate(DWORD style, SHORT cx, SHORT cy, const std::vector<ItemSpec>& items = {}) {
    std::vector<WORD> w;
    // The low word is written first, giving the little-endian layout that a DWORD field needs.
    auto dword = [&](DWORD d) {
        w.push_back(WORD(d & 0xFFFF));
        w.push_back(WORD(d >> 16));
    };
    // char16_t literals keep the template's strings UTF-16 whether or not _UNICODE is defined.
    auto text = [&](const char16_t* s) {
        for (; *s; ++s) w.push_back(WORD(*s));
        w.push_back(0);
    };
    dword(style);
    dword(0);
    w.push_back(WORD(items.size()));
    w.push_back(10);
    w.push_back(10);
    w.push_back(WORD(cx));
    w.push_back(WORD(cy));
    w.push_back(0);  // menu
    w.push_back(0);  // class
    text(u"Skinned");
    for (const ItemSpec& i : items) {
        // The size counts WORDs, so an odd count means the next item would miss the DWORD boundary
        // that item templates need.
        if (w.size() % 2) w.push_back(0);  // DWORD alignment
        dword(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON);
        dword(0);
        w.push_back(WORD(i.x));
        w.push_back(WORD(i.y));
        w.push_back(WORD(i.cx));
        w.push_back(WORD(i.cy));
        w.push_back(i.id);
        w.push_back(0xFFFF);
        w.push_back(0x0080);
        text(u"Item");
        w.push_back(0);
    }
    return w;
}

const DLGTEMPLATE* AsTemplate(const std::vector<WORD>& words) { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

class DialogTest : public ControlTest {
protected:
    // A modeless skinned dialog of the template, owned by the test's plain parent.
    CCoolDialog* Make(const std::vector<WORD>& words, DWORD coolStyle = 0x09, BYTE alpha = 255) {
        auto* d = new CCoolDialog(&parent);
        dialogs.emplace_back(d);
        d->SetStyle(coolStyle);
        d->m_nAlpha = alpha;
        EXPECT_TRUE(d->CreateIndirect(AsTemplate(words), &parent));
        d->ShowWindow(SW_SHOW);
        return d;
    }
    // Destroys each dialog window that is still open before its object is deleted by clear, then
    // runs the base teardown.
    void TearDown() override {
        for (auto& d : dialogs)
            if (d->m_hWnd) d->DestroyWindow();
        dialogs.clear();
        ControlTest::TearDown();
    }
    std::vector<std::unique_ptr<CCoolDialog>> dialogs;
};

int M(int index) { return ::GetSystemMetrics(index); }

TEST_F(DialogTest, OwnFrameGeometryFollowsTheLayersMetrics) {
    const DWORD captioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    struct Case {
        DWORD style;
        bool minimize;
    } cases[] = {{captioned, false}, {captioned | WS_MINIMIZEBOX, true}, {WS_POPUP | WS_BORDER, false}};
    for (const Case& c : cases) {
        const auto words = MakeTemplate(c.style, 130, 60, {{1, 10, 10, 40, 14}});
        // The same template as a plain dialog gives the window and client sizes the style makes.
        CDialog plain;
        // A plain CDialog built from the same template measures the window size, client size and
        // item position that the style gives, without any skin.
        ASSERT_TRUE(plain.CreateIndirect(AsTemplate(words), &parent));
        CRect window, client, item;
        plain.GetWindowRect(&window);
        plain.GetClientRect(&client);
        ::GetWindowRect(::GetDlgItem(plain.m_hWnd, 1), &item);
        plain.ScreenToClient(&item);
        plain.DestroyWindow();

        int width = window.Width(), height = window.Height();
        // WS_CAPTION is WS_BORDER | WS_DLGFRAME, so a captioned style also passes both single-bit
        // tests below. The caption, the dialog frame and the border are all removed, while
        // WS_POPUP | WS_BORDER loses only the border. The own frame then adds 14 in width and 32
        // in height.
        if ((c.style & WS_CAPTION) == WS_CAPTION) height -= M(SM_CYCAPTION);
        if (c.style & WS_DLGFRAME) width -= 2 * M(SM_CXDLGFRAME), height -= 2 * M(SM_CYDLGFRAME);
        if (c.style & WS_BORDER) width -= 2 * M(SM_CXBORDER), height -= 2 * M(SM_CYBORDER);
        width += 14;
        height += 32;

        CCoolDialog* d = Make(words, 0x09 | COOL_STYLE_OWNFRAME);
        CRect w, own;
        d->GetWindowRect(&w);
        EXPECT_EQ(w.Width(), width) << std::hex << c.style;
        EXPECT_EQ(w.Height(), height) << std::hex << c.style;
        EXPECT_FALSE(d->GetStyle() & WS_CAPTION);
        EXPECT_FALSE(d->GetExStyle() & WS_EX_DLGMODALFRAME);
        d->GetClientRect(&own);
        EXPECT_EQ(own.Width(), width) << "no Windows frame is left";
        CRect moved;
        ::GetWindowRect(::GetDlgItem(d->m_hWnd, 1), &moved);
        d->ScreenToClient(&moved);
        // The items shift by the own frame's left and top margins, 7 and 25. Together with a
        // 7-pixel bottom margin this matches the 32 added to the height.
        EXPECT_EQ(moved.TopLeft(), CPoint(item.left + 7, item.top + 25));
        EXPECT_EQ(moved.Size(), item.Size());
        CRect close;
        d->m_btnClose.GetWindowRect(&close);
        d->ScreenToClient(&close);
        // The close button is 16 x 16, sitting 7 pixels from the top and right. The minimize
        // button, when present, is 2 pixels further left.
        EXPECT_EQ(close, CRect(width - 23, 7, width - 7, 23));
        // The low four bits are masked off so that either push-button type passes.
        EXPECT_EQ(d->m_btnClose.GetStyle() & 0xFFFFFFF0, 0x50010380u) << "the dialog manager may make it the default";
        ASSERT_EQ(d->m_btnMinimize.m_hWnd != nullptr, c.minimize);
        if (c.minimize) {
            CRect minimize;
            d->m_btnMinimize.GetWindowRect(&minimize);
            d->ScreenToClient(&minimize);
            EXPECT_EQ(minimize, CRect(width - 41, 7, width - 25, 23));
        }
        // Hit testing: the drawn icon is the system menu, the title the caption.
        Paint(d->m_hWnd);
        const bool sysMenu = (c.style & WS_SYSMENU) != 0;
        // The caption starts after the 16-pixel icon at x 7, or at 7 when there is no system menu.
        // It ends 2 pixels before the leftmost own button.
        const int captionLeft = sysMenu ? 23 : 7, captionRight = width - (c.minimize ? 43 : 25);
        struct Hit {
            int x, y;
            LRESULT expected;
        } hits[] = {
            {15, 15, sysMenu ? HTSYSMENU : HTCAPTION},
            {(captionLeft + captionRight) / 2, 15, HTCAPTION},
            {captionRight - 1, 22, HTCAPTION},
            {captionRight, 15, HTCLIENT},
            {width / 2, 24, HTCLIENT},
        };
        // The probes hit the icon centre, the caption middle, the caption's last column at y 22,
        // the first column past it, and y 24 just below the caption band.
        for (const Hit& h : hits) {
            const POINT p = ScreenPoint(d->m_hWnd, h.x, h.y);
            EXPECT_EQ(d->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), h.expected) << h.x << "," << h.y;
        }
        d->DestroyWindow();
    }
    // A child dialog never gets the own frame.
    const auto child = MakeTemplate(WS_CHILD | WS_CAPTION, 60, 40);
    // Even with COOL_STYLE_OWNFRAME requested, a child dialog keeps its Windows caption and gets
    // no close button.
    CCoolDialog* c = Make(child, 0x09 | COOL_STYLE_OWNFRAME);
    EXPECT_TRUE(c->GetStyle() & WS_CAPTION);
    EXPECT_EQ(c->m_btnClose.m_hWnd, nullptr);
}

TEST_F(DialogTest, TheWorkedDialogSizeIs212By130) {
    // A 200 x 100 client under Windows' rule for frames (not the 214 x 132 of added frames).
    const int window = 200 + 2 * M(SM_CXDLGFRAME);
    const int own = window - 2 * M(SM_CXDLGFRAME) - 2 * M(SM_CXBORDER) + 14;
    const int tall = 100 + 2 * M(SM_CYDLGFRAME) + M(SM_CYCAPTION);
    const int ownTall = tall - M(SM_CYCAPTION) - 2 * M(SM_CYDLGFRAME) - 2 * M(SM_CYBORDER) + 32;
    EXPECT_EQ(own, 212);
    EXPECT_EQ(ownTall, 130);
    // The light mapping's worked example.
    EXPECT_EQ(CoolMapLight({2, 2}, {0, 0, 100, 50}, 400, 200).x, 38);
    EXPECT_EQ(CoolMapLight({2, 2}, {0, 0, 100, 50}, 400, 200).y, 20);
}

TEST_F(DialogTest, BackgroundGradientFlatFillTitleAndRegion) {
    const auto words = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 80);
    CCoolDialog* gradient = Make(words, 0x09);
    CCoolDialog* flat = Make(words, COOL_STYLE_AUTOSHADES | COOL_STYLE_OWNFRAME);
    Paint(gradient->m_hWnd);
    Paint(flat->m_hWnd);
    // The first paint clamps the unset light (0, 0) to (2, 2).
    EXPECT_EQ(gradient->m_ptLight.x, 2) << "the light (0, 0) is clamped by the first paint";
    EXPECT_EQ(gradient->m_ptLight.y, 2);
    CRect g;
    gradient->GetClientRect(&g);
    EXPECT_NE(Pixel(gradient->m_hWnd, 2, 2), Pixel(gradient->m_hWnd, g.right - 1, g.bottom - 1));
    // The gradient runs from the light point toward the far corner, which ends in the edge colour.
    EXPECT_EQ(Pixel(gradient->m_hWnd, g.right - 1, g.bottom - 1), gradient->Color(COOLCOLOR_SHADOW))
        << "the far corner has the edge colour";
    CRect f;
    flat->GetClientRect(&f);
    EXPECT_EQ(Pixel(flat->m_hWnd, f.Width() / 2, f.Height() / 2), flat->Color(COOLCOLOR_BACKGROUND));
    EXPECT_EQ(Pixel(flat->m_hWnd, f.Width() / 2, 3), flat->Color(COOLCOLOR_SHADOW)) << "the inner rounded frame";
    // Title text in the text colour, then the etched grooves up to the caption's right edge.
    const CRect caption(flat->m_rcCaption);
    EXPECT_GT(CountColour(flat->m_hWnd, caption, flat->Color(COOLCOLOR_TEXT)), 10);
    // This column lies 3 pixels inside the caption's right edge, where the etched grooves must
    // show at least 4 shadow and 4 light pixels.
    const int x = caption.right - 3;
    int shadows = 0, lights = 0;
    for (int y = caption.top; y < caption.bottom; ++y) {
        shadows += Pixel(flat->m_hWnd, x, y) == flat->Color(COOLCOLOR_SHADOW);
        lights += Pixel(flat->m_hWnd, x, y) == flat->Color(COOLCOLOR_LIGHT);
    }
    EXPECT_GE(shadows, 4);
    EXPECT_GE(lights, 4);
    // Checks the band right of the caption in the top 30 rows, where the own buttons' glyphs are
    // drawn.
    const CRect glyphs(caption.right, 0, f.right, 30);
    EXPECT_GT(CountColour(flat->m_hWnd, glyphs, flat->Color(COOLCOLOR_TEXT)) +
                  CountColour(flat->m_hWnd, glyphs, flat->Color(COOLCOLOR_TEXT_HOT)),
              5)
        << "the close glyph in the text colour (hot while it has the focus)";
    // Opaque: clipped to a rounded region 3 pixels inside.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(flat->GetWindowRgn(region), ERROR);
    // The opaque own frame uses a window region: (1, 1) and (2, 2) fall outside the rounded corner
    // and (middle, 4) inside.
    EXPECT_FALSE(::PtInRegion(region, 1, 1));
    EXPECT_FALSE(::PtInRegion(region, 2, 2));
    EXPECT_TRUE(::PtInRegion(region, f.Width() / 2, 4));
    ::DeleteObject(region);
    EXPECT_FALSE(flat->GetExStyle() & WS_EX_LAYERED);
}

TEST_F(DialogTest, TranslucentOwnFrameMakesItsCornersTheKeyColour) {
    const auto words = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 80);
    CCoolDialog* d = Make(words, COOL_STYLE_AUTOSHADES | COOL_STYLE_OWNFRAME, 200);
    Paint(d->m_hWnd);
    EXPECT_TRUE(d->GetExStyle() & WS_EX_LAYERED);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // An alpha of 200 makes the window layered; a layered dialog has no window region.
    EXPECT_EQ(d->GetWindowRgn(region), ERROR) << "no region while layered";
    ::DeleteObject(region);
    CRect r;
    d->GetClientRect(&r);
    // The four corner areas and the left edge at x 1 are painted in the key colour, while the
    // centre keeps the background.
    for (POINT p : {POINT{0, 0}, POINT{r.right - 1, 0}, POINT{0, r.bottom - 1}, POINT{1, r.Height() / 2}})
        EXPECT_EQ(Pixel(d->m_hWnd, p.x, p.y), COOL_TRANSPARENT_KEY) << p.x << "," << p.y;
    EXPECT_EQ(Pixel(d->m_hWnd, r.Width() / 2, r.Height() / 2), d->Color(COOLCOLOR_BACKGROUND));
    // The compositor shows what is beneath through the key colour.
    CRect w;
    d->GetWindowRect(&w);
    pf::user::ComposeScreen();
    // After composing, the window's top-left screen pixel is not the key colour, so the key colour
    // is treated as transparent.
    EXPECT_NE(pf::user::ScreenPixel(w.left, w.top), COOL_TRANSPARENT_KEY);
    // SetAlpha(255) returns FALSE and removes WS_EX_LAYERED.
    EXPECT_FALSE(d->SetAlpha(255));
    EXPECT_FALSE(d->GetExStyle() & WS_EX_LAYERED);
}

TEST_F(DialogTest, SkinPropagatesToEveryChildInOrderAndMessagesLeaveTheChildrenAlone) {
    // This dialog is built without Make and no style is set. The expected messages still carry
    // 0x09, the value Make uses by default.
    const auto words = MakeTemplate(WS_POPUP, 200, 100);
    auto* d = new CCoolDialog(&parent);
    dialogs.emplace_back(d);
    ASSERT_TRUE(d->CreateIndirect(AsTemplate(words), &parent));
    HWND a = MakeSpy(d->m_hWnd, 0, 0, 100, 50);
    HWND b = MakeSpy(d->m_hWnd, 50, 60, 40, 20);
    d->ShowWindow(SW_SHOW);
    // The paint must come first so the clamped light (2, 2) is what each child receives.
    Paint(d->m_hWnd);  // the light becomes (2, 2)
    SpyLog().clear();
    d->PropagateSkin();
    CRect client;
    d->GetClientRect(&client);
    std::vector<SkinMessage> expected;
    // The expected log is built in child z-order. Each child's light is mapped with its rectangle
    // in dialog client coordinates, giving 14 messages for each of the two spies.
    for (HWND child = ::GetWindow(d->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, d->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        auto part = PropagationTo(child, CoolMapLight({2, 2}, r, client.Width(), client.Height()), 0x09);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(expected.size(), 28u);
    EXPECT_EQ(SpyLog(), expected);
    (void)a;
    (void)b;
    // A skin message changes the dialog only: no propagation, no repaint.
    SpyLog().clear();
    // WM_COOL_SETCOLOR answers 1 for each index sent here, including 12 and -1. None of them
    // reaches a child, and none leaves an update region or a background cache behind.
    EXPECT_EQ(d->SendMessage(WM_COOL_SETCOLOR, COOLCOLOR_BACKGROUND, RGB(1, 2, 3)), 1);
    EXPECT_EQ(d->SendMessage(WM_COOL_SETCOLOR, 12, RGB(1, 2, 3)), 1);
    EXPECT_EQ(d->SendMessage(WM_COOL_SETCOLOR, WPARAM(-1), RGB(1, 2, 3)), 1);
    EXPECT_TRUE(SpyLog().empty());
    EXPECT_EQ(d->m_pBkBitmap, nullptr);
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(d->m_hWnd, &update, FALSE));
    // Bad pointers are answered 0; the background before the first paint is TRUE with NULL.
    for (UINT m : {WM_COOL_GETCOLOR, WM_COOL_SETLIGHTPOS, WM_COOL_GETSTYLE, WM_COOL_GETBKBITMAP, WM_COOL_GETBKRECT})
        for (LPARAM bad : {LPARAM(0), LPARAM(8)}) EXPECT_EQ(d->SendMessage(m, 0, bad), 0) << std::hex << m;
    // bk is preset to a non-null value, so the nullptr written back while no cache exists is
    // visible.
    CBitmap* bk = reinterpret_cast<CBitmap*>(1);
    EXPECT_EQ(d->SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&bk)), 1);
    EXPECT_EQ(bk, nullptr);
    EXPECT_EQ(d->SendMessage(WM_COOL_RESETCOLORS), 1);
    // Resetting brings the background back to the system button-face colour.
    EXPECT_EQ(d->Color(COOLCOLOR_BACKGROUND), ::GetSysColor(COLOR_BTNFACE));
    // A dialog of zero size sends no light.
    d->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    SpyLog().clear();
    d->PropagateSkin();
    // With a zero-sized client, the messages for the two children drop from 28 to 26.
    EXPECT_EQ(SpyLog().size(), 26u);
}

TEST_F(DialogTest, ChildrenFollowTheirAnchorsWhenTheDialogIsResized) {
    const auto words = MakeTemplate(WS_POPUP, 200, 100);
    auto* d = new CCoolDialog(&parent);
    dialogs.emplace_back(d);
    ASSERT_TRUE(d->CreateIndirect(AsTemplate(words), &parent));
    struct Case {
        DWORD anchors;
        CRect start;
        std::function<CRect(int dw, int dh, const CRect& s, int cw, int ch)> expected;
    } cases[] = {
        {COOL_ANCHOR_LEFT | COOL_ANCHOR_TOP | COOL_ANCHOR_KEEPWIDTH | COOL_ANCHOR_KEEPHEIGHT, {10, 10, 50, 30},
         [](int, int, const CRect& s, int, int) { return s; }},
        {COOL_ANCHOR_LEFT | COOL_ANCHOR_RIGHT | COOL_ANCHOR_TOP | COOL_ANCHOR_KEEPHEIGHT, {10, 40, 60, 60},
         [](int dw, int, const CRect& s, int, int) { return CRect(s.left, s.top, s.right + dw, s.bottom); }},
        {COOL_ANCHOR_RIGHT | COOL_ANCHOR_BOTTOM | COOL_ANCHOR_KEEPWIDTH | COOL_ANCHOR_KEEPHEIGHT, {100, 60, 140, 80},
         [](int dw, int dh, const CRect& s, int, int) { return CRect(s.left + dw, s.top + dh, s.right + dw, s.bottom + dh); }},
        {0, {20, 70, 60, 90}, nullptr},  // checked below: the distances scale
    };
    CRect client;
    d->GetClientRect(&client);
    std::vector<std::unique_ptr<CCoolButton>> buttons;
    for (const Case& c : cases) {
        auto* b = new CCoolButton;
        buttons.emplace_back(b);
        ASSERT_TRUE(b->Create(_T("b"), WS_CHILD | WS_VISIBLE, c.start, d, 500));
    }
    d->ShowWindow(SW_SHOW);
    // Anchors are measured at the first paint, so the flags are replaced only afterwards.
    Paint(d->m_hWnd);  // the children measure their anchors at their first paint
    // Clears the low six bits of each button's measured flags and ORs in the case's anchors; the
    // other bits stay as measured.
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->m_Anchor.dwFlags = (buttons[i]->m_Anchor.dwFlags & ~0x3Fu) | cases[i].anchors;
    // One child whose measured distances are all zero: nothing to divide by, it stays.
    auto* stuck = new CCoolButton;
    buttons.emplace_back(stuck);
    ASSERT_TRUE(stuck->Create(_T("s"), WS_CHILD | WS_VISIBLE, CRect(5, 5, 15, 15), d, 501));
    // All distances are zero, so the scaling has nothing to divide by and the button must not
    // move.
    stuck->m_Anchor = CoolAnchorInfo{0, 0, 0, 0, 0, 0, 0};
    const size_t locks = pf::user::LockWindowUpdateLog().size();
    CRect w;
    d->GetWindowRect(&w);
    const int dw = 40, dh = 20;
    d->SetWindowPos(nullptr, 0, 0, w.Width() + dw, w.Height() + dh, SWP_NOMOVE | SWP_NOZORDER);
    const auto log = pf::user::LockWindowUpdateLog();
    // A resize locks window updates on the dialog exactly once and then unlocks with a null
    // window.
    ASSERT_EQ(log.size(), locks + 2);
    EXPECT_EQ(log[locks], d->m_hWnd);
    EXPECT_EQ(log[locks + 1], nullptr);
    CRect now;
    d->GetClientRect(&now);
    // Only the first three cases have closed-form expectations; their lambdas ignore the client
    // sizes.
    for (size_t i = 0; i < 3; ++i) {
        CRect r;
        buttons[i]->GetWindowRect(&r);
        d->ScreenToClient(&r);
        EXPECT_EQ(r, cases[i].expected(dw, dh, cases[i].start, now.Width(), now.Height())) << i;
    }
    // No anchors, no fixed size: the distances scale with the client size.
    CRect r;
    buttons[3]->GetWindowRect(&r);
    d->ScreenToClient(&r);
    const CRect& s = cases[3].start;
    const int cw = client.Width(), ch = client.Height(), nw = now.Width(), nh = now.Height();
    const int L = s.left, W = s.Width(), R = cw - s.right, T = s.top, H = s.Height(), B = ch - s.bottom;
    // Each side keeps its share of the client size. For example, with a client width of 300
    // growing to 340 and a start of 20..60, L = 20, W = 40, R = 240. The left becomes 340 * 20 /
    // 300 = 22, and the right 340 - 240 * 340 / 300 = 68.
    EXPECT_EQ(r, CRect((nw * L) / (L + W + R), (nh * T) / (T + H + B), nw - (R * nw) / (L + W + R), nh - (B * nh) / (T + H + B)));
    stuck->GetWindowRect(&r);
    d->ScreenToClient(&r);
    EXPECT_EQ(r, CRect(5, 5, 15, 15));
}

TEST_F(DialogTest, SkinnedChildrenShowTheDialogsCacheAndTheOwnButtonsWork) {
    const auto words = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 160, 80);
    CCoolDialog* d = Make(words, 0x09 | COOL_STYLE_OWNFRAME);
    CCoolButton flat;
    ASSERT_TRUE(flat.Create(_T(""), WS_CHILD | WS_VISIBLE | BS_FLAT, CRect(30, 40, 70, 60), d, 600));
    CCoolStatic transparent;
    transparent.SetVariant(2);
    ASSERT_TRUE(transparent.Create(_T(""), WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(80, 40, 120, 60), d, 601));
    Paint(d->m_hWnd);
    ASSERT_NE(d->m_pBkBitmap, nullptr);
    // The child shows the dialog's cache at its place.
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    // The cache is restored and then selected into a memory DC, so its pixels can be read
    // directly.
    ASSERT_TRUE(d->m_pBkBitmap->Restore());
    CBitmap* old = mem.SelectObject(d->m_pBkBitmap);
    for (POINT p : {POINT{5, 5}, POINT{20, 15}, POINT{35, 10}})
        EXPECT_EQ(Pixel(flat.m_hWnd, p.x, p.y), mem.GetPixel(30 + p.x, 40 + p.y)) << p.x << "," << p.y;
    EXPECT_EQ(Pixel(transparent.m_hWnd, 20, 10), mem.GetPixel(100, 50));
    mem.SelectObject(old);
    // Cache lifetimes: kept on a plain repaint, rebuilt after a size or depth change.
    CCoolBitmap* cache = d->m_pBkBitmap;
    d->Invalidate();
    Paint(d->m_hWnd);
    EXPECT_EQ(d->m_pBkBitmap, cache);
    // WM_DISPLAYCHANGE with a depth of 32 keeps the cache, while 16 drops it.
    d->SendMessage(WM_DISPLAYCHANGE, 32, 0);
    EXPECT_EQ(d->m_pBkBitmap, cache);
    d->SendMessage(WM_DISPLAYCHANGE, 16, 0);
    EXPECT_EQ(d->m_pBkBitmap, nullptr);
    flat.DestroyWindow();
    transparent.DestroyWindow();
    // The minimize button minimises; a minimised dialog paints nothing.
    d->m_btnMinimize.SendMessage(BM_CLICK);
    Pump();
    EXPECT_TRUE(d->IsIconic());
    d->Invalidate();
    Paint(d->m_hWnd);
    EXPECT_EQ(d->m_pBkBitmap, nullptr);
}

TEST_F(DialogTest, ADialogTakesItsSkinnedOwnersPaletteAndStyle) {
    const auto words = MakeTemplate(WS_POPUP, 120, 60);
    CCoolDialog* owner = Make(words, COOL_STYLE_EMBOSSED | COOL_STYLE_AUTOSHADES);
    owner->SetColor(COOLCOLOR_BACKGROUND, RGB(10, 20, 30));
    owner->SetColor(COOLCOLOR_TEXT, RGB(200, 100, 50));
    owner->SetColor(COOLCOLOR_PEAK_LOW, RGB(1, 1, 1));
    // The shadow set on the owner is not copied. The child derives it again as Shade(background,
    // 0.5).
    owner->SetColor(COOLCOLOR_SHADOW, RGB(7, 7, 7));  // a shade: not asked for, derived again
    auto* d = new CCoolDialog(owner);
    dialogs.emplace_back(d);
    // Creating the dialog with a skinned owner copies the owner's background, text, static and
    // peak colours, its style, and the application's small icon for both icon sizes.
    ASSERT_TRUE(d->CreateIndirect(AsTemplate(words), owner));
    for (UINT i : {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_LOW, COOLCOLOR_PEAK_HIGH})
        EXPECT_EQ(d->Color(i), owner->Color(i)) << i;
    EXPECT_EQ(d->Color(COOLCOLOR_SHADOW), CCoolAddOn::Shade(RGB(10, 20, 30), 0.5f));
    EXPECT_EQ(d->GetStyle(nullptr), DWORD(COOL_STYLE_EMBOSSED | COOL_STYLE_AUTOSHADES));
    EXPECT_EQ(d->GetIcon(FALSE), CoolGetAppSmallIcon());
    EXPECT_EQ(d->GetIcon(TRUE), CoolGetAppSmallIcon());
}

TEST_F(DialogTest, TheCloseButtonEndsAModalDialogWithOk) {
    const auto words = MakeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 80);
    CCoolDialog d(&parent);
    d.SetStyle(0x09 | COOL_STYLE_OWNFRAME);
    ASSERT_TRUE(d.InitModalIndirect(AsTemplate(words), &parent));
    // The hook runs once the modal loop starts. It pumps so the own buttons exist, then clicks the
    // centre of the close button, which must end DoModal with IDOK.
    pf::user::SetModalHook([&](HWND window, pf::user::ModalKind) {
        Pump();
        const HWND close = ::GetDlgItem(window, COOL_ID_CLOSE);
        ASSERT_NE(close, nullptr);
        RECT r;
        ::GetWindowRect(close, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    });
    EXPECT_EQ(d.DoModal(), IDOK);
    // The hook is cleared here so that no later modal loop is driven by it.
    pf::user::SetModalHook(nullptr);
}

TEST_F(DialogTest, HoverTextsGoToTheStatusBarAndTheIdsAreTracked) {
    const auto words = MakeTemplate(WS_POPUP, 200, 100);
    CCoolDialog* d = Make(words);
    CStatic bar;
    ASSERT_TRUE(bar.Create(_T("idle"), WS_CHILD | WS_VISIBLE, CRect(0, 80, 200, 100), d, AFX_IDW_STATUS_BAR));
    static TCHAR help[] = _T("Hovered");
    // A string in lParam goes into the child with the status-bar id, and the message answers 0.
    EXPECT_EQ(d->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(help)), 0);
    CString text;
    bar.GetWindowText(text);
    EXPECT_EQ(text, CString(_T("Hovered")));
    // An id in wParam with no string is tracked as the current id. A following clear answers that
    // previous id, 77, empties the bar and resets the last-message id to 0.
    EXPECT_EQ(d->SendMessage(WM_SETMESSAGESTRING, 77, 0), 0);
    EXPECT_EQ(d->m_nIDTracking, 77u);
    EXPECT_EQ(d->SendMessage(WM_SETMESSAGESTRING, 0, 0), 77);
    bar.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(d->m_nIDLastMessage, 0u);
}

class FallbackDialogTest : public DialogTest {};

TEST_F(FallbackDialogTest, WithoutMsimg32AndLayeredWindowsTheDialogFallsBack) {
    // Hides msimg32 and SetLayeredWindowAttributes, so the alpha of 200 cannot make the dialog
    // translucent and a window region clips it instead.
    pf::SetModuleLeftOut("msimg32.dll", true);
    pf::SetExportLeftOut("user32.dll", "SetLayeredWindowAttributes", true);
    const auto words = MakeTemplate(WS_POPUP | WS_CAPTION, 160, 80);
    CCoolDialog* d = Make(words, 0x09 | COOL_STYLE_OWNFRAME, 200);
    Paint(d->m_hWnd);
    EXPECT_FALSE(d->IsTranslucent());
    EXPECT_FALSE(d->GetExStyle() & WS_EX_LAYERED);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(d->GetWindowRgn(region), ERROR) << "clipped by a region instead";
    ::DeleteObject(region);
    // Two vertical bands: the edge colour at the top, the light colour across the middle.
    CRect r;
    d->GetClientRect(&r);
    // Without msimg32 the fill is two bands. Mid-height is the light colour, the left and right at
    // the same row match, and the top row differs.
    const int x = r.Width() / 2 + 20;
    EXPECT_EQ(Pixel(d->m_hWnd, x, r.Height() / 2), d->Color(COOLCOLOR_LIGHT));
    EXPECT_EQ(Pixel(d->m_hWnd, 10, r.Height() / 2), Pixel(d->m_hWnd, r.Width() - 10, r.Height() / 2));
    EXPECT_NE(Pixel(d->m_hWnd, x, 5), Pixel(d->m_hWnd, x, r.Height() / 2));
}

}  // namespace

#ifndef _UNICODE
namespace {

using DialogConstructionTest = skintest::ControlTest;

TEST_F(DialogConstructionTest, TheAsioPanelsBuildNamesItsTemplateAtConstruction) {
    // Builds from resource id 102 without creating a window. The constructor records the template
    // name and parent and leaves the cache and last message id empty.
    CCoolDialog d(102, &parent);
    EXPECT_EQ(d.m_lpszTemplateName, MAKEINTRESOURCE(102));
    EXPECT_EQ(d.m_pParentWnd, &parent);
    EXPECT_EQ(d.m_pBkBitmap, nullptr);
    EXPECT_EQ(d.m_nIDLastMessage, 0u);
}

}  // namespace
#endif
