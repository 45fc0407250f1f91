// The colour-scheme editor's two sub-dialogs: "Save as" (a set name) and the list of the user's
// sets that renames and deletes them. Both run on the editor's in-memory template and move its two
// buttons themselves.
#include "CoolColorDialog.h"

IMPLEMENT_DYNAMIC(CCoolCDNameDialog, CCoolDialog)
IMPLEMENT_DYNAMIC(CCoolCDListDialog, CCoolDialog)

namespace {

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_VCENTER;  // 0x50010F00

CRect ClientRectOf(CWnd& parent, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
}

// The rounded window shape of an own-frame dialog that is not translucent, again after it has
// grown. A window region is in window coordinates: on a dialog that kept the Windows caption and
// frame, the client rectangle would cut off its bottom (and the buttons there), so such a dialog
// keeps its shape.
void RoundOff(CCoolDialog& dialog) {
    if (dialog.IsTranslucent() || !(dialog.m_dwFlags & COOL_FLAG_OWNFRAME) || (dialog.CWnd::GetStyle() & WS_CAPTION))
        return;
    CRect client;
    dialog.GetClientRect(&client);
    HRGN region = ::CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 3, 3);
    if (region && !::SetWindowRgn(dialog.m_hWnd, region, TRUE)) ::DeleteObject(region);
}

// The owner's small icon, and the dialog centred on it.
void CentreOnOwner(CCoolDialog& dialog) {
    HWND parent = ::GetParent(dialog.m_hWnd);
    if (!parent) return;
    if (HICON icon = reinterpret_cast<HICON>(::SendMessage(parent, WM_GETICON, ICON_SMALL, 0))) dialog.SetIcon(icon, FALSE);
    CRect p, me;
    ::GetWindowRect(parent, &p);
    dialog.GetWindowRect(&me);
    dialog.SetWindowPos(nullptr, p.left + (p.Width() - me.Width()) / 2, p.top + (p.Height() - me.Height()) / 2, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

}  // namespace

// A Yes/No question in a box owned by the dialog that asks it (with the program's name as its
// caption, as the framework's boxes have), so that this dialog is the one disabled while it is up.
int CoolAskYesNo(CWnd& asker, LPCTSTR pszQuestion) {
    return asker.MessageBox(pszQuestion, AfxGetAppName(), MB_YESNO | MB_ICONQUESTION);
}

// ---- "Save as" ----

// The owner is the dialog that opens this one (the window that is active then), named here
// rather than looked up when the dialog runs.
CCoolCDNameDialog::CCoolCDNameDialog(CWnd* pParent) : CCoolDialog(pParent) {}

CCoolCDNameDialog::~CCoolCDNameDialog() = default;

void CCoolCDNameDialog::DoDataExchange(CDataExchange* pDX) {
    CCoolDialog::DoDataExchange(pDX);
    CoolExchangeTemplateButtons(pDX, m_btnOK, m_btnCancel);
}

BOOL CCoolCDNameDialog::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    m_btnOK.SetWindowText(_T("OK"));
    m_btnCancel.SetWindowText(_T("Cancel"));
    SetWindowText(_T("Save as"));
    const CRect ok = ClientRectOf(*this, m_btnOK);
    CRect cancel = ok;
    cancel.OffsetRect(ok.Width() + 8, 0);
    m_btnCancel.MoveWindow(&cancel);
    CRect edit;
    edit.UnionRect(&ok, &cancel);
    edit.bottom -= 2;
    m_edName.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_CENTER, edit, this, IDC_COOL_SETNAME);
    m_edName.SetFont(m_btnOK.GetFont());
    // A longer name could be stored but not listed again.
    m_edName.SendMessage(EM_LIMITTEXT, COOL_SETNAME_CHARS - 1, 0);
    m_edName.SetWindowText(m_strName.IsEmpty() ? CString(_T("New")) : m_strName);

    const int d = edit.Height() + 8;
    for (CCoolButton* b : {&m_btnOK, &m_btnCancel}) {
        const CRect r = ClientRectOf(*this, *b);
        b->SetWindowPos(nullptr, r.left, r.top + d, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + d, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RoundOff(*this);
    PropagateSkin();

    m_edName.SetFocus();
    m_edName.SetSel(0, -1);
    m_edName.SendMessage(EM_SCROLLCARET, 0, 0);
    m_edName.Invalidate();
    m_edName.UpdateWindow();
    CentreOnOwner(*this);
    return FALSE;
}

void CCoolCDNameDialog::OnOK() {
    m_edName.GetWindowText(m_strName);
    CCoolDialog::OnOK();
}

// ---- The list of the user's sets ----

CCoolCDListDialog::CCoolCDListDialog(CWnd* pParent) : CCoolDialog(pParent) {}

CCoolCDListDialog::~CCoolCDListDialog() = default;

void CCoolCDListDialog::DoDataExchange(CDataExchange* pDX) {
    CCoolDialog::DoDataExchange(pDX);
    CoolExchangeTemplateButtons(pDX, m_btnOK, m_btnCancel);
}

BOOL CCoolCDListDialog::OnInitDialog() {
    CCoolDialog::OnInitDialog();
    const CRect r = ClientRectOf(*this, m_btnOK);
    CRect s = r;
    s.OffsetRect(r.Width() + 8, 0);
    CRect list;
    list.UnionRect(&r, &s);
    list.bottom = list.top + 80;
    m_lcSets.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_SORTASCENDING, list, this, IDC_COOL_SETLIST);
    CRect rename = r, remove = s;
    rename.OffsetRect(0, 88);
    remove.OffsetRect(0, 88);
    m_btnRename.Create(_T("Rename"), kButtonStyle, rename, this, IDC_COOL_RENAME);
    m_btnDelete.Create(_T("Delete"), kButtonStyle, remove, this, IDC_COOL_DELETE);
    CFont* font = m_btnOK.GetFont();
    for (CWnd* w : {static_cast<CWnd*>(&m_lcSets), static_cast<CWnd*>(&m_btnRename), static_cast<CWnd*>(&m_btnDelete)})
        w->SetFont(font);

    const CRect ok(r.left, rename.top + r.Height() + 8, s.right, rename.top + r.Height() + 8 + r.Height());
    m_btnOK.MoveWindow(&ok);
    m_btnCancel.ShowWindow(SW_HIDE);
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - client.Height() + ok.bottom + 8,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    m_btnOK.SetWindowText(_T("OK"));
    m_btnCancel.SetWindowText(_T("Cancel"));
    SetWindowText(_T("Color Settings"));
    RoundOff(*this);
    PropagateSkin();
    m_Registry.SetKey(HKEY_CURRENT_USER, COOL_COLORSETS_KEY);
    FillList();
    m_lcSets.SetFocus();
    CentreOnOwner(*this);
    return FALSE;
}

void CCoolCDListDialog::FillList() {
    m_lcSets.DeleteAllItems();
    const int count = m_Registry.GetValueCount(COOL_USER_SETS);
    for (int i = 0; i < count; ++i) {
        WCHAR name[COOL_SETNAME_CHARS] = {};
        if (m_Registry.EnumValueName(i, name, COOL_SETNAME_CHARS, COOL_USER_SETS)) m_lcSets.InsertItem(i, name);
    }
    const BOOL any = m_lcSets.GetItemCount() > 0;
    m_btnRename.EnableWindow(any);
    m_btnDelete.EnableWindow(any);
}

BOOL CCoolCDListDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case IDC_COOL_DELETE:
        OnDelete();
        return TRUE;
    case IDC_COOL_RENAME:
        OnRename();
        return TRUE;
    default:
        return CCoolDialog::OnCommand(wParam, lParam);
    }
}

void CCoolCDListDialog::OnDelete() {
    if (m_lcSets.GetSelectedCount() > 0 &&
        CoolAskYesNo(*this, _T("Are you sure to delete the selected color sets?")) == IDYES) {
        for (int i = m_lcSets.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_lcSets.GetNextItem(i, LVNI_SELECTED))
            m_Registry.DeleteValue(m_lcSets.GetItemText(i, 0), COOL_USER_SETS);
    }
    FillList();
}

void CCoolCDListDialog::OnRename() {
    const int first = m_lcSets.GetNextItem(-1, LVNI_SELECTED);
    const CString old = first >= 0 ? m_lcSets.GetItemText(first, 0) : CString();
    auto* editor = dynamic_cast<CCoolColorDialog*>(CWnd::FromHandle(::GetParent(m_hWnd)));
    if (!editor) return;
    CCoolCDNameDialog names(this);
    names.m_strName = old;
    if (!names.InitModalIndirect(editor->m_hTemplate, this) || names.DoModal() != IDOK) return;
    const CString name = names.m_strName;
    if (name == old || name.GetLength() >= COOL_SETNAME_CHARS) return;
    CoolColorSet set;
    if (!CoolReadColorSet(m_Registry, old, COOL_USER_SETS, &set)) return;
    if (!m_Registry.WriteBinary(name, &set, sizeof set, COOL_USER_SETS)) return;
    m_Registry.DeleteValue(old, COOL_USER_SETS);
    FillList();
}
