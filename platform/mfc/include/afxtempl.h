// The framework's collection templates: CArray (a growable array), CList (a doubly linked list
// walked by POSITION) and CMap (a hash table of buckets, each newest first). Indexes out of range
// fail loudly (std::out_of_range), as the debug framework's assertions do.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "afx.h"

AFX_BEGIN_NAMESPACE

struct AfxPosition;
using POSITION = AfxPosition*;

// CArray keeps its elements in a std::vector. Every member that takes an index goes through
// Checked, so a negative or too-large index throws std::out_of_range instead of reaching outside
// the storage.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    INT_PTR GetSize() const { return INT_PTR(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_items.empty(); }
    // An empty array gives -1, so a loop from 0 to GetUpperBound() runs no times.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // New elements are value-initialised; growBy is accepted (the storage grows as it needs).
    void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
        (void)growBy;
        // Checked(newSize, newSize) only rejects a negative size, since any value of zero or more
        // is within its own bound. Shrinking destroys the tail elements.
        m_items.resize(std::size_t(Checked(newSize, newSize)));
    }
    void RemoveAll() { m_items.clear(); }
    const TYPE& GetAt(INT_PTR index) const { return m_items.at(std::size_t(Checked(index))); }
    TYPE& ElementAt(INT_PTR index) { return m_items.at(std::size_t(Checked(index))); }
    void SetAt(INT_PTR index, ARG_TYPE element) { ElementAt(index) = element; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    const TYPE* GetData() const { return m_items.data(); }
    TYPE* GetData() { return m_items.data(); }
    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        // Grows to index + 1 elements when needed. On a 3-element array, SetAtGrow(5, x) makes 6
        // elements, and elements 3 and 4 are value-initialised. A negative index throws.
        if (Checked(index, index) >= GetSize()) m_items.resize(std::size_t(index) + 1);
        m_items[std::size_t(index)] = element;
    }
    INT_PTR Add(ARG_TYPE element) {
        // Returns the new element's index, so adding to an empty array gives 0.
        m_items.push_back(TYPE(element));
        return GetUpperBound();
    }
    INT_PTR Append(const CArray& other) {
        // The old size is the index where other's first element now lies.
        INT_PTR first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) {
        // Copying an array onto itself changes nothing.
        if (&other != this) m_items = other.m_items;
    }
    // Inserting past the end grows the array to the index first.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        // An index equal to GetSize() inserts at the end. A larger one first grows the array:
        // inserting at 5 into 3 elements resizes to 5, then puts count copies at 5. A negative
        // count throws.
        if (Checked(index, index) > GetSize()) m_items.resize(std::size_t(index));
        m_items.insert(m_items.begin() + index, std::size_t(Checked(count, count)), TYPE(element));
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        // The range [index, index + count) must lie inside the array, and index must be an
        // existing element. So RemoveAt on an empty array throws even with count 0.
        if (Checked(index) + Checked(count, count) > GetSize()) throw std::out_of_range("CArray::RemoveAt past the end");
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

private:
    // Valid indexes run from 0 to size - 1. On an empty array the bound is -1, so every index
    // fails.
    INT_PTR Checked(INT_PTR index) const { return Checked(index, GetSize() - 1); }
    // Returns the index unchanged, so a caller can check and use it in one expression.
    static INT_PTR Checked(INT_PTR index, INT_PTR last) {
        if (index < 0 || index > last) throw std::out_of_range("collection index out of range");
        return index;
    }

    std::vector<TYPE> m_items;
};

// The list owns its nodes. A POSITION is a node's address cast to the opaque type and stays valid
// until that node is removed. Only InsertBetween and Take change m_head, m_tail and m_count, and
// they keep the three in step.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    ~CList() override { RemoveAll(); }
    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    // Existing throws on an empty list, whose head and tail are null.
    TYPE& GetHead() { return Existing(m_head)->data; }
    const TYPE& GetHead() const { return Existing(m_head)->data; }
    TYPE& GetTail() { return Existing(m_tail)->data; }
    const TYPE& GetTail() const { return Existing(m_tail)->data; }
    POSITION GetHeadPosition() const { return At(m_head); }
    POSITION GetTailPosition() const { return At(m_tail); }
    // The element at pos, moving pos to the next (or previous) one, null past the end.
    TYPE& GetNext(POSITION& pos) const {
        // After the tail, pos becomes null for GetNext; before the head, it becomes null for
        // GetPrev. This ends the usual while (pos) loop.
        Node* n = Existing(pos);
        pos = At(n->next);
        return n->data;
    }
    TYPE& GetPrev(POSITION& pos) const {
        Node* n = Existing(pos);
        pos = At(n->prev);
        return n->data;
    }
    TYPE& GetAt(POSITION pos) const { return Existing(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE element) { Existing(pos)->data = element; }
    POSITION AddHead(ARG_TYPE element) { return InsertBetween(nullptr, m_head, element); }
    POSITION AddTail(ARG_TYPE element) { return InsertBetween(m_tail, nullptr, element); }
    POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
        // A null position inserts at the head here, and at the tail in InsertAfter.
        if (!pos) return AddHead(element);
        Node* n = Existing(pos);
        return InsertBetween(n->prev, n, element);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
        if (!pos) return AddTail(element);
        Node* n = Existing(pos);
        return InsertBetween(n, n->next, element);
    }
    // Returns a copy of the element, because the node is deleted. Throws on an empty list.
    TYPE RemoveHead() { return Take(Existing(m_head)); }
    TYPE RemoveTail() { return Take(Existing(m_tail)); }
    void RemoveAt(POSITION pos) { Take(Existing(pos)); }
    void RemoveAll() {
        while (m_head) Take(m_head);
    }
    // The first element equal to value after startAfter (from the head when null), or null.
    POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
        // Uses TYPE's operator==. The element at startAfter is skipped, so passing back a found
        // position continues to the next match.
        for (Node* n = startAfter ? Existing(startAfter)->next : m_head; n; n = n->next)
            if (n->data == value) return At(n);
        return nullptr;
    }
    POSITION FindIndex(INT_PTR index) const {
        // Walks from the head, so the cost grows with index. An index out of range gives null
        // rather than throwing.
        if (index < 0 || index >= m_count) return nullptr;
        Node* n = m_head;
        while (index-- > 0) n = n->next;
        return At(n);
    }

private:
    static POSITION At(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* Existing(POSITION pos) {
        if (!pos) throw std::out_of_range("CList: no element at a null position");
        return reinterpret_cast<Node*>(pos);
    }
    static Node* Existing(Node* n) { return Existing(At(n)); }
    // A null prev makes the node the new head, and a null next makes it the new tail; otherwise
    // the neighbours' links are redirected. On an empty list both are null, so the node becomes
    // both head and tail.
    POSITION InsertBetween(Node* prev, Node* next, ARG_TYPE element) {
        Node* n = new Node{next, prev, TYPE(element)};
        (prev ? prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return At(n);
    }
    // Unlinks n the same way, moving head or tail past it when n is at an end. The data is copied
    // out before the node is freed.
    TYPE Take(Node* n) {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        --m_count;
        TYPE data = n->data;
        delete n;
        return data;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

// Where a key falls in a map: integers and pointers by their value shifted right by 4, strings by
// the framework's multiply-by-33 hash of their characters.
template <typename KEY> UINT HashKey(KEY key) {
    // The map uses HashKey % table size as the bucket. With 17 buckets, key 100 gives 100 >> 4 =
    // 6, so bucket 6. Keys that differ only in their low four bits share a hash.
    if constexpr (std::is_pointer_v<KEY>)
        return UINT(reinterpret_cast<ULONG_PTR>(key) >> 4);
    else
        return UINT(ULONG_PTR(key) >> 4);
}
inline UINT HashKey(LPCTSTR key) {
    UINT hash = 0;
    // Each step computes hash * 33 + character. "ab" gives 97, then 97 * 33 + 98 = 3299. A null
    // pointer gives 0. Characters are read unsigned, so high characters add positive amounts.
    for (; key && *key; ++key) hash = (hash << 5) + hash + UINT(std::make_unsigned_t<TCHAR>(*key));
    return hash;
}
inline UINT HashKey(const CString& key) { return HashKey(static_cast<LPCTSTR>(key)); }

// Each Assoc records its bucket so iteration can move on to the next bucket. Keys are compared
// with == and hashed with HashKey.
template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap : public CObject {
    struct Assoc {
        Assoc* next;
        UINT bucket;
        KEY key;
        VALUE value;
    };

public:
    // blockSize is accepted and ignored.
    explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
    ~CMap() override { RemoveAll(); }
    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    UINT GetHashTableSize() const { return m_hashSize; }
    // Takes effect while the map is empty (the framework's rule); 17 buckets until then.
    void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
        (void)allocNow;
        // A zero size is ignored, which keeps % m_hashSize away from zero. The buckets are cleared
        // so the next insert allocates them at the new size.
        if (m_count == 0 && hashSize > 0) {
            m_buckets.clear();
            m_hashSize = hashSize;
        }
    }
    // value is left untouched when the key is missing.
    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        const Assoc* a = Find(key);
        if (a) value = a->value;
        return a != nullptr;
    }
    // The value of key, added (value-initialised) when the map lacks it.
    VALUE& operator[](ARG_KEY key) {
        if (Assoc* a = Find(key)) return a->value;
        // The bucket vector is allocated at the first insertion.
        if (m_buckets.empty()) m_buckets.assign(m_hashSize, nullptr);
        UINT bucket = HashKey(key) % m_hashSize;
        // A new entry goes at the front of its bucket.
        Assoc* a = new Assoc{m_buckets[bucket], bucket, KEY(key), VALUE()};
        m_buckets[bucket] = a;
        ++m_count;
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
    BOOL RemoveKey(ARG_KEY key) {
        if (m_buckets.empty()) return FALSE;
        // link points at whatever refers to the current entry: the bucket head or the previous
        // entry's next. So unlinking is one assignment, wherever the entry sits in the bucket.
        for (Assoc** link = &m_buckets[HashKey(key) % m_hashSize]; *link; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* gone = *link;
                *link = gone->next;
                delete gone;
                --m_count;
                return TRUE;
            }
        }
        return FALSE;
    }
    // The bucket vector keeps its size, so later inserts reuse it.
    void RemoveAll() {
        for (Assoc*& head : m_buckets)
            while (head) {
                Assoc* gone = head;
                head = gone->next;
                delete gone;
            }
        m_count = 0;
    }
    // Walks the buckets in order, each newest first; null once every entry was given.
    POSITION GetStartPosition() const { return At(FirstFrom(0)); }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        if (!pos) throw std::out_of_range("CMap::GetNextAssoc past the last entry");
        const Assoc* a = reinterpret_cast<const Assoc*>(pos);
        key = a->key;
        value = a->value;
        // After a bucket's last entry, iteration goes to the next non-empty bucket, and pos
        // becomes null when none remain. Removing the entry at pos invalidates pos.
        pos = At(a->next ? a->next : FirstFrom(a->bucket + 1));
    }

private:
    static POSITION At(const Assoc* a) { return reinterpret_cast<POSITION>(const_cast<Assoc*>(a)); }
    // Finds the head of the first non-empty bucket at or after bucket. Gives null while the
    // buckets were never allocated.
    Assoc* FirstFrom(UINT bucket) const {
        for (; bucket < m_buckets.size(); ++bucket)
            if (m_buckets[bucket]) return m_buckets[bucket];
        return nullptr;
    }
    Assoc* Find(ARG_KEY key) const {
        if (m_buckets.empty()) return nullptr;
        for (Assoc* a = m_buckets[HashKey(key) % m_hashSize]; a; a = a->next)
            if (a->key == key) return a;
        return nullptr;
    }

    std::vector<Assoc*> m_buckets;
    UINT m_hashSize = 17;
    INT_PTR m_count = 0;
};

AFX_END_NAMESPACE
