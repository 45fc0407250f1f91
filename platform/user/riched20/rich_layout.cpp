/*
 * Breaks a document into lines and lines into drawable pieces, measuring each character in the
 * font of its own character format. LayOut walks the text one paragraph at a time and one line at
 * a time, moving x through Advance. When a character would pass the right indent, it breaks after
 * the last space or tab. It then sizes each line from its fonts' metrics and places it by the
 * paragraph's alignment. PiecesOf replays the same advances for one line and groups characters of
 * one format into runs with their widths. Fonts builds an HFONT, its metrics and a width table per
 * format id on first use, and Forget drops one so it is rebuilt.
 */
#include "rich_layout.h"

#include <algorithm>

#include "richedit.h"

namespace pf::user::rich {

namespace {

// At the 96 dpi of TwipsToPixels, 720 twips is 48 pixels, and default stops fall on every multiple
// of it.
constexpr int kDefaultTabPixels = 48;  // 720 twips

// Where a tab at x takes the text: the paragraph's next stop after x, then the default grid.
int NextTabStop(const RichParaFormat& para, int x) {
    // Takes the first listed stop strictly past x. Past the last stop, x snaps to the next
    // multiple of 48: x=50 gives 96, and x=48 also gives 96, since the stop must lie beyond x.
    for (LONG tab : para.tabs)
        if (int stop = TwipsToPixels(tab); stop > x) return stop;
    return (x / kDefaultTabPixels + 1) * kDefaultTabPixels;
}

// Where the character after cp starts when cp's character is drawn at x: a CR adds nothing, a tab
// jumps to a stop, and anything else adds its width in cp's own format. LayOut and PiecesOf both
// use it, so their positions agree.
int Advance(const Document& doc, Fonts& fonts, const RichParaFormat& para, LONG cp, int x) {
    const char16_t ch = doc.Text()[size_t(cp)];
    if (ch == u'\r') return x;
    if (ch == u'\t') return NextTabStop(para, x);
    return x + fonts.Width(doc, doc.CharFormatAt(cp), ch);
}

}  // namespace

Fonts::Fonts() : dc_(CreateCompatibleDC(nullptr)) {}

Fonts::~Fonts() {
    for (auto& entry : cache_)
        if (entry && entry->font) DeleteObject(entry->font);
    DeleteDC(dc_);
}

Fonts::Cached& Fonts::Entry(const Document& doc, FormatId id) {
    if (cache_.size() <= id) cache_.resize(size_t(id) + 1);
    if (!cache_[id]) {
        const RichCharFormat& format = doc.CharFormat(id);
        auto entry = std::make_unique<Cached>();
        LOGFONTW lf{};
        // A negative height asks GDI for the character height rather than the cell height. The
        // floor of one pixel still makes a font from a zero or tiny size.
        lf.lfHeight = -std::max(1, TwipsToPixels(format.heightTwips));
        lf.lfWeight = format.bold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = format.italic;
        lf.lfUnderline = format.underline;
        lf.lfCharSet = DEFAULT_CHARSET;
        // lf was zeroed, so a face cut to LF_FACESIZE-1 characters stays terminated.
        std::copy_n(format.face.data(), std::min<size_t>(format.face.size(), LF_FACESIZE - 1), lf.lfFaceName);
        entry->font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc_, entry->font);
        GetTextMetricsW(dc_, &entry->metrics);
        SelectObject(dc_, old);
        // One slot per UTF-16 code unit, so any char16_t indexes it.
        entry->widths.assign(0x10000, -1);
        cache_[id] = std::move(entry);
    }
    return *cache_[id];
}

int Fonts::Width(const Document& doc, FormatId id, char16_t ch) {
    Cached& entry = Entry(doc, id);
    int& width = entry.widths[ch];
    if (width < 0) {
        HGDIOBJ old = SelectObject(dc_, entry.font);
        SIZE size{};
        GetTextExtentPoint32W(dc_, reinterpret_cast<LPCWSTR>(&ch), 1, &size);
        SelectObject(dc_, old);
        width = size.cx;
    }
    return width;
}

// Resetting the slot makes the next Entry rebuild the font from the format's current fields.
void Fonts::Forget(FormatId id) {
    if (id < cache_.size() && cache_[id]) {
        DeleteObject(cache_[id]->font);
        cache_[id].reset();
    }
}

Layout LayOut(const Document& doc, Fonts& fonts, int width, bool wrap) {
    Layout layout;
    const std::u16string& text = doc.Text();
    const LONG length = doc.Length();
    LONG cp = 0;
    int y = 0;
    while (true) {  // a paragraph a turn
        const LONG paraStart = cp;
        const RichParaFormat& para = doc.ParaFormat(doc.ParaFormatAt(cp));
        // Lines break at the width less the right indent, so with wrapping every line stays inside
        // this edge.
        const int right = width - TwipsToPixels(para.rightIndent);
        bool first = true;
        while (true) {  // a line a turn
            Line line;
            line.start = cp;
            // The first line of a paragraph starts at the start indent, and later lines add the
            // offset. With a start indent of 720 twips and an offset of 360, the first line is at
            // 48 pixels and the rest at 72.
            const int indent = TwipsToPixels(para.startIndent) + (first ? 0 : TwipsToPixels(para.offset));
            int x = indent;
            LONG breakAfter = -1;  // the last space that may end the line
            while (cp < length && text[size_t(cp)] != u'\r') {
                const int next = Advance(doc, fonts, para, cp, x);
                // Only a character that is not the line's first can end it, so every line takes at
                // least one character. With a space or tab seen, cp goes back to just after it and
                // the rest moves to the next line; otherwise the word is cut before the
                // overflowing character.
                if (wrap && next > right && cp > line.start) {
                    if (breakAfter >= 0) cp = breakAfter + 1;
                    break;
                }
                if (text[size_t(cp)] == u' ' || text[size_t(cp)] == u'\t') breakAfter = cp;
                x = next;
                ++cp;
            }
            // Decided before the CR is consumed: a line stopped by wrapping does not end its
            // paragraph.
            const bool paragraphEnds = cp >= length || text[size_t(cp)] == u'\r';
            if (cp < length && text[size_t(cp)] == u'\r') ++cp;
            line.length = cp - line.start;
            // The line's height is its tallest font's; an empty line takes the last character's.
            for (LONG i = line.start; i < line.start + line.length; ++i) {
                const TEXTMETRICW& tm = fonts.Metrics(doc, doc.CharFormatAt(i));
                line.height = std::max<int>(line.height, tm.tmHeight);
                line.ascent = std::max<int>(line.ascent, tm.tmAscent);
            }
            if (line.height == 0) {
                const TEXTMETRICW& tm = fonts.Metrics(doc, length ? doc.CharFormatAt(length - 1) : 0);
                line.height = tm.tmHeight;
                line.ascent = tm.tmAscent;
            }
            // Measured again from the line's start, because x above may include characters that
            // were backed off after the break.
            int used = indent;
            for (LONG i = line.start; i < line.start + line.length; ++i) used = Advance(doc, fonts, para, i, used);
            const int room = right - used;
            // Centre and right alignment share out the room before the right edge, never shifting
            // left. With right 400, indent 10 and used 210, the room is 190, so a centred line
            // starts at 105 and a right-aligned one at 200.
            line.x = para.alignment == PFA_CENTER ? indent + std::max(0, room / 2)
                     : para.alignment == PFA_RIGHT ? indent + std::max(0, room)
                                                   : indent;
            line.y = y;
            y += line.height;
            layout.lines.push_back(line);
            first = false;
            if (paragraphEnds) break;
        }
        // Otherwise cp sits just after a CR, at the start of the next paragraph.
        if (cp >= length) {
            // Text that ends in a CR has an empty last paragraph, which is a line of its own.
            if (length > 0 && text[size_t(length - 1)] == u'\r' && paraStart != length) {
                // The extra line borrows the previous line's height and ascent and ignores
                // alignment, using only the start indent of the format at length.
                Line line{length, 0, 0, y, layout.lines.back().height, layout.lines.back().ascent};
                line.x = TwipsToPixels(doc.ParaFormat(doc.ParaFormatAt(length)).startIndent);
                y += line.height;
                layout.lines.push_back(line);
            }
            break;
        }
    }
    layout.height = y;
    return layout;
}

std::vector<Piece> PiecesOf(const Document& doc, Fonts& fonts, const Line& line) {
    std::vector<Piece> pieces;
    const std::u16string& text = doc.Text();
    const RichParaFormat& para = doc.ParaFormat(doc.ParaFormatAt(line.start));
    int x = line.x;
    for (LONG cp = line.start; cp < line.start + line.length; ++cp) {
        const char16_t ch = text[size_t(cp)];
        const int next = Advance(doc, fonts, para, cp, x);
        if (ch != u'\t' && ch != u'\r') {
            const FormatId format = doc.CharFormatAt(cp);
            // A new piece starts on a change of format, or after a tab or CR, since the next drawn
            // character is then no longer adjacent.
            if (pieces.empty() || pieces.back().format != format ||
                pieces.back().start + pieces.back().length != cp)
                pieces.push_back({cp, 0, x, format, {}});
            ++pieces.back().length;
            pieces.back().advances.push_back(next - x);
        }
        x = next;
    }
    return pieces;
}

}  // namespace pf::user::rich
