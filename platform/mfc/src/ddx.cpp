// The dialog data exchange: the control of an id, failing a validation, and the DDX_ functions.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

HWND CDataExchange::PrepareCtrl(int nIDC) {
    // The control is looked up among the dialog's children. A missing id traces and throws, which
    // ends the whole exchange.
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!control) {
        CString warning;
        warning.Format(_T("Error: no data exchange control with ID 0x%04X.\n"), unsigned(nIDC));
        afx_detail::Trace(warning);
        AfxThrowNotSupportedException();
    }
    // Recording the id lets Fail return the focus to the control that was exchanged last. The edit
    // flag is cleared here, and only PrepareEditCtrl sets it again.
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND control = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail() {
    // Outside validation, Fail only traces a warning before the throw below. Focus is not moved.
    if (!m_bSaveAndValidate) {
        afx_detail::Trace(_T("Warning: CDataExchange::Fail called when not validating.\n"));
    } else if (m_idLastControl) {
        if (HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl)) {
            ::SetFocus(control);
            // For an edit control, EM_SETSEL with 0 and -1 selects all of its text so the user can
            // retype it.
            if (m_bEditLastControl) ::SendMessage(control, EM_SETSEL, 0, -1);
        }
    }
    // The exception is always thrown, even when no control could be focused. UpdateData catches it
    // and returns FALSE.
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd) return;  // bound at the first exchange
    HWND control = pDX->PrepareCtrl(nIDC);
    // A control has one object: a second binding would leave the first one's handle dangling.
    if (CWnd* bound = CWnd::FromHandlePermanent(control); bound && bound != &rControl) {
        afx_detail::Trace(_T("Error: DDX_Control of a control that another object is bound to.\n"));
        AfxThrowNotSupportedException();
    }
    // If subclassing fails, the exception stops the exchange just as a missing id does.
    if (!rControl.SubclassWindow(control)) AfxThrowNotSupportedException();
}

namespace {

// Sets the text only when it differs, so an unchanged control does not flicker or notify.
void SetTextIfChanged(HWND control, LPCTSTR text) {
    const int length = ::GetWindowTextLength(control);
    CString old;
    ::GetWindowText(control, old.GetBufferSetLength(length), length + 1);
    old.ReleaseBuffer();
    if (old != text) ::SetWindowText(control, text);
}

CString TextOf(HWND control) {
    CString text;
    const int length = ::GetWindowTextLength(control);
    ::GetWindowText(control, text.GetBufferSetLength(length), length + 1);
    text.ReleaseBuffer();
    return text;
}

// A decimal number with optional blanks around it and, when `allowSign`, a sign; FALSE when the
// text is anything else or out of range.
BOOL ParseNumber(const CString& text, bool allowSign, long long low, long long high, long long* value) {
    int i = 0;
    const int n = text.GetLength();
    while (i < n && (text[i] == _T(' ') || text[i] == _T('\t'))) ++i;
    bool negative = false;
    // The sign is read only when allowSign is set, so for UINT a leading '-' leaves no digits and
    // fails. A '+' keeps the number positive.
    if (i < n && allowSign && (text[i] == _T('-') || text[i] == _T('+'))) negative = text[i++] == _T('-');
    int digits = 0;
    long long number = 0;
    for (; i < n && text[i] >= _T('0') && text[i] <= _T('9'); ++i, ++digits) {
        number = number * 10 + (text[i] - _T('0'));
        // Stopping as soon as the number passes high + 1 keeps the accumulation inside long long.
        // Allowing high + 1 lets "-2147483648" through, since its magnitude is 2147483648.
        if (number > high + 1) return FALSE;
    }
    while (i < n && (text[i] == _T(' ') || text[i] == _T('\t'))) ++i;
    // At least one digit is required, and after the trailing blanks nothing may remain. " 7 "
    // passes, while "12a" and "" fail.
    if (digits == 0 || i != n) return FALSE;
    if (negative) number = -number;
    // The range check comes after the sign is applied. "2147483648" passes the digit loop but
    // fails here against 2147483647.
    if (number < low || number > high) return FALSE;
    *value = number;
    return TRUE;
}

void NumberFails(CDataExchange* pDX, LPCTSTR prompt) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    // Fail always throws, so the caller's assignment after a failed parse never runs.
    pDX->Fail();
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) value = TextOf(control);
    else SetTextIfChanged(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long number = 0;
        if (!ParseNumber(TextOf(control), true, -2147483648LL, 2147483647LL, &number))
            NumberFails(pDX, _T("Please enter an integer."));
        // The value is written only after a successful parse, since NumberFails does not return.
        value = int(number);
    } else {
        CString text;
        text.Format(_T("%d"), value);
        SetTextIfChanged(control, text);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long number = 0;
        if (!ParseNumber(TextOf(control), false, 0, 4294967295LL, &number))
            NumberFails(pDX, _T("Please enter a positive integer."));
        value = UINT(number);
    } else {
        CString text;
        text.Format(_T("%u"), value);
        SetTextIfChanged(control, text);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND control = pDX->PrepareCtrl(nIDC);
    // BM_GETCHECK returns 0, 1, or 2 for an indeterminate three-state box, and the value is stored
    // as it comes.
    if (pDX->m_bSaveAndValidate) value = int(::SendMessage(control, BM_GETCHECK, 0, 0));
    else ::SendMessage(control, BM_SETCHECK, WPARAM(value), 0);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND control = pDX->PrepareCtrl(nIDC);
    // When nothing is selected, CB_GETCURSEL gives CB_ERR (-1), which becomes the stored index.
    // Sending -1 clears the selection.
    if (pDX->m_bSaveAndValidate) index = int(::SendMessage(control, CB_GETCURSEL, 0, 0));
    else ::SendMessage(control, CB_SETCURSEL, WPARAM(index), 0);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    HWND control = pDX->PrepareCtrl(nIDC);
    // As with the combo box, -1 means no selection in both directions.
    if (pDX->m_bSaveAndValidate) index = int(::SendMessage(control, LB_GETCURSEL, 0, 0));
    else ::SendMessage(control, LB_SETCURSEL, WPARAM(index), 0);
}

AFX_END_NAMESPACE
