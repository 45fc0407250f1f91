// The colour button: the swatch's place by alignment, the chooser it opens (its record and its
// sixteen custom colours) and what OK, Cancel and the same colour again tell the parent.
#include <functional>
#include <memory>

#include "CoolColorButton.h"
#include "pf/comdlg_log.h"
#include "pf/user_modal.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

constexpr UINT kId = 700;
constexpr int kFirstBasic = 0x1000;  // the chooser's basic swatches

// A parent that notes the clicks that reach its own command handling (after the button's
// reflected handling let them through).
class HearingParent : public RecordingParent {
public:
    size_t clicks = 0;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nID == kId && nCode == BN_CLICKED) ++clicks;
        return RecordingParent::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

// A parent that answers the palette questions as a skinned window would.
class SkinnedParent : public HearingParent {
public:
    static COLORREF Entry(WPARAM i) { return RGB(10 * i, 100, 200); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COOL_GETCOLOR) {
            *reinterpret_cast<COLORREF*>(lParam) = Entry(wParam);
            return 1;
        }
        return HearingParent::WindowProc(message, wParam, lParam);
    }
};

class ColorButtonTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        for (CWnd* w : {static_cast<CWnd*>(&hearing), static_cast<CWnd*>(&skinned)})
            ASSERT_TRUE(w->CreateEx(0, _T("SkinTestWindow"), _T("owner"), WS_POPUP | WS_VISIBLE, 30, 30, 400, 200,
                                    nullptr, nullptr));
    }
    void TearDown() override {
        pf::user::SetModalHook(nullptr);
        button.reset();
        skinned.DestroyWindow();
        hearing.DestroyWindow();
        ControlTest::TearDown();
    }
    CCoolColorButton* Make(CWnd* owner, DWORD style, LPCTSTR text = _T(""), CRect r = CRect(10, 10, 194, 30)) {
        button = std::make_unique<CCoolColorButton>();
        EXPECT_TRUE(button->Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r, owner, kId));
        return button.get();
    }
    void ClickButton() {
        // The chooser's owner is the main window, which comes to the front when it closes.
        ::SetWindowPos(::GetParent(button->m_hWnd), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RECT r;
        button->GetWindowRect(&r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        Pump();
    }
    static void ClickIn(HWND dialog, int id) {
        RECT r;
        ::GetWindowRect(::GetDlgItem(dialog, id), &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    }
    // Runs a click on the button with `act` done in the chooser.
    void ClickWithChooser(std::function<void(HWND)> act) {
        pf::comdlg::ClearChooseColorCalls();
        pf::user::SetModalHook([act](HWND dialog, pf::user::ModalKind kind) {
            if (kind == pf::user::ModalKind::Color) act(dialog);
        });
        ClickButton();
        Pump();
        pf::user::SetModalHook(nullptr);
    }

    std::unique_ptr<CCoolColorButton> button;
    HearingParent hearing;
    SkinnedParent skinned;
};

TEST_F(ColorButtonTest, TheSwatchSitsWhereTheAlignmentPutsItInsetByThree) {
    const COLORREF swatch = RGB(200, 30, 60);
    struct Case {
        DWORD align;
        CRect expected;  // client coordinates of a 184 x 20 button, the 3D frame included
    } cases[] = {
        {BS_LEFT, CRect(167, 3, 181, 17)},   // square at the right end
        {BS_RIGHT, CRect(3, 3, 17, 17)},     // square at the left end
        {BS_CENTER, CRect(3, 3, 181, 17)},   // the whole button
        {0, CRect(3, 3, 181, 17)},
    };
    for (const Case& c : cases) {
        CCoolColorButton* b = Make(&parent, BS_PUSHBUTTON | c.align);
        EXPECT_EQ(b->GetSwatchColor(), COLORREF(0x594437)) << "the background colour to start with";
        b->SetStyle(COOL_STYLE_AUTOSHADES);  // flat: the swatch is one colour
        b->SetSwatchColor(swatch);
        Paint(parent);
        CRect inner = c.expected;
        inner.DeflateRect(1, 1);
        EXPECT_EQ(CountColour(b->m_hWnd, CRect(0, 0, 184, 20), swatch), inner.Width() * inner.Height()) << c.align;
        EXPECT_EQ(CountColour(b->m_hWnd, inner, swatch), inner.Width() * inner.Height()) << c.align;
        EXPECT_EQ(Pixel(b->m_hWnd, c.expected.left, c.expected.top), b->Color(COOLCOLOR_SHADOW)) << c.align;
        EXPECT_EQ(Pixel(b->m_hWnd, c.expected.right - 1, c.expected.bottom - 1), b->Color(COOLCOLOR_LIGHT)) << c.align;
        EXPECT_EQ(Pixel(b->m_hWnd, 0, 0), b->Color(COOLCOLOR_LIGHT)) << "the outer frame, up";
        EXPECT_EQ(Pixel(b->m_hWnd, 1, 1), b->Color(COOLCOLOR_LIGHT)) << "the inner frame, up";
        // Pressed: the face turns, the swatch stays.
        b->SendMessage(BM_SETSTATE, TRUE);
        b->Invalidate();
        Paint(parent);
        EXPECT_EQ(Pixel(b->m_hWnd, 0, 0), b->Color(COOLCOLOR_SHADOW)) << "the outer frame, down";
        EXPECT_EQ(CountColour(b->m_hWnd, inner, swatch), inner.Width() * inner.Height()) << c.align;
        button.reset();
    }
    // The caption over the swatch, centred.
    CCoolColorButton* b = Make(&parent, BS_PUSHBUTTON, _T("WWWW"));
    b->SetStyle(COOL_STYLE_AUTOSHADES);
    b->SetSwatchColor(swatch);
    Paint(parent);
    const int text = CountColour(b->m_hWnd, CRect(60, 3, 124, 17), b->Color(COOLCOLOR_TEXT));
    EXPECT_GT(text, 10);
    EXPECT_EQ(text, CountColour(b->m_hWnd, CRect(0, 0, 184, 20), b->Color(COOLCOLOR_TEXT)));
}

TEST_F(ColorButtonTest, TheChooserOffersTheSwatchAndSixteenCustomColours) {
    struct Case {
        HearingParent* owner;
        bool skinnedOwner;
    } cases[] = {{&hearing, false}, {&skinned, true}};
    for (const Case& c : cases) {
        Make(c.owner, BS_PUSHBUTTON | BS_LEFT, _T("Text"));
        button->SetSwatchColor(RGB(1, 2, 3));
        Paint(*c.owner);
        ClickWithChooser([](HWND dialog) { pf::user::InjectKeyPress(VK_ESCAPE); (void)dialog; });
        const auto calls = pf::comdlg::ChooseColorCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].flags & (CC_RGBINIT | CC_FULLOPEN), DWORD(CC_RGBINIT | CC_FULLOPEN));
        EXPECT_EQ(calls[0].initial, RGB(1, 2, 3));
        const WPARAM asked[5] = {COOLCOLOR_BACKGROUND, COOLCOLOR_TEXT, COOLCOLOR_STATIC, COOLCOLOR_PEAK_HIGH,
                                 COOLCOLOR_PEAK_LOW};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(calls[0].custom[i], c.skinnedOwner ? SkinnedParent::Entry(asked[i]) : RGB(255, 255, 255)) << i;
        for (int i = 5; i < 8; ++i) EXPECT_EQ(calls[0].custom[i], RGB(255, 255, 255)) << i;
        const int system[8] = {COLOR_BACKGROUND, COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION, COLOR_INFOBK,
                               COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(calls[0].custom[8 + i], ::GetSysColor(system[i])) << 8 + i;
        EXPECT_EQ(button->GetSwatchColor(), RGB(1, 2, 3)) << "cancelled";
        EXPECT_EQ(c.owner->clicks, 0u) << "a cancelled chooser tells the parent nothing";
    }
}

TEST_F(ColorButtonTest, AChosenColourRebuildsTheFacesAndTellsTheParentEvenWhenUnchanged) {
    Make(&hearing, BS_PUSHBUTTON | BS_LEFT, _T("Background"));
    button->SetStyle(COOL_STYLE_AUTOSHADES);
    Paint(hearing);
    ClickWithChooser([](HWND dialog) {
        ClickIn(dialog, kFirstBasic + 9);  // yellow
        Pump();
        ClickIn(dialog, IDOK);
    });
    EXPECT_EQ(button->GetSwatchColor(), RGB(255, 255, 0));
    EXPECT_EQ(hearing.clicks, 1u);
    Paint(hearing);
    EXPECT_EQ(CountColour(button->m_hWnd, CRect(168, 4, 180, 16), RGB(255, 255, 0)), 144) << "the new swatch shown";

    // A palette entry changed behind the faces' back shows only when they are rebuilt.
    button->m_crColors[COOLCOLOR_BACKGROUND] = RGB(0, 0, 90);
    button->Invalidate();
    Paint(hearing);
    EXPECT_NE(Pixel(button->m_hWnd, 150, 2), RGB(0, 0, 90));
    ClickWithChooser([](HWND dialog) { ClickIn(dialog, IDOK); });  // the same colour again

    EXPECT_EQ(button->GetSwatchColor(), RGB(255, 255, 0));
    EXPECT_EQ(hearing.clicks, 2u);
    Paint(hearing);
    EXPECT_EQ(Pixel(button->m_hWnd, 150, 2), RGB(0, 0, 90)) << "the faces were rebuilt";
    EXPECT_EQ(pf::comdlg::ChooseColorCalls().at(0).initial, RGB(255, 255, 0));
}

}  // namespace
