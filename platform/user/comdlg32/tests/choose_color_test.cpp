// The colour chooser worked by the mouse and keyboard: a basic colour picked, a custom colour
// added, a channel typed; OK gives what was chosen, Cancel and bad records give FALSE.
#include <algorithm>

#include "comdlg_fixture.h"
#include "pf/comdlg_log.h"

namespace comdlgtest {
namespace {

// The control ids this test uses for the first basic and the first custom swatch.
constexpr int kFirstBasic = 0x1000, kFirstCustom = 0x1100;

class ChooseColorTest : public ComdlgTest {
protected:
    void SetUp() override {
        ComdlgTest::SetUp();
        // Every custom slot starts white, so an added colour stands out from the ones left
        // untouched.
        std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.lpCustColors = custom;
    }
    static UINT Channel(HWND dialog, int id) { return GetDlgItemInt(dialog, id, nullptr, FALSE); }

    COLORREF custom[16];
    CHOOSECOLORW cc{};
};

TEST_F(ChooseColorTest, AColourPickedAddedAndRetypedIsWhatOkGives) {
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    cc.rgbResult = RGB(10, 20, 30);
    custom[3] = RGB(1, 2, 3);
    // Cleared so that only this call's record is seen in the log below.
    pf::comdlg::ClearChooseColorCalls();
    struct Seen {
        pf::user::ModalKind kind = pf::user::ModalKind::Dialog;
        BOOL ownerEnabled = TRUE;
        UINT initial[3]{}, picked[3]{};
        COLORREF addedSwatch = 0;
    } seen;
    // The hook runs while ChooseColorW is blocked in its modal loop; it drives the dialog and
    // finally ends it with OK.
    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind kind) {
        seen.kind = kind;
        // The owner is expected to be disabled while the dialog is up.
        seen.ownerEnabled = IsWindowEnabled(owner);
        seen.initial[0] = Channel(dialog, COLOR_RED);
        seen.initial[1] = Channel(dialog, COLOR_GREEN);
        seen.initial[2] = Channel(dialog, COLOR_BLUE);
        Click(GetDlgItem(dialog, kFirstBasic + 9));  // a basic colour
        Settle(dialog);
        seen.picked[0] = Channel(dialog, COLOR_RED);
        seen.picked[1] = Channel(dialog, COLOR_GREEN);
        seen.picked[2] = Channel(dialog, COLOR_BLUE);
        Click(GetDlgItem(dialog, COLOR_ADD));
        Settle(dialog);
        // WM_USER + 2 is SWM_GETCOLOR; the added colour is expected in the first custom swatch.
        seen.addedSwatch = COLORREF(SendDlgItemMessageW(dialog, kFirstCustom, WM_USER + 2, 0, 0));
        // Blue retyped: the edit's text replaced by "77".
        Click(GetDlgItem(dialog, COLOR_BLUE));
        pf::user::InjectKeyPress(VK_END);
        // Three backspaces clear up to three digits, enough for any channel value up to 255.
        for (int i = 0; i < 3; ++i) pf::user::InjectKeyPress(VK_BACK);
        pf::user::InjectKeyPress('7');
        pf::user::InjectKeyPress('7');
        Settle(dialog);
        Click(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(seen.kind, pf::user::ModalKind::Color);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_EQ(seen.initial[0], 10u);
    EXPECT_EQ(seen.initial[1], 20u);
    EXPECT_EQ(seen.initial[2], 30u);
    const COLORREF picked = RGB(seen.picked[0], seen.picked[1], seen.picked[2]);
    // This makes sure the click really changed the colour, so the equalities below mean something.
    EXPECT_NE(picked, RGB(10, 20, 30));
    EXPECT_EQ(seen.addedSwatch, picked);
    EXPECT_EQ(custom[0], picked);  // the added custom colour comes back
    EXPECT_EQ(custom[1], RGB(255, 255, 255));
    // Red and green come from the basic swatch, and only blue is the retyped 77.
    EXPECT_EQ(cc.rgbResult, RGB(seen.picked[0], seen.picked[1], 77));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The record as the program gave it.
    const auto calls = pf::comdlg::ChooseColorCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].flags, DWORD(CC_RGBINIT | CC_FULLOPEN));
    EXPECT_EQ(calls[0].initial, RGB(10, 20, 30));
    // The log keeps the record as it was passed in, so custom[0] is still white there even though
    // the dialog changed it.
    EXPECT_EQ(calls[0].custom[0], RGB(255, 255, 255));
    EXPECT_EQ(calls[0].custom[3], RGB(1, 2, 3));
}

// Without CC_FULLOPEN the channel edits start hidden; clicking COLOR_MIX shows them and widens the
// window.
TEST_F(ChooseColorTest, TheCompactChooserOpensOnRequestAndCancelKeepsEverything) {
    struct Seen {
        bool redShownBefore = true, redShownAfter = false;
        LONG widthBefore = 0, widthAfter = 0;
    } seen;
    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind) {
        RECT r;
        GetWindowRect(dialog, &r);
        seen.widthBefore = r.right - r.left;
        seen.redShownBefore = IsWindowVisible(GetDlgItem(dialog, COLOR_RED));
        Click(GetDlgItem(dialog, COLOR_MIX));
        Click(GetDlgItem(dialog, kFirstBasic));
        Settle(dialog);
        GetWindowRect(dialog, &r);
        seen.widthAfter = r.right - r.left;
        seen.redShownAfter = IsWindowVisible(GetDlgItem(dialog, COLOR_RED));
        // Escape cancels, so ChooseColorW must return FALSE, leave the error at 0 and leave
        // rgbResult as it was.
        pf::user::InjectKeyPress(VK_ESCAPE);
    });
    cc.rgbResult = RGB(1, 2, 3);
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled, not failed
    EXPECT_FALSE(seen.redShownBefore);
    EXPECT_TRUE(seen.redShownAfter);
    EXPECT_GT(seen.widthAfter, seen.widthBefore);
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
}

TEST_F(ChooseColorTest, RecordsWindowsRefusesFailWithTheirError) {
    // Refused records must fail before any dialog is shown, so the hook reports a failure if one
    // opens.
    pf::user::SetModalHook([](HWND, pf::user::ModalKind) { ADD_FAILURE() << "no dialog expected"; });
    CHOOSECOLORW noColours = cc;
    noColours.lpCustColors = nullptr;
    CHOOSECOLORW wrongSize = cc;
    wrongSize.lStructSize = 36;  // the 32-bit record's size
    CHOOSECOLORA ansiWrongSize{};
    // An ANSI record 4 bytes larger than expected must also be refused.
    ansiWrongSize.lStructSize = sizeof(CHOOSECOLORA) + 4;
    ansiWrongSize.lpCustColors = custom;
    struct Case {
        const char* name;
        CHOOSECOLORW* record;
        DWORD error;
    } cases[] = {{"NULL custom colours", &noColours, CDERR_INITIALIZATION},
                 {"a record of another size", &wrongSize, CDERR_STRUCTSIZE},
                 {"no record", nullptr, CDERR_STRUCTSIZE}};
    // Each case breaks one field of an otherwise valid record and expects its own error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ChooseColorW(c.record));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    EXPECT_FALSE(ChooseColorA(&ansiWrongSize));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

}  // namespace
}  // namespace comdlgtest
