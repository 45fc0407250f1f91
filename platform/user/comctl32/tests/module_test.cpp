// The module: its classes are on every desktop once it is loaded, InitCommonControlsEx checks its
// record, and every control answers 0 to the messages it does not know (the skin's among them).
#include "comctl_fixture.h"

using namespace comctltest;

namespace {

const LPCWSTR kClasses[] = {TRACKBAR_CLASSW, WC_LISTVIEWW, STATUSCLASSNAMEW, WC_TABCONTROLW};

using ModuleTest = usertest::UserTest;  // without the controls' fixture, which initialises them

TEST_F(ModuleTest, TheClassesAreRegisteredOnEveryDesktopOnceTheModuleIsLoaded) {
    // This test's machine made a new desktop; nothing here registered them on it.
    for (LPCWSTR cls : kClasses) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        EXPECT_TRUE(GetClassInfoExW(nullptr, cls, &wc));
    }
    HMODULE module = LoadLibraryA("comctl32.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "InitCommonControlsEx"), nullptr);
    FreeLibrary(module);

    INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    init.dwSize = 4;
    EXPECT_FALSE(InitCommonControlsEx(&init));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

TEST_F(ComctlTest, EveryControlAnswersZeroToTheSkinsPrivateMessages) {
    for (LPCWSTR cls : kClasses) {
        HWND control = Control(cls, 0, 0, 0, 200, 100);
        ASSERT_NE(control, nullptr);
        for (UINT msg = 0x500; msg <= 0x514; ++msg) EXPECT_EQ(SendMessageW(control, msg, 1, 1), 0) << msg;
        DestroyWindow(control);
    }
}

}  // namespace
