// CDC: the pixel rules of FillSolidRect and Draw3dRect, the output and attribute handles kept
// apart, text redirected through the virtual members, and the DC handle map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxgdi.h"
#include "canvas.h"

namespace {

using pf::gdi::test::Canvas;

constexpr COLORREF kWhite = RGB(255, 255, 255), kTopLeft = RGB(200, 0, 0), kBottomRight = RGB(0, 0, 200),
                   kFill = RGB(0, 150, 0);

// The canvas as rows of characters: '.' white, 'T' top-left colour, 'B' bottom-right colour,
// 'F' fill colour, '?' anything else.
std::vector<std::string> Picture(const Canvas& canvas, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            COLORREF c = canvas.At(x, y);
            row += c == kWhite ? '.' : c == kTopLeft ? 'T' : c == kBottomRight ? 'B' : c == kFill ? 'F' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Draw3dCase {
    const char* name;
    RECT rect;
    std::vector<std::string> picture;
};

TEST(DcTest, Draw3dRectFollowsWindowsPixelRule) {
    const Draw3dCase cases[] = {
        {"plain", {1, 1, 5, 4}, {"......", ".TTTB.", ".T..B.", ".BBBB.", "......"}},
        {"one pixel", {2, 2, 3, 3}, {"......", "......", "..B...", "......", "......"}},
        {"one row", {1, 2, 5, 3}, {"......", "......", ".BBBB.", "......", "......"}},
        // Bottom one above top: the four fills are normalised, so the frame folds upwards.
        {"bottom = top - 1", {1, 3, 5, 2}, {"......", ".BBBB.", ".T..B.", ".TTT..", "......"}},
    };
    for (const Draw3dCase& c : cases) {
        Canvas canvas(6, 5);
        CDC dc;
        dc.Attach(canvas.dc);
        dc.Draw3dRect(&c.rect, kTopLeft, kBottomRight);
        dc.Detach();
        EXPECT_EQ(Picture(canvas, 6, 5), c.picture) << c.name;
    }
}

struct FillCase {
    const char* name;
    int x, y, cx, cy;
    std::vector<std::string> picture;
};

TEST(DcTest, FillSolidRectFillsTheNormalisedRectangleAndKeepsTheBackgroundColour) {
    const FillCase cases[] = {
        {"plain", 1, 1, 3, 2, {".....", ".FFF.", ".FFF.", "....."}},
        {"negative extents", 4, 3, -3, -2, {".....", ".FFF.", ".FFF.", "....."}},
        {"empty", 2, 2, 0, 1, {".....", ".....", ".....", "....."}},
    };
    for (const FillCase& c : cases) {
        Canvas canvas(5, 4);
        CDC dc;
        dc.Attach(canvas.dc);
        dc.SetBkColor(RGB(1, 2, 3));
        dc.FillSolidRect(c.x, c.y, c.cx, c.cy, kFill);
        EXPECT_EQ(dc.GetBkColor(), kFill) << c.name;
        dc.Detach();
        EXPECT_EQ(Picture(canvas, 5, 4), c.picture) << c.name;
    }
}

// Output to one DC, queries from another: settings reach both, answers come from the attribute DC.
TEST(DcTest, OutputAndAttributeHandlesStayApart) {
    Canvas output(8, 8), attrib(8, 8);
    CDC dc;
    dc.SetOutputDC(output.dc);
    dc.SetAttribDC(attrib.dc);
    ::SetTextColor(attrib.dc, RGB(9, 9, 9));
    EXPECT_EQ(dc.SetTextColor(RGB(1, 1, 1)), RGB(9, 9, 9));
    EXPECT_EQ(::GetTextColor(output.dc), RGB(1, 1, 1));
    EXPECT_EQ(::GetTextColor(attrib.dc), RGB(1, 1, 1));
    ::SetBkMode(attrib.dc, TRANSPARENT);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    dc.FillSolidRect(0, 0, 2, 2, kFill);
    EXPECT_EQ(output.At(1, 1), kFill);
    EXPECT_EQ(attrib.At(1, 1), kWhite);
    dc.ReleaseOutputDC();
    dc.ReleaseAttribDC();
}

// A derived DC that sends all text to a second DC: the framework's own overloads and a caller
// holding a CDC* reach it through the virtual members.
class RedirectingDC : public CDC {
public:
    explicit RedirectingDC(HDC target) : m_target(target) {}
    BOOL TextOut(int x, int y, LPCTSTR text, int count) override {
        ++calls;
        return ::TextOut(m_target, x, y, text, count);
    }
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) override {
        ++calls;
        return ::DrawText(m_target, text, count, rect, format);
    }
    BOOL PtVisible(int, int) const override { return FALSE; }
    int calls = 0;

private:
    HDC m_target;
};

bool HasInk(const Canvas& canvas, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.At(x, y) != kWhite) return true;
    return false;
}

TEST(DcTest, DerivedDcRedirectsTextThroughTheVirtualMembers) {
    Canvas own(60, 40), target(60, 40);
    RedirectingDC redirecting(target.dc);
    redirecting.Attach(own.dc);
    CDC* dc = &redirecting;
    dc->TextOut(2, 2, CString(_T("Hi")));
    RECT r{0, 20, 60, 40};
    dc->DrawText(CString(_T("Ok")), &r, DT_SINGLELINE);
    EXPECT_EQ(redirecting.calls, 2);
    EXPECT_FALSE(dc->PtVisible(1, 1));
    EXPECT_TRUE(HasInk(target, 60, 40));
    EXPECT_FALSE(HasInk(own, 60, 40));
    redirecting.Detach();
}

TEST(DcTest, FromHandleGivesThePermanentObjectOrOneTemporaryUntilIdle) {
    Canvas canvas(4, 4);
    HDC loose = ::CreateCompatibleDC(nullptr);
    CDC* temp = CDC::FromHandle(loose);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(CDC::FromHandle(loose), temp);
    EXPECT_EQ(temp->GetSafeHdc(), loose);
    AfxDeleteTempGdiObjects();
    EXPECT_EQ(::GetObjectType(loose), DWORD(OBJ_MEMDC));  // the temporary did not own it
    EXPECT_EQ(CDC::FromHandle(nullptr), nullptr);

    CDC permanent;
    permanent.Attach(canvas.dc);
    EXPECT_EQ(CDC::FromHandle(canvas.dc), &permanent);
    EXPECT_EQ(permanent.Detach(), canvas.dc);
    EXPECT_NE(CDC::FromHandle(canvas.dc), &permanent);
    AfxDeleteTempGdiObjects();
    ::DeleteDC(loose);
}

TEST(DcTest, CompatibleDcIsDeletedWithItsObject) {
    HDC made;
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
        made = memory.GetSafeHdc();
        EXPECT_EQ(::GetObjectType(made), DWORD(OBJ_MEMDC));
    }
    EXPECT_EQ(::GetObjectType(made), 0u);
}

}  // namespace
