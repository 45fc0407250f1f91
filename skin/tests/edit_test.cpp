// The skinned edit: the stock edit's text keyed over the skinned background while a person types
// and selects, colours by state, the sunken border and the visibility kept by hidden processing.
#include "CoolEdit.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// Drives CCoolEdit windows made by Make on the fixture's parent and checks their pixels after
// Paint and Pump with the fixture's CountColour and Pixel. Make keeps every edit in `edits`, so
// each one lives until the fixture ends. The tests inject real clicks and keystrokes, vary style
// and read-only state, resize to see the cached text bitmap dropped and rebuilt, and send input to
// a hidden edit.
class EditTest : public ControlTest {
protected:
    CCoolEdit* Make(DWORD style, DWORD exStyle = 0, CRect r = CRect(10, 10, 210, 40)) {
        auto* e = new CCoolEdit;
        edits.emplace_back(e);
        e->SetStyle(COOL_STYLE_AUTOSHADES);
        // A failed CreateEx is only reported; the pointer is still returned. Each test replaces
        // the AUTOSHADES style with SetStyle when it needs another.
        EXPECT_TRUE(e->CreateEx(exStyle, _T("EDIT"), _T(""), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, r, &parent, 500));
        return e;
    }
    static CRect Client(CWnd* w) {
        CRect r;
        w->GetClientRect(&r);
        return r;
    }
    std::vector<std::unique_ptr<CCoolEdit>> edits;
};

TEST_F(EditTest, TypingAndSelectingShowTheTextOnTheSkinAndNeverTheStockWhite) {
    CCoolEdit* e = Make(0);
    Paint(parent);
    const CRect client = Client(e);
    // white is the stock edit background, which must never show; bk is the skin's background.
    const COLORREF white = ::GetSysColor(COLOR_WINDOW), bk = e->Color(COOLCOLOR_BACKGROUND);
    EXPECT_EQ(CountColour(e->m_hWnd, client, white), 0);
    RECT w;
    e->GetWindowRect(&w);
    // The click 5 pixels inside the top-left corner gives the edit focus, which m_bFocus later
    // confirms.
    pf::user::InjectClick(w.left + 5, w.top + 5, VK_LBUTTON);
    Pump();
    for (UINT vk : {UINT('W'), UINT('M'), UINT('W'), UINT('M')}) {
        pf::user::InjectKeyPress(vk);
        Pump();
        // Each keystroke is checked straight after Pump, before a full Paint, so white drawn by
        // the stock edit while typing is caught.
        EXPECT_EQ(CountColour(e->m_hWnd, client, white), 0);
    }
    Paint(parent);
    CString text;
    e->GetWindowText(text);
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_TRUE(e->m_bFocus);
    EXPECT_EQ(Pixel(e->m_hWnd, 0, 0), e->Color(COOLCOLOR_STATIC)) << "the focus frame";
    EXPECT_EQ(Pixel(e->m_hWnd, client.right - 3, client.bottom / 2), bk);
    // More than ten bright pixels means the typed glyphs were drawn in the text colour.
    EXPECT_GT(CountColour(e->m_hWnd, client, e->Color(COOLCOLOR_STATIC_BRIGHT)), 10);
    // The key colour used to overlay the text must never remain on screen.
    EXPECT_EQ(CountColour(e->m_hWnd, client, COOL_TRANSPARENT_KEY), 0);

    e->SetSel(0, -1);
    Paint(parent);
    // With the whole text selected, the area past the text still shows the skin.
    EXPECT_EQ(Pixel(e->m_hWnd, client.right - 3, client.bottom / 2), bk) << "beside the selection the skin stays";
    pf::user::InjectKeyPress(VK_DELETE);
    Pump();
    Paint(parent);
    e->GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(CountColour(e->m_hWnd, client, white), 0);
    // After Delete removes the selection, no text-coloured pixels remain.
    EXPECT_EQ(CountColour(e->m_hWnd, client, e->Color(COOLCOLOR_STATIC_BRIGHT)), 0);
}

TEST_F(EditTest, TextColourByStateAndBackgroundByStyle) {
    struct Case {
        DWORD style;
        bool enabled;
        DWORD skin;
        UINT text;
    } cases[] = {
        {0, true, COOL_STYLE_AUTOSHADES, COOLCOLOR_STATIC_BRIGHT},
        {ES_READONLY, true, COOL_STYLE_AUTOSHADES, COOLCOLOR_STATIC},
        {0, true, COOL_STYLE_AUTOSHADES | COOL_STYLE_REFLECTIONS, COOLCOLOR_STATIC_BRIGHT},
    };
    int y = 10;
    for (const Case& c : cases) {
        CCoolEdit* e = Make(c.style, 0, CRect(10, y, 210, y + 30));
        // Edits are 30 high and placed 40 apart so none overlaps the next.
        y += 40;
        e->SetStyle(c.skin);
        e->SetWindowText(_T("WWW MMM"));
        e->EnableWindow(c.enabled);
        e->Invalidate();
        Paint(parent);
        const CRect client = Client(e);
        EXPECT_GT(CountColour(e->m_hWnd, client, e->Color(c.text)), 10) << c.style << c.enabled;
        const COLORREF corner = Pixel(e->m_hWnd, client.right - 1, 0);
        if (c.skin & COOL_STYLE_REFLECTIONS)
            EXPECT_NE(corner, e->Color(COOLCOLOR_BACKGROUND)) << "the static gradient";
        else
            EXPECT_EQ(corner, e->Color(COOLCOLOR_BACKGROUND));
    }
}

TEST_F(EditTest, BorderRingsResizingAndHiddenProcessingKeepVisibility) {
    CCoolEdit* e = Make(0, WS_EX_CLIENTEDGE);
    e->SetWindowText(_T("abc"));
    Paint(parent);
    CRect window;
    e->GetWindowRect(&window);
    parent.ScreenToClient(&window);
    const COLORREF shadow = e->Color(COOLCOLOR_SHADOW), light = e->Color(COOLCOLOR_LIGHT);
    for (int i = 0; i < 2; ++i) {
        // The client edge is a two-pixel ring, shadow on the left and light on the right. It is
        // sampled on the parent because it lies outside the edit's client area.
        EXPECT_EQ(Pixel(parent.m_hWnd, window.left + i, window.top + 10), shadow) << i;
        EXPECT_EQ(Pixel(parent.m_hWnd, window.right - 1 - i, window.top + 10), light) << i;
    }
    ASSERT_NE(e->m_pBmpText, nullptr);
    e->MoveWindow(10, 10, 300, 40);
    // Resizing discards the cached text bitmap; the next paint rebuilds it at the new client
    // width.
    EXPECT_EQ(e->m_pBmpText, nullptr);
    Paint(parent);
    ASSERT_NE(e->m_pBmpText, nullptr);
    EXPECT_EQ(e->m_pBmpText->GetWidth(), Client(e).Width());

    e->ShowWindow(SW_HIDE);
    e->SendMessage(WM_CHAR, 'x', 0);
    e->SendMessage(WM_SETFOCUS, 0, 0);
    // Typing and focus sent to a hidden edit must not make it visible again.
    EXPECT_FALSE(e->IsWindowVisible()) << "a hidden edit stays hidden";
    e->ShowWindow(SW_SHOW);
    e->SendMessage(WM_CHAR, 'y', 0);
    EXPECT_TRUE(e->IsWindowVisible());
}

}  // namespace
