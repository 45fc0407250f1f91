// user32's "Button" class: push buttons, check boxes, radio buttons and group boxes.
#pragma once

#include "control_common.h"

namespace pf::user::controls {

struct ButtonState {
    CommonState common;
    UINT state = 0;          // BST_CHECKED/INDETERMINATE, BST_PUSHED, BST_FOCUS
    bool tracking = false;   // pressed by the mouse or Space, waiting for the release
    UINT imageType = IMAGE_BITMAP;
    HANDLE image = nullptr;  // BM_SETIMAGE's; the caller keeps it
};

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Draws the button in its present state.
void PaintButton(HWND hwnd, const ButtonState& s, HDC dc);

}  // namespace pf::user::controls
