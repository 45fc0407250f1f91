// The property sheet worked as a person works it: tabs clicked (a page may refuse to let go),
// Apply enabled by a page's change, OK applying every page made; the standard buttons as the flags
// ask; the program's callbacks and styles; headers Windows refuses.
#include <string>
#include <vector>

#include "comctl_fixture.h"
#include "dialog_template_builder.h"
#include "pf/user_input.h"
#include "pf/user_modal.h"

namespace comctltest {
namespace {

struct PageNote {
    int page;
    UINT code;
    LPARAM lParam;
};

std::vector<PageNote> g_notes;
// Set by a test to make page 0 answer TRUE to PSN_KILLACTIVE. SetUp resets it, because globals
// outlive each test.
bool g_refuseKill = false;  // page 0 keeps the focus on PSN_KILLACTIVE
bool g_selfSized = false;   // page 1 gives itself a size of its own when it is made

// Page dialog procedure shared by both pages. WM_INITDIALOG stores the page's index in DWLP_USER,
// so each later notification can be tagged with the page that got it. Notifications are answered
// through DWLP_MSGRESULT, because the return value only says whether the message was handled.
INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // At WM_INITDIALOG a page gets its PROPSHEETPAGEW record. SetUp sets that record's lParam
        // to 0 or 1.
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        // Only page 1 resizes itself, and only when a test sets g_selfSized. The 77 by 55 size is
        // checked after the sheet has placed the page.
        if (g_selfSized && GetWindowLongPtrW(hwnd, DWLP_USER) == 1)
            SetWindowPos(hwnd, nullptr, 0, 0, 77, 55, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    // Every other message is left to default dialog handling.
    if (msg != WM_NOTIFY) return FALSE;
    const auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
    const int page = int(GetWindowLongPtrW(hwnd, DWLP_USER));
    g_notes.push_back({page, n->hdr.code, n->lParam});
    // An answer of 0 lets every notification go ahead. TRUE to PSN_KILLACTIVE keeps page 0
    // current, so a tab click then changes nothing.
    LRESULT answer = 0;
    if (n->hdr.code == PSN_KILLACTIVE && page == 0 && g_refuseKill) answer = TRUE;
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, answer);
    return TRUE;
}

// Returns the codes one page received, in arrival order. The result is empty for a page that was
// never created, since only a created page can note anything.
std::vector<UINT> CodesOf(int page) {
    std::vector<UINT> out;
    for (const PageNote& n : g_notes)
        if (n.page == page) out.push_back(n.code);
    return out;
}

// Builds two in-memory page templates and a two-page header parented to the fixture's window. Each
// test adds its own flags to header.dwFlags before calling PropertySheetW.
class PropertySheetTest : public ComctlTest {
protected:
    void SetUp() override {
        ComctlTest::SetUp();
        // The globals persist between tests, so they are reset here before each one.
        g_notes.clear();
        g_refuseKill = false;
        g_selfSized = false;
        // Pages of two sizes; the sheet takes the larger.
        small.Dialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 1, 0, 0, 150, 80, u"Small")
            .Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 60, 14, 100, 0x0080, u"Press");
        // The large page is declared WS_CHILD and the small one WS_POPUP with a caption. The first
        // test checks that both become children of the sheet anyway.
        large.Dialog(WS_CHILD, 0, 0, 0, 210, 120, u"Large");
        for (int i = 0; i < 2; ++i) {
            pages[i].dwSize = sizeof(PROPSHEETPAGEW);
            pages[i].dwFlags = PSP_DLGINDIRECT;
            // pResource points into a builder's byte buffer. That is why small and large are
            // members that live as long as the pages do.
            pages[i].pResource = reinterpret_cast<LPCDLGTEMPLATEW>((i ? large : small).bytes.data());
            pages[i].pfnDlgProc = PageProc;
            pages[i].lParam = i;
        }
        // Only page 1 gets a title, so the tab text check can tell it apart from the template
        // caption "Large".
        pages[1].dwFlags |= PSP_USETITLE;
        pages[1].pszTitle = u"Second";
        header.dwSize = sizeof header;
        // PSH_PROPSHEETPAGE makes ppsp an array of PROPSHEETPAGEW records rather than page
        // handles.
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.hwndParent = parent;
        header.pszCaption = u"Sheet";
        header.nPages = 2;
        header.ppsp = pages;
    }
    void TearDown() override {
        // Clears the modal hook so a hook holding a finished test's locals cannot run later.
        pf::user::SetModalHook(nullptr);
        ComctlTest::TearDown();
    }

    // Clicks the window's screen centre with injected input, so the click passes through hit
    // testing as a user's would.
    static void Click(HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    }
    // TCM_GETITEMRECT gives the tab in the tab control's client coordinates; mapping both corners
    // converts them to screen. For example, an item rect (60,2)-(120,22) on a tab control at
    // screen (310,230) gives a click at (400,242).
    static void ClickTab(HWND sheet, int index) {
        HWND tab = PropSheet_GetTabControlW(sheet);
        RECT r{};
        SendMessageW(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
        pf::user::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, VK_LBUTTON);
    }
    static HWND PropSheet_GetTabControlW(HWND sheet) {
        return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    }
    static HWND Current(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
    // Runs the sheet's keyboard interface over what is queued, as a program's loop does.
    static void PumpSheet(HWND sheet) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The IsWindow check is there because a message dispatched earlier in the loop can end
            // the sheet, as Cancel does. A nonzero PSM_ISDIALOGMESSAGE means the sheet consumed
            // the message (Ctrl+Tab, button keys), so it must not be dispatched again.
            if (IsWindow(sheet) && SendMessageW(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&msg))) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // IsWindowVisible is false for a missing ID as well. The button test therefore checks that
    // hidden buttons exist separately.
    static bool Shown(HWND sheet, int id) { return IsWindowVisible(GetDlgItem(sheet, id)); }
    static bool Enabled(HWND sheet, int id) { return IsWindowEnabled(GetDlgItem(sheet, id)); }

    TemplateBuilder small, large;
    PROPSHEETPAGEW pages[2]{};
    PROPSHEETHEADERW header{};
};

TEST_F(PropertySheetTest, ATabClickChangesThePageUnlessTheCurrentPageRefusesToLetGo) {
    // Modeless, so PropertySheetW returns the sheet's window and the test drives it step by step.
    header.dwFlags |= PSH_MODELESS;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    HWND tab = PropSheet_GetTabControlW(sheet);
    EXPECT_EQ(tab, GetDlgItem(sheet, 0x3020));
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    WCHAR text[32] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 32;
    SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(text), u"Second");  // PSP_USETITLE over the template's caption
    HWND first = Current(sheet);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 0, 0)));
    EXPECT_EQ(GetParent(first), sheet);
    EXPECT_TRUE(GetWindowLongPtrW(first, GWL_STYLE) & WS_CHILD);  // a child whatever its template says
    // At creation only the first page is notified, and only once.
    EXPECT_EQ(CodesOf(0), std::vector<UINT>{UINT(PSN_SETACTIVE)});
    EXPECT_EQ(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0), 0);  // made on its first activation

    g_refuseKill = true;
    // The click sends PSN_KILLACTIVE to page 0. Its TRUE answer keeps page 0 and the tab selection
    // in place, and page 1 is never created, so it has no notes.
    ClickTab(sheet, 1);
    PumpSheet(sheet);
    EXPECT_EQ(Current(sheet), first);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(CodesOf(0).back(), UINT(PSN_KILLACTIVE));
    EXPECT_TRUE(CodesOf(1).empty());

    g_refuseKill = false;
    // With the refusal lifted, the same click creates page 1, activates it and hides page 0.
    ClickTab(sheet, 1);
    PumpSheet(sheet);
    HWND second = Current(sheet);
    ASSERT_NE(second, first);
    EXPECT_EQ(second, reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0)));
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(CodesOf(1), std::vector<UINT>{UINT(PSN_SETACTIVE)});
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_FALSE(IsWindowVisible(first));
    // Every page has the size of the largest.
    RECT a, b;
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);

    // Ctrl+Tab goes round to the first page; PSM_SETCURSEL out of range fails.
    SetForegroundWindow(sheet);
    pf::user::InjectKey(VK_CONTROL, true);
    pf::user::InjectKeyPress(VK_TAB);
    pf::user::InjectKey(VK_CONTROL, false);
    PumpSheet(sheet);
    EXPECT_EQ(Current(sheet), first);
    // Index 5 is past the two pages.
    EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 5, 0));

    // Cancel ends a modeless sheet: PSN_RESET to the pages, then no current page.
    Click(GetDlgItem(sheet, IDCANCEL));
    PumpSheet(sheet);
    EXPECT_EQ(CodesOf(0).back(), UINT(PSN_RESET));
    EXPECT_EQ(CodesOf(1).back(), UINT(PSN_RESET));
    EXPECT_EQ(Current(sheet), nullptr);
    DestroyWindow(sheet);
}

TEST_F(PropertySheetTest, AChangeEnablesApplyAndOkAppliesEveryPageMade) {
    struct Seen {
        // Each field starts at the opposite of its expected value, so a hook that never ran fails
        // the test.
        bool applyShown = false, applyEnabledBefore = true, applyEnabledAfter = false, helpShown = true;
        BOOL parentEnabled = TRUE;
    } seen;
    // PropertySheetW does not return until a modal sheet ends. The checks that need the open sheet
    // therefore run in the hook, which receives the sheet's window; its findings go into seen and
    // are checked after the return.
    pf::user::SetModalHook([&](HWND sheet, pf::user::ModalKind) {
        seen.parentEnabled = IsWindowEnabled(parent);
        seen.applyShown = Shown(sheet, ID_APPLY_NOW);
        seen.helpShown = Shown(sheet, IDHELP);
        seen.applyEnabledBefore = Enabled(sheet, ID_APPLY_NOW);
        // PSM_CHANGED with the current page's window marks that page changed, which is what
        // enables Apply.
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Current(sheet)), 0);
        seen.applyEnabledAfter = Enabled(sheet, ID_APPLY_NOW);
        // Clicking OK ends the modal sheet, and PropertySheetW then returns 1.
        Click(GetDlgItem(sheet, IDOK));
    });
    EXPECT_EQ(PropertySheetW(&header), 1);
    // The owner is disabled while the modal sheet runs and enabled again once it returns.
    EXPECT_FALSE(seen.parentEnabled);
    EXPECT_TRUE(seen.applyShown);
    EXPECT_FALSE(seen.applyEnabledBefore);
    EXPECT_TRUE(seen.applyEnabledAfter);
    EXPECT_FALSE(seen.helpShown);
    // The shown page lets go, then hears PSN_APPLY with lParam TRUE (OK); the page never shown does not.
    const std::vector<UINT> expected{UINT(PSN_SETACTIVE), UINT(PSN_KILLACTIVE), UINT(PSN_APPLY)};
    EXPECT_EQ(CodesOf(0), expected);
    EXPECT_EQ(g_notes.back().lParam, TRUE);
    EXPECT_TRUE(CodesOf(1).empty());
    EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(PropertySheetTest, TheStandardButtonsFollowTheFlags) {
    // shown must be visible, hidden must exist but be invisible, and disabled must be disabled.
    struct Case {
        const char* name;
        DWORD flags;
        std::vector<int> shown, hidden, disabled;
    } cases[] = {
        {"plain", 0, {IDOK, IDCANCEL, ID_APPLY_NOW}, {IDHELP}, {ID_APPLY_NOW}},
        {"help", PSH_HASHELP, {IDOK, IDCANCEL, ID_APPLY_NOW, IDHELP}, {}, {ID_APPLY_NOW}},
        {"no apply", PSH_NOAPPLYNOW, {IDOK, IDCANCEL}, {ID_APPLY_NOW, IDHELP}, {}},
        {"wizard", PSH_WIZARD, {ID_WIZBACK, ID_WIZNEXT, IDCANCEL}, {ID_WIZFINISH, IDHELP, 0x3020}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // dwFlags is rebuilt for each case so one case's flags do not carry into the next. The
        // sheet is modeless so its buttons can be inspected.
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | c.flags;
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_NE(sheet, nullptr);
        for (int id : c.shown) EXPECT_TRUE(Shown(sheet, id)) << id;
        for (int id : c.hidden) {
            EXPECT_NE(GetDlgItem(sheet, id), nullptr) << id;
            EXPECT_FALSE(Shown(sheet, id)) << id;
        }
        for (int id : c.disabled) EXPECT_FALSE(Enabled(sheet, id)) << id;
        if (c.flags & PSH_WIZARD) {
            // The last page offers Finish in place of Next; Next moves on.
            Click(GetDlgItem(sheet, ID_WIZNEXT));
            PumpSheet(sheet);
            EXPECT_EQ(Current(sheet), reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, 1, 0)));
            // Asking for Finish puts it in place of Next, while Back stays enabled.
            SendMessageW(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
            EXPECT_FALSE(Shown(sheet, ID_WIZNEXT));
            EXPECT_TRUE(Shown(sheet, ID_WIZFINISH));
            EXPECT_TRUE(Enabled(sheet, ID_WIZBACK));
        }
        DestroyWindow(sheet);
    }
}

TEST_F(PropertySheetTest, TheCallbackSeesTheTemplateBeforeTheWindowAndTheStylesAreUsedAsGiven) {
    // These are static because the callback is a captureless lambda converted to a function
    // pointer. They are cleared here so each run starts empty.
    static std::vector<UINT> calls;
    static HWND initialized;
    calls.clear();
    initialized = nullptr;
    header.dwFlags |= PSH_MODELESS | PSH_USECALLBACK;
    header.pfnCallback = [](HWND hwnd, UINT msg, LPARAM lParam) -> int {
        calls.push_back(msg);
        if (msg == PSCB_PRECREATE) {
            auto* t = reinterpret_cast<DLGTEMPLATE*>(lParam);
            // At PSCB_PRECREATE the callback rewrites the sheet's template. It leaves out WS_POPUP
            // and clears the extended style, and the checks below expect the sheet to use exactly
            // that.
            t->style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_SETFONT;
            t->dwExtendedStyle = 0;
        }
        if (msg == PSCB_INITIALIZED) initialized = hwnd;
        return 0;
    };
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    // Exactly two callback calls: the template before the window exists, then the created window.
    EXPECT_EQ(calls, (std::vector<UINT>{PSCB_PRECREATE, PSCB_INITIALIZED}));
    EXPECT_EQ(initialized, sheet);
    const DWORD style = DWORD(GetWindowLongPtrW(sheet, GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP), DWORD(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_FALSE(GetWindowLongPtrW(sheet, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    // Pages come and go by message.
    HPROPSHEETPAGE extra = CreatePropertySheetPageW(&pages[1]);
    EXPECT_TRUE(SendMessageW(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(extra)));
    EXPECT_EQ(SendMessageW(PropSheet_GetTabControlW(sheet), TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(extra)), 2);
    // A null handle with index 0 removes page 0, the current one, yet a current page still
    // remains.
    SendMessageW(sheet, PSM_REMOVEPAGE, 0, 0);
    EXPECT_EQ(SendMessageW(PropSheet_GetTabControlW(sheet), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_NE(Current(sheet), nullptr);
    DestroyWindow(sheet);
}

TEST_F(PropertySheetTest, APageFollowsAMovedTabControlAndKeepsASizeItGaveItself) {
    g_selfSized = true;
    header.dwFlags |= PSH_MODELESS;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(sheet, nullptr);
    HWND tab = PropSheet_GetTabControlW(sheet);
    // Converts a window's screen rectangle into the sheet's client coordinates.
    auto placeOf = [sheet](HWND hwnd) {
        RECT r;
        GetWindowRect(hwnd, &r);
        MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT tabBefore = placeOf(tab), pageBefore = placeOf(Current(sheet));
    // A program moves the tab control, then activates the current page again.
    SetWindowPos(tab, nullptr, tabBefore.left + 5, tabBefore.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0));
    const RECT pageAfter = placeOf(Current(sheet));
    EXPECT_EQ(pageAfter.left, pageBefore.left + 5);
    EXPECT_EQ(pageAfter.top, pageBefore.top + 20);
    // The second page sized itself while it was made; the sheet leaves that size alone.
    EXPECT_TRUE(SendMessageW(sheet, PSM_SETCURSEL, 1, 0));
    const RECT second = placeOf(Current(sheet));
    EXPECT_EQ(second.right - second.left, 77);
    EXPECT_EQ(second.bottom - second.top, 55);
    EXPECT_EQ(second.left, pageAfter.left);
    DestroyWindow(sheet);
}

TEST_F(PropertySheetTest, HeadersWindowsRefusesFailWithoutASheet) {
    // Each header is a copy of the fixture's with one field made invalid.
    PROPSHEETHEADERW none = header;
    none.nPages = 0;
    PROPSHEETHEADERW nullPages = header;
    nullPages.ppsp = nullptr;
    PROPSHEETHEADERW small = header;
    small.dwSize = 8;
    PROPSHEETPAGEW badPage = pages[0];
    badPage.dwSize = 4;
    PROPSHEETHEADERW badPages = header;
    badPages.nPages = 1;
    badPages.ppsp = &badPage;
    struct Case {
        const char* name;
        PROPSHEETHEADERW* header;
    } cases[] = {{"no pages", &none}, {"a NULL page array", &nullPages}, {"a short header", &small},
                 {"a short page record", &badPages}, {"no header", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad header fails with -1 when modal. When modeless it returns 0, meaning no sheet
        // window was made.
        EXPECT_EQ(PropertySheetW(c.header), -1);
        if (c.header) {
            // Only the copies with a header are changed; the null case has nothing to flag.
            c.header->dwFlags |= PSH_MODELESS;
            EXPECT_EQ(PropertySheetW(c.header), 0);
        }
    }
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
}

}  // namespace
}  // namespace comctltest
