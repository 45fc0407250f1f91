// The edit control's text: the buffer, the selection (an anchor and the caret's end), the lines it
// is laid out in (hard "\r\n" breaks, and word wrap for a multiline edit that does not scroll
// sideways) and the single step of undo.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace pf::user::controls {

struct EditLine {
    size_t start = 0;   // first character
    size_t length = 0;  // characters shown, without the break
    size_t next = 0;    // first character of the next line
};

struct EditText {
    std::u16string text;
    size_t anchor = 0, caret = 0;  // the selection runs between them
    size_t limit = 30000;
    bool modified = false;
    std::vector<EditLine> lines{EditLine{}};

    // The undo step: the text and selection before the last change.
    bool canUndo = false;
    std::u16string undoText;
    size_t undoAnchor = 0, undoCaret = 0;

    size_t SelStart() const { return std::min(anchor, caret); }
    size_t SelEnd() const { return std::max(anchor, caret); }
    bool HasSelection() const { return anchor != caret; }
    std::u16string Selected() const { return text.substr(SelStart(), SelEnd() - SelStart()); }

    // Replaces the selection with as much of `with` as the limit lets in; false when nothing
    // changed. `cut` tells whether the limit left something out. The caret ends after the insertion.
    bool ReplaceSelection(const std::u16string& with, bool keepUndo, bool* cut);
    void Select(size_t from, size_t to);
    void Undo();

    size_t LineOf(size_t index) const;
    // Word boundaries for Ctrl+arrows and double clicks.
    size_t WordLeft(size_t index) const;
    size_t WordRight(size_t index) const;
};

// Lays the text out in lines: breaks at "\r\n", and where `wrapWidth` > 0 wraps at spaces (or
// inside a word too long for a line) by `widthOf` of a piece of text.
template <typename WidthOf>
void LayOut(EditText& t, int wrapWidth, WidthOf widthOf) {
    t.lines.clear();
    size_t start = 0;
    const size_t n = t.text.size();
    while (true) {
        size_t end = t.text.find(u"\r\n", start);
        const size_t hardEnd = end == std::u16string::npos ? n : end;
        const size_t afterBreak = end == std::u16string::npos ? n : end + 2;
        size_t lineStart = start;
        while (wrapWidth > 0 && lineStart < hardEnd &&
               widthOf(t.text.data() + lineStart, hardEnd - lineStart) > wrapWidth) {
            // The longest run that fits, ended after a space when there is one.
            size_t fit = lineStart + 1;
            size_t lo = lineStart + 1, hi = hardEnd;
            while (lo <= hi) {
                size_t mid = (lo + hi) / 2;
                if (widthOf(t.text.data() + lineStart, mid - lineStart) <= wrapWidth) {
                    fit = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            size_t cut = fit;
            for (size_t i = fit; i > lineStart; --i)
                if (t.text[i - 1] == u' ') {
                    cut = i;
                    break;
                }
            t.lines.push_back(EditLine{lineStart, cut - lineStart, cut});
            lineStart = cut;
        }
        t.lines.push_back(EditLine{lineStart, hardEnd - lineStart, afterBreak});
        if (end == std::u16string::npos) break;
        start = afterBreak;
    }
}

}  // namespace pf::user::controls
