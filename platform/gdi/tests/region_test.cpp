/*
 * Tests the GDI region calls: combining, offsetting, bounding boxes, equality, round-rectangle and
 * ellipse scanlines, and failure on bad handles. Each test builds regions with the Create*Rgn
 * calls, probes them pixel by pixel with PtInRegion (directly or through RowsOf), and deletes the
 * handles it made before it returns. The region-kind codes that the calls return (NULLREGION,
 * SIMPLEREGION, COMPLEXREGION, ERROR) are checked along with the pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "wingdi.h"

namespace {

// One scanline's covered span, as RowsOf reads it.
struct Row {
    int left;
    int right;  // exclusive; left == right: the row is empty
};

// Reads a region back row by row within a box.
std::vector<Row> RowsOf(HRGN rgn, int width, int height) {
    // For each row, RowsOf records the first covered x and one past the last covered x. A gap
    // inside a row is not seen, so two separate spans read as one. A row with nothing in it stays
    // {0, 0}.
    std::vector<Row> rows;
    for (int y = 0; y < height; ++y) {
        Row r{0, 0};
        bool seen = false;
        for (int x = 0; x < width; ++x) {
            if (!PtInRegion(rgn, x, y)) continue;
            // Only the first hit sets left; each later hit only moves right, so right ends one
            // past the last covered pixel.
            if (!seen) r.left = x;
            seen = true;
            r.right = x + 1;
        }
        rows.push_back(r);
    }
    return rows;
}

TEST(RegionTest, CombineModesGiveTheirSetOperation) {
    struct Case {
        int mode;
        bool (*expect)(bool, bool);
        // The region kind that CombineRgn is expected to return for this mode.
        int kind;
    } cases[] = {
        {RGN_AND, [](bool a, bool b) { return a && b; }, SIMPLEREGION},
        {RGN_OR, [](bool a, bool b) { return a || b; }, COMPLEXREGION},
        {RGN_XOR, [](bool a, bool b) { return a != b; }, COMPLEXREGION},
        {RGN_DIFF, [](bool a, bool b) { return a && !b; }, COMPLEXREGION},
    };
    // a covers [0,6) on both axes and b covers [3,9). Their overlap [3,6) is one rectangle, so AND
    // gives SIMPLEREGION, while OR, XOR and DIFF give L-shaped or split areas (COMPLEXREGION). out
    // starts empty and is overwritten by each combine.
    HRGN a = CreateRectRgn(0, 0, 6, 6), b = CreateRectRgn(3, 3, 9, 9), out = CreateRectRgn(0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        // The sweep runs from -1 to 9 so that one pixel beyond every edge of both rectangles is
        // checked as well.
        for (int y = -1; y < 10; ++y)
            for (int x = -1; x < 10; ++x) {
                // Rectangles are half-open: the right and bottom coordinates are excluded, so x ==
                // 6 is outside a.
                bool inA = x >= 0 && x < 6 && y >= 0 && y < 6, inB = x >= 3 && x < 9 && y >= 3 && y < 9;
                ASSERT_EQ(PtInRegion(out, x, y) != 0, c.expect(inA, inB)) << x << "," << y;
            }
    }
    // RGN_COPY reads only the first source, so a null second region is accepted.
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(out, a));
    // A region minus itself is empty, and GetRgnBox on an empty region reports NULLREGION as well.
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
    for (HRGN r : {a, b, out}) DeleteObject(r);
}

TEST(RegionTest, OffsetBoxAndEquality) {
    HRGN a = CreateRectRgn(10, 20, 30, 25);
    // Moving (10,20,30,25) by (-10,+5) gives (0,25,20,30), which the box checks below read back.
    EXPECT_EQ(OffsetRgn(a, -10, 5), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 25);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 30);
    // The same area built two ways is equal: bands are merged.
    HRGN top = CreateRectRgn(0, 25, 20, 27), bottom = CreateRectRgn(0, 27, 20, 30), joined = CreateRectRgn(0, 0, 0, 0);
    // top covers rows 25–26 and bottom covers rows 27–29. They touch with the same x span, so the
    // union must merge into one band to equal a.
    CombineRgn(joined, top, bottom, RGN_OR);
    EXPECT_TRUE(EqualRgn(joined, a));
    EXPECT_FALSE(EqualRgn(joined, top));
    // An inverted rectangle is normalised.
    HRGN inverted = CreateRectRgn(20, 30, 0, 25);
    EXPECT_TRUE(EqualRgn(inverted, a));
    for (HRGN r : {a, top, bottom, joined, inverted}) DeleteObject(r);
}

TEST(RegionTest, RoundRectScanlines) {
    // 12 x 10 with an 8 x 6 corner ellipse: a pixel is inside when its centre is inside the corner
    // ellipse, so the corner pixel (0,0) is outside.
    HRGN rgn = CreateRoundRectRgn(0, 0, 12, 10, 8, 6);
    // The top two and bottom two rows are cut in by one pixel per step from each side. The middle
    // six rows span the full width 0..12.
    std::vector<Row> expected = {{2, 10}, {1, 11}, {0, 12}, {0, 12}, {0, 12},
                                 {0, 12}, {0, 12}, {0, 12}, {1, 11}, {2, 10}};
    // The box is 14 x 11, larger than the region, so columns 12–13 and row 10 are also probed and
    // must be empty.
    std::vector<Row> rows = RowsOf(rgn, 14, 11);
    ASSERT_EQ(rows.size(), 11u);
    for (size_t y = 0; y < expected.size(); ++y) {
        EXPECT_EQ(rows[y].left, expected[y].left) << "row " << y;
        EXPECT_EQ(rows[y].right, expected[y].right) << "row " << y;
    }
    EXPECT_EQ(rows[10].right, 0);  // nothing below the bottom edge
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(PtInRegion(rgn, 11, 9));
    RECT box;
    // The region has rows of different widths, so it is more than one band: COMPLEXREGION.
    EXPECT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 12);
    EXPECT_EQ(box.bottom, 10);
    DeleteObject(rgn);
}

TEST(RegionTest, EllipseIsSymmetricAndInsideItsBox) {
    HRGN rgn = CreateEllipticRgn(0, 0, 9, 7);
    std::vector<Row> rows = RowsOf(rgn, 9, 7);
    for (int y = 0; y < 7; ++y) {
        // left == 9 - right means each row mirrors about x = 4.5, the centre of the 9-pixel width.
        EXPECT_EQ(rows[y].left, 9 - rows[y].right) << y;         // left-right symmetric
        EXPECT_EQ(rows[y].left, rows[6 - y].left) << y;          // top-bottom symmetric
    }
    // Row 3 is the middle of 7 rows and must span the full width.
    EXPECT_EQ(rows[3].left, 0);
    EXPECT_EQ(rows[3].right, 9);
    EXPECT_GT(rows[0].left, 0);
    DeleteObject(rgn);
}

TEST(RegionTest, BadHandlesFail) {
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(rgn);
    RECT box;
    // A deleted handle and a null handle both give ERROR rather than a box.
    EXPECT_EQ(GetRgnBox(rgn, &box), ERROR);
    EXPECT_EQ(GetRgnBox(nullptr, &box), ERROR);
    EXPECT_EQ(CombineRgn(rgn, rgn, rgn, RGN_OR), ERROR);
    EXPECT_EQ(OffsetRgn(nullptr, 1, 1), ERROR);
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    HRGN ok = CreateRectRgn(0, 0, 1, 1);
    // 99 is not one of the RGN_ combine modes, so the call fails even on a valid handle.
    EXPECT_EQ(CombineRgn(ok, ok, ok, 99), ERROR);
    DeleteObject(ok);
}

}  // namespace
