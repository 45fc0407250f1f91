// A rich edit control paints and is done: text taller than the control, with its scroll bar shown,
// leaves nothing to paint once it has painted, at the top and scrolled down alike.
#include <string>

#include "libloaderapi.h"
#include "richedit.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

class RichEditPaintTest : public UserTest {};

// The paints the window gets until its messages are done (at most `limit`).
int PaintsUntilIdle(HWND rich, int limit) {
    int paints = 0;
    MSG msg;
    while (paints < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == rich && msg.message == WM_PAINT) ++paints;
        DispatchMessageW(&msg);
    }
    return paints;
}

TEST_F(RichEditPaintTest, TallTextPaintsOnceAndLeavesNothingInvalid) {
    ASSERT_NE(LoadLibraryW(u"riched20.dll"), nullptr);
    HWND parent = Make(WS_OVERLAPPED | WS_VISIBLE, 10, 10, 400, 300);
    HWND rich = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                                0, 0, 200, 60, parent, nullptr, nullptr, nullptr);
    std::u16string lines;
    for (int i = 0; i < 20; ++i) lines += u"line\r\n";
    SetWindowTextW(rich, lines.c_str());
    for (WORD scroll : {WORD(SB_TOP), WORD(SB_PAGEDOWN), WORD(SB_BOTTOM)}) {
        SCOPED_TRACE(scroll);
        SendMessageW(rich, WM_VSCROLL, MAKEWPARAM(scroll, 0), 0);
        InvalidateRect(rich, nullptr, TRUE);
        EXPECT_LE(PaintsUntilIdle(rich, 50), 2);
        EXPECT_FALSE(GetUpdateRect(rich, nullptr, FALSE));
    }
    DestroyWindow(parent);
}

}  // namespace
