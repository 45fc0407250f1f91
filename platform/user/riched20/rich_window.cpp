// The rich edit window procedures ("RichEdit20W" and "RichEdit20A"): text, selection, formats,
// lines, colours, scrolling and painting. The 8-bit class takes and gives text in the machine's
// code page; both take either kind of format record.
#include <algorithm>

#include "pf/ansi.h"
#include "pf/user_class_providers.h"
#include "rich_control.h"
#include "rich_formats.h"

namespace pf::user::rich {

namespace {

constexpr LONG kDefaultLimit = 32767;  // what the user (and WM_SETTEXT) may put in before EM_EXLIMITTEXT

// After each change the layout and scroll bar are brought up to date at once and the whole client
// is repainted.
void Changed(Control& c) {
    EnsureLayout(c);
    InvalidateRect(c.hwnd, nullptr, TRUE);
}

// A null lParam gives empty text. The 8-bit class converts from the code page; the wide class
// reads a null-terminated UTF-16 string.
std::u16string TextParam(LPARAM lParam, bool ansi) {
    if (!lParam) return std::u16string();
    if (ansi) return AnsiToWide(reinterpret_cast<const char*>(lParam));
    return std::u16string(reinterpret_cast<const char16_t*>(lParam));
}

// The text as WM_GETTEXT gives it: each paragraph's CR as CR LF.
std::u16string TextWithLineFeeds(const Document& doc) {
    // The text "a\rb" comes out as "a\r\nb", one unit longer per CR.
    std::u16string out;
    out.reserve(doc.Text().size());
    for (char16_t ch : doc.Text()) {
        out += ch;
        if (ch == u'\r') out += u'\n';
    }
    return out;
}

// size counts Char units including the terminator, and the return value leaves it out. Text of 10
// units with size 5 copies 4 and returns 4. A null buffer or zero size writes nothing and returns
// 0.
template <typename Char>
LRESULT CopyOut(const std::basic_string<Char>& text, WPARAM size, LPARAM buffer) {
    if (!buffer || size == 0) return 0;
    const size_t n = std::min(text.size(), size_t(size) - 1);
    auto* out = reinterpret_cast<Char*>(buffer);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return LRESULT(n);
}

void SetText(Control& c, std::u16string text) {
    // A single-line control keeps only the text before the first CR or LF.
    if (!(GetWindowLongPtrW(c.hwnd, GWL_STYLE) & ES_MULTILINE)) {
        const size_t end = text.find_first_of(u"\r\n");  // one line only
        if (end != std::u16string::npos) text.resize(end);
    }
    // Cleared and then inserted, with all the new text in format 0.
    c.doc.Replace(0, c.doc.Length(), u"", 0);
    c.doc.Replace(0, 0, text, 0);
    // The caret goes to the start, and the pending insertion format and scroll position are reset.
    c.selMin = c.selMax = 0;
    c.insertFormat = -1;
    c.scrollY = 0;
    Changed(c);
}

// A negative from collapses the selection to its end. Otherwise a negative or too-large to means
// the end of the text, from is capped at the length, and the pair is ordered: (5,2) selects 2..5,
// and (3,-1) in 10 characters selects 3..10. Any call drops a pending insertion format.
void Select(Control& c, LONG from, LONG to) {
    const LONG length = c.doc.Length();
    if (from < 0) {  // deselect: the caret goes to the selection's end
        c.selMin = c.selMax;
    } else {
        if (to < 0 || to > length) to = length;
        from = std::min(from, length);
        c.selMin = std::min(from, to);
        c.selMax = std::max(from, to);
    }
    c.insertFormat = -1;
}

// New text takes the format set on an empty selection, else that of the character before the
// selection, else the first character's. An empty document gives format 0.
FormatId InsertionFormat(const Control& c) {
    if (c.insertFormat >= 0) return FormatId(c.insertFormat);
    if (c.selMin > 0) return c.doc.CharFormatAt(c.selMin - 1);
    if (c.doc.Length() > 0) return c.doc.CharFormatAt(0);
    return 0;
}

void ReplaceSelection(Control& c, const std::u16string& text) {
    // The caret lands after as many characters as Replace reports inserted.
    const LONG inserted = c.doc.Replace(c.selMin, c.selMax, text, InsertionFormat(c));
    c.selMin = c.selMax = c.selMin + inserted;
    c.insertFormat = -1;
    Changed(c);
}

// A record with a bad size changes nothing and returns 0. SCF_ALL wins over SCF_SELECTION. With
// neither flag, the default format is edited in place and Forget(0) makes its font rebuild.
LRESULT SetCharFormat(Control& c, WPARAM flags, LPARAM record) {
    std::function<void(RichCharFormat&)> change;
    if (!ReadCharFormat(reinterpret_cast<const void*>(record), &change)) return 0;
    if (flags & SCF_ALL) {
        c.doc.ChangeCharFormat(0, c.doc.Length(), change);
    } else if (flags & SCF_SELECTION) {
        if (c.selMin == c.selMax) {
            // An empty selection changes no text; the changed format's id waits in insertFormat
            // until the selection moves or text goes in.
            RichCharFormat format = c.doc.CharFormat(InsertionFormat(c));
            change(format);
            c.insertFormat = c.doc.CharFormatId(format);
        } else {
            c.doc.ChangeCharFormat(c.selMin, c.selMax, change);
        }
    } else {
        change(c.doc.DefaultCharFormat());
        c.fonts.Forget(0);
        c.doc.Touch();
    }
    Changed(c);
    return 1;
}

LRESULT GetCharFormat(Control& c, WPARAM flags, LPARAM record) {
    void* out = reinterpret_cast<void*>(record);
    // Without SCF_SELECTION, format 0 is reported with every mask bit.
    if (!(flags & SCF_SELECTION)) {
        if (!WriteCharFormat(c.doc.CharFormat(0), ~0u, out)) return 0;
        return LRESULT(static_cast<CHARFORMATW*>(out)->dwMask);
    }
    // Starts from the first selected character's format, or from the insertion format when the
    // selection is empty or starts at the end.
    const RichCharFormat& first = c.doc.CharFormat(
        c.selMin == c.selMax || c.selMin >= c.doc.Length() ? InsertionFormat(c) : c.doc.CharFormatAt(c.selMin));
    DWORD mask = ~0u;
    // Clears the mask bit of each field in which any selected character differs from the first.
    // This is one format lookup per character.
    for (LONG cp = c.selMin; cp < c.selMax; ++cp) mask &= SameCharFields(first, c.doc.CharFormat(c.doc.CharFormatAt(cp)));
    if (!WriteCharFormat(first, mask, out)) return 0;
    return LRESULT(static_cast<CHARFORMATW*>(out)->dwMask);
}

LRESULT SetParaFormat(Control& c, LPARAM record) {
    std::function<void(RichParaFormat&)> change;
    // A bad record size returns 0; otherwise the change applies over selMin..selMax.
    if (!ReadParaFormat(reinterpret_cast<const void*>(record), &change)) return 0;
    c.doc.ChangeParaFormat(c.selMin, c.selMax, change);
    Changed(c);
    return 1;
}

// The laid-out line that holds cp (the caret's line for -1).
LONG LineOf(Control& c, LONG cp) {
    EnsureLayout(c);
    if (cp < 0) cp = c.selMin;
    const auto& lines = c.layout.lines;
    auto it = std::upper_bound(lines.begin(), lines.end(), cp, [](LONG v, const Line& l) { return v < l.start; });
    return it == lines.begin() ? 0 : LONG(it - lines.begin() - 1);
}

LRESULT LineIndex(Control& c, WPARAM line) {
    EnsureLayout(c);
    // A negative line number means the caret's line. An index past the last line gives -1.
    const LONG index = LONG(INT_PTR(line)) < 0 ? LineOf(c, -1) : LONG(INT_PTR(line));
    if (size_t(index) >= c.layout.lines.size()) return -1;
    return c.layout.lines[size_t(index)].start;
}

LRESULT LineLength(Control& c, WPARAM cp) {
    EnsureLayout(c);
    // wParam is a character position, not a line number. LayOut always yields at least one line,
    // so the index is valid.
    const Line& line = c.layout.lines[size_t(LineOf(c, LONG(INT_PTR(cp))))];
    const bool endsInCr = line.length > 0 && c.doc.Text()[size_t(line.start + line.length - 1)] == u'\r';
    // Leaves out the paragraph's CR: the line "abc\r" gives 3.
    return line.length - (endsInCr ? 1 : 0);
}

// Rich edit's form: wParam points to the client position of the character lParam.
LRESULT PositionOf(Control& c, WPARAM out, LPARAM cp) {
    // A null out, or a cp outside 0..length, writes nothing; LineOf brings the layout up to date
    // before the line is read.
    if (!out || cp < 0 || cp > c.doc.Length()) return 0;
    const Line& line = c.layout.lines[size_t(LineOf(c, LONG(cp)))];
    int x = line.x;
    // x ends at the start of the last piece that begins at or before cp, plus the widths of that
    // piece's characters before cp. y is the line's top less the scroll position.
    for (const Piece& piece : PiecesOf(c.doc, c.fonts, line)) {
        if (piece.start > cp) break;
        x = piece.x;
        for (LONG i = piece.start; i < std::min<LONG>(LONG(cp), piece.start + piece.length); ++i)
            x += piece.advances[size_t(i - piece.start)];
    }
    *reinterpret_cast<POINTL*>(out) = {x, line.y - c.scrollY};
    return 0;
}

LRESULT VerticalScroll(Control& c, WORD code) {
    EnsureLayout(c);
    RECT rc{};
    GetClientRect(c.hwnd, &rc);
    // Lines scroll by the first line's height and pages by the client height. Targets out of
    // range, such as SB_BOTTOM's full height, are clamped by ScrollTo.
    const int lineHeight = c.layout.lines.empty() ? 1 : std::max(1, c.layout.lines.front().height);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    switch (code) {
    case SB_LINEUP: ScrollTo(c, c.scrollY - lineHeight); break;
    case SB_LINEDOWN: ScrollTo(c, c.scrollY + lineHeight); break;
    case SB_PAGEUP: ScrollTo(c, c.scrollY - int(rc.bottom)); break;
    case SB_PAGEDOWN: ScrollTo(c, c.scrollY + int(rc.bottom)); break;
    case SB_TOP: ScrollTo(c, 0); break;
    case SB_BOTTOM: ScrollTo(c, c.layout.height); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb codes read the tracking position back from the bar.
        if (GetScrollInfo(c.hwnd, SB_VERT, &si)) ScrollTo(c, si.nTrackPos);
        break;
    }
    return 0;
}

LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
    if (msg == WM_NCCREATE) {
        // The Control is created on the first message so that ControlOf finds it. It stays in the
        // window's extra bytes until WM_NCDESTROY deletes it.
        auto* c = new Control;
        c->hwnd = hwnd;
        c->doc.SetLimit(kDefaultLimit);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(c));
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        c->verticalBar = (cs->style & WS_VSCROLL) != 0;
        // The creation text is taken unless lpszName is a resource id.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            c->doc.Replace(0, 0, ansi ? AnsiToWide(reinterpret_cast<LPCSTR>(cs->lpszName)) : std::u16string(cs->lpszName), 0);
        return ansi ? DefWindowProcA(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    Control* found = ControlOf(hwnd);
    // A window with no Control, or not of these classes, gets only default handling.
    if (!found) return ansi ? DefWindowProcA(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
    Control& c = *found;
    switch (msg) {
    case WM_NCDESTROY:
        // The slot is cleared before the delete, so a later message finds no Control.
        SetWindowLongPtrW(hwnd, 0, 0);
        delete &c;
        return 0;
    case WM_CREATE: EnsureLayout(c); return 0;
    case WM_SIZE: Changed(c); return 0;
    case WM_SETTEXT: SetText(c, TextParam(lParam, ansi)); return TRUE;
    case WM_GETTEXT:
        if (ansi) return CopyOut(WideToAnsi(TextWithLineFeeds(c.doc)), wParam, lParam);
        return CopyOut(TextWithLineFeeds(c.doc), wParam, lParam);
    case WM_GETTEXTLENGTH:
        // Counts the LF added after each CR. For the 8-bit class it is the length of the converted
        // bytes.
        return ansi ? LRESULT(WideToAnsi(TextWithLineFeeds(c.doc)).size()) : LRESULT(TextWithLineFeeds(c.doc).size());
    case WM_SETFONT: {
        LOGFONTW lf{};
        // A null font, or one GetObjectW cannot read, changes nothing.
        if (!wParam || !GetObjectW(reinterpret_cast<HGDIOBJ>(wParam), sizeof lf, &lf)) return 0;
        c.font = reinterpret_cast<HFONT>(wParam);
        RichCharFormat& format = c.doc.DefaultCharFormat();
        format.face = lf.lfFaceName;
        // The pixel height is taken at 96 dpi, so a 16-pixel font becomes 240 twips.
        format.heightTwips = std::abs(lf.lfHeight) * 1440 / 96;
        format.bold = lf.lfWeight >= FW_BOLD;
        format.italic = lf.lfItalic != 0;
        c.fonts.Forget(0);
        c.doc.Touch();
        EnsureLayout(c);
        // The low word of lParam asks for a redraw.
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(c.selMin);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(c.selMax);
        // The packed value holds each end in 16 bits, so it is -1 when either end passes 0xFFFF.
        // The pointer outputs still get the full values.
        return c.selMin > 0xFFFF || c.selMax > 0xFFFF ? -1 : MAKELONG(c.selMin, c.selMax);
    case EM_SETSEL: Select(c, LONG(INT_PTR(wParam)), LONG(lParam)); return 0;
    case EM_EXGETSEL:
        if (lParam) *reinterpret_cast<CHARRANGE*>(lParam) = {c.selMin, c.selMax};
        return 0;
    case EM_EXSETSEL:
        // With no range, nothing changes and the current end is returned.
        if (!lParam) return c.selMax;
        Select(c, reinterpret_cast<const CHARRANGE*>(lParam)->cpMin, reinterpret_cast<const CHARRANGE*>(lParam)->cpMax);
        return c.selMax;
    case EM_REPLACESEL: ReplaceSelection(c, TextParam(lParam, ansi)); return 0;
    case EM_SETCHARFORMAT: return SetCharFormat(c, wParam, lParam);
    case EM_GETCHARFORMAT: return GetCharFormat(c, wParam, lParam);
    case EM_SETPARAFORMAT: return SetParaFormat(c, lParam);
    case EM_GETPARAFORMAT: {
        // Only the paragraph at the selection start is reported.
        const RichParaFormat& format = c.doc.ParaFormat(c.doc.ParaFormatAt(c.selMin));
        auto* out = reinterpret_cast<PARAFORMAT*>(lParam);
        return WriteParaFormat(format, out) ? LRESULT(out->dwMask) : 0;
    }
    case EM_GETLINECOUNT: EnsureLayout(c); return LRESULT(c.layout.lines.size());
    case EM_LINEINDEX: return LineIndex(c, wParam);
    case EM_LINEFROMCHAR: return LineOf(c, LONG(INT_PTR(wParam)));
    case EM_EXLINEFROMCHAR: return LineOf(c, LONG(lParam));
    case EM_LINELENGTH: return LineLength(c, wParam);
    case EM_POSFROMCHAR: return PositionOf(c, wParam, lParam);
    // A limit of zero or less sets 65536.
    case EM_EXLIMITTEXT: c.doc.SetLimit(lParam > 0 ? LONG(lParam) : 65536); return 0;
    case EM_GETLIMITTEXT: return c.doc.Limit();
    case EM_SETBKGNDCOLOR: {
        // A non-zero wParam switches to the system window colour. lParam's colour is stored either
        // way, and the colour previously in effect is returned.
        const COLORREF previous = c.systemBackground ? GetSysColor(COLOR_WINDOW) : c.background;
        c.systemBackground = wParam != 0;
        c.background = COLORREF(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(previous);
    }
    case EM_SETREADONLY: {
        const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~LONG_PTR(ES_READONLY)));
        return TRUE;
    }
    case WM_VSCROLL: return VerticalScroll(c, LOWORD(wParam));
    case WM_MOUSEWHEEL: {
        // Only whole notches count, each moving three of the first line's heights, and a positive
        // delta scrolls up. A delta of 240 with 16-pixel lines moves up 96 pixels; a delta under
        // 120 does nothing.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        const int lineHeight = c.layout.lines.empty() ? 1 : std::max(1, c.layout.lines.front().height);
        ScrollTo(c, c.scrollY - notches * 3 * lineHeight);
        return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint fills the background in the control's own colour
    case WM_PAINT: {
        // A DC in wParam gets the whole client drawn without BeginPaint.
        if (wParam) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            Paint(c, reinterpret_cast<HDC>(wParam), rc);
            return 0;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(c, dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return ansi ? DefWindowProcA(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT WideProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Handle(hwnd, msg, wParam, lParam, false);
}

LRESULT AnsiProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Handle(hwnd, msg, wParam, lParam, true);
}

void RegisterClasses() {
    WNDCLASSEXW w{};
    w.cbSize = sizeof w;
    w.style = CS_DBLCLKS | CS_GLOBALCLASS;
    w.lpfnWndProc = WideProc;
    // Both classes keep the Control pointer in one LONG_PTR of extra bytes at offset 0.
    w.cbWndExtra = sizeof(LONG_PTR);
    w.lpszClassName = RICHEDIT_CLASSW;
    RegisterClassExW(&w);
    WNDCLASSEXA a{};
    a.cbSize = sizeof a;
    a.style = w.style;
    a.lpfnWndProc = AnsiProc;
    a.cbWndExtra = w.cbWndExtra;
    a.lpszClassName = RICHEDIT_CLASSA;
    RegisterClassExA(&a);
}

bool IsRichEditClass(HWND hwnd) {
    WCHAR name[32] = {};
    // ControlOf reads the extra bytes only from windows of these two classes.
    GetClassNameW(hwnd, name, 32);
    const std::u16string n(name);
    return n == RICHEDIT_CLASSW || n == u"RichEdit20A";
}

}  // namespace

Control* ControlOf(HWND hwnd) {
    if (!IsWindow(hwnd) || !IsRichEditClass(hwnd)) return nullptr;
    return reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, 0));
}

void LoadRichEditClasses() { RegisterClassProvider(RegisterClasses); }

}  // namespace pf::user::rich

namespace pf::user {

bool ReadRichEdit(HWND hwnd, RichEditContents* out) {
    rich::Control* c = rich::ControlOf(hwnd);
    // Fails for a null out or a window that is not a rich edit control. The layout is updated
    // first, so the line starts match the current text and width.
    if (!c || !out) return false;
    rich::EnsureLayout(*c);
    out->text = c->doc.Text();
    out->runs = c->doc.Runs();
    out->paragraphs = c->doc.Paragraphs();
    out->lineStarts.clear();
    for (const rich::Line& line : c->layout.lines) out->lineStarts.push_back(line.start);
    out->background = c->systemBackground ? GetSysColor(COLOR_WINDOW) : c->background;
    out->selMin = c->selMin;
    out->selMax = c->selMax;
    return true;
}

}  // namespace pf::user
