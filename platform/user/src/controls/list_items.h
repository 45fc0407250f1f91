// The items of a list box (and so of a combo box, whose list keeps them): text or item data,
// per-item height and selection, sorted insertion and the searches by prefix and by whole text.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

namespace pf::user {

struct ListItem {
    std::u16string text;
    ULONG_PTR data = 0;
    int height = 0;  // owner-drawn variable heights; 0 for the list's own height
    bool selected = false;
};

class ListItems {
public:
    int Count() const { return int(items_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    ListItem& At(int index) { return items_[size_t(index)]; }
    const ListItem& At(int index) const { return items_[size_t(index)]; }

    // Where a text goes in a sorted list: after the items that compare equal or less (case
    // ignored), as Windows puts an equal text after the ones already there.
    int SortedPosition(const std::u16string& text) const;
    // Inserts at `index` (-1: at the end). Throws std::bad_alloc when memory runs out.
    int Insert(int index, ListItem item);
    void Erase(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }

    // The first item after `start` (-1 or out of range: from the first item) that matches,
    // wrapping round to the items before it; -1 when none does. Text is compared without case:
    // a prefix, or the whole text with `exact`. Items without text compare their data.
    int Find(int start, const std::u16string& text, bool exact) const;
    int FindData(int start, ULONG_PTR data) const;

private:
    std::vector<ListItem> items_;
};

// Case-insensitive comparison of UTF-16 texts, as the list's sorting and searching do it.
int CompareNoCase(const std::u16string& a, const std::u16string& b);
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix);

}  // namespace pf::user
