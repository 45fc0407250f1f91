/*
 * Checks the lifetime rules of GDI objects. It covers deleting selected and stock objects, a
 * bitmap being selected in at most one DC, the per-process handle quota, and the switch that makes
 * the next creations of one kind fail. It also covers freeing all of a process's objects at once,
 * and bitmap sizes and raw bit layout. ResetCounters, Counts and LiveObjectsOf report how many
 * objects of each kind were created, deleted or are still live.
 */
#include <gtest/gtest.h>

#include "canvas.h"
#include "pf/gdi_control.h"
#include "winbase.h"

namespace {

using pf::gdi::ObjectKind;

TEST(ObjectsTest, DeletingASelectedBitmapFailsAndKeepsIt) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(GetObjectType(bm), DWORD(OBJ_BITMAP));
    // A bitmap is selected in one DC at most.
    HDC other = CreateCompatibleDC(nullptr);
    // Selecting a bitmap already held by another DC returns null.
    EXPECT_EQ(SelectObject(other, bm), nullptr);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_EQ(GetObjectType(bm), 0u);  // a deleted handle is invalid
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(SelectObject(dc, bm), nullptr);
    DeleteDC(other);
    DeleteDC(dc);
}

TEST(ObjectsTest, SelectedBrushIsDeletedWhenDeselected) {
    pf::gdi::ResetCounters();
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(dc, brush);
    // Unlike a bitmap, a selected brush accepts DeleteObject at once, but the object lives on
    // until the DC lets go of it.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));  // still selected, still there
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(brush), 0u);
    DeleteDC(dc);
    // Since ResetCounters: one brush created and, after the deselect, one deleted; the DeleteDC
    // above is the one DC deletion.
    pf::gdi::ObjectCounts brushes = pf::gdi::Counts(ObjectKind::Brush);
    EXPECT_EQ(brushes.created, 1u);
    EXPECT_EQ(brushes.deleted, 1u);
    EXPECT_EQ(pf::gdi::Counts(ObjectKind::DC).deleted, 1u);
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));
}

TEST(ObjectsTest, QuotaAndFailureSwitchMakeCreationFail) {
    ULONG live = pf::gdi::LiveObjectsOf(GetCurrentProcessId());
    // The quota counts this process's live objects, so exactly two more fit. Both brushes succeed,
    // while the region and DC after them fail.
    pf::gdi::SetHandleQuota(live + 2);
    HBRUSH a = CreateSolidBrush(0), b = CreateSolidBrush(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(CreateRectRgn(0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    DeleteObject(a);
    // Deleting one brush frees a slot under the quota, so this region succeeds.
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    EXPECT_NE(r, nullptr);
    DeleteObject(r);
    DeleteObject(b);
    // The default quota is restored so later tests can create objects.
    pf::gdi::SetHandleQuota(pf::gdi::kDefaultHandleQuota);

    // A count of 1 fails only the next brush. -1 keeps failing pens until a count of 0 clears it.
    pf::gdi::FailNextCreations(ObjectKind::Brush, 1);
    EXPECT_EQ(CreateSolidBrush(0), nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);  // other kinds are not affected
    EXPECT_NE(pen, nullptr);
    HBRUSH c = CreateSolidBrush(0);
    EXPECT_NE(c, nullptr);
    pf::gdi::FailNextCreations(ObjectKind::Pen, -1);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), nullptr);
    EXPECT_EQ(CreatePen(PS_SOLID, 1, 0), nullptr);
    pf::gdi::FailNextCreations(ObjectKind::Pen, 0);
    HPEN again = CreatePen(PS_SOLID, 1, 0);
    EXPECT_NE(again, nullptr);
    for (HGDIOBJ h : {HGDIOBJ(pen), HGDIOBJ(c), HGDIOBJ(again)}) DeleteObject(h);
}

TEST(ObjectsTest, ProcessEndFreesItsObjects) {
    DWORD pid = GetCurrentProcessId();
    ULONG before = pf::gdi::LiveObjectsOf(pid);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(2, 2, 1, 1, nullptr);
    SelectObject(dc, bm);
    CreateSolidBrush(0);
    EXPECT_EQ(pf::gdi::LiveObjectsOf(pid), before + 3);
    // The DC, its selected bitmap and the brush whose handle was never kept are freed together.
    // The process is left with no live objects, including those made before this test.
    pf::gdi::FreeObjectsOf(pid);
    EXPECT_EQ(pf::gdi::LiveObjectsOf(pid), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bm), 0u);
}

TEST(ObjectsTest, BitmapSizesAndBits) {
    // Windows' failure results for bad sizes; 0 x 0 gives the 1x1 monochrome bitmap.
    EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), nullptr);
    // 100000 x 100000 at 32 bpp would take 40 GB, and creation fails.
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
    HBITMAP empty = CreateBitmap(0, 0, 1, 32, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObject(empty, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Monochrome rows are word-aligned, most significant bit first.
    const BYTE bits[] = {0xC0, 0x40, 0x55, 0x55, 0x00, 0x80, 0x12, 0x34};
    HBITMAP mono = CreateBitmap(10, 2, 1, 1, bits);
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    BYTE back[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
    EXPECT_EQ(back[0], 0xC0);
    EXPECT_EQ(back[1], 0x40);
    EXPECT_EQ(back[2], 0x55);
    EXPECT_EQ(back[3], 0x40);  // the padding bits come back clear
    HBITMAP colour = CreateBitmap(3, 1, 1, 32, nullptr);
    const DWORD pixels[] = {0x00112233, 0x00445566, 0x00778899};
    // 3 pixels at 4 bytes each: 12 bytes go in and 12 come back out.
    EXPECT_EQ(SetBitmapBits(colour, sizeof pixels, pixels), 12);
    DWORD read[3] = {};
    EXPECT_EQ(GetBitmapBits(colour, sizeof read, read), 12);
    EXPECT_EQ(read[2], 0x00778899u);
    // A null bitmap yields 0 bytes.
    EXPECT_EQ(GetBitmapBits(nullptr, 4, read), 0);
    DeleteObject(mono);
    DeleteObject(colour);
}

}  // namespace
