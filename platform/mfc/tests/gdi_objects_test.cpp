// The GDI object classes: creation and typed selection, the handle map, and deleting an object
// that is still selected.
#include <gtest/gtest.h>

#include "afxgdi.h"
#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;

// A new DC holds the stock black pen and white brush, so the first selections hand those back, as
// objects made for handles the map did not know.
TEST(GdiObjectTest, TypedSelectionReturnsThePreviousObjectOfItsKind) {
    Canvas canvas(10, 10);
    CDC dc;
    dc.Attach(canvas.dc);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 255, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    EXPECT_EQ(oldPen->GetSafeHandle(), ::GetStockObject(BLACK_PEN));
    EXPECT_EQ(oldBrush->GetSafeHandle(), ::GetStockObject(WHITE_BRUSH));
    // The border pixel at (1,1) takes the red pen, and the inner pixel at (4,4) takes the green
    // brush.
    dc.Rectangle(1, 1, 9, 9);
    EXPECT_EQ(canvas.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(4, 4), RGB(0, 255, 0));
    EXPECT_EQ(dc.SelectObject(oldPen), &pen);  // the permanent object comes back
    dc.SelectObject(oldBrush);
    EXPECT_EQ(dc.SelectStockObject(NULL_BRUSH)->GetSafeHandle(), ::GetStockObject(WHITE_BRUSH));
    dc.Detach();
    // Frees the temporary objects that the selections returned for the stock handles.
    AfxDeleteTempGdiObjects();
}

TEST(GdiObjectTest, FontKeepsItsLogFontAndBitmapItsBits) {
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    const TCHAR face[] = _T("Tahoma");
    // lf was zero-initialised, so the copied face name stays terminated without writing an
    // explicit zero.
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    LOGFONT back{};
    EXPECT_EQ(font.GetLogFont(&back), int(sizeof back));
    EXPECT_EQ(back.lfHeight, -11);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(CString(back.lfFaceName), _T("Tahoma"));

    const BYTE rows[4] = {0xA5, 0, 0x5A, 0};  // 8x2 monochrome, word-aligned rows
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(8, 2, 1, 1, rows));
    BITMAP bm{};
    ASSERT_EQ(bitmap.GetBitmap(&bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 8);
    // Eight one-bit pixels take 1 byte, padded to a 2-byte word. So bmWidthBytes is 2, the two
    // rows make 4 bytes, and the second row starts at offset 2.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    BYTE read[4] = {};
    EXPECT_EQ(bitmap.GetBitmapBits(sizeof read, read), 4u);
    EXPECT_EQ(read[0], 0xA5);
    EXPECT_EQ(read[2], 0x5A);
}

// GDI refuses to delete a bitmap selected into a DC: the object says FALSE and keeps its handle,
// so that it can be deleted once deselected.
TEST(GdiObjectTest, DeletingASelectedBitmapFailsAndKeepsTheHandle) {
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&memory, 4, 4));
    HGDIOBJ handle = bitmap.GetSafeHandle();
    CBitmap* old = memory.SelectObject(&bitmap);
    EXPECT_FALSE(bitmap.DeleteObject());
    EXPECT_EQ(bitmap.GetSafeHandle(), handle);
    EXPECT_EQ(::GetObjectType(handle), DWORD(OBJ_BITMAP));
    memory.SelectObject(old);
    EXPECT_TRUE(bitmap.DeleteObject());
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    // With the handle already gone, a further delete has nothing to act on and reports FALSE.
    EXPECT_FALSE(bitmap.DeleteObject());
    AfxDeleteTempGdiObjects();
}

TEST(GdiObjectTest, RegionsCombineAndFill) {
    Canvas canvas(10, 10);
    CRgn a, b, both;
    a.CreateRectRgn(0, 0, 4, 4);
    b.CreateRectRgn(2, 2, 6, 6);
    // CombineRgn writes into an existing region, so the destination is first made as an empty one.
    both.CreateRectRgn(0, 0, 0, 0);
    // The union of two overlapping squares is not a rectangle, hence COMPLEXREGION. Its bounding
    // box reaches b's right edge at 6.
    EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    RECT box;
    both.GetRgnBox(&box);
    EXPECT_EQ(box.right, 6);
    EXPECT_TRUE(both.PtInRegion(5, 5));
    // (5,0) lies right of a, which stops before x 4, and above b, which starts at y 2.
    EXPECT_FALSE(both.PtInRegion(5, 0));
    CDC dc;
    dc.Attach(canvas.dc);
    CBrush red(RGB(255, 0, 0));
    dc.FillRgn(&both, &red);
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(5, 0), RGB(255, 255, 255));
    dc.Detach();
}

}  // namespace
