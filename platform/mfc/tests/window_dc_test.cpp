// The window DCs: CPaintDC brackets WM_PAINT, CClientDC draws at once, and a window that has no
// DC to give makes the framework's resource exception.
#include "ui_fixture.h"

namespace {

using namespace mfcuitest;

class PaintedWindow : public CWnd {
public:
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
        RECT client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 128, 255));
    }
    int paints = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintedWindow, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

using WindowDcTest = UiTest;

TEST_F(WindowDcTest, PaintDcPaintsOnceAndClientDcReadsWhatItPainted) {
    PaintedWindow window;
    ASSERT_TRUE(MakeWindow(window, WS_POPUP | WS_VISIBLE, 40, 30));
    window.UpdateWindow();
    EXPECT_EQ(window.paints, 1);
    window.UpdateWindow();  // validated by the paint DC: nothing more to paint
    EXPECT_EQ(window.paints, 1);
    {
        CClientDC dc(&window);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 128, 255));
        dc.SetPixel(5, 5, RGB(1, 2, 3));
    }
    CClientDC again(&window);
    EXPECT_EQ(again.GetPixel(5, 5), RGB(1, 2, 3));
    window.DestroyWindow();
}

TEST_F(WindowDcTest, WindowWithoutADcThrowsTheResourceException) {
    CWnd gone;
    ASSERT_TRUE(MakeWindow(gone, WS_POPUP, 10, 10));
    HWND handle = gone.m_hWnd;
    gone.DestroyWindow();
    gone.m_hWnd = handle;  // a stale handle, as a program may keep one
    bool thrown = false;
    try {
        CPaintDC dc(&gone);
    } catch (CResourceException* e) {
        thrown = true;
        e->Delete();
    }
    gone.m_hWnd = nullptr;
    EXPECT_TRUE(thrown);
}

}  // namespace
