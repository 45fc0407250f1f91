// The machine's mouse and keyboard, as the tests and the user's display drive them. Each event
// goes where Windows' raw input would send it: the window under the cursor (or the capture), the
// foreground window for keys. Coordinates are screen pixels; the cursor stays on the screen.
#pragma once

#include "windef.h"

namespace pf::user {

void InjectMouseMove(int x, int y);
// VK_LBUTTON, VK_RBUTTON or VK_MBUTTON, at the cursor.
void InjectMouseButton(UINT vkButton, bool down);
void InjectMouseWheel(int delta);
// Move there, press and release.
void InjectClick(int x, int y, UINT vkButton);
void InjectKey(UINT vk, bool down);
void InjectKeyPress(UINT vk);

// The show command the process was started with (STARTUPINFO's wShowWindow), which its first
// ShowWindow takes.
void SetStartShowCommand(DWORD processId, int command);

}  // namespace pf::user
