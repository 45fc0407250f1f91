// The edit control's behaviour: keys, characters, the mouse with capture, the clipboard, the EM_
// messages and the notifications (EN_UPDATE before and EN_CHANGE after a change shows, EN_MAXTEXT
// when the limit cut an insertion, EN_SETFOCUS, EN_KILLFOCUS). It paints at once in the handlers
// of focus, keys, characters, commands, mouse buttons and capture changes.
#include "edit.h"

#include <algorithm>

#include "winbase.h"

namespace pf::user::controls {

namespace {

bool Multiline(HWND hwnd) { return (StyleOf(hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND hwnd) { return (StyleOf(hwnd) & ES_READONLY) != 0; }
bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// The caret is hidden across the paint and then moved to the caret index and shown again. With the
// default msg of 0, the control paints through GetDC.
void Show(HWND hwnd, EditState& s, UINT msg = 0, WPARAM wParam = 0) {
    ControlDC dc(hwnd, msg, wParam);
    if (!dc) return;
    if (s.focused) HideCaret(hwnd);
    PaintEdit(hwnd, s, dc.get());
    if (s.focused) {
        PlaceCaret(hwnd, s);
        ShowCaret(hwnd);
    }
}

// After the text or the selection moved: lines, scrolling, pixels and caret now.
void Refresh(HWND hwnd, EditState& s, bool relayout) {
    // relayout re-splits the lines first; callers that only moved the selection pass false.
    if (relayout) LayOutEdit(hwnd, s);
    ScrollToCaret(hwnd, s);
    Show(hwnd, s);
}

// A change the user or EM_REPLACESEL made: EN_UPDATE, the new look, EN_CHANGE; EN_MAXTEXT first
// when the limit held some of it back.
void Changed(HWND hwnd, EditState& s, bool cut, bool changed = true) {
    // EN_MAXTEXT goes out even when nothing changed, for instance when the limit held back an
    // entire insertion.
    if (cut) NotifyParent(hwnd, EN_MAXTEXT);
    // The parent may destroy the control while it handles a notification, so the window is checked
    // before and after EN_UPDATE. Once the window is destroyed, its state has been deleted and s
    // must not be touched.
    if (!changed || !IsWindow(hwnd)) return;
    LayOutEdit(hwnd, s);
    ScrollToCaret(hwnd, s);
    NotifyParent(hwnd, EN_UPDATE);
    if (!IsWindow(hwnd)) return;
    Show(hwnd, s);
    NotifyParent(hwnd, EN_CHANGE);
}

void Replace(HWND hwnd, EditState& s, const std::u16string& text, bool keepUndo) {
    bool cut = false;
    // ReplaceSelection reports whether the text changed and sets cut when the limit dropped part
    // of the insertion.
    const bool changed = s.t.ReplaceSelection(text, keepUndo, &cut);
    Changed(hwnd, s, cut, changed);
}

void Insert(HWND hwnd, EditState& s, const std::u16string& text) {
    // An empty insertion over no selection is no edit, so no notification is sent.
    if (!s.t.HasSelection() && text.empty()) return;
    Replace(hwnd, s, text, true);
}

void CopyToClipboard(HWND hwnd, const std::u16string& text) {
    if (!OpenClipboard(hwnd)) return;
    EmptyClipboard();
    // The block holds the text plus its terminator in UTF-16 units. If the allocation fails, the
    // clipboard is still left emptied.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (block) {
        auto* out = static_cast<char16_t*>(GlobalLock(block));
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = 0;
        GlobalUnlock(block);
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

std::u16string ClipboardText(HWND hwnd) {
    std::u16string text;
    if (!OpenClipboard(hwnd)) return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* in = static_cast<const char16_t*>(GlobalLock(block));
        const size_t max = GlobalSize(block) / sizeof(char16_t);
        // Reading stops at the first null or at the block's size, whichever comes first.
        for (size_t i = 0; in && i < max && in[i]; ++i) text.push_back(in[i]);
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

bool Copy(HWND hwnd, EditState& s) {
    // A password edit never copies; the false return also stops WM_CUT from deleting.
    if (!s.t.HasSelection() || s.passwordChar) return false;
    CopyToClipboard(hwnd, s.t.Selected());
    return true;
}

void Paste(HWND hwnd, EditState& s) {
    if (ReadOnly(hwnd)) return;
    std::u16string text = ClipboardText(hwnd);
    // A single line takes the clipboard's first line.
    if (!Multiline(hwnd)) text = text.substr(0, text.find_first_of(u"\r\n"));
    Insert(hwnd, s, text);
}

void Clear(HWND hwnd, EditState& s) {
    if (!ReadOnly(hwnd) && s.t.HasSelection()) Insert(hwnd, s, u"");
}

// Moves the caret's end (extending with Shift) and shows the result.
void MoveTo(HWND hwnd, EditState& s, size_t to) {
    // With Shift held only the caret moves and the anchor stays, so the selection grows or
    // shrinks; the index is clamped to the text length.
    if (KeyDown(VK_SHIFT)) s.t.caret = std::min(to, s.t.text.size());
    else s.t.Select(to, to);
    Refresh(hwnd, s, false);
}

// The index one line up or down from the caret, at the caret's position across.
size_t LineStep(HWND hwnd, EditState& s, int lines) {
    EditGeometry g(hwnd, s);
    const size_t line = s.t.LineOf(s.t.caret);
    const long target = long(line) + lines;
    // Stepping above the first line lands at its start, and stepping below the last lands at the
    // text's end. Otherwise the caret's pixel position moves by whole line heights and is mapped
    // back to an index.
    if (target < 0) return s.t.lines.front().start;
    if (size_t(target) >= s.t.lines.size()) return s.t.text.size();
    POINT at = g.PositionOf(s.t.caret);
    at.y += lines * g.LineHeight();
    return g.IndexAt(at);
}

size_t LineEnd(const EditText& t, size_t line) { return t.lines[line].start + t.lines[line].length; }

void KeyDownMessage(HWND hwnd, EditState& s, WPARAM vk) {
    const bool control = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    const EditText& t = s.t;
    const size_t line = t.LineOf(t.caret);
    switch (vk) {
    case VK_LEFT:
        if (t.HasSelection() && !shift) MoveTo(hwnd, s, t.SelStart());
        else MoveTo(hwnd, s, control ? t.WordLeft(t.caret) : t.caret - (t.caret > 0 ? (t.caret >= 2 && t.text.compare(t.caret - 2, 2, u"\r\n") == 0 ? 2 : 1) : 0));
        break;
    case VK_RIGHT:
        if (t.HasSelection() && !shift) MoveTo(hwnd, s, t.SelEnd());
        else MoveTo(hwnd, s, control ? t.WordRight(t.caret) : std::min(t.text.size(), t.caret + (t.text.compare(t.caret, 2, u"\r\n") == 0 ? 2 : 1)));
        break;
    case VK_HOME: MoveTo(hwnd, s, control ? 0 : t.lines[line].start); break;
    case VK_END: MoveTo(hwnd, s, control ? t.text.size() : LineEnd(t, line)); break;
    case VK_UP:
    case VK_DOWN:
        // A single-line edit has no lines above or below, so Up and Down step one unit back or
        // forward without the "\r\n" check.
        if (Multiline(hwnd)) MoveTo(hwnd, s, LineStep(hwnd, s, vk == VK_UP ? -1 : 1));
        else if (vk == VK_UP) MoveTo(hwnd, s, t.caret > 0 ? t.caret - 1 : 0);
        else MoveTo(hwnd, s, std::min(t.text.size(), t.caret + 1));
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (Multiline(hwnd)) {
            EditGeometry g(hwnd, s);
            // Page keys move by the number of lines that fit; a single-line edit ignores them.
            const int page = int(g.VisibleLines());
            MoveTo(hwnd, s, LineStep(hwnd, s, vk == VK_PRIOR ? -page : page));
        }
        break;
    case VK_DELETE:
        if (ReadOnly(hwnd)) break;
        if (shift) {
            SendMessageW(hwnd, WM_CUT, 0, 0);
        } else {
            if (!s.t.HasSelection()) {
                if (s.t.caret >= s.t.text.size()) break;
                // With nothing selected, the caret is pushed past the next character (both units
                // of a "\r\n"). The empty Insert then replaces the span up to it.
                s.t.caret += s.t.text.compare(s.t.caret, 2, u"\r\n") == 0 ? 2 : 1;
            }
            Insert(hwnd, s, u"");
        }
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes, both through the window's own messages.
        if (control) SendMessageW(hwnd, WM_COPY, 0, 0);
        else if (shift) SendMessageW(hwnd, WM_PASTE, 0, 0);
        break;
    }
}

WCHAR CaseOf(DWORD style, WCHAR c) {
    const bool lowerLetter = (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    const bool upperLetter = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    // The cases lie 32 apart in each range, so 'a' (0x61) becomes 'A' (0x41); characters outside
    // the ranges pass unchanged.
    if ((style & ES_UPPERCASE) && lowerLetter) return WCHAR(c - 32);
    if ((style & ES_LOWERCASE) && upperLetter) return WCHAR(c + 32);
    return c;
}

void CharMessage(HWND hwnd, EditState& s, WCHAR c) {
    const DWORD style = StyleOf(hwnd);
    switch (c) {
    // Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as their control codes. They are routed
    // before the read-only check, and each message's handler applies its own checks.
    case 1: s.t.Select(0, s.t.text.size()); Refresh(hwnd, s, false); return;  // Ctrl+A
    case 3: SendMessageW(hwnd, WM_COPY, 0, 0); return;
    case 0x16: SendMessageW(hwnd, WM_PASTE, 0, 0); return;
    case 0x18: SendMessageW(hwnd, WM_CUT, 0, 0); return;
    case 0x1A: SendMessageW(hwnd, WM_UNDO, 0, 0); return;
    }
    if (style & ES_READONLY) return;
    if (c == 8) {
        if (!s.t.HasSelection()) {
            if (s.t.caret == 0) return;
            // Backspace removes a whole "\r\n" pair, otherwise one character; at position 0 with
            // no selection nothing happens.
            s.t.caret -= (s.t.caret >= 2 && s.t.text.compare(s.t.caret - 2, 2, u"\r\n") == 0) ? 2 : 1;
        }
        Insert(hwnd, s, u"");
        return;
    }
    if (c == u'\r') {
        // Enter inserts "\r\n" only in a multiline edit; a single-line edit drops it.
        if (style & ES_MULTILINE) Insert(hwnd, s, u"\r\n");
        return;
    }
    if (c == u'\t' && (style & ES_MULTILINE)) {
        Insert(hwnd, s, u"\t");
        return;
    }
    // Remaining control characters and 0x7F are dropped, and ES_NUMBER keeps only the ASCII
    // digits.
    if (c < 0x20 || c == 0x7F) return;
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return;
    Insert(hwnd, s, std::u16string(1, CaseOf(style, c)));
}

LRESULT SetSel(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam) {
    const size_t n = s.t.text.size();
    if (int(wParam) == -1) {
        s.t.Select(s.t.caret, s.t.caret);
    } else {
        // Negative ends count as past the end, as unsigned positions do.
        const size_t from = std::min<size_t>(UINT(wParam), n), to = std::min<size_t>(UINT(lParam), n);
        s.t.Select(from, to);
    }
    Show(hwnd, s);
    return 0;
}

void SetText(HWND hwnd, EditState& s, LPCWSTR text) {
    // The text is assigned directly, without the limit or undo; the caller lays out and notifies.
    s.t.text = text ? std::u16string(text) : std::u16string();
    s.t.Select(0, 0);
    s.t.modified = false;
    s.t.canUndo = false;
    s.xOffset = 0;
    s.topLine = 0;
}

size_t LineArg(const EditState& s, WPARAM wParam) {
    // -1 stands for the caret's line.
    return int(wParam) == -1 ? s.t.LineOf(s.t.caret) : size_t(wParam);
}

LRESULT LineLength(HWND hwnd, const EditState& s, WPARAM wParam) {
    const EditText& t = s.t;
    if (!Multiline(hwnd)) return LRESULT(t.text.size());
    if (int(wParam) == -1) {
        // The characters of the selection's lines that are not selected.
        const size_t first = t.LineOf(t.SelStart()), last = t.LineOf(t.SelEnd());
        return LRESULT((t.SelStart() - t.lines[first].start) + (LineEnd(t, last) - std::min(t.SelEnd(), LineEnd(t, last))));
    }
    // Otherwise wParam is a character index, and the answer is the length of the line that holds
    // it; past the text's end it is 0.
    if (wParam > t.text.size()) return 0;
    return LRESULT(t.lines[t.LineOf(wParam)].length);
}

LRESULT GetLine(HWND hwnd, const EditState& s, WPARAM wParam, LPARAM lParam) {
    auto* buffer = reinterpret_cast<WCHAR*>(lParam);
    if (!buffer) return 0;
    // The first WORD of the caller's buffer gives its capacity in characters. The copy gets no
    // terminator, and its count is returned.
    const size_t room = *reinterpret_cast<const WORD*>(buffer);
    const size_t line = Multiline(hwnd) ? size_t(wParam) : 0;
    if (line >= s.t.lines.size()) return 0;
    const EditLine& l = s.t.lines[line];
    const size_t n = std::min(room, l.length);
    std::copy_n(s.t.text.data() + l.start, n, buffer);
    return LRESULT(n);
}

LRESULT DlgCode(HWND hwnd) {
    LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
    // A multiline edit also takes Enter and Tab from the dialog manager.
    if (Multiline(hwnd)) code |= DLGC_WANTALLKEYS;
    return code;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        EditState* made = AttachState<EditState>(hwnd);
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The CreateWindow text becomes the initial text, unless lpszName is a resource id;
        // ES_PASSWORD starts with '*' as the mask.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) made->t.text = cs->lpszName;
        if (cs->style & ES_PASSWORD) made->passwordChar = u'*';
    }
    EditState* s = StateOf<EditState>(hwnd);
    // Messages before WM_NCCREATE or after WM_NCDESTROY find no state and go to the default
    // procedure.
    if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (HandleCommonMessage(hwnd, s->common, msg, wParam, lParam, &result)) {
        // A new font changes line breaks and heights, so the layout is redone; a keyboard-cue
        // change only repaints.
        if (msg == WM_SETFONT) LayOutEdit(hwnd, *s);
        if (msg == WM_UPDATEUISTATE) Show(hwnd, *s);
        return result;
    }
    switch (msg) {
    case WM_NCDESTROY:
        // While focused, the edit still holds the caret, so the caret is destroyed before the
        // state goes.
        if (s->focused) DestroyCaret();
        DetachState<EditState>(hwnd);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: LayOutEdit(hwnd, *s); return 0;
    case WM_SIZE: LayOutEdit(hwnd, *s); return 0;
    case WM_GETDLGCODE: return DlgCode(hwnd);
    // The background is reported as erased and is left to the paint.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: Show(hwnd, *s, msg, wParam); return 0;
    case WM_ENABLE: Show(hwnd, *s); return 0;
    case WM_SETTEXT: {
        SetText(hwnd, *s, reinterpret_cast<LPCWSTR>(lParam));
        LayOutEdit(hwnd, *s);
        NotifyParent(hwnd, EN_UPDATE);
        Show(hwnd, *s);
        // A multiline edit does not report text set by WM_SETTEXT as a change.
        if (!Multiline(hwnd)) NotifyParent(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (!out || wParam == 0) return 0;
        // wParam counts the terminator, so at most wParam - 1 characters are copied; the return
        // leaves the terminator out.
        const size_t n = std::min(s->t.text.size(), size_t(wParam) - 1);
        std::copy_n(s->t.text.data(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(s->t.text.size());
    case WM_SETFOCUS: {
        s->focused = true;
        EditGeometry g(hwnd, *s);
        // The caret is one pixel wide and one line high. It must exist before Show, which places
        // and shows it because focused is already set.
        CreateCaret(hwnd, nullptr, 1, g.LineHeight());
        Show(hwnd, *s);
        ShowCaret(hwnd);  // a new caret starts hidden
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s->focused = false;
        // Losing focus ends any drag in progress.
        s->tracking = false;
        DestroyCaret();
        Show(hwnd, *s);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: KeyDownMessage(hwnd, *s, wParam); return 0;
    case WM_CHAR: CharMessage(hwnd, *s, WCHAR(wParam)); return 0;
    case WM_LBUTTONDOWN: {
        // SetFocus delivers WM_SETFOCUS and the parent's EN_SETFOCUS right away, and these may
        // destroy the window, so the state is fetched again.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        if (!(s = StateOf<EditState>(hwnd))) return 0;
        size_t at;
        {
            EditGeometry g(hwnd, *s);
            at = g.IndexAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        // Shift+click extends the selection from the existing anchor; a plain click collapses it
        // at the point.
        if (wParam & MK_SHIFT) s->t.caret = at;
        else s->t.Select(at, at);
        // Capture keeps WM_MOUSEMOVE coming when the mouse leaves the control, so a drag keeps
        // extending the selection.
        s->tracking = true;
        SetCapture(hwnd);
        Refresh(hwnd, *s, false);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        size_t at;
        {
            EditGeometry g(hwnd, *s);
            at = g.IndexAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        // Looking left from one past the hit finds the start of the word under it, even when the
        // hit is on the word's first character; the selection then runs to WordRight.
        const size_t from = s->t.WordLeft(std::min(at + 1, s->t.text.size()));
        s->t.Select(from, s->t.WordRight(from));
        Refresh(hwnd, *s, false);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Only a drag begun by a button press here moves the caret, and the control repaints only
        // when the index changed.
        if (s->tracking && GetCapture() == hwnd) {
            size_t at;
            {
                EditGeometry g(hwnd, *s);
                at = g.IndexAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            }
            if (at != s->t.caret) {
                s->t.caret = at;
                Refresh(hwnd, *s, false);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // Releasing capture brings WM_CAPTURECHANGED, which ends tracking and repaints.
        if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        s->tracking = false;
        Show(hwnd, *s);
        return 0;
    case WM_COPY: Copy(hwnd, *s); return 0;
    case WM_CUT:
        // Deletion follows only a copy that happened, so a password edit or an empty selection is
        // left untouched.
        if (!ReadOnly(hwnd) && Copy(hwnd, *s)) Insert(hwnd, *s, u"");
        return 0;
    case WM_PASTE: Paste(hwnd, *s); return 0;
    case WM_CLEAR: Clear(hwnd, *s); return 0;
    case WM_UNDO:
    case EM_UNDO:
        // Nothing to undo, or a read-only edit, answers FALSE.
        if (!s->t.canUndo || ReadOnly(hwnd)) return FALSE;
        s->t.Undo();
        Changed(hwnd, *s, false);
        return TRUE;
    case EM_CANUNDO: return s->t.canUndo;
    case EM_EMPTYUNDOBUFFER: s->t.canUndo = false; return 0;
    case EM_GETSEL: {
        const size_t from = s->t.SelStart(), to = s->t.SelEnd();
        // The full 32-bit positions go to the out pointers. The packed return has only 16 bits per
        // end, so it is -1 when either end does not fit.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(from);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(to);
        if (from > 0xFFFF || to > 0xFFFF) return -1;
        return MAKELRESULT(from, to);
    }
    case EM_SETSEL: return SetSel(hwnd, *s, wParam, lParam);
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        Replace(hwnd, *s, text ? std::u16string(text) : std::u16string(), wParam != 0);
        return 0;
    }
    case EM_SCROLLCARET: Refresh(hwnd, *s, false); return TRUE;
    // Zero restores the default maximum, which is larger for multiline than for single-line edits.
    case EM_LIMITTEXT: s->t.limit = wParam ? size_t(wParam) : (Multiline(hwnd) ? 0xFFFFFFFF : 0x7FFFFFFE); return 0;
    case EM_GETLIMITTEXT: return LRESULT(s->t.limit);
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(hwnd);
        // ReadOnly() reads this style bit, so key and character handling follow the change at
        // once.
        SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(wParam ? (style | ES_READONLY) : (style & ~DWORD(ES_READONLY))));
        Show(hwnd, *s);
        return TRUE;
    }
    case EM_GETMODIFY: return s->t.modified;
    case EM_SETMODIFY: s->t.modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return Multiline(hwnd) ? LRESULT(s->t.lines.size()) : 1;
    case EM_LINEINDEX: {
        const size_t line = LineArg(*s, wParam);
        if (!Multiline(hwnd)) return line == 0 ? 0 : -1;
        return line < s->t.lines.size() ? LRESULT(s->t.lines[line].start) : -1;
    }
    case EM_LINEFROMCHAR:
        if (!Multiline(hwnd)) return 0;
        // -1 asks for the line of the selection start; indexes past the end are clamped to the
        // text length.
        return LRESULT(s->t.LineOf(int(wParam) == -1 ? s->t.SelStart() : std::min<size_t>(wParam, s->t.text.size())));
    case EM_LINELENGTH: return LineLength(hwnd, *s, wParam);
    case EM_GETLINE: return GetLine(hwnd, *s, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: {
        if (Multiline(hwnd)) return LRESULT(s->topLine);
        EditGeometry g(hwnd, *s);
        // For a single-line edit, the answer is the index of the character at the format
        // rectangle's top-left.
        return LRESULT(g.IndexAt(POINT{g.Format().left, g.Format().top}));
    }
    case EM_SETPASSWORDCHAR: {
        // Multiline edits keep no password character.
        if (Multiline(hwnd)) return 0;
        s->passwordChar = WCHAR(wParam);
        const DWORD style = StyleOf(hwnd);
        // The style follows the character: a non-zero character sets ES_PASSWORD and zero clears
        // it.
        SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(wParam ? (style | ES_PASSWORD) : (style & ~DWORD(ES_PASSWORD))));
        Refresh(hwnd, *s, false);
        return 0;
    }
    case EM_GETPASSWORDCHAR: return s->passwordChar;
    case EM_SETMARGINS:
        // EC_USEFONTINFO becomes a fixed margin of 1 here.
        if (wParam & EC_LEFTMARGIN) s->leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 1 : LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN) s->rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 1 : HIWORD(lParam);
        LayOutEdit(hwnd, *s);
        return 0;
    case EM_GETMARGINS: return MAKELRESULT(s->leftMargin, s->rightMargin);
    case EM_GETRECT: {
        if (auto* out = reinterpret_cast<RECT*>(lParam)) {
            EditGeometry g(hwnd, *s);
            *out = g.Format();
        }
        return 0;
    }
    case EM_POSFROMCHAR: {
        if (wParam > s->t.text.size()) return -1;
        EditGeometry g(hwnd, *s);
        const POINT at = g.PositionOf(wParam);
        // Each coordinate is cut to its low 16 bits.
        return MAKELRESULT(WORD(at.x), WORD(at.y));
    }
    case EM_CHARFROMPOS: {
        EditGeometry g(hwnd, *s);
        const size_t at = g.IndexAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Both the index and its line are packed as 16-bit words.
        return MAKELRESULT(WORD(at), WORD(s->t.LineOf(at)));
    }
    }
    // Unhandled messages from WM_USER up answer 0 instead of reaching DefWindowProcW.
    if (msg >= WM_USER) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace pf::user::controls
