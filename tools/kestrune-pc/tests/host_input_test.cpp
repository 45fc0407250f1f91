// The host's keys, buttons and pointer as the machine receives them.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "host_input.h"
#include "winuser.h"

// Every key symbol maps to one virtual-key code. Lower- and upper-case letters both give the
// capital letter's code, and right and left modifier keys share VK_SHIFT, VK_CONTROL or VK_MENU. A
// symbol with no mapping, such as F13, é or 0, gives 0.
TEST(HostInputTest, KeysBecomeTheirVirtualKeyCodes) {
    struct Case {
        unsigned long keySym;
        UINT vk;
    } cases[] = {
        {XK_a, 'A'},          {XK_Z, 'Z'},           {XK_0, '0'},        {XK_9, '9'},
        {XK_KP_3, VK_NUMPAD0 + 3}, {XK_F1, VK_F1},   {XK_F12, VK_F12},   {XK_Return, VK_RETURN},
        {XK_Escape, VK_ESCAPE}, {XK_Tab, VK_TAB},    {XK_ISO_Left_Tab, VK_TAB}, {XK_space, VK_SPACE},
        {XK_Left, VK_LEFT},   {XK_Next, VK_NEXT},    {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
        {XK_Alt_L, VK_MENU},  {XK_BackSpace, VK_BACK}, {XK_Delete, VK_DELETE}, {XK_minus, 0xBD},
        {XK_F13, 0},          {XK_eacute, 0},        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.keySym), c.vk) << "key symbol 0x" << std::hex << c.keySym;
}

// X buttons 1 to 3 are the left, middle and right buttons. Buttons 4 and 5 are the wheel's up and
// down steps, one WHEEL_DELTA each, so 4 is no mouse button and 1 is no wheel step.
TEST(HostInputTest, ButtonsAndTheWheel) {
    EXPECT_EQ(MouseButtonOf(1), UINT(VK_LBUTTON));
    EXPECT_EQ(MouseButtonOf(2), UINT(VK_MBUTTON));
    EXPECT_EQ(MouseButtonOf(3), UINT(VK_RBUTTON));
    EXPECT_EQ(MouseButtonOf(4), 0u);
    EXPECT_EQ(WheelDeltaOf(4), WHEEL_DELTA);
    EXPECT_EQ(WheelDeltaOf(5), -WHEEL_DELTA);
    EXPECT_EQ(WheelDeltaOf(1), 0);
}

// Coordinates are clamped into 0..width-1 and 0..height-1. On a 1024×768 screen, (1024, 768)
// becomes (1023, 767) and (-5, 900) becomes (0, 767); points inside pass unchanged.
TEST(HostInputTest, AHostPixelIsTheScreenPixelKeptOnTheScreen) {
    const SIZE screen{1024, 768};
    struct Case {
        int x, y;
        LONG mx, my;
    } cases[] = {{0, 0, 0, 0}, {517, 300, 517, 300}, {1023, 767, 1023, 767}, {1024, 768, 1023, 767}, {-5, 900, 0, 767}};
    for (const Case& c : cases) {
        const POINT p = MachinePointOf(c.x, c.y, screen);
        EXPECT_EQ(p.x, c.mx);
        EXPECT_EQ(p.y, c.my);
    }
}
