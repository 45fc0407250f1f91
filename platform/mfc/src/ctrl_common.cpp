// The common and rich edit control classes: creation with their window class and the calls that
// fill a record before the message.
#include "afx_state.h"

#ifndef LVCF_FMT
// The LVCOLUMN mask bits, defined here only when the included headers lack them.
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#endif

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

#ifdef _UNICODE
#define AFX_CLASS(wide, narrow) wide
#else
#define AFX_CLASS(wide, narrow) narrow
#endif

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Each control passes the class name matching the build's character type through AFX_CLASS,
    // with no window text.
    return CWnd::Create(AFX_CLASS(WC_LISTVIEWW, WC_LISTVIEWA), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(AFX_CLASS(TRACKBAR_CLASSW, TRACKBAR_CLASSA), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(AFX_CLASS(STATUSCLASSNAMEW, STATUSCLASSNAMEA), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(AFX_CLASS(WC_TABCONTROLW, WC_TABCONTROLA), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(AFX_CLASS(RICHEDIT_CLASSW, RICHEDIT_CLASSA), nullptr, dwStyle, rect, pParentWnd, nID);
}

#undef AFX_CLASS

// ---- CListCtrl ----

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(&item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    // LVM_GETITEMRECT reads which part of the item to measure from the rectangle's left member, so
    // nCode is stored there before the send.
    lpRect->left = LONG(nCode);
    return BOOL(SendMessage(LVM_GETITEMRECT, WPARAM(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    // The control writes at most nLen less one characters plus a terminator and returns the count
    // written.
    item.cchTextMax = nLen;
    return int(SendMessage(LVM_GETITEMTEXT, WPARAM(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // The control copies at most the buffer less one: grow until the text fits with room to spare.
    CString text;
    for (int size = 256;; size *= 2) {
        const int length = GetItemText(nItem, nSubItem, text.GetBufferSetLength(size), size);
        // A negative result is treated as empty text.
        text.ReleaseBuffer(length >= 0 ? length : 0);
        // A 300-character text: size 256 returns 255, which is size less one, so the size doubles;
        // at 512 it returns 300 and stops. Growth stops at 1 << 20, returning whatever fits.
        if (length < size - 1 || size >= (1 << 20)) return text;
    }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszText);
    return BOOL(SendMessage(LVM_SETITEMTEXT, WPARAM(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // A failed GetItem yields 0, which cannot be told apart from stored data of 0.
    return GetItem(&item) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = LPARAM(dwData);
    return SetItem(&item);
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    const int first = GetNextItem(-1, LVNI_SELECTED);
    // The position holds the index plus one, so "no selection" (-1) becomes a null POSITION, and
    // item 0 becomes 1.
    return reinterpret_cast<POSITION>(INT_PTR(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    const int item = int(reinterpret_cast<INT_PTR>(pos)) - 1;
    // With items 2 and 5 selected, the first position is 3; this call returns 2 and sets 6, the
    // next returns 5 and sets null once GetNextItem gives -1.
    pos = reinterpret_cast<POSITION>(INT_PTR(GetNextItem(item, LVNI_SELECTED) + 1));
    return item;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMN column{};
    // Format and heading are always set. Width and subitem are set only when not -1.
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.fmt = nFormat;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    const int item = HitTest(&info);
    // The flags are optional; the item index comes from the pointer overload.
    if (pFlags) *pFlags = info.flags;
    return item;
}

// ---- CStatusBarCtrl ----

int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
    // SB_GETTEXTLENGTH packs the length in the low word and the drawing type in the high word.
    const DWORD result = DWORD(SendMessage(SB_GETTEXTLENGTH, WPARAM(nPane)));
    if (pType) *pType = int(HIWORD(result));
    return int(LOWORD(result));
}

int CStatusBarCtrl::GetText(LPTSTR lpszText, int nPane, int* pType) const {
    const DWORD result = DWORD(SendMessage(SB_GETTEXT, WPARAM(nPane), reinterpret_cast<LPARAM>(lpszText)));
    if (pType) *pType = int(HIWORD(result));
    return int(LOWORD(result));
}

CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
    CString text;
    // The buffer is sized from the reported length, and the final length is set to that same
    // count.
    const int length = GetTextLength(nPane);
    GetText(text.GetBufferSetLength(length), nPane, pType);
    text.ReleaseBuffer(length);
    return text;
}

// ---- CTabCtrl ----

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    // Only the text is set; other tab fields stay zero.
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

AFX_END_NAMESPACE
