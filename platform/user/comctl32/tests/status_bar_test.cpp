// The status bar: parts at their right edges with their texts painted inside their rectangles,
// owner-drawn parts, simple mode, and the bar fitting itself to its parent.
#include "comctl_fixture.h"

using namespace comctltest;

namespace {

class StatusBarTest : public ComctlTest {
protected:
    // Creates the bar at zero size with control ID 77. The bar sizes and places itself within the
    // parent.
    HWND Bar(DWORD style = 0) { return Control(STATUSCLASSNAMEW, style, 0, 0, 0, 0, 77); }
    // Returns a part's rectangle in the bar's client coordinates. It requires SB_GETRECT to
    // succeed, so tests of bad indexes send SB_GETRECT directly instead.
    static RECT PartRect(HWND sb, int i) {
        RECT r{};
        EXPECT_TRUE(SendMessageW(sb, SB_GETRECT, i, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Whether any pixel of the colour lies inside the rectangle.
    static bool Shows(HWND hwnd, const RECT& r, COLORREF color) {
        // Checks every pixel in the half-open rectangle, reading what the window painted.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (pf::user::WindowPixel(hwnd, x, y) == color) return true;
        return false;
    }
};

TEST_F(StatusBarTest, TheBarFitsItselfAlongTheParentsBottomAndFollowsItsSize) {
    HWND sb = Bar();
    RECT client, bar;
    GetClientRect(parent, &client);
    GetWindowRect(sb, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.left, 0);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_GT(bar.bottom - bar.top, 10);
    // The parent grows and forwards its WM_SIZE, as programs do.
    SetWindowPos(parent, nullptr, 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER);
    // The bar does not see its parent resize on its own; it refits only when it receives WM_SIZE.
    SendMessageW(sb, WM_SIZE, 0, 0);
    GetClientRect(parent, &client);
    GetWindowRect(sb, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.right, client.right);
    EXPECT_EQ(bar.bottom, client.bottom);
    // A larger minimum height shows after the next WM_SIZE; CCS_TOP puts the bar at the top.
    const int before = bar.bottom - bar.top;
    SendMessageW(sb, SB_SETMINHEIGHT, 40, 0);
    SendMessageW(sb, WM_SIZE, 0, 0);
    GetWindowRect(sb, &bar);
    // The requested minimum of 40 plus 2*2 gives an expected height of 44.
    EXPECT_EQ(bar.bottom - bar.top, 40 + 2 * 2);
    EXPECT_GT(bar.bottom - bar.top, before);
    HWND top = Bar(CCS_TOP);
    GetWindowRect(top, &bar);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.top, 0);
}

TEST_F(StatusBarTest, PartsShowTheirTextsInsideTheirRectanglesUpToTheEdge) {
    HWND sb = Bar();
    // Each value is a part's right edge in client coordinates. The final -1 stretches the last
    // part to the bar's right edge.
    const int edges[] = {100, 220, -1};
    ASSERT_TRUE(SendMessageW(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
    int got[4] = {};
    // The buffer holds four values, but the count returned is the three parts that were set.
    EXPECT_EQ(SendMessageW(sb, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(got)), 3);
    EXPECT_EQ(got[0], 100);
    EXPECT_EQ(got[2], -1);
    int borders[3];
    // The third value is the gap between parts, which is why part 1 starts at 100 plus borders[2].
    SendMessageW(sb, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));

    SendMessageW(sb, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u"Ready"));
    // SBT_POPOUT is sent in the wParam together with the part index. The length queries return the
    // 6 characters of "48 kHz" in the low word and the type in the high word.
    SendMessageA(sb, SB_SETTEXTA, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>("48 kHz"));
    EXPECT_EQ(SendMessageW(sb, SB_GETTEXTLENGTHW, 2, 0), MAKELONG(6, SBT_POPOUT));
    WCHAR text[32];
    EXPECT_EQ(SendMessageW(sb, SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(text)), MAKELONG(6, SBT_POPOUT));
    EXPECT_EQ(std::u16string(text), u"48 kHz");
    // Paints now, so the pixel reads below see the texts.
    UpdateWindow(sb);

    RECT client;
    GetClientRect(sb, &client);
    const RECT r0 = PartRect(sb, 0), r1 = PartRect(sb, 1), r2 = PartRect(sb, 2);
    EXPECT_EQ(r0.right, 100);
    EXPECT_EQ(r1.left, 100 + borders[2]);
    EXPECT_EQ(r1.right, 220);
    EXPECT_EQ(r2.right, client.right);  // -1 reaches the edge
    const COLORREF text_ = GetSysColor(COLOR_BTNTEXT);
    EXPECT_TRUE(Shows(sb, r0, text_));
    EXPECT_FALSE(Shows(sb, r1, text_));  // no text
    EXPECT_TRUE(Shows(sb, r2, text_));
    // Sunken parts are framed with the shadow at their top left, the pop-out one with the highlight.
    EXPECT_EQ(pf::user::WindowPixel(sb, r0.left + 5, r0.top), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pf::user::WindowPixel(sb, r2.left + 5, r2.top), GetSysColor(COLOR_3DLIGHT));
}

TEST_F(StatusBarTest, OwnerDrawnPartsAreDrawnByTheParentAndSimpleModeShowsOneText) {
    HWND sb = Bar();
    const int edges[] = {150, -1};
    SendMessageW(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    // For an owner-drawn part, lParam is stored as item data rather than text, and SB_GETTEXTW
    // returns it unchanged.
    SendMessageW(sb, SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0x1234);
    EXPECT_EQ(SendMessageW(sb, SB_GETTEXTW, 1, 0), 0x1234);
    SendMessageW(sb, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u"Parts"));
    const COLORREF kRed = RGB(255, 0, 0);
    std::vector<DRAWITEMSTRUCT> drawn;
    // The parent's handler paints the owner-drawn part red and records each DRAWITEMSTRUCT. Every
    // other message is passed on with nullopt.
    TheSpy().handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_DRAWITEM) return std::nullopt;
        const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        drawn.push_back(dis);
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(dis.hDC, &dis.rcItem, red);
        DeleteObject(red);
        return TRUE;
    };
    UpdateWindow(sb);
    // Only part 1 is owner-drawn, so a single paint yields exactly one WM_DRAWITEM. Its item data
    // is the 0x1234 set above.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].CtlID, 77u);
    EXPECT_EQ(drawn[0].itemID, 1u);
    EXPECT_EQ(drawn[0].itemData, 0x1234u);
    EXPECT_EQ(drawn[0].hwndItem, sb);
    const RECT r1 = PartRect(sb, 1);
    EXPECT_EQ(pf::user::WindowPixel(sb, r1.left + 3, (r1.top + r1.bottom) / 2), kRed);

    // Simple mode: one text across the bar; the parts come back unchanged after it.
    SendMessageW(sb, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(u"Working"));
    SendMessageW(sb, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessageW(sb, SB_ISSIMPLE, 0, 0));
    drawn.clear();
    UpdateWindow(sb);
    // In simple mode the parts are not drawn, so no WM_DRAWITEM arrives and the red is gone.
    EXPECT_TRUE(drawn.empty());
    EXPECT_NE(pf::user::WindowPixel(sb, r1.left + 3, (r1.top + r1.bottom) / 2), kRed);
    SendMessageW(sb, SB_SIMPLE, FALSE, 0);
    UpdateWindow(sb);
    // Leaving simple mode brings the parts back: the owner-drawn part is drawn again and part 0
    // keeps "Parts".
    EXPECT_EQ(drawn.size(), 1u);
    WCHAR text[16];
    SendMessageW(sb, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), u"Parts");
}

TEST_F(StatusBarTest, BadPartsAreRefused) {
    HWND sb = Bar(SBARS_SIZEGRIP);
    std::vector<int> many(300, -1);
    // Both 300 parts and 0 parts are refused, and the bar keeps its single default part.
    EXPECT_FALSE(SendMessageW(sb, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(many.data())));
    EXPECT_FALSE(SendMessageW(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(many.data())));
    EXPECT_EQ(SendMessageW(sb, SB_GETPARTS, 0, 0), 1);
    RECT r;
    // Index 5 is past the only part, so each per-part message fails or returns 0.
    EXPECT_FALSE(SendMessageW(sb, SB_GETRECT, 5, reinterpret_cast<LPARAM>(&r)));
    EXPECT_FALSE(SendMessageW(sb, SB_SETTEXTW, 5, reinterpret_cast<LPARAM>(u"x")));
    EXPECT_EQ(SendMessageW(sb, SB_GETTEXTLENGTHW, 5, 0), 0);
    // The grip answers as the bottom-right sizing corner.
    RECT client;
    GetClientRect(sb, &client);
    // WM_NCHITTEST takes screen coordinates, so the client point two pixels inside the
    // bottom-right corner is converted first.
    const POINT corner = OnScreen(sb, {client.right - 2, client.bottom - 2});
    EXPECT_EQ(SendMessageW(sb, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
}

}  // namespace
