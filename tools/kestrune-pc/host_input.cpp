/*
 * Turns host X input into what the machine takes: window pixels into screen points, X buttons into
 * mouse buttons or wheel notches, and key symbols into virtual-key codes, first by character
 * ranges, then from a table.
 */
#include "host_input.h"

#include <X11/keysym.h>

#include <algorithm>

#include "winuser.h"

// Clamps each axis to 0..size-1; e.g. host (900, -3) on an 800x600 screen gives (799, 0). A size
// of 0 counts as 1, so the range never becomes empty.
POINT MachinePointOf(int hostX, int hostY, SIZE screen) {
    return {std::clamp(hostX, 0, int(std::max<LONG>(screen.cx, 1)) - 1),
            std::clamp(hostY, 0, int(std::max<LONG>(screen.cy, 1)) - 1)};
}

UINT MouseButtonOf(unsigned xButton) {
    switch (xButton) {
    case 1: return VK_LBUTTON;
    case 2: return VK_MBUTTON;
    case 3: return VK_RBUTTON;
    default: return 0;
    }
}

// X reports each wheel notch as a press of button 4 or 5; WHEEL_DELTA (120) is one notch in
// Windows' terms.
int WheelDeltaOf(unsigned xButton) {
    if (xButton == 4) return WHEEL_DELTA;
    if (xButton == 5) return -WHEEL_DELTA;
    return 0;
}

namespace {

// The punctuation keys of a US keyboard (Windows' VK_OEM_ codes).
constexpr UINT kOem1 = 0xBA, kOemPlus = 0xBB, kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE, kOem2 = 0xBF,
               kOem3 = 0xC0, kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE;

struct KeyPair {
    unsigned long keySym;
    UINT vk;
};

// Keys whose code is not their character's.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},   {XK_Tab, VK_TAB},         {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},  {XK_Escape, VK_ESCAPE},   {XK_space, VK_SPACE},      {XK_Delete, VK_DELETE},
    {XK_Insert, VK_INSERT},    {XK_Home, VK_HOME},       {XK_End, VK_END},          {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},        {XK_Left, VK_LEFT},       {XK_Right, VK_RIGHT},      {XK_Up, VK_UP},
    {XK_Down, VK_DOWN},        {XK_Shift_L, VK_SHIFT},   {XK_Shift_R, VK_SHIFT},    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU},     {XK_Alt_R, VK_MENU},       {XK_Meta_L, VK_MENU},
    {XK_Menu, VK_APPS},        {XK_Pause, VK_PAUSE},     {XK_Print, VK_SNAPSHOT},   {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL},
    {XK_KP_Add, VK_ADD},       {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_minus, kOemMinus},  {XK_equal, kOemPlus},  {XK_plus, kOemPlus},    {XK_comma, kOemComma},
    {XK_period, kOemPeriod}, {XK_semicolon, kOem1}, {XK_slash, kOem2},     {XK_grave, kOem3},
    {XK_bracketleft, kOem4}, {XK_backslash, kOem5}, {XK_bracketright, kOem6}, {XK_apostrophe, kOem7},
};

}  // namespace

// Checked in order: letters, digits, keypad digits and F1 to F12 by their contiguous ranges, then
// a linear search of kKeys; a symbol found in none of them gives 0.
UINT VirtualKeyOf(unsigned long keySym) {
    // Letters are their upper-case character and digits their own, whatever the shift state.
    if (keySym >= XK_a && keySym <= XK_z) return UINT('A' + (keySym - XK_a));
    // Upper-case symbols already equal their letter's code, and lower-case ones were shifted
    // above, so XK_q and XK_Q both give 'Q'.
    if (keySym >= XK_A && keySym <= XK_Z) return UINT(keySym);
    if (keySym >= XK_0 && keySym <= XK_9) return UINT(keySym);
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9) return UINT(VK_NUMPAD0 + (keySym - XK_KP_0));
    if (keySym >= XK_F1 && keySym <= XK_F12) return UINT(VK_F1 + (keySym - XK_F1));
    for (const KeyPair& k : kKeys)
        if (k.keySym == keySym) return k.vk;
    return 0;
}
