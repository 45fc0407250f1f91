// What the stock controls share: their state object in the window's extra bytes, the parent's
// WM_CTLCOLOR* answer, the font, notifications, the keyboard-cue state and the DC of a paint (the
// caller's HDC of WM_PAINT or WM_PRINTCLIENT, BeginPaint, or GetDC for a state change).
#pragma once

#include <string>

#include "wingdi.h"
#include "winuser.h"

namespace pf::user::controls {

// The extra bytes every stock control class asks for: a pointer to its state.
constexpr int kStateBytes = sizeof(void*);

template <typename State>
State* StateOf(HWND hwnd) {
    return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
}

// Made at WM_NCCREATE, deleted at WM_NCDESTROY.
template <typename State>
State* AttachState(HWND hwnd) {
    auto* state = new State();
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}
template <typename State>
void DetachState(HWND hwnd) {
    delete StateOf<State>(hwnd);
    SetWindowLongPtrW(hwnd, 0, 0);
}

// What every control keeps: the font of WM_SETFONT and the keyboard cues of WM_UPDATEUISTATE.
struct CommonState {
    HFONT font = nullptr;
    WORD uiState = 0;  // UISF_HIDEFOCUS | UISF_HIDEACCEL
};

// WM_SETFONT, WM_GETFONT, WM_UPDATEUISTATE and WM_QUERYUISTATE; false for any other message.
bool HandleCommonMessage(HWND hwnd, CommonState& common, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The font to draw with: WM_SETFONT's, else the dialog font.
HFONT DrawingFont(const CommonState& common);

// Asks the parent with `msg` (WM_CTLCOLOR*) for the brush, leaving its colours in the DC; a
// parent that answers no brush gets the default answer instead, as Windows' controls do.
HBRUSH ParentColor(HWND hwnd, HDC dc, UINT msg);

// WM_COMMAND to the parent with the control's id and `code`.
void NotifyParent(HWND hwnd, WORD code);

DWORD StyleOf(HWND hwnd);
// Whether the window is of the class `upperName` (class names compare without case).
bool IsClass(HWND hwnd, const char16_t* upperName);
std::u16string TextOf(HWND hwnd);
RECT ClientOf(HWND hwnd);

// The DC a control paints with. For WM_PAINT and WM_PRINTCLIENT with an HDC in wParam, that DC;
// for WM_PAINT without one, BeginPaint's; otherwise (a state change painting at once) GetDC's,
// which draws nothing while the window is not visible.
class ControlDC {
public:
    ControlDC(HWND hwnd, UINT msg, WPARAM wParam);
    ~ControlDC();
    ControlDC(const ControlDC&) = delete;
    ControlDC& operator=(const ControlDC&) = delete;
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND hwnd_;
    HDC dc_ = nullptr;
    bool painting_ = false;
    bool released_ = false;
    PAINTSTRUCT ps_{};
    int saved_ = 0;
};

// Keyboard-cue flags DrawText takes from the ui state.
UINT PrefixFlags(const CommonState& common);

// The size of a bitmap (IMAGE_BITMAP) or an icon (IMAGE_ICON); 0 by 0 for a handle that is no
// such image (a deleted bitmap included).
SIZE ImageSize(UINT type, HANDLE image);
// Copies a bitmap of `size` to (x, y).
void DrawBitmapAt(HDC dc, HANDLE bitmap, int x, int y, SIZE size);

// Text drawn as a disabled control's: embossed, highlight under shadow.
void DrawDisabledText(HDC dc, const std::u16string& text, RECT rect, UINT format);

}  // namespace pf::user::controls
