// The stock control classes: creation with their window class, owner-drawn items through
// reflection, and the calls that are more than one message.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

namespace {

// A reflected WM_DRAWITEM or WM_MEASUREITEM: a reflected map entry of the control first, else its
// virtual DrawItem or MeasureItem. Other messages reflect as for every window.
template <class Control>
BOOL OwnerDrawNotify(Control& control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // A reflected handler in the control's own map wins. When ReflectChildNotify takes the
    // message, DrawItem and MeasureItem are not called, and that handler's result stays in
    // *pResult.
    if (control.ReflectChildNotify(message, wParam, lParam, pResult)) return TRUE;
    // For WM_DRAWITEM and WM_MEASUREITEM, lParam carries the pointer to the item structure, so it
    // is cast and passed on unchanged.
    if (message == WM_DRAWITEM) control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    else if (message == WM_MEASUREITEM) control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    else return FALSE;
    // pResult may be null. Otherwise TRUE tells the owner that the item was drawn or measured.
    if (pResult) *pResult = TRUE;
    return TRUE;
}

}  // namespace

// Gives CButton, CListBox and CComboBox empty DrawItem and MeasureItem defaults, plus an
// OnChildNotify that routes through OwnerDrawNotify. A derived class draws its items by overriding
// the two virtuals.
#define AFX_OWNER_DRAW_DEFINITIONS(theClass)                                                           \
    void theClass::DrawItem(LPDRAWITEMSTRUCT) {}                                                       \
    void theClass::MeasureItem(LPMEASUREITEMSTRUCT) {}                                                 \
    BOOL theClass::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {       \
        return OwnerDrawNotify(*this, message, wParam, lParam, pResult);                               \
    }
AFX_OWNER_DRAW_DEFINITIONS(CButton)
AFX_OWNER_DRAW_DEFINITIONS(CListBox)
AFX_OWNER_DRAW_DEFINITIONS(CComboBox)
#undef AFX_OWNER_DRAW_DEFINITIONS

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The system window class name selects the control; CWnd::Create does the creation and binds
    // the window to this object.
    return CWnd::Create(_T("BUTTON"), lpszCaption, dwStyle, rect, pParentWnd, nID);
}

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(_T("STATIC"), lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Unlike CButton and CStatic, this Create takes no text and passes null as the window text.
    return CWnd::Create(_T("EDIT"), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(_T("LISTBOX"), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(_T("COMBOBOX"), nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(_T("SCROLLBAR"), nullptr, dwStyle, rect, pParentWnd, nID);
}

int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
    // A null buffer or a size of zero or less returns 0 before anything is written into the
    // buffer.
    if (!lpszBuffer || nMaxLength <= 0) return 0;
    // EM_GETLINE reads the buffer's size from its first word.
    *reinterpret_cast<WORD*>(lpszBuffer) = WORD(nMaxLength);
    // The result is the number of characters that EM_GETLINE copied, and the caller reads the line
    // by that count.
    return int(SendMessage(EM_GETLINE, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}

void CListBox::GetText(int nIndex, CString& rString) const {
    // GetTextLen returns a negative value (LB_ERR) for an index with no item. In that case the
    // string is emptied rather than sized.
    const int length = GetTextLen(nIndex);
    if (length < 0) {
        rString.Empty();
        return;
    }
    // GetBufferSetLength reserves length characters plus a terminator, and the two-argument
    // GetText fills them.
    GetText(nIndex, rString.GetBufferSetLength(length));
    // ReleaseBuffer sets the string's length from the terminator that LB_GETTEXT wrote.
    rString.ReleaseBuffer();
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    // LB_ITEMFROMPOINT packs the nearest item into the low word and an outside flag into the high
    // word. For example, 0x00010003 gives item 3 with bOutside TRUE. MAKELPARAM keeps only the low
    // 16 bits of each coordinate.
    const DWORD result = DWORD(SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(result) != 0;
    return LOWORD(result);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    // A negative length (CB_ERR) means there is no such item, so the string is emptied and no text
    // is read.
    const int length = GetLBTextLen(nIndex);
    if (length < 0) {
        rString.Empty();
        return;
    }
    GetLBText(nIndex, rString.GetBufferSetLength(length));
    rString.ReleaseBuffer();
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask) {
    // ::GetScrollInfo needs cbSize set first, and fMask chooses which fields it fills.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    // SB_CTL addresses this scroll bar control itself rather than a window's built-in bar.
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
}

int CScrollBar::GetScrollLimit() {
    SCROLLINFO info{};
    // If the range and page cannot be read, the limit is 0.
    if (!GetScrollInfo(&info, SIF_RANGE | SIF_PAGE)) return 0;
    // The last position at which a full page still fits is nMax - (nPage - 1). For example, range
    // 0..100 with page 10 gives 91. A page of 0 leaves nMax.
    const int limit = info.nMax - (info.nPage ? int(info.nPage) - 1 : 0);
    // A page larger than the range drives the limit below nMin, so it is clamped. For example,
    // range 0..5 with page 20 gives -14, which becomes 0.
    return limit > info.nMin ? limit : info.nMin;
}

AFX_END_NAMESPACE
