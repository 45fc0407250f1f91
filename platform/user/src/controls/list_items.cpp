// List items: sorted insertion and wrapping searches.
#include "list_items.h"

#include <algorithm>

namespace pf::user {

namespace {

// Upper-cases ASCII letters and moves the Latin-1 lowercase range down by 0x20, except 0xF7; every
// other code unit is left as it is.
char16_t Fold(char16_t c) {
    if (c >= u'a' && c <= u'z') return char16_t(c - u'a' + u'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 0x20);  // Latin-1 letters
    return c;
}

}  // namespace

// Folded code units decide first; on a shared prefix the shorter text sorts first, so "ab" comes
// before "ABC".
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

// upper_bound with text < item puts the new text after every equal item; the items must already be
// in this order.
int ListItems::SortedPosition(const std::u16string& text) const {
    auto at = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::u16string& t, const ListItem& item) { return CompareNoCase(t, item.text) < 0; });
    return int(at - items_.begin());
}

int ListItems::Insert(int index, ListItem item) {
    // Any index outside 0..Count, -1 included, appends; the position actually used is returned.
    if (index < 0 || index > Count()) index = Count();
    items_.insert(items_.begin() + index, std::move(item));
    return index;
}

// The search starts after `start` and wraps, checking `start` itself last. With 5 items and start
// 3 the order is 4, 0, 1, 2, 3; an invalid start becomes -1, so the order begins at 0. An empty
// list returns -1.
int ListItems::Find(int start, const std::u16string& text, bool exact) const {
    int n = Count();
    if (!Valid(start)) start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const std::u16string& t = items_[size_t(i)].text;
        if (exact ? CompareNoCase(t, text) == 0 : StartsWithNoCase(t, text)) return i;
    }
    return -1;
}

int ListItems::FindData(int start, ULONG_PTR data) const {
    int n = Count();
    if (!Valid(start)) start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (items_[size_t(i)].data == data) return i;
    }
    return -1;
}

}  // namespace pf::user
