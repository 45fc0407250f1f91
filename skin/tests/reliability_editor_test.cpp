// The colour-scheme editor opened and closed again and again, a person choosing
// a preset by keyboard in each and ending it with OK or Cancel by a click: the owner takes the set
// shown at each OK, the last one stands, and the process holds after the last what it held
// before the first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>

#include "CoolColorDialog.h"
#include "pf/gdi_control.h"
#include "pf/gui_resources.h"
#include "pf/user_modal.h"
#include "ui_fixture.h"

namespace {

using namespace skintest;

// An opening takes some 16 ms: the suite runs 200, KESTRUNE_STRESS_CYCLES=1000 the thousand.
int Cycles() {
    const char* cycles = std::getenv("KESTRUNE_STRESS_CYCLES");
    return cycles && std::atoi(cycles) > 0 ? std::atoi(cycles) : 200;
}

// A skinned owner: answers the palette and style questions as a skinned main window does.
class SkinnedOwner : public CWnd, public CCoolAddOn {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (message >= WM_COOL_SETCOLOR && message <= WM_COOL_GETLAYOUT &&
            HandleSkinMessage(message, wParam, lParam, &result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class EditorReliabilityTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, _T("SkinTestWindow"), _T("owner"), WS_POPUP | WS_VISIBLE, 0, 0, 800, 560,
                                   nullptr, nullptr));
        app.m_pMainWnd = &owner;
        main.ShowWindow(SW_HIDE);
        parent.ShowWindow(SW_HIDE);
    }
    void TearDown() override {
        pf::user::SetModalHook(nullptr);
        app.m_pMainWnd = &main;
        owner.DestroyWindow();
        ControlTest::TearDown();
    }
    static void Click(HWND control) {
        RECT r;
        ::GetWindowRect(control, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    }
    // One opening: the presets list stepped `down` entries by keyboard, then OK or Cancel clicked.
    // The result and the set the editor showed at the end.
    INT_PTR Use(int down, bool ok, CoolColorSet* shown) {
        CCoolColorDialog editor(&owner);
        pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind) {
            editor.m_cbPresets.SetFocus();
            for (int i = 0; i < down; ++i) pf::user::InjectKeyPress(VK_DOWN);
            MSG msg;
            while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (::IsDialogMessage(dialog, &msg)) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            Click(::GetDlgItem(dialog, ok ? IDOK : IDCANCEL));
        });
        const INT_PTR result = editor.DoModal();
        pf::user::SetModalHook(nullptr);
        editor.GetColorSet(shown);
        // The program's loop comes to its idle time: the framework's temporary objects go.
        for (LONG turn = 0; app.OnIdle(turn); ++turn) {
        }
        pf::gdi::ClearGradientFillCalls();  // the layer's record for tests, no part of the program
        return result;
    }

    SkinnedOwner owner;
};

TEST_F(EditorReliabilityTest, OpenedAndClosedAgainAndAgainItLeavesNothingBehind) {
    const auto start = std::chrono::steady_clock::now();
    const int cycles = Cycles();
    CoolColorSet shown{};
    // The first openings fill what lives as long as the program (fonts, glyphs).
    ASSERT_EQ(Use(1, false, &shown), IDCANCEL);
    ASSERT_EQ(Use(2, true, &shown), IDOK);
    const pf::ProcessCounts before = pf::CountsOf(GetCurrentProcessId());
    CoolColorSet taken{};
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const bool ok = cycle % 3 != 2;
        ASSERT_EQ(Use(1 + cycle % 7, ok, &shown), ok ? IDOK : IDCANCEL) << cycle;
        if (ok) {
            // What the owner takes: the set shown when OK was clicked.
            taken = shown;
            owner.SetColor(COOLCOLOR_BACKGROUND, shown.crBackground);
            owner.SetColor(COOLCOLOR_TEXT, shown.crText);
            owner.SetColor(COOLCOLOR_STATIC, shown.crStatic);
            owner.SetColor(COOLCOLOR_PEAK_HIGH, shown.crPeakHigh);
            owner.SetColor(COOLCOLOR_PEAK_LOW, shown.crPeakLow);
        }
        const pf::ProcessCounts now = pf::CountsOf(GetCurrentProcessId());
        ASSERT_TRUE(now.SameObjects(before)) << cycle << ": " << now << " against " << before;
    }
    const pf::ProcessCounts after = pf::CountsOf(GetCurrentProcessId());
    EXPECT_LT(after.heapBytes, before.heapBytes + 64 * 1024) << "the heap grew by " << (after.heapBytes - before.heapBytes);
    COLORREF background = 0;
    owner.GetColor(COOLCOLOR_BACKGROUND, &background);
    EXPECT_EQ(background, taken.crBackground);
    // The next opening shows the owner's colours, the last taken set.
    ASSERT_EQ(Use(0, false, &shown), IDCANCEL);
    EXPECT_EQ(shown.crBackground, taken.crBackground);
    EXPECT_EQ(shown.crStatic, taken.crStatic);
    std::printf("%d openings in %.1f s\n", cycles, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace
