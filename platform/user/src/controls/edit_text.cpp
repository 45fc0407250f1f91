// The edit control's text operations.
#include "edit_text.h"

#include <algorithm>

namespace pf::user::controls {

namespace {

// Anything but space, tab, CR or LF counts, so punctuation belongs to the word beside it.
bool IsWordChar(char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; }

}  // namespace

// The room is the limit less the text that stays once the selection is removed, or zero if that is
// already over it. An empty insertion over a selection still deletes it; false comes only when
// nothing is selected and nothing fits.
bool EditText::ReplaceSelection(const std::u16string& with, bool keepUndo, bool* cut) {
    const size_t from = SelStart(), to = SelEnd();
    const size_t kept = text.size() - (to - from);
    size_t room = kept >= limit ? 0 : limit - kept;
    size_t take = std::min(room, with.size());
    // A line break is not cut in half.
    if (take > 0 && take < with.size() && with[take - 1] == u'\r' && with[take] == u'\n') --take;
    *cut = take < with.size();
    if (take == 0 && from == to) return false;
    if (keepUndo) {
        canUndo = true;
        undoText = text;
        undoAnchor = anchor;
        undoCaret = caret;
    }
    text.replace(from, to - from, with, 0, take);
    anchor = caret = from + take;
    modified = true;
    return true;
}

void EditText::Select(size_t from, size_t to) {
    anchor = std::min(from, text.size());
    caret = std::min(to, text.size());
}

// Swapping rather than copying means a second Undo restores the change again.
void EditText::Undo() {
    if (!canUndo) return;
    std::swap(text, undoText);
    std::swap(anchor, undoAnchor);
    std::swap(caret, undoCaret);
    modified = true;
}

// A linear scan over the lines; an index at or past the last line's start gives the last line.
size_t EditText::LineOf(size_t index) const {
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (index < lines[i + 1].start) return i;
    return lines.size() - 1;
}

size_t EditText::WordLeft(size_t index) const {
    index = std::min(index, text.size());
    while (index > 0 && !IsWordChar(text[index - 1])) --index;
    while (index > 0 && IsWordChar(text[index - 1])) --index;
    return index;
}

// Skips the rest of the word, then the gap, landing on the next word's start.
size_t EditText::WordRight(size_t index) const {
    while (index < text.size() && IsWordChar(text[index])) ++index;
    while (index < text.size() && !IsWordChar(text[index])) ++index;
    return index;
}

}  // namespace pf::user::controls
