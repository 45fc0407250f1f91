// CDialog as a person uses it: modal dialogs operated by clicks end with their code, their owner
// is disabled while they run, the data exchange moves values both ways, DDX_Control routes a
// control's messages through the object bound to it, and a missing template fails cleanly.
#include <cstring>
#include <string>

#include "pf/shell_log.h"
#include "ui_fixture.h"

namespace {

using namespace mfcuitest;
using pf::user::ModalKind;

// Bound to the "Answer" push button: sees the button's own mouse messages.
class ProbeButton : public CButton {
public:
    int downs = 0;
    void OnLButtonDown(UINT nFlags, CPoint point) {
        ++downs;
        CButton::OnLButtonDown(nFlags, point);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProbeButton, CButton)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Bound to the group box, a BUTTON: a static's object over another class's window.
class ProbeStatic : public CStatic {
public:
    int texts = 0;
    LRESULT OnSetText(WPARAM, LPARAM) {
        ++texts;
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProbeStatic, CStatic)
    ON_MESSAGE(WM_SETTEXT, &ProbeStatic::OnSetText)
END_MESSAGE_MAP()

class AskDialog : public CDialog {
public:
    explicit AskDialog(CWnd* parent = nullptr) : CDialog(IDD_ASK, parent) {}

    CString name = _T("Ann");
    int count = 3;
    int loud = BST_CHECKED;
    int choice = 1;
    ProbeButton answer;
    ProbeStatic frame;
    int quitAtInit = -1;    // >= 0: PostQuitMessage with it from OnInitDialog
    int endAtInit = -1;     // >= 0: EndDialog with it from OnInitDialog
    bool endAtKick = false;  // the first WM_KICKIDLE ends the dialog with 100 + its idle count
    WPARAM kickFlag = 99;

    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_ANSWER, answer);
        DDX_Control(pDX, IDC_FRAME, frame);
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Text(pDX, IDC_COUNT, count);
        DDX_Check(pDX, IDC_LOUD, loud);
        DDX_CBIndex(pDX, IDC_CHOICE, choice);
    }
    BOOL OnInitDialog() override {
        for (LPCTSTR item : {_T("low"), _T("middle"), _T("high")}) SendDlgItemMessage(IDC_CHOICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        CDialog::OnInitDialog();
        if (quitAtInit >= 0) PostQuitMessage(quitAtInit);
        if (endAtInit >= 0) EndDialog(endAtInit);
        return TRUE;
    }
    void OnAnswer() { EndDialog(42); }
    LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam) {
        if (endAtKick) {
            kickFlag = wParam;
            EndDialog(100 + int(lParam));
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(AskDialog, CDialog)
    ON_BN_CLICKED(IDC_ANSWER, &AskDialog::OnAnswer)
    ON_MESSAGE(WM_KICKIDLE, &AskDialog::OnKickIdle)
END_MESSAGE_MAP()

CString ItemText(HWND dialog, int id) {
    TCHAR text[64] = {};
    ::GetDlgItemText(dialog, id, text, 64);
    return text;
}

using DialogTest = UiTest;

TEST_F(DialogTest, DoModalReturnsTheCodeOfTheButtonClicked) {
    struct Case {
        int button;
        INT_PTR result;
    };
    for (const Case c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{IDC_ANSWER, 42}}) {
        AskDialog dialog;
        WhenModal([&](HWND window, ModalKind kind) {
            EXPECT_EQ(kind, ModalKind::Dialog);
            EXPECT_EQ(window, dialog.m_hWnd);
            EXPECT_TRUE(::IsWindowVisible(window));  // shown though its template has no WS_VISIBLE
            ClickItem(window, c.button);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.button;
        EXPECT_EQ(dialog.m_hWnd, nullptr);  // destroyed, and the object detached
    }
    EXPECT_EQ(ModalLoops(), 3);
}

TEST_F(DialogTest, IdleTimeOfTheModalLoopKicksTheDialog) {
    AskDialog dialog;
    dialog.endAtKick = true;
    EXPECT_EQ(dialog.DoModal(), 100);  // the first kick of an idle time counts 0
    EXPECT_EQ(dialog.kickFlag, WPARAM(MSGF_DIALOGBOX));
}

TEST_F(DialogTest, QuitPostedFromOnInitDialogEndsTheLoopAndStaysForTheOuterLoop) {
    AskDialog dialog;
    dialog.quitAtInit = 1;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    MSG msg{};
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(1));
}

TEST_F(DialogTest, EndDialogFromOnInitDialogEndsItBeforeItsLoopRuns) {
    CWnd owner;
    ASSERT_TRUE(MakeWindow(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    AskDialog dialog(&owner);
    dialog.endAtInit = 5;
    EXPECT_EQ(dialog.DoModal(), 5);
    EXPECT_EQ(ModalLoops(), 0);  // never shown, no loop
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledAfter) {
    CWnd owner, popup;
    ASSERT_TRUE(MakeWindow(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ASSERT_TRUE(popup.CreateEx(0, kWindowClass, _T("popup"), WS_POPUP | WS_VISIBLE, 400, 300, 80, 60, owner.m_hWnd, nullptr));
    struct Case {
        const char* what;
        bool parent;   // the dialog is given the owner as its parent
        HWND active;   // else the window active when DoModal starts
    };
    for (const Case c : {Case{"parent", true, popup.m_hWnd}, Case{"active window", false, owner.m_hWnd},
                         Case{"active popup's owner", false, popup.m_hWnd}}) {
        ::SetActiveWindow(c.active);
        AskDialog dialog(c.parent ? &owner : nullptr);
        HWND ownerSeen = nullptr;
        BOOL enabledDuring = TRUE;
        WhenModal([&](HWND window, ModalKind) {
            ownerSeen = ::GetWindow(window, GW_OWNER);
            enabledDuring = owner.IsWindowEnabled();
            ClickItem(window, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.what;
        EXPECT_EQ(ownerSeen, owner.m_hWnd) << c.what;
        EXPECT_FALSE(enabledDuring) << c.what;
        EXPECT_TRUE(owner.IsWindowEnabled()) << c.what;
    }
    popup.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(DialogTest, DataExchangeFillsTheControlsAndReadsThemBackOnOk) {
    AskDialog dialog;
    WhenModal([&](HWND window, ModalKind) {
        // What OnInitDialog's UpdateData(FALSE) showed.
        EXPECT_EQ(ItemText(window, IDC_NAME), CString(_T("Ann")));
        EXPECT_EQ(ItemText(window, IDC_COUNT), CString(_T("3")));
        EXPECT_EQ(::IsDlgButtonChecked(window, IDC_LOUD), UINT(BST_CHECKED));
        EXPECT_EQ(::SendDlgItemMessage(window, IDC_CHOICE, CB_GETCURSEL, 0, 0), 1);
        // The person changes every control, then presses OK.
        ::SetDlgItemText(window, IDC_NAME, _T("Bob"));
        ::SetDlgItemText(window, IDC_COUNT, _T(" -12 "));
        ClickItem(window, IDC_LOUD);
        ::SendDlgItemMessage(window, IDC_CHOICE, CB_SETCURSEL, 2, 0);
        ClickItem(window, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, CString(_T("Bob")));
    EXPECT_EQ(dialog.count, -12);
    EXPECT_EQ(dialog.loud, BST_UNCHECKED);
    EXPECT_EQ(dialog.choice, 2);
}

TEST_F(DialogTest, ANumberThatDoesNotParseKeepsTheDialogOpenOnOk) {
    pf::ClearShellLog();
    AskDialog dialog;
    HWND shown = nullptr;
    WhenModal([&](HWND window, ModalKind) {
        shown = window;
        ::SetDlgItemText(window, IDC_COUNT, _T("12x"));
        ClickItem(window, IDOK);  // refused with a message box
    });
    WhenModal([&](HWND, ModalKind kind) {
        EXPECT_EQ(kind, ModalKind::MessageBox);
        pf::user::InjectKeyPress(VK_RETURN);  // the person reads it and closes it
        ClickItem(shown, IDCANCEL);           // the dialog stayed: the person gives up
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.count, 3);
    EXPECT_EQ(pf::MessageBoxCalls().size(), 1u);
}

TEST_F(DialogTest, DdxControlRoutesTheControlsMessagesThroughTheObjectAndKeepsItsClass) {
    AskDialog dialog;
    WhenModal([&](HWND window, ModalKind) {
        HWND frame = ::GetDlgItem(window, IDC_FRAME);
        EXPECT_EQ(CWnd::FromHandlePermanent(frame), &dialog.frame);
        TCHAR className[16] = {};
        ::GetClassName(frame, className, 16);
        EXPECT_EQ(CString(className).CompareNoCase(_T("Button")), 0);
        EXPECT_EQ(::GetWindowLong(frame, GWL_STYLE) & 0xF, BS_GROUPBOX);  // its style bits as they were
        ::SetWindowText(frame, _T("Renamed"));
        EXPECT_EQ(dialog.frame.texts, 1);
        EXPECT_EQ(ItemText(window, IDC_FRAME), CString(_T("Renamed")));  // and the control still did its part
        ClickItem(window, IDC_ANSWER);
    });
    EXPECT_EQ(dialog.DoModal(), 42);  // the click reached the button and its notification the dialog
    EXPECT_EQ(dialog.answer.downs, 1);
    EXPECT_EQ(dialog.answer.m_hWnd, nullptr);
}

TEST_F(DialogTest, ATemplateInMemoryRunsModalAndModeless) {
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(IDD_ASK), RT_DIALOG);
    HRSRC resource = ::FindResource(module, MAKEINTRESOURCE(IDD_ASK), RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    const DWORD size = ::SizeofResource(module, resource);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(::GlobalLock(copy), ::LockResource(::LoadResource(module, resource)), size);
    ::GlobalUnlock(copy);

    AskDialog modal;
    modal.m_lpszTemplateName = nullptr;
    ASSERT_TRUE(modal.InitModalIndirect(copy));
    WhenModal([](HWND window, ModalKind) { ClickItem(window, IDOK); });
    EXPECT_EQ(modal.DoModal(), IDOK);

    AskDialog modeless;
    ASSERT_TRUE(modeless.CreateIndirect(copy));
    EXPECT_EQ(ItemText(modeless.m_hWnd, IDC_NAME), CString(_T("Ann")));  // OnInitDialog ran
    modeless.SetWindowText(_T("Caption \u00e9"));  // text through the dialog's own procedure, in either build
    CString caption;
    modeless.GetWindowText(caption);
    EXPECT_EQ(caption, CString(_T("Caption \u00e9")));
    EXPECT_TRUE(modeless.DestroyWindow());
    ::GlobalFree(copy);
}

TEST_F(DialogTest, AMissingTemplateFailsWithoutAWindow) {
    for (LPCTSTR name : {static_cast<LPCTSTR>(MAKEINTRESOURCE(IDD_MISSING)), static_cast<LPCTSTR>(_T("NO_SUCH_DIALOG"))}) {
        CDialog modal(name);
        EXPECT_EQ(modal.DoModal(), -1);
        CDialog modeless;
        EXPECT_FALSE(modeless.Create(name));
        EXPECT_EQ(modeless.m_hWnd, nullptr);
    }
    CDialog none;
    EXPECT_EQ(none.DoModal(), -1);  // no template at all
    EXPECT_FALSE(none.CreateIndirect(static_cast<const DLGTEMPLATE*>(nullptr)));
    EXPECT_EQ(ModalLoops(), 0);

    CDialog modeless;  // the same object works once it has a template
    ASSERT_TRUE(modeless.Create(IDD_ASK));
    EXPECT_TRUE(::IsWindow(modeless.m_hWnd));
    modeless.DestroyWindow();
}

}  // namespace
