// How the host's mouse and keyboard reach the simulated PC: the display window shows the
// machine's screen at its own size, so a host pixel is a screen pixel; X key symbols become
// Windows' virtual-key codes, X buttons the mouse buttons and the wheel.
#pragma once

#include "windef.h"

// The machine's screen pixel under a host window pixel: the same point, kept on the screen.
POINT MachinePointOf(int hostX, int hostY, SIZE screen);
// VK_LBUTTON, VK_MBUTTON or VK_RBUTTON for X buttons 1, 2 and 3; 0 for the others.
UINT MouseButtonOf(unsigned xButton);
// One wheel notch (+120 away from the user, -120 towards) for X buttons 4 and 5; 0 for the others.
int WheelDeltaOf(unsigned xButton);
// The virtual-key code of an X key symbol; 0 for a key the machine's keyboard does not have.
UINT VirtualKeyOf(unsigned long keySym);
