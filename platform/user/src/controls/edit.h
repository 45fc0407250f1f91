// user32's "Edit" class: single-line and multiline text with a caret, a selection by keys and by
// dragging, the clipboard keys and one step of undo.
#pragma once

#include "control_common.h"
#include "edit_text.h"

namespace pf::user::controls {

struct EditState {
    CommonState common;
    EditText t;
    int xOffset = 0;        // pixels scrolled sideways
    size_t topLine = 0;     // first line shown (multiline)
    bool focused = false;
    bool tracking = false;  // a drag selecting with the mouse
    WCHAR passwordChar = 0;
    int leftMargin = 1, rightMargin = 1;
};

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Drawing and geometry (edit_paint.cpp). A measuring DC is the window's own, with the font.
class EditGeometry {
public:
    EditGeometry(HWND hwnd, const EditState& s);
    ~EditGeometry();
    EditGeometry(const EditGeometry&) = delete;
    EditGeometry& operator=(const EditGeometry&) = delete;

    HDC dc() const { return dc_; }
    RECT Format() const { return format_; }
    int LineHeight() const { return lineHeight_; }
    size_t VisibleLines() const;
    // Width of `count` characters from `index` as shown (masked for a password).
    int Width(size_t index, size_t count) const;
    // The client position of a character's left edge (top of its line).
    POINT PositionOf(size_t index) const;
    size_t IndexAt(POINT client) const;
    int LineLeft(size_t line) const;  // where the line's text starts, scrolling included

private:
    HWND hwnd_;
    const EditState& s_;
    HDC dc_;
    HGDIOBJ oldFont_;
    RECT format_{};
    int lineHeight_ = 0;
    DWORD style_ = 0;
};

// Lays the text out for the window's width and font.
void LayOutEdit(HWND hwnd, EditState& s);
// Scrolls so that the caret is in view.
void ScrollToCaret(HWND hwnd, EditState& s);
void PaintEdit(HWND hwnd, EditState& s, HDC dc);
// The caret at the caret's end of the selection (while focused).
void PlaceCaret(HWND hwnd, EditState& s);

}  // namespace pf::user::controls
