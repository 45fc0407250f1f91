// The drawing primitives: the gradient's vertex lists (through the GradientFill spy), the software
// stand-ins for a system without msimg32, bitmap drawing and parking on Windows 9x.
#include <cmath>
#include <vector>

#include "CoolAddOn.h"
#include "CoolDraw.h"
#include "pf/os_identity.h"
#include "skin_fixture.h"

namespace {

using skintest::SkinTest;

// Tests CCoolDC's gradient, blend and keyed-copy paths and CCoolBitmap's drawing and parking on
// small memory DCs built by Canvas and MakeImage. The gradient test reads the vertex and mesh
// lists that the pf::gdi spy records for each GradientFill call. The msimg32 tests use
// pf::SetModuleLeftOut and SetExportLeftOut before any CCoolDC exists, because the first live
// instance binds the function pointers and the last one clears them. TearDown drops the injected
// version record and the cached Windows family, so the Windows 98 case does not carry over into
// later tests. VertexColor keeps the high byte of each 16-bit TRIVERTEX channel.
COLORREF VertexColor(const TRIVERTEX& v) { return RGB(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

// A memory DC holding a 32-bit bitmap of the given size.
struct Canvas {
    // The bitmap is made compatible with the screen rather than with the new memory DC, which
    // would give it the memory DC's monochrome default format.
    Canvas(int w, int h) {
        dc.CreateCompatibleDC(nullptr);
        CDC screen;
        screen.Attach(::GetDC(nullptr));
        bitmap.CreateCompatibleBitmap(&screen, w, h);
        ::ReleaseDC(nullptr, screen.Detach());
        old = dc.SelectObject(&bitmap);
    }
    // Reselecting the original bitmap frees `bitmap` from the DC before the members are destroyed
    // in reverse order, bitmap before dc.
    ~Canvas() { dc.SelectObject(old); }
    CCoolDC dc;
    CBitmap bitmap;
    CBitmap* old;
};

// Paints a new screen-compatible bitmap of w x h into `bitmap` and leaves it selected nowhere.
template <class Paint>
void MakeImage(CBitmap& bitmap, int w, int h, Paint&& paint) {
    CDC screen;
    screen.Attach(::GetDC(nullptr));
    bitmap.CreateCompatibleBitmap(&screen, w, h);
    ::ReleaseDC(nullptr, screen.Detach());
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    paint(dc);
    // Deselecting before returning matters: the Windows 98 test shows that a bitmap still selected
    // into a DC refuses Park.
    dc.SelectObject(old);
}

class DrawTest : public SkinTest {
protected:
    void TearDown() override {
        pf::InjectVersionRecord(nullptr);
        CoolForgetWindowsFamily();
        SkinTest::TearDown();
    }
};

TEST_F(DrawTest, GradientVerticesAroundTheLight) {
    CCoolDC dc;
    dc.CreateCompatibleDC(nullptr);
    // Precondition: the real GradientFill is bound, so the spy sees the calls. The fallback would
    // paint without recording them.
    ASSERT_NE(CCoolDC::m_pfnGradientFill, &CCoolDC::FallbackGradientFill);
    pf::gdi::ClearGradientFillCalls();
    RECT empty{10, 10, 10, 50};
    // A zero-width rectangle (left == right == 10) returns 0 and makes no GradientFill call.
    EXPECT_EQ(dc.PaintGradient(&empty, 0, 0xFFFFFF, nullptr, 0), 0);
    EXPECT_TRUE(pf::gdi::GradientFillCalls().empty());

    const COLORREF edge = RGB(10, 20, 30), light = RGB(250, 200, 100);
    RECT square{0, 0, 160, 160};
    // Without a light point: (L + W/16 + 1, T + H/16 + 1).
    dc.PaintGradient(&square, edge, light, nullptr, COOL_GRADIENT_SIMPLE);
    // A light outside is pulled 2 pixels inside, and the caller sees it.
    POINT outside{-40, 500};
    // The point (-40, 500) is clamped to left + 2 = 2 and bottom - 2 = 158 and written back
    // through the pointer.
    dc.PaintGradient(&square, edge, light, &outside, 0);
    EXPECT_EQ(outside.x, 2);
    EXPECT_EQ(outside.y, 158);
    auto calls = pf::gdi::GradientFillCalls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].vertices.size(), 5u);
    EXPECT_EQ(calls[0].mode, ULONG(GRADIENT_FILL_TRIANGLE));
    // The simple mode's light vertex is at 0 + 160/16 + 1 = 11 on both axes.
    EXPECT_EQ(calls[0].vertices[4].x, 11);
    EXPECT_EQ(calls[0].vertices[4].y, 11);
    // Four triangles fan out from vertex 4 over the corner pairs 0-1, 1-2, 2-3 and 3-0.
    EXPECT_EQ(calls[0].mesh, (std::vector<ULONG>{4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(VertexColor(calls[0].vertices[i]), edge);

    const auto& shaded = calls[1];
    // The full mode has eight border vertices, clockwise from the top-left and alternating corners
    // and midpoints, plus the light at index 8. That makes eight fan triangles, or 24 indices.
    ASSERT_EQ(shaded.vertices.size(), 9u);
    EXPECT_EQ(shaded.mesh.size(), 24u);
    EXPECT_EQ(shaded.mesh[0], 8u);
    const POINT border[8] = {{0, 0}, {80, 0}, {160, 0}, {160, 80}, {160, 160}, {80, 160}, {0, 160}, {0, 80}};
    // rad is half the diagonal, about 113.1 for 160x160.
    const float rad = 0.5f * std::sqrt(float(160 * 160 + 160 * 160));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(shaded.vertices[i].x, border[i].x);
        EXPECT_EQ(shaded.vertices[i].y, border[i].y);
        const float dx = float(2 - border[i].x), dy = float(158 - border[i].y);
        // t is the distance from the light over rad, clamped to 1, and red = edge*t + light*(1-t)
        // truncated. For vertex 7 at (0,80) the distance is about 78.0, t is about 0.690, and red
        // is about 6.9 + 77.6, so 84.
        float t = std::sqrt(dx * dx + dy * dy) / rad;
        if (t > 1.0f) t = 1.0f;
        const int red = int(float(GetRValue(edge)) * t + float(GetRValue(light)) * (1.0f - t));
        EXPECT_EQ(shaded.vertices[i].Red >> 8, red) << "vertex " << i;
        EXPECT_EQ(shaded.vertices[i].Alpha, 0);
    }
    // Corner (160,0) is about 223 pixels from (2,158), past rad, so t clamps to 1 and it takes the
    // pure edge colour.
    EXPECT_EQ(VertexColor(shaded.vertices[2]), edge) << "the far corner is beyond half the diagonal";
    EXPECT_EQ(VertexColor(shaded.vertices[8]), light);
}

TEST_F(DrawTest, WithoutMsimg32TheStandInsPaint) {
    // This must come before Canvas, whose CCoolDC binds the pointers as it is constructed.
    pf::SetModuleLeftOut("msimg32.dll", true);
    Canvas canvas(100, 100);
    EXPECT_EQ(CCoolDC::m_hMsimg32, nullptr);
    EXPECT_EQ(CCoolDC::m_pfnGradientFill, &CCoolDC::FallbackGradientFill);
    // A vertical gradient of 100 rows from black to red 200.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {100, 100, 200 << 8, 0, 0, 0}};
    GRADIENT_RECT r{0, 1};
    EXPECT_TRUE(canvas.dc.GradientFill(v, 2, &r, 1, GRADIENT_FILL_RECT_V));
    // The fallback interpolates row by row: row 37 expects MulDiv(37, 200, 100) = 74 red.
    for (int row : {0, 1, 37, 99}) EXPECT_EQ(canvas.dc.GetPixel(50, row), RGB(::MulDiv(row, 200, 100), 0, 0));
    // Triangles and single vertices paint nothing and still succeed.
    canvas.dc.FillSolidRect(0, 0, 100, 100, RGB(1, 2, 3));
    GRADIENT_TRIANGLE tri{0, 1, 0};
    EXPECT_TRUE(canvas.dc.GradientFill(v, 2, &tri, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_TRUE(canvas.dc.GradientFill(v, 1, &r, 1, GRADIENT_FILL_RECT_V));
    // Neither the triangle call nor the single-vertex call changed the (1,2,3) fill.
    EXPECT_EQ(canvas.dc.GetPixel(50, 50), RGB(1, 2, 3));
    // The library's gradient becomes two vertical bands: light across the middle, edge at both ends.
    POINT light{0, 0};
    RECT all{0, 0, 100, 100};
    // The fallback ramps from edge at row 0 to light at row 50 and back to edge at row 100. Row 75
    // gets 200 - 100 = 100 green. The light point at the corner is neither used nor pulled inside.
    EXPECT_TRUE(canvas.dc.PaintGradient(&all, RGB(0, 0, 0), RGB(0, 200, 0), &light, 0));
    EXPECT_EQ(light.x, 0) << "the light is ignored";
    EXPECT_EQ(canvas.dc.GetPixel(10, 0), RGB(0, 0, 0));
    EXPECT_EQ(canvas.dc.GetPixel(10, 50), RGB(0, 200, 0));
    EXPECT_EQ(canvas.dc.GetPixel(10, 75), RGB(0, ::MulDiv(25, -200, 50) + 200, 0));
    // Blending degrades to a copy; keying by the mask method.
    Canvas source(10, 10);
    source.dc.FillSolidRect(0, 0, 10, 10, RGB(9, 9, 9));
    source.dc.FillSolidRect(0, 0, 5, 10, COOL_TRANSPARENT_KEY);
    canvas.dc.FillSolidRect(0, 0, 100, 100, RGB(50, 60, 70));
    // The fallback blend is a plain copy: the grey half and the key-coloured half both land
    // unchanged.
    EXPECT_TRUE(canvas.dc.AlphaBlend(0, 0, 10, 10, &source.dc, 0, 0, 10, 10, 0, 1));
    EXPECT_EQ(canvas.dc.GetPixel(7, 5), RGB(9, 9, 9));
    EXPECT_EQ(canvas.dc.GetPixel(2, 5), COOL_TRANSPARENT_KEY);
    canvas.dc.FillSolidRect(0, 0, 100, 100, RGB(50, 60, 70));
    // With the mask method, the key-coloured left half (x 20..24) leaves the background and the
    // right half copies the grey.
    EXPECT_TRUE(canvas.dc.TransparentBlt(20, 20, 10, 10, &source.dc, 0, 0, COOL_TRANSPARENT_KEY));
    EXPECT_EQ(canvas.dc.GetPixel(22, 25), RGB(50, 60, 70));
    EXPECT_EQ(canvas.dc.GetPixel(27, 25), RGB(9, 9, 9));
    CDC bare;
    bare.CreateCompatibleDC(nullptr);
    // A fresh memory DC as the source, holding no bitmap of its own, makes the fallback return
    // FALSE.
    EXPECT_FALSE(CCoolDC::FallbackTransparentBlt(canvas.dc.m_hDC, 0, 0, 5, 5, bare.m_hDC, 0, 0, 5, 5, 0));
}

TEST_F(DrawTest, TheLastDcReleasesMsimg32AndTheNextBindsAgain) {
    {
        CCoolDC a;
        EXPECT_NE(CCoolDC::m_hMsimg32, nullptr);
        CCoolDC b;
        // The count covers every live CCoolDC. The first one loaded msimg32.
        EXPECT_EQ(CCoolDC::m_nInstances, 2);
    }
    EXPECT_EQ(CCoolDC::m_nInstances, 0);
    EXPECT_EQ(CCoolDC::m_hMsimg32, nullptr);
    EXPECT_EQ(CCoolDC::m_pfnGradientFill, nullptr);
    // Only AlphaBlend is removed, so just that pointer falls back while the other two bind to the
    // system.
    pf::SetExportLeftOut("msimg32.dll", "AlphaBlend", true);
    CCoolDC c;
    EXPECT_NE(CCoolDC::m_pfnGradientFill, &CCoolDC::FallbackGradientFill);
    EXPECT_EQ(CCoolDC::m_pfnAlphaBlend, &CCoolDC::FallbackAlphaBlend);
    EXPECT_NE(CCoolDC::m_pfnTransparentBlt, &CCoolDC::FallbackTransparentBlt) << "the system's on NT";
}

TEST_F(DrawTest, DrawCopiesWholeStretchesAndFillsInZeroSizes) {
    CCoolBitmap bitmap(FALSE);
    MakeImage(bitmap, 20, 10, [](CDC& dc) {
        dc.FillSolidRect(0, 0, 20, 10, RGB(200, 0, 0));
        dc.FillSolidRect(10, 0, 10, 10, RGB(0, 0, 200));
    });
    Canvas target(60, 60);
    struct Case {
        int x, y, cx, cy, xs, ys, cxs, cys;
        POINT red, blue, untouched;
    } cases[] = {
        {5, 5, 0, 0, 0, 0, 0, 0, {6, 6}, {16, 6}, {26, 6}},        // whole, 1:1
        {0, 0, 40, 20, 0, 0, 20, 10, {10, 10}, {30, 10}, {45, 10}},  // stretched
        {10, 0, 0, 5, 10, 0, 0, 0, {-1, -1}, {11, 2}, {10, 7}},     // cx = width - x = 10, source width 10
    };
    for (const Case& c : cases) {
        target.dc.FillSolidRect(0, 0, 60, 60, RGB(1, 1, 1));
        // A zero cx/cy draws the bitmap at its own size. Case 1 covers 5..24 × 5..14, so (26,6) is
        // untouched. Case 2 doubles each half to 20 pixels wide. In case 3 the zero widths resolve
        // to 10, so only the blue half is drawn, 5 rows high.
        bitmap.Draw(&target.dc, c.x, c.y, c.cx, c.cy, c.xs, c.ys, c.cxs, c.cys, SRCCOPY);
        // A negative red.x marks a case with no red region to check.
        if (c.red.x >= 0) {
            EXPECT_EQ(target.dc.GetPixel(c.red), RGB(200, 0, 0)) << c.x << "," << c.cx;
        }
        EXPECT_EQ(target.dc.GetPixel(c.blue), RGB(0, 0, 200)) << c.x << "," << c.cx;
        EXPECT_EQ(target.dc.GetPixel(c.untouched), RGB(1, 1, 1)) << c.x << "," << c.cx;
    }
    // Under the NT family a Draw does not park the bitmap.
    EXPECT_NE(bitmap.m_hObject, nullptr) << "on the NT family the bitmap keeps its handle";
    // Keyed and blended draws.
    target.dc.FillSolidRect(0, 0, 60, 60, RGB(1, 1, 1));
    // Keyed on the red half, DrawTransparent leaves the background there and copies the blue.
    bitmap.DrawTransparent(&target.dc, 0, 0, RGB(200, 0, 0));
    EXPECT_EQ(target.dc.GetPixel(5, 5), RGB(1, 1, 1));
    EXPECT_EQ(target.dc.GetPixel(15, 5), RGB(0, 0, 200));
    bitmap.DrawAlpha(&target.dc, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(target.dc.GetPixel(35, 5), RGB(1, 1, 1)) << "alpha 0 shows the background only";
}

TEST_F(DrawTest, APaintDcBracketsAPaintAndAWindowWithoutOneThrows) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ::DefWindowProc;
    wc.lpszClassName = _T("PaintDcTest");
    ASSERT_NE(::RegisterClass(&wc), 0);
    HWND w = ::CreateWindowEx(0, _T("PaintDcTest"), _T(""), WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                              nullptr, nullptr);
    CWnd window;
    window.Attach(w);
    {
        CCoolPaintDC dc(&window);
        EXPECT_EQ(dc.m_hWnd, w);
        EXPECT_EQ(dc.m_ps.rcPaint.right, 40);
        dc.FillSolidRect(0, 0, 40, 30, RGB(0, 0, 99));
    }
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(w, &update, FALSE)) << "validated";
    EXPECT_EQ(CCoolDC::m_nInstances, 0);
    window.Detach();
    ::DestroyWindow(w);
    CWnd gone;
    gone.m_hWnd = w;  // a stale handle
    bool thrown = false;
    try {
        CCoolPaintDC dc(&gone);
    } catch (CResourceException* e) {
        thrown = true;
        e->Delete();
    }
    gone.m_hWnd = nullptr;
    EXPECT_TRUE(thrown);
    EXPECT_EQ(CCoolDC::m_nInstances, 0);
}

TEST_F(DrawTest, OnWindows98ABitmapIsParkedBetweenDraws) {
    // The version record is injected and the cached family forgotten, so CoolGetWindowsFamily
    // recomputes as 98.
    pf::InjectVersionRecord(pf::KnownVersionRecord(u"98"));
    CoolForgetWindowsFamily();
    ASSERT_EQ(CoolGetWindowsFamily(), COOL_WINDOWS_98);
    {
        CCoolDC dc;
        // Outside NT the TransparentBlt pointer is the mask-method fallback even though msimg32 is
        // present.
        EXPECT_EQ(CCoolDC::m_pfnTransparentBlt, &CCoolDC::FallbackTransparentBlt) << "the mask method outside NT";
    }
    CCoolBitmap bitmap(FALSE);
    MakeImage(bitmap, 8, 8, [](CDC& dc) { dc.FillSolidRect(0, 0, 8, 8, RGB(0, 100, 0)); });
    Canvas target(8, 8);
    const ULONG bitmaps = pf::gdi::Counts(pf::gdi::ObjectKind::Bitmap).live;
    // After a draw on 98, the bitmap drops its handle and keeps its pixels. GetWidth still reports
    // 8.
    bitmap.Draw(&target.dc, 0, 0, 0, 0, 0, 0, 0, 0, SRCCOPY);
    EXPECT_EQ(bitmap.m_hObject, nullptr);
    EXPECT_TRUE(bitmap.IsParked());
    EXPECT_EQ(bitmap.GetWidth(), 8);
    target.dc.FillSolidRect(0, 0, 8, 8, 0);
    // The second Draw rebuilds the handle from the parked pixels, then parks again.
    bitmap.Draw(&target.dc, 0, 0, 0, 0, 0, 0, 0, 0, SRCCOPY);
    EXPECT_EQ(target.dc.GetPixel(4, 4), RGB(0, 100, 0)) << "restored from the parked pixels";
    // The live count is one less than before the draws, because the parked bitmap holds no GDI
    // handle.
    EXPECT_EQ(pf::gdi::Counts(pf::gdi::ObjectKind::Bitmap).live, bitmaps - 1) << "the parked one holds no bitmap";
    // A bitmap selected into a DC is not parked and keeps its handle.
    ASSERT_TRUE(bitmap.Restore());
    CDC holder;
    holder.CreateCompatibleDC(nullptr);
    CBitmap* old = holder.SelectObject(&bitmap);
    EXPECT_FALSE(bitmap.Park(TRUE));
    EXPECT_NE(bitmap.m_hObject, nullptr);
    EXPECT_NE(::GetObjectType(bitmap.m_hObject), 0u);
    holder.SelectObject(old);
    // Once deselected, the same bitmap parks.
    EXPECT_TRUE(bitmap.Park(TRUE));
    // Freeing: the parked pixels go, then there is nothing left to free.
    EXPECT_TRUE(bitmap.FreeBitmap());
    EXPECT_FALSE(bitmap.HasImage());
    // A second FreeBitmap has nothing left and returns FALSE.
    EXPECT_FALSE(bitmap.FreeBitmap());
    CCoolBitmap resident(TRUE);
    // A bitmap constructed with TRUE reports success from Park but stays unparked.
    EXPECT_TRUE(resident.Park(TRUE));
    EXPECT_FALSE(resident.IsParked());
}

}  // namespace
