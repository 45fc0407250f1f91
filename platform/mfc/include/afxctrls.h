// The control classes: thin objects over the stock controls (CButton, CStatic, CEdit, CComboBox,
// CListBox, CScrollBar) and the common and rich edit controls (CListCtrl, CSliderCtrl,
// CStatusBarCtrl, CTabCtrl, CRichEditCtrl), each call a message sent to the control; and
// CWaitCursor. Create makes the control of the class's window class as a child of pParentWnd.
// An object may also be bound to an existing control (SubclassDlgItem, DDX_Control), whatever that
// control's class: the window keeps its styles.
#pragma once

#include "afxwnd.h"
#include "commctrl.h"
#include "richedit.h"

AFX_BEGIN_NAMESPACE

class CBitmap;

// Owner-drawn items of a button, list box or combo box reach the control's virtual DrawItem and
// MeasureItem through reflection, unless a reflected map entry of the control takes them first.
#define AFX_OWNER_DRAW_MEMBERS()                                                                     \
public:                                                                                              \
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);                                        \
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);                               \
                                                                                                     \
protected:                                                                                           \
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;       \
                                                                                                     \
public:

// ---- BUTTON ----
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
    AFX_OWNER_DRAW_MEMBERS()
public:
    CButton() = default;
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // BM_GETSTATE returns a set of bits: the low two bits hold the check state, and BST_PUSHED and
    // BST_FOCUS mark the pushed and focused looks.
    UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
    // Nonzero draws the button as pushed. Only the look changes: no click reaches the parent.
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    // Takes BST_UNCHECKED (0), BST_CHECKED (1) or BST_INDETERMINATE (2). The third shows only on
    // three-state buttons.
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, WPARAM(nCheck)); }
    // The low word of the style: the button's type and its BS_ bits.
    UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
    // bRedraw goes in lParam. With FALSE, the new style shows only at the button's next paint.
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
    // The caller keeps the images it hands over.
    HBITMAP SetBitmap(HBITMAP hBitmap) {
        // BM_SETIMAGE returns the image shown before. The bitmap appears only when the button has
        // the BS_BITMAP style.
        return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    // Null when no bitmap has been set.
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }
    // Uses the same message as SetBitmap, with IMAGE_ICON; the icon shows only with the BS_ICON
    // style.
    HICON SetIcon(HICON hIcon) {
        return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }
    // BM_CLICK acts as if the user clicked, so the parent receives BN_CLICKED just as for a real
    // click.
    void Click() { SendMessage(BM_CLICK); }
};

// ---- STATIC ----
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF);

    // STM_SETIMAGE gives back the image shown before; the caller owns both.
    HBITMAP SetBitmap(HBITMAP hBitmap) {
        // The bitmap is drawn only when the static has the SS_BITMAP style.
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
    // Unlike SetBitmap, STM_SETICON carries the icon in wParam; it returns the icon shown before.
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

// ---- EDIT ----
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Packed form: the low word is the start and the high word is the character after the end.
    // Offsets past 16 bits need the two-int overload, which receives them through pointers.
    DWORD GetSel() const { return DWORD(SendMessage(EM_GETSEL)); }
    void GetSel(int& nStartChar, int& nEndChar) const {
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&nStartChar), reinterpret_cast<LPARAM>(&nEndChar));
    }
    // Unpacks the value the way GetSel packs it. The cast to short turns 0xFFFF into -1, so
    // 0xFFFF0000 gives start 0 and end -1, which selects all the text.
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SetSel(int(short(LOWORD(dwSelection))), int(short(HIWORD(dwSelection))), bNoScroll); }
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
        SendMessage(EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
        // EM_SETSEL only moves the selection, so the caret is scrolled into view here unless the
        // caller asks not to.
        if (!bNoScroll) SendMessage(EM_SCROLLCARET);
    }
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
        // With no selection, the text is inserted at the caret. A nonzero bCanUndo lets Undo
        // reverse the replacement.
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    // Zero sets the largest limit the control allows. The limit binds the user's typing only, not
    // text set by the program.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(nChars)); }
    void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
    UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
    int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
    // -1 stands for the line holding the caret. The result is that line's first character index,
    // or -1 when nLine is past the last line.
    int LineIndex(int nLine = -1) const { return int(SendMessage(EM_LINEINDEX, WPARAM(nLine))); }
    // EM_LINELENGTH takes a character index, not a line number, so measure line n with
    // LineLength(LineIndex(n)). With -1 it counts the unselected characters on the lines the
    // selection touches.
    int LineLength(int nLine = -1) const { return int(SendMessage(EM_LINELENGTH, WPARAM(nLine))); }
    // -1 gives the line of the caret, or of the selection's start.
    int LineFromChar(int nIndex = -1) const { return int(SendMessage(EM_LINEFROMCHAR, WPARAM(nIndex))); }
    // The line's text into lpszBuffer (not terminated, as the control gives it); its length.
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
    int GetFirstVisibleLine() const { return int(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    // The message takes the horizontal count in wParam and the vertical count in lParam, the
    // reverse of this method's parameter order.
    void LineScroll(int nLines, int nChars = 0) { SendMessage(EM_LINESCROLL, WPARAM(nChars), LPARAM(nLines)); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, bReadOnly)); }
    // The control sets this flag when the user changes the text; SetModify(FALSE) clears it, for
    // example after saving.
    BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
    BOOL CanUndo() const { return BOOL(SendMessage(EM_CANUNDO)); }
    BOOL Undo() { return BOOL(SendMessage(EM_UNDO)); }
    // Afterwards CanUndo returns FALSE until the next edit.
    void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
    // WM_CLEAR deletes the selection without copying it; Cut copies it first.
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    // A zero character turns masking off, so the text shows as typed.
    void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, WPARAM(ch)); }
    TCHAR GetPasswordChar() const { return TCHAR(SendMessage(EM_GETPASSWORDCHAR)); }
    // MAKELONG puts the left margin in the low word and the right margin in the high word; both
    // are set in one message.
    void SetMargins(UINT nLeft, UINT nRight) { SendMessage(EM_SETMARGINS, 0x0001 | 0x0002, MAKELONG(nLeft, nRight)); }
    // Same packing as SetMargins: left in the low word, right in the high word.
    DWORD GetMargins() const { return DWORD(SendMessage(EM_GETMARGINS)); }
    void GetRect(LPRECT lpRect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
    // Only multiline edit controls use the formatting rectangle; lpRect is in client coordinates.
    void SetRect(LPCRECT lpRect) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(lpRect)); }
    // EM_POSFROMCHAR packs the client x in the low word and y in the high word of the character's
    // top-left corner.
    CPoint PosFromChar(UINT nChar) const { return CPoint(DWORD(SendMessage(EM_POSFROMCHAR, nChar))); }
    // The result packs the nearest character's index in the low word and its line in the high
    // word; take LOWORD and HIWORD to split it.
    int CharFromPos(CPoint pt) const { return int(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(pt.x, pt.y))); }
};

// ---- LISTBOX ----
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
    AFX_OWNER_DRAW_MEMBERS()
public:
    CListBox() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
    // LB_ERR (-1) when nothing is selected. Multiple-selection lists report selections through
    // GetSel and GetSelItems instead.
    int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return int(SendMessage(LB_SETCURSEL, WPARAM(nSelect))); }
    // A list with LBS_SORT puts the item in sorted order. The result is the item's index, or
    // LB_ERR or LB_ERRSPACE on failure.
    int AddString(LPCTSTR lpszItem) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem))); }
    // Never sorts, even with LBS_SORT. An nIndex of -1 adds the item at the end.
    int InsertString(int nIndex, LPCTSTR lpszItem) {
        return int(SendMessage(LB_INSERTSTRING, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Returns the number of items left, or LB_ERR for an index out of range.
    int DeleteString(UINT nIndex) { return int(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // lpszBuffer must hold GetTextLen(nIndex) + 1 characters, counting the terminating null.
    int GetText(int nIndex, LPTSTR lpszBuffer) const {
        return int(SendMessage(LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
    }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(nIndex))); }
    // On a bad index the message returns LB_ERR, which cannot be told apart from a stored value of
    // -1.
    DWORD_PTR GetItemData(int nIndex) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return int(SendMessage(LB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData))); }
    void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
    // Matches a prefix, ignoring case, beginning after nStartAfter and wrapping round to the top.
    // -1 searches the whole list from the first item.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const {
        return int(SendMessage(LB_FINDSTRING, WPARAM(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Like FindString, but the whole string must match, still ignoring case.
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
        return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    // Selects the first prefix match, found the way FindString finds it. It is for
    // single-selection lists only.
    int SelectString(int nStartAfter, LPCTSTR lpszItem) {
        return int(SendMessage(LB_SELECTSTRING, WPARAM(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
    int GetSel(int nIndex) const { return int(SendMessage(LB_GETSEL, WPARAM(nIndex))); }
    // The message takes the flag in wParam and the index in lParam, the reverse of this method's
    // order. Index -1 applies to every item; it works only in multiple-selection lists.
    int SetSel(int nIndex, BOOL bSelect = TRUE) { return int(SendMessage(LB_SETSEL, bSelect, nIndex)); }
    int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
    // Writes at most nMaxItems indices into rgIndex and returns how many it wrote. Size the array
    // with GetSelCount.
    int GetSelItems(int nMaxItems, LPINT rgIndex) const {
        return int(SendMessage(LB_GETSELITEMS, WPARAM(nMaxItems), reinterpret_cast<LPARAM>(rgIndex)));
    }
    int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int nIndex) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(nIndex))); }
    int GetItemRect(int nIndex, LPRECT lpRect) const {
        return int(SendMessage(LB_GETITEMRECT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpRect)));
    }
    int GetItemHeight(int nIndex) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(nIndex))); }
    // Only the low word carries the height. nIndex picks the item with LBS_OWNERDRAWVARIABLE and
    // is otherwise ignored.
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(nIndex), MAKELONG(cyItemHeight, 0))); }
    int GetCaretIndex() const { return int(SendMessage(LB_GETCARETINDEX)); }
    // With TRUE, scrolling stops once the item is at least partly visible; with FALSE, it goes on
    // until the item is fully visible.
    int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return int(SendMessage(LB_SETCARETINDEX, WPARAM(nIndex), bScroll)); }
    // The item nearest the client point; bOutside when the point is outside every item.
    UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
};

// ---- COMBOBOX ----
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
    AFX_OWNER_DRAW_MEMBERS()
public:
    CComboBox() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    // CB_ERR (-1) when no item is selected.
    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
    int AddString(LPCTSTR lpszString) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString))); }
    int InsertString(int nIndex, LPCTSTR lpszString) {
        return int(SendMessage(CB_INSERTSTRING, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszString)));
    }
    // Returns the number of items left, or CB_ERR for an index out of range.
    int DeleteString(UINT nIndex) { return int(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // lpszText must hold GetLBTextLen(nIndex) + 1 characters.
    int GetLBText(int nIndex, LPTSTR lpszText) const {
        return int(SendMessage(CB_GETLBTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpszText)));
    }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(nIndex))); }
    // As with the list box, a CB_ERR result cannot be told apart from a stored value of -1.
    DWORD_PTR GetItemData(int nIndex) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) { return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData))); }
    void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
    int FindString(int nStartAfter, LPCTSTR lpszString) const {
        return int(SendMessage(CB_FINDSTRING, WPARAM(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
        return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    int SelectString(int nStartAfter, LPCTSTR lpszString) {
        return int(SendMessage(CB_SELECTSTRING, WPARAM(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
    }
    // Has an effect only on CBS_DROPDOWN and CBS_DROPDOWNLIST boxes; a simple combo box always
    // shows its list.
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShowIt); }
    BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE)); }
    void GetDroppedControlRect(LPRECT lprect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect)); }
    int GetItemHeight(int nIndex) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(nIndex))); }
    int SetItemHeight(int nIndex, UINT cyItemHeight) { return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(nIndex), LPARAM(cyItemHeight))); }
    // The start is in the low word and the end in the high word of the edit field's selection.
    DWORD GetEditSel() const { return DWORD(SendMessage(CB_GETEDITSEL)); }
    // MAKELONG keeps 16 bits of each. A start of -1 removes the selection, and an end of -1
    // selects through to the end of the text.
    BOOL SetEditSel(int nStartChar, int nEndChar) { return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar))); }
    // Zero sets the largest limit the control allows.
    BOOL LimitText(int nMaxChars) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(nMaxChars))); }
    // With the extended interface, the down-arrow key drops the list instead of moving the
    // selection.
    int SetExtendedUI(BOOL bExtended = TRUE) { return int(SendMessage(CB_SETEXTENDEDUI, bExtended)); }
    BOOL GetExtendedUI() const { return BOOL(SendMessage(CB_GETEXTENDEDUI)); }
    int GetTopIndex() const { return int(SendMessage(CB_GETTOPINDEX)); }
    int SetTopIndex(int nIndex) { return int(SendMessage(CB_SETTOPINDEX, WPARAM(nIndex))); }
    int GetDroppedWidth() const { return int(SendMessage(CB_GETDROPPEDWIDTH)); }
    // The list is never made narrower than the combo box itself. The result is the new width, or
    // CB_ERR.
    int SetDroppedWidth(UINT nWidth) { return int(SendMessage(CB_SETDROPPEDWIDTH, nWidth)); }
};

// ---- SCROLLBAR ----
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    CScrollBar() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // SB_CTL makes each of these calls act on this scroll bar control, not on a window's standard
    // bars.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // Returns the position held before the change.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos); }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
        ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    }
    void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
    BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
    // lpScrollInfo->fMask chooses which fields are applied. The result is the thumb's position
    // after the change.
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
        return ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    }
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL);
    // The largest position the thumb reaches: the range's maximum less the page, plus one.
    int GetScrollLimit();
};

// ---- List view (SysListView32) ----
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    CListCtrl() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    COLORREF GetBkColor() const { return COLORREF(SendMessage(LVM_GETBKCOLOR)); }
    // CLR_NONE removes the background fill.
    BOOL SetBkColor(COLORREF cr) { return BOOL(SendMessage(LVM_SETBKCOLOR, 0, LPARAM(cr))); }
    COLORREF GetTextColor() const { return COLORREF(SendMessage(LVM_GETTEXTCOLOR)); }
    BOOL SetTextColor(COLORREF cr) { return BOOL(SendMessage(LVM_SETTEXTCOLOR, 0, LPARAM(cr))); }
    COLORREF GetTextBkColor() const { return COLORREF(SendMessage(LVM_GETTEXTBKCOLOR)); }
    BOOL SetTextBkColor(COLORREF cr) { return BOOL(SendMessage(LVM_SETTEXTBKCOLOR, 0, LPARAM(cr))); }
    int GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT)); }
    // The caller sets mask, iItem and iSubItem first; to get text, pszText and cchTextMax must
    // describe a buffer.
    BOOL GetItem(LVITEM* pItem) const { return BOOL(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    BOOL SetItem(const LVITEM* pItem) { return BOOL(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    // Returns the new item's index, or -1. An iItem past the end adds the item last, and a sorted
    // list view places it by its text.
    int InsertItem(const LVITEM* pItem) { return int(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem))); }
    int InsertItem(int nItem, LPCTSTR lpszItem);
    // Every later item's index drops by one, so loops that delete should walk from the end.
    BOOL DeleteItem(int nItem) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(nItem))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
    // -1 searches from the first item. The result is -1 when no item matches nFlags.
    int GetNextItem(int nItem, int nFlags) const { return int(SendMessage(LVM_GETNEXTITEM, WPARAM(nItem), MAKELPARAM(nFlags, 0))); }
    // nCode is the LVIR_ part the rectangle covers.
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    CString GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // Only the bits in nMask come back; for example, a mask of LVIS_SELECTED gives a nonzero
    // result exactly when the item is selected.
    UINT GetItemState(int nItem, UINT nMask) const { return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask))); }
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    UINT GetSelectedCount() const { return UINT(SendMessage(LVM_GETSELECTEDCOUNT)); }
    // Walks the selected items: the position is the item's index plus one (null at the end).
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    // Returns the new column's index, or -1 on failure.
    int InsertColumn(int nCol, const LVCOLUMN* pColumn) {
        return int(SendMessage(LVM_INSERTCOLUMN, WPARAM(nCol), reinterpret_cast<LPARAM>(pColumn)));
    }
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = 0 /* LVCFMT_LEFT */, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(nCol))); }
    int GetColumnWidth(int nCol) const { return int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(nCol))); }
    // In report view, LVSCW_AUTOSIZE fits the column to its contents and LVSCW_AUTOSIZE_USEHEADER
    // fits it to its header as well.
    BOOL SetColumnWidth(int nCol, int cx) { return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(nCol), MAKELPARAM(cx, 0))); }
    int GetTopIndex() const { return int(SendMessage(LVM_GETTOPINDEX)); }
    // Counts fully visible items in list and report views; icon views give the total item count.
    int GetCountPerPage() const { return int(SendMessage(LVM_GETCOUNTPERPAGE)); }
    // With bPartialOK nonzero, an item that already shows in part is not scrolled.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(nItem), bPartialOK)); }
    // For a virtual list (LVS_OWNERDATA) this sets the item count; otherwise it only reserves room
    // for that many items.
    void SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, WPARAM(nItems)); }
    DWORD GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // wParam is the mask, and zero lets dwNewStyle replace every extended bit. To keep the others,
    // OR them in from GetExtendedStyle. Returns the styles held before.
    DWORD SetExtendedStyle(DWORD dwNewStyle) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(dwNewStyle))); }
    // The caller fills pt in client coordinates; the control sets flags and iItem and returns the
    // item's index, or -1.
    int HitTest(LVHITTESTINFO* pHitTestInfo) const { return int(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo))); }
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
};

// ---- Trackbar (msctls_trackbar32) ----
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetLineSize() const { return int(SendMessage(TBM_GETLINESIZE)); }
    // The step for the arrow keys. Returns the step held before.
    int SetLineSize(int nSize) { return int(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
    int GetPageSize() const { return int(SendMessage(TBM_GETPAGESIZE)); }
    // The step for Page Up, Page Down and clicks in the channel. Returns the step held before.
    int SetPageSize(int nSize) { return int(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    // Two messages read the bounds, minimum first and then maximum.
    void GetRange(int& nMin, int& nMax) const {
        nMin = GetRangeMin();
        nMax = GetRangeMax();
    }
    // bRedraw goes in wParam. Unlike SetRange, this passes the full int bound.
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMIN, bRedraw, nMin); }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGEMAX, bRedraw, nMax); }
    // MAKELPARAM keeps only 16 bits of each bound, so a maximum of 100000 arrives as 34464. Wider
    // ranges need SetRangeMin and SetRangeMax.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax)); }
    void GetSelection(int& nMin, int& nMax) const {
        nMin = int(SendMessage(TBM_GETSELSTART));
        nMax = int(SendMessage(TBM_GETSELEND));
    }
    // wParam FALSE means no redraw. The range shows only with TBS_ENABLESELRANGE, and each end is
    // cut to 16 bits.
    void SetSelection(int nMin, int nMax) { SendMessage(TBM_SETSEL, FALSE, MAKELPARAM(nMin, nMax)); }
    void ClearSel(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARSEL, bRedraw); }
    void GetChannelRect(LPRECT lprc) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
    void GetThumbRect(LPRECT lprc) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    // wParam TRUE redraws the thumb at its new place.
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
    UINT GetNumTics() const { return UINT(SendMessage(TBM_GETNUMTICS)); }
    // The interior tick positions, ascending (the control's own array).
    DWORD* GetTicArray() const { return reinterpret_cast<DWORD*>(SendMessage(TBM_GETPTICS)); }
    // nTic indexes the interior ticks, that is, GetTicArray's entries. The result is the tick's
    // logical position, or -1 for a bad index.
    int GetTic(int nTic) const { return int(SendMessage(TBM_GETTIC, WPARAM(nTic))); }
    // The tick's place in client coordinates along the channel, or -1 for a bad index.
    int GetTicPos(int nTic) const { return int(SendMessage(TBM_GETTICPOS, WPARAM(nTic))); }
    // nTic is a logical position within the range. Returns FALSE if the tick cannot be added.
    BOOL SetTic(int nTic) { return BOOL(SendMessage(TBM_SETTIC, 0, nTic)); }
    // Takes effect only with TBS_AUTOTICKS. For example, a range of 0 to 100 with frequency 10
    // marks every tenth position.
    void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, WPARAM(nFreq)); }
    void ClearTics(BOOL bRedraw = FALSE) { SendMessage(TBM_CLEARTICS, bRedraw); }
    // Used only by trackbars with the TBS_FIXEDLENGTH style.
    void SetThumbLength(int nLength) { SendMessage(TBM_SETTHUMBLENGTH, WPARAM(nLength)); }
    int GetThumbLength() const { return int(SendMessage(TBM_GETTHUMBLENGTH)); }
};

// ---- Status bar (msctls_statusbar32) ----
class CStatusBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CStatusBarCtrl)
public:
    CStatusBarCtrl() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // nType: 0, SBT_NOBORDERS, SBT_POPOUT or SBT_OWNERDRAW.
    BOOL SetText(LPCTSTR lpszText, int nPane, int nType) {
        // The pane index fills the low byte and the SBT_ flags lie above it, so OR-ing keeps both.
        // Pane 255 sets the text shown in simple mode.
        return BOOL(SendMessage(SB_SETTEXT, WPARAM(nPane | nType), reinterpret_cast<LPARAM>(lpszText)));
    }
    CString GetText(int nPane, int* pType = nullptr) const;
    int GetText(LPTSTR lpszText, int nPane, int* pType = nullptr) const;
    int GetTextLength(int nPane, int* pType = nullptr) const;
    // Right edges of the parts; -1 reaches the window's edge.
    BOOL SetParts(int nParts, int* pWidths) { return BOOL(SendMessage(SB_SETPARTS, WPARAM(nParts), reinterpret_cast<LPARAM>(pWidths))); }
    // Fills at most nParts right edges and returns the total number of parts.
    int GetParts(int nParts, int* pParts) const { return int(SendMessage(SB_GETPARTS, WPARAM(nParts), reinterpret_cast<LPARAM>(pParts))); }
    // pBorders receives three ints: the horizontal border width, the vertical border width and the
    // gap between parts.
    BOOL GetBorders(int* pBorders) const { return BOOL(SendMessage(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(pBorders))); }
    BOOL GetRect(int nPane, LPRECT lpRect) const { return BOOL(SendMessage(SB_GETRECT, WPARAM(nPane), reinterpret_cast<LPARAM>(lpRect))); }
    void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, WPARAM(nMin)); }
    // Simple mode shows one pane holding the simple-mode text. The parts are kept and come back
    // when the mode is turned off.
    BOOL SetSimple(BOOL bSimple = TRUE) { return BOOL(SendMessage(SB_SIMPLE, bSimple)); }
    BOOL IsSimple() const { return BOOL(SendMessage(SB_ISSIMPLE)); }
};

// ---- Tab control (SysTabControl32) ----
class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl() = default;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
    // The caller sets pTabCtrlItem->mask; to get text, pszText and cchTextMax must describe a
    // buffer.
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
        return BOOL(SendMessage(TCM_GETITEM, WPARAM(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
        return BOOL(SendMessage(TCM_SETITEM, WPARAM(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
        // Returns the new tab's index, or -1. An nItem at or past the count adds the tab last.
        return LONG(SendMessage(TCM_INSERTITEM, WPARAM(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
    }
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL DeleteItem(int nItem) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(nItem))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
    BOOL GetItemRect(int nItem, LPRECT lpRect) const {
        return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(nItem), reinterpret_cast<LPARAM>(lpRect)));
    }
    int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
    // Returns the selection held before, or -1. No TCN_SELCHANGING or TCN_SELCHANGE is sent, so
    // the caller must switch any page shown for the tab.
    int SetCurSel(int nItem) { return int(SendMessage(TCM_SETCURSEL, WPARAM(nItem))); }
    int GetCurFocus() const { return int(SendMessage(TCM_GETCURFOCUS)); }
    // With TCS_BUTTONS, the focused tab can differ from the selected one.
    void SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, WPARAM(nItem)); }
    int HitTest(TCHITTESTINFO* pHitTestInfo) const {
        return int(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
    }
    // bLarger: the window rectangle for a display rectangle, else the display rectangle of one.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) { SendMessage(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect)); }
    // Only a TCS_MULTILINE control has more than one row.
    int GetRowCount() const { return int(SendMessage(TCM_GETROWCOUNT)); }
};

// ---- RichEdit 2.0 ----
class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;
    // The rich edit module must be loaded (AfxInitRichEdit2).
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetSel(LONG nStartChar, LONG nEndChar) {
        // For example, (0, -1) selects all the text, and equal values place the caret with no
        // selection.
        CHARRANGE range{nStartChar, nEndChar};
        SetSel(range);
    }
    // Takes a reference because the message receives a pointer to the range.
    void SetSel(CHARRANGE& cr) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(CHARRANGE& cr) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr)); }
    void GetSel(LONG& nStartChar, LONG& nEndChar) const {
        // EM_EXGETSEL fills both fields; cpMin equal to cpMax means a caret with no selection.
        CHARRANGE range{};
        GetSel(range);
        nStartChar = range.cpMin;
        nEndChar = range.cpMax;
    }
    // bSysColor: the system's window colour; the previous colour.
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
        // A nonzero bSysColor ignores cr and uses the system colour.
        return COLORREF(SendMessage(EM_SETBKGNDCOLOR, bSysColor, LPARAM(cr)));
    }
    // The overloads let the pointer match the struct the caller passes. cbSize must be that
    // struct's size, and dwMask names the attributes applied.
    BOOL SetDefaultCharFormat(CHARFORMAT& cf) { return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf))); }
    BOOL SetDefaultCharFormat(CHARFORMAT2& cf) { return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf))); }
    // With no selection, the format applies to text typed next at the insertion point.
    BOOL SetSelectionCharFormat(CHARFORMAT& cf) { return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf))); }
    BOOL SetSelectionCharFormat(CHARFORMAT2& cf) { return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf))); }
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const { return DWORD(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf))); }
    // Over a mixed selection, the returned mask keeps only the bits of attributes that are the
    // same throughout.
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const { return DWORD(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf))); }
    // Applies to every paragraph the selection touches; pf.dwMask names the attributes set.
    BOOL SetParaFormat(PARAFORMAT& pf) { return BOOL(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf))); }
    DWORD GetParaFormat(PARAFORMAT& pf) const { return DWORD(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf))); }
    int LineIndex(int nLine = -1) const { return int(SendMessage(EM_LINEINDEX, WPARAM(nLine))); }
    int LineLength(int nLine = -1) const { return int(SendMessage(EM_LINELENGTH, WPARAM(nLine))); }
    // EM_EXLINEFROMCHAR takes the index in lParam as a full LONG, so this has no 16-bit limit.
    LONG LineFromChar(LONG nIndex) const { return LONG(SendMessage(EM_EXLINEFROMCHAR, 0, nIndex)); }
    int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
        SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
    }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, bReadOnly)); }
    // Zero restores the default limit of 64K characters.
    void LimitText(LONG nChars = 0) { SendMessage(EM_EXLIMITTEXT, 0, nChars); }
    // In characters, without the terminating null; a buffer for the whole text needs one more.
    LONG GetTextLength() const { return LONG(SendMessage(WM_GETTEXTLENGTH)); }
};

// ---- The wait cursor ----
// The hourglass while the object lives; the cursor shown before comes back when it goes.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    // Copying is deleted: each object owns the one saved cursor in m_hcurPrev.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the hourglass again (after a message box or a dialog changed the cursor).
    void Restore();

private:
    // Starts null; holds the cursor that was showing, to be brought back.
    HCURSOR m_hcurPrev = nullptr;
};

AFX_END_NAMESPACE
