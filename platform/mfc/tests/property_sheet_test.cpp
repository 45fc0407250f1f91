// The framework's property sheet worked as a person works it: a modeless sheet's own layout, the
// page's answer to PSN_KILLACTIVE given by its OnNotify (its default handling never reached), and
// a modal sheet whose OK applies the changed page.
#include <cstdlib>

#include "afxdlgs.h"
#include "dialog_template_builder.h"
#include "ui_fixture.h"

namespace mfcuitest {
namespace {

// A page built from an in-memory template. It counts each override's calls so the tests can see
// which of them the sheet reached.
class ProbePage : public CPropertyPage {
public:
    // pResource points into bytes without copying, so bytes must outlive the page. The tests pass
    // the fixture's builders, which do.
    ProbePage(const std::vector<BYTE>& bytes, LPCTSTR title) {
        m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
        m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
        m_psp.pszTitle = title;
    }
    BOOL OnInitDialog() override {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override {
        ++setActive;
        return CPropertyPage::OnSetActive();
    }
    // The base is not called, so allowLeave alone decides whether the sheet may leave this page.
    BOOL OnKillActive() override {
        ++killActive;
        return allowLeave;
    }
    BOOL OnApply() override {
        ++applied;
        return CPropertyPage::OnApply();
    }
    // Counts the call without calling the base.
    void OnOK() override { ++oks; }
    // As a skinned page answers it by default: 1 would refuse every change of page.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Counts every PSN_KILLACTIVE that falls through to default handling. The tests expect
        // zero, which shows the page's own notify handling answered it.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_KILLACTIVE) {
            ++defaultReached;
            return 1;
        }
        return CPropertyPage::DefWindowProc(message, wParam, lParam);
    }

    BOOL allowLeave = TRUE;
    int inits = 0, setActive = 0, killActive = 0, applied = 0, oks = 0, defaultReached = 0;
};

class PropertySheetTest : public UiTest {
protected:
    // Both templates are rebuilt for each test. The small one holds one visible tab-stop child
    // with id 100, and the large one has no items.
    void SetUp() override {
        UiTest::SetUp();
        small.Dialog(WS_CHILD, 1, 0, 0, 160, 90, u"Small").Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8, 8, 60, 14, 100, 0x0080, u"Press");
        large.Dialog(WS_CHILD, 0, 0, 0, 200, 110, u"Large");
    }
    static void Pump() {
        MSG msg;
        // Drains the queue without waiting. A message the pre-translate walk handles is not
        // dispatched again.
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    static void ClickTab(CPropertySheet& sheet, int index) {
        HWND tab = sheet.GetTabControl()->m_hWnd;
        RECT r{};
        ::SendMessage(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        ::MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
        // Pumps so that the click and the notifications it causes are handled before the test
        // checks anything.
        Pump();
    }

    // These are members, so their bytes live as long as the pages that point at them.
    TemplateBuilder small, large;
};

TEST_F(PropertySheetTest, AModelessSheetKeepsItsStylesLosesItsButtonBandAndIsCentred) {
    ProbePage first(small.bytes, _T("First")), second(large.bytes, _T("Second"));
    CPropertySheet sheet(_T("Mixer"));
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create(nullptr, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0));
    HWND hWnd = sheet.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &sheet);
    // WS_POPUP is in the mask but not in the expected value, so the sheet must not have been made
    // a popup.
    EXPECT_EQ(sheet.GetStyle() & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP),
              DWORD(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_FALSE(sheet.GetExStyle() & WS_EX_DLGMODALFRAME);
    // In a modeless sheet each standard button is present but both hidden and disabled.
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}) {
        HWND button = ::GetDlgItem(hWnd, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(::IsWindowVisible(button)) << id;
        EXPECT_FALSE(::IsWindowEnabled(button)) << id;
    }
    // The window ends where the OK button's top was; then it is centred on the screen.
    RECT window, ok;
    ::GetWindowRect(hWnd, &window);
    ::GetWindowRect(::GetDlgItem(hWnd, IDOK), &ok);
    // The band that held the buttons is cut off: the window's bottom edge sits at the OK button's
    // top.
    EXPECT_EQ(window.bottom, ok.top);
    // Centred within one pixel, to allow for halving odd sizes.
    EXPECT_LE(std::abs((window.left + window.right) / 2 - ::GetSystemMetrics(SM_CXSCREEN) / 2), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) / 2 - ::GetSystemMetrics(SM_CYSCREEN) / 2), 1);
    // The first page is made and bound; the second waits for its activation.
    EXPECT_EQ(first.inits, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(first.m_hWnd), &first);
    EXPECT_EQ(::GetParent(first.m_hWnd), hWnd);
    // The second page has no window until it is first activated.
    EXPECT_EQ(second.m_hWnd, nullptr);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(1), &second);
    EXPECT_EQ(sheet.GetActivePage(), &first);

    sheet.EndDialog(IDOK);  // a modeless sheet goes
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    // So does one closed from its system menu.
    ASSERT_TRUE(sheet.Create());
    hWnd = sheet.m_hWnd;
    ::SendMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST_F(PropertySheetTest, TheFrameworkPageAnswersKillActiveItselfSoATabClickFollowsOnKillActive) {
    ProbePage first(small.bytes, _T("First")), second(large.bytes, _T("Second"));
    CPropertySheet sheet(_T("Mixer"));
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    ASSERT_TRUE(sheet.Create());
    ::SetForegroundWindow(sheet.m_hWnd);
    first.allowLeave = FALSE;
    // With leaving refused, the tab change is turned down by OnKillActive alone: the index stays 0
    // and the second page is never activated.
    ClickTab(sheet, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(first.killActive, 1);
    EXPECT_EQ(second.setActive, 0);
    first.allowLeave = TRUE;
    ClickTab(sheet, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(second.inits, 1);
    EXPECT_EQ(second.setActive, 1);
    // Default handling would have answered 1 and refused even the allowed second click.
    EXPECT_EQ(first.defaultReached + second.defaultReached, 0);
    // Switching from code activates the first page again. This is its second OnSetActive, after
    // the one at creation.
    EXPECT_TRUE(sheet.SetActivePage(&first));
    EXPECT_EQ(sheet.GetActivePage(), &first);
    EXPECT_EQ(first.setActive, 2);
    sheet.DestroyWindow();
}

TEST_F(PropertySheetTest, AModalSheetAppliesTheChangedPageOnOkAndCancelsOnEsc) {
    ProbePage first(small.bytes, _T("First")), second(large.bytes, _T("Second"));
    CWnd owner;
    ASSERT_TRUE(MakeWindow(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    CPropertySheet sheet(_T("Settings"), &owner);
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    // Each field starts at the opposite of its expected value, so every check fails if the
    // callback never ran.
    struct Seen {
        BOOL ownerEnabled = TRUE, applyBefore = TRUE, applyAfter = FALSE, okShown = FALSE;
    } seen;
    WhenModal([&](HWND hWnd, pf::user::ModalKind) {
        seen.ownerEnabled = owner.IsWindowEnabled();
        seen.okShown = ::IsWindowVisible(::GetDlgItem(hWnd, IDOK));
        seen.applyBefore = ::IsWindowEnabled(::GetDlgItem(hWnd, ID_APPLY_NOW));
        // Marking the page changed is what enables Apply, which was disabled before.
        first.SetModified();
        seen.applyAfter = ::IsWindowEnabled(::GetDlgItem(hWnd, ID_APPLY_NOW));
        ClickItem(hWnd, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.okShown);
    EXPECT_FALSE(seen.applyBefore);
    EXPECT_TRUE(seen.applyAfter);
    // OK applies only the first page, the one marked changed, and then calls its OnOK.
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(second.applied, 0);  // never made
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_TRUE(owner.IsWindowEnabled());

    // The same sheet runs modal twice more. Escape and a posted system-menu close both end it with
    // IDCANCEL.
    WhenModal([](HWND, pf::user::ModalKind) { pf::user::InjectKeyPress(VK_ESCAPE); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    WhenModal([](HWND hWnd, pf::user::ModalKind) { ::PostMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Three modal loops, one for each DoModal.
    EXPECT_EQ(ModalLoops(), 3);
    owner.DestroyWindow();
}

}  // namespace
}  // namespace mfcuitest
