/*
 * Checks the GradientFill, AlphaBlend and TransparentBlt exports pixel by pixel, reached through
 * LoadLibraryA and GetProcAddress as programs reach them. It also checks the record of
 * GradientFill calls and the switches that hide a module or one export from the loader. Before
 * each test, the fixture loads the module, looks up the three exports and clears the recorded
 * calls. After each test, it frees the module and clears the hiding switches, so no test sees
 * another's state.
 */
#include <gtest/gtest.h>

#include "canvas.h"
#include "libloaderapi.h"
#include "pf/loader_switches.h"

namespace {

using pf::gdi::test::Canvas;

// The module as programs reach it: by name, each export through GetProcAddress.
class MsimgTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA("msimg32.dll");
        ASSERT_NE(module_, nullptr);
        gradientFill_ = reinterpret_cast<PFN_GradientFill>(GetProcAddress(module_, "GradientFill"));
        alphaBlend_ = reinterpret_cast<PFN_AlphaBlend>(GetProcAddress(module_, "AlphaBlend"));
        transparentBlt_ = reinterpret_cast<PFN_TransparentBlt>(GetProcAddress(module_, "TransparentBlt"));
        ASSERT_TRUE(gradientFill_ && alphaBlend_ && transparentBlt_);
        // The call record persists between tests, so it is emptied here to make each test's counts
        // start at zero.
        pf::gdi::ClearGradientFillCalls();
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        // Undoes any module or export hidden by a test, even one that failed midway.
        pf::ClearLeftOutModules();
    }
    static TRIVERTEX Vertex(LONG x, LONG y, BYTE r, BYTE g, BYTE b) {
        // TRIVERTEX colours are 16-bit, so each 8-bit channel goes into the high byte: 200 becomes
        // 0xC800. Alpha stays 0.
        return TRIVERTEX{x, y, COLOR16(r << 8), COLOR16(g << 8), COLOR16(b << 8), 0};
    }

    HMODULE module_ = nullptr;
    PFN_GradientFill gradientFill_ = nullptr;
    PFN_AlphaBlend alphaBlend_ = nullptr;
    PFN_TransparentBlt transparentBlt_ = nullptr;
};

TEST_F(MsimgTest, VerticalGradientRowsFollowMulDiv) {
    Canvas c(3, 100);
    // The rectangle runs from (0,0) black to (3,100) red 200. Row i expects red MulDiv(i, 200,
    // 100), so row 37 gives 74.
    TRIVERTEX v[] = {Vertex(0, 0, 0, 0, 0), Vertex(3, 100, 200, 0, 0)};
    GRADIENT_RECT mesh{0, 1};
    ASSERT_TRUE(gradientFill_(c.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(c.At(0, i), RGB(MulDiv(i, 200, 100), 0, 0)) << "row " << i;
        ASSERT_EQ(c.At(2, i), c.At(0, i));
    }
    // Horizontal: the colour runs along the columns.
    Canvas h(4, 1);
    // The vertices come bottom-right first, yet column 0 is expected dark and column 3 at
    // MulDiv(3, 255, 4) = 191.
    TRIVERTEX hv[] = {Vertex(4, 1, 0, 0, 255), Vertex(0, 0, 0, 0, 0)};
    GRADIENT_RECT hmesh{0, 1};
    ASSERT_TRUE(gradientFill_(h.dc, hv, 2, &hmesh, 1, GRADIENT_FILL_RECT_H));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.At(i, 0), RGB(0, 0, MulDiv(i, 255, 4))) << i;
}

TEST_F(MsimgTest, TriangleAndTheSpy) {
    Canvas c(10, 10);
    TRIVERTEX v[] = {Vertex(0, 0, 90, 0, 0), Vertex(9, 0, 0, 90, 0), Vertex(0, 9, 0, 0, 90)};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    ASSERT_TRUE(gradientFill_(c.dc, v, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    // Pixel (0,0)'s centre (0.5, 0.5) weighs the vertices 8/9, 1/18 and 1/18: 80, 5, 5.
    EXPECT_EQ(c.At(0, 0), RGB(80, 5, 5));
    // Pixel centres (9.5,9.5) and (8.5,8.5) lie beyond the hypotenuse x + y = 9, so both keep the
    // white fill.
    EXPECT_EQ(c.At(9, 9), RGB(255, 255, 255));  // outside
    EXPECT_EQ(c.At(8, 8), RGB(255, 255, 255));
    // Fewer than two vertices paint nothing; the spy records every call.
    EXPECT_FALSE(gradientFill_(c.dc, v, 1, &tri, 1, GRADIENT_FILL_TRIANGLE));
    GRADIENT_RECT bad{0, 5};
    // Mesh index 5 is past the three vertices, so the rectangle fill fails.
    EXPECT_FALSE(gradientFill_(c.dc, v, 3, &bad, 1, GRADIENT_FILL_RECT_H));
    auto calls = pf::gdi::GradientFillCalls();
    // Three calls were recorded: the triangle and both failed ones, each with its mode, vertices
    // and mesh indices as passed.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].mode, ULONG(GRADIENT_FILL_TRIANGLE));
    ASSERT_EQ(calls[0].vertices.size(), 3u);
    EXPECT_EQ(calls[0].vertices[1].x, 9);
    EXPECT_EQ(calls[0].mesh, (std::vector<ULONG>{0, 1, 2}));
    EXPECT_EQ(calls[2].mesh, (std::vector<ULONG>{0, 5}));
}

TEST_F(MsimgTest, AlphaBlendAgainstHandComputedPixels) {
    // In the first case, red is (200*128 + 0*127 + 127)/255 = 100 (0x64) and green is (100*128 +
    // 50*127 + 127)/255 = 75 (0x4B). Blue is (0 + 255*127 + 127)/255 = 127 (0x7F).
    struct Case {
        const char* what;
        DWORD source, dest;
        BLENDFUNCTION blend;
        DWORD expect;
    } cases[] = {
        // (s*128 + d*127 + 127) / 255 per channel.
        {"constant alpha", 0x00C86400, 0x000032FF, {AC_SRC_OVER, 0, 128, 0}, 0x00644B7F},
        // Premultiplied: s + (d*(255-sA) + 127)/255.
        {"per-pixel alpha", 0x80402000, 0x00FFFFFF, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0x80BF9F7F},
        // A bitmap without alpha brightens what is below it.
        {"no alpha in the bitmap", 0x00404040, 0x00808080, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, 0x00C0C0C0},
        {"both", 0xFF804020, 0x00000000, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}, 0x80402010},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas src(2, 2), dst(2, 2);
        for (int i = 0; i < 4; ++i) {
            // Writing through bits sets all four bytes of each pixel, the alpha byte included.
            src.bits[i] = k.source;
            dst.bits[i] = k.dest;
        }
        ASSERT_TRUE(alphaBlend_(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, k.blend));
        // bits[0] and bits[3] are opposite corners of the 2 x 2 result.
        EXPECT_EQ(dst.bits[0], k.expect);
        EXPECT_EQ(dst.bits[3], k.expect);
    }
    Canvas src(2, 2), dst(2, 2);
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    // Source (1,1) plus 2 x 2 overruns the 2 x 2 bitmap. AlphaBlend fails here, and on a negative
    // width, instead of clipping or mirroring.
    EXPECT_FALSE(alphaBlend_(dst.dc, 0, 0, 2, 2, src.dc, 1, 1, 2, 2, half));  // source beyond its bitmap
    EXPECT_FALSE(alphaBlend_(dst.dc, 0, 0, -2, 2, src.dc, 0, 0, 2, 2, half));
    EXPECT_FALSE(alphaBlend_(nullptr, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, half));
}

TEST_F(MsimgTest, TransparentBltLeavesTheKeyColourOut) {
    Canvas src(2, 1), dst(4, 2, RGB(0, 0, 255));
    SetPixel(src.dc, 0, 0, RGB(255, 0, 255));
    SetPixel(src.dc, 1, 0, RGB(10, 20, 30));
    // The 2 x 1 source is stretched to 4 x 2. Columns 0-1 come from the key pixel and stay blue;
    // columns 2-3 come from (10,20,30).
    ASSERT_TRUE(transparentBlt_(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dst.At(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(dst.At(2, 0), RGB(10, 20, 30));
    EXPECT_EQ(dst.At(3, 1), RGB(10, 20, 30));
    // A near miss of the key is drawn.
    ASSERT_TRUE(transparentBlt_(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(254, 0, 255)));
    EXPECT_EQ(dst.At(0, 0), RGB(255, 0, 255));
    // The source is clipped to its bitmap.
    ASSERT_TRUE(transparentBlt_(dst.dc, 0, 1, 4, 1, src.dc, 1, 0, 4, 1, RGB(255, 0, 255)));
    EXPECT_EQ(dst.At(0, 1), RGB(10, 20, 30));
    EXPECT_EQ(dst.At(1, 1), RGB(0, 0, 255));
}

TEST_F(MsimgTest, TheMachineCanLeaveTheModuleOrAnExportOut) {
    // Hiding one export makes GetProcAddress return null for it alone. Hiding the module by its
    // base name also stops a load by full path.
    pf::SetExportLeftOut("msimg32.dll", "AlphaBlend", true);
    EXPECT_EQ(GetProcAddress(module_, "AlphaBlend"), nullptr);
    EXPECT_NE(GetProcAddress(module_, "GradientFill"), nullptr);
    pf::SetModuleLeftOut("MSIMG32", true);
    EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\system32\\msimg32.dll"), nullptr);
    pf::ClearLeftOutModules();
    HMODULE again = LoadLibraryA("msimg32.dll");
    // After clearing, loading by name returns the module the fixture already holds, with
    // AlphaBlend visible again.
    EXPECT_EQ(again, module_);
    EXPECT_NE(GetProcAddress(again, "AlphaBlend"), nullptr);
    FreeLibrary(again);
}

}  // namespace
