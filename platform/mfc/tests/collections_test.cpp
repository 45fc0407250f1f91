// The collections: arrays, the pointer list and the hash maps.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "afxcoll.h"

namespace {

// Tests the collection classes by editing them and checking the result after each step. The arrays
// fill a gap when an insert lands past their end, and they throw std::out_of_range outside their
// bounds. The doubly linked pointer list is walked both ways with POSITION values. The hash maps
// have a 17-bucket default table and are checked for lookups, replacement, removal and a visit of
// every entry.
TEST(CollectionsTest, ArraysGrowInsertAndRemove) {
    CStringArray names;
    EXPECT_EQ(names.Add(_T("Master")), 0);
    EXPECT_EQ(names.Add(CString(_T("Wave"))), 1);
    // Two copies of Line go in at 1, moving Wave to 3: Master, Line, Line, Wave.
    names.InsertAt(1, _T("Line"), 2);
    names.InsertAt(6, _T("Far"));  // past the end: the gap is filled with empty strings
    ASSERT_EQ(names.GetSize(), 7);
    EXPECT_EQ(names[0], _T("Master"));
    EXPECT_EQ(names[2], _T("Line"));
    EXPECT_EQ(names[3], _T("Wave"));
    EXPECT_TRUE(names[4].IsEmpty());
    EXPECT_EQ(names.GetAt(6), _T("Far"));
    // Removes both Line copies, so 7 elements become 5 and Wave is back at 1.
    names.RemoveAt(1, 2);
    EXPECT_EQ(names.GetSize(), 5);
    EXPECT_EQ(names[1], _T("Wave"));
    // With 5 elements, removing two from index 4 would reach index 5, so it throws.
    EXPECT_THROW(names.RemoveAt(4, 2), std::out_of_range);
    EXPECT_THROW(names.GetAt(5), std::out_of_range);
    EXPECT_THROW(names.SetAt(-1, _T("x")), std::out_of_range);

    CDWordArray rates;
    // Growing an empty array to index 3 gives four elements, the first three zero.
    rates.SetAtGrow(3, 48000);
    ASSERT_EQ(rates.GetUpperBound(), 3);
    EXPECT_EQ(rates[0], 0u);
    EXPECT_EQ(rates[3], 48000u);
    CArray<int, int> copy;
    copy.Add(1);
    CArray<int, int> more;
    more.Add(2);
    more.Add(3);
    // Append returns the index its first added element gets; copy held one element, so the result
    // is 1.
    EXPECT_EQ(copy.Append(more), 1);
    EXPECT_EQ(copy.GetSize(), 3);
    EXPECT_EQ(copy.GetData()[2], 3);
    CPtrArray pointers;
    pointers.Add(&copy);
    EXPECT_EQ(pointers[0], &copy);
}

TEST(CollectionsTest, PtrListWalksBothWaysAndEditsAtPositions) {
    int a = 1, b = 2, c = 3, d = 4;
    CPtrList list;
    list.AddTail(&b);
    list.AddHead(&a);
    POSITION posC = list.AddTail(&c);
    list.InsertBefore(posC, &d);
    // d goes in on both sides of c, so it is in the list twice: a, b, d, c, d.
    list.InsertAfter(posC, &d);
    std::vector<void*> forward, backward;
    for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(list.GetNext(pos));
    for (POSITION pos = list.GetTailPosition(); pos;) backward.push_back(list.GetPrev(pos));
    EXPECT_EQ(forward, (std::vector<void*>{&a, &b, &d, &c, &d}));
    EXPECT_EQ(backward, (std::vector<void*>{&d, &c, &d, &b, &a}));
    POSITION firstD = list.Find(&d);
    EXPECT_EQ(firstD, list.FindIndex(2));
    // A search starting after firstD skips it and finds the second d at index 4.
    EXPECT_EQ(list.Find(&d, firstD), list.FindIndex(4));
    EXPECT_EQ(list.FindIndex(5), nullptr);
    list.RemoveAt(firstD);
    EXPECT_EQ(list.RemoveHead(), &a);
    // After firstD and a are removed, the list is b, c, d, so the tail is d.
    EXPECT_EQ(list.RemoveTail(), &d);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead(), &b);
    EXPECT_EQ(list.GetTail(), &c);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_THROW(list.RemoveHead(), std::out_of_range);
}

TEST(CollectionsTest, MapsLookUpReplaceRemoveAndVisitEveryEntry) {
    CMap<DWORD, DWORD, int, int> map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    int value = -1;
    EXPECT_FALSE(map.Lookup(5, value));
    // 0 and 17 << 4 fall in the same bucket: the newer one is visited first.
    map.SetAt(0, 10);
    map.SetAt(17 << 4, 20);
    map.SetAt(1 << 4, 30);
    // operator[] gives the stored value of an existing key, turning 30 into 31.
    map[1 << 4] += 1;
    std::vector<std::pair<DWORD, int>> visited;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        DWORD key;
        map.GetNextAssoc(pos, key, value);
        visited.emplace_back(key, value);
    }
    EXPECT_EQ(visited, (std::vector<std::pair<DWORD, int>>{{17 << 4, 20}, {0, 10}, {1 << 4, 31}}));
    EXPECT_TRUE(map.RemoveKey(0));
    EXPECT_FALSE(map.RemoveKey(0));
    EXPECT_FALSE(map.Lookup(0, value));
    ASSERT_TRUE(map.Lookup(17 << 4, value));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(map.GetCount(), 2);

    CMapStringToString names;
    names.SetAt(_T("Master"), _T("Volume"));
    names.SetAt(_T("master"), _T("other"));  // keys are case-sensitive
    names.SetAt(_T("Master"), _T("Level"));
    CString text;
    ASSERT_TRUE(names.Lookup(_T("Master"), text));
    EXPECT_EQ(text, _T("Level"));
    EXPECT_EQ(names.GetCount(), 2);
    EXPECT_FALSE(names.Lookup(_T("MASTER"), text));
    // The keys are sorted into a std::map, so the check does not depend on the map's visiting
    // order.
    std::map<CString, CString, decltype([](const CString& x, const CString& y) { return x.Compare(y) < 0; })> all;
    CString key;
    for (POSITION pos = names.GetStartPosition(); pos;) {
        names.GetNextAssoc(pos, key, text);
        all[key] = text;
    }
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all[_T("master")], _T("other"));
}

}  // namespace
