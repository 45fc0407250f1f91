// PropertySheet: a dialog of its own, built in memory, holding the tab control (0x3020), the
// standard buttons and the page windows. Pages are made on their first activation, as children at
// the tab's display rectangle, sized to the largest page. The sheet talks to its pages with
// WM_NOTIFY (PSN_*) and reads their answers from DWLP_MSGRESULT; programs talk to it with PSM_*.
// A modal sheet runs the dialog manager's modal loop with the sheet's keyboard interface; a
// modeless one is returned to the program, which destroys it once PSM_GETCURRENTPAGEHWND gives
// NULL (after OK or Cancel).
#include <algorithm>
#include <memory>
#include <type_traits>

#include "commctrl.h"
#include "pf/ansi.h"
#include "pf/user_dialog.h"
#include "pf/user_dialog_build.h"
#include "property_sheet_internal.h"
#include "winbase.h"
#include "wingdi.h"

namespace pf::comctl {

namespace {

// Reads a program's PROPSHEETHEADER into a heap Sheet record and builds an in-memory dialog
// template for the sheet, with the tab control and buttons as items, then creates the window,
// which takes over the record in WM_INITDIALOG. SheetProc lays everything out in Build and
// activates the start page. It then turns button clicks, tab notifications and PSM_* messages into
// the Activate, ChangePage, Apply, Cancel and End helpers, which send PSN_* notifications to the
// pages and read their answers. The Sheet record is the state they all share: the page list, the
// current index and the ended, applied, restart and result values. Page handles belong to the
// sheet; they are destroyed in WM_NCDESTROY, or in Run if the window never attached.
constexpr WORD kTabId = 0x3020;
// Id of the etched line between a wizard's pages and its buttons; its template item is added only
// for wizards.
constexpr WORD kWizardLineId = 0x3026;
// PSH_WIZARD97 as older headers gave it; programs built with them still mean a wizard.
constexpr DWORD kOlderWizard97 = 0x00002000;

// One record per sheet window. It is allocated in Read, handed to the window as the WM_INITDIALOG
// parameter and stored in DWLP_USER, and SheetProc deletes it on WM_NCDESTROY.
struct Sheet {
    HWND hwnd = nullptr;
    HWND tab = nullptr;
    bool ansi = false;
    DWORD flags = 0;
    HINSTANCE instance = nullptr;
    std::u16string caption;
    std::vector<HPROPSHEETPAGE> pages;  // owned: destroyed with the sheet
    // Index into pages of the page shown; it is -1 before the first activation and after the
    // current page was removed.
    int current = -1;
    // Start index from nStartPage; WM_INITDIALOG falls back to 0 when it is out of range.
    int start = 0;
    std::u16string startTitle;  // PSH_USEPSTARTPAGE
    PFNPROPSHEETCALLBACK callback = nullptr;
    HICON icon = nullptr;
    SIZE pageSize{};  // of the largest page, in pixels
    RECT pageRect{};  // where the pages go, in the sheet's client coordinates
    // Set by End; from then on PSM_GETCURRENTPAGEHWND answers NULL and PSM_GETRESULT gives result
    // instead of -1.
    bool ended = false;
    bool applied = false;  // some Apply or OK went through
    INT_PTR restart = 0;   // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM asked by a page
    INT_PTR result = 0;    // a modeless sheet's end (PSM_GETRESULT)
    // Points at a local in Run, so that Run can tell whether creation reached WM_INITDIALOG; if it
    // did not, Run still owns the record and frees it.
    bool* attached = nullptr;  // set once the window owns the record (WM_INITDIALOG)

    bool Wizard() const { return flags & (PSH_WIZARD | PSH_WIZARD97 | kOlderWizard97); }
    bool Modeless() const { return flags & PSH_MODELESS; }
    int Count() const { return int(pages.size()); }
};

// Null before WM_INITDIALOG stores the record and after WM_NCDESTROY clears it; SheetProc checks
// for that.
Sheet* SheetOf(HWND hwnd) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(hwnd, DWLP_USER)); }

// A dialog procedure's answer to a message whose result goes through DWLP_MSGRESULT.
INT_PTR Answer(HWND hwnd, LRESULT value) {
    // A dialog procedure returns only a BOOL, so the real result goes in DWLP_MSGRESULT, and TRUE
    // tells the dialog manager to use it.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
    return TRUE;
}

// Sends one PSN_* notification to a page and returns the page's answer. A null or destroyed page
// answers 0, which every caller reads as agreement.
LRESULT Notify(Sheet& s, HWND page, UINT code, LPARAM lParam = 0) {
    if (!page || !IsWindow(page)) return 0;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = s.hwnd;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    // Cleared first, so that a page procedure that returns TRUE without setting an answer yields 0
    // rather than a value left over from an earlier message.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Window of the current page; null when no page is current or the current page has no window yet.
HWND CurrentPage(const Sheet& s) { return s.current >= 0 && s.current < s.Count() ? s.pages[size_t(s.current)]->hwnd : nullptr; }

// A title in the page record wins; otherwise the caption of the page's dialog template is used, or
// an empty string if the template cannot be read.
std::u16string TitleOf(const _PSP& page) {
    if (page.hasTitle) return page.title;
    DialogDescription d;
    return DescribePage(page, &d) ? d.title : std::u16string();
}

// A page's size in pixels, by its own font.
SIZE PageSize(const _PSP& page) {
    DialogDescription d;
    if (!DescribePage(page, &d)) return {0, 0};
    const DialogBaseUnits units = pf::user::BaseUnitsOfTemplate(d);
    // Converts dialog units to pixels: x in quarters and y in eighths of the base units. With base
    // units 8x16, a page of 212x140 units becomes 424x280 pixels.
    return {MulDiv(d.cx, units.cx, 4), MulDiv(d.cy, units.cy, 8)};
}

// Inserts at index, shifting later tabs along, so that tab positions keep matching indices in
// pages.
void InsertTab(Sheet& s, int index, const _PSP& page) {
    std::u16string title = TitleOf(page);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    SendMessageW(s.tab, TCM_INSERTITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

// Where a page goes: the tab control's display rectangle where the tab control is now (a program
// may have moved it since the sheet was laid out); a wizard's pages at the top left.
POINT PageOrigin(const Sheet& s) {
    // Wizards keep their tab control hidden, so their pages use the fixed rectangle that Build
    // stored.
    if (s.Wizard() || !s.tab) return {s.pageRect.left, s.pageRect.top};
    RECT r;
    GetWindowRect(s.tab, &r);
    MapWindowPoints(nullptr, s.hwnd, reinterpret_cast<POINT*>(&r), 2);
    // FALSE turns the tab control's window rectangle into its display area, the part below the tab
    // row.
    SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return {r.left, r.top};
}

// Makes the page's window, hidden, at the page rectangle: a child dialog whatever its template's
// frame, so that it joins the sheet's keyboard interface. It takes the largest page's size unless
// it sized itself while it was being made (in its WM_INITDIALOG).
bool MakePageWindow(Sheet& s, _PSP& page) {
    // A page's window is made once and reused on later activations, as long as it still exists.
    if (page.hwnd && IsWindow(page.hwnd)) return true;
    DialogDescription d;
    if (!DescribePage(page, &d)) return false;
    // The page's own callback can refuse creation by answering zero; then no window is made and
    // activation fails.
    if (!page.Callback(nullptr, PSPCB_CREATE)) return false;
    const DWORD frameBits = DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN | DS_SYSMODAL;
    // Only the low word of dialog-specific styles is kept; the template's window styles are
    // replaced by child styles, so even a popup template becomes a child of the sheet.
    d.style = (d.style & 0xFFFF & ~frameBits) | WS_CHILD | WS_TABSTOP | DS_CONTROL | DS_3DLOOK;
    d.exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_APPWINDOW |
                   WS_EX_TOOLWINDOW);
    d.exStyle |= WS_EX_CONTROLPARENT;
    // The template's position is ignored; the page is placed at PageOrigin once it exists.
    d.x = d.y = 0;
    const DialogBaseUnits units = pf::user::BaseUnitsOfTemplate(d);
    const SIZE natural{MulDiv(d.cx, units.cx, 4), MulDiv(d.cy, units.cy, 8)};
    HWND hwnd = pf::user::CreateDialogFromTemplate(page.instance, d, s.hwnd, page.proc, page.RecordAddress(), page.ansi);
    if (!hwnd) return false;
    page.hwnd = hwnd;
    RECT made;
    GetWindowRect(hwnd, &made);
    // A size that differs from what the template alone gives means the page resized itself while
    // it was made, so SWP_NOSIZE keeps that size.
    const bool sizedItself = made.right - made.left != natural.cx || made.bottom - made.top != natural.cy;
    const POINT at = PageOrigin(s);
    // Created hidden at the page origin; Activate shows it.
    SetWindowPos(hwnd, HWND_TOP, at.x, at.y, s.pageSize.cx, s.pageSize.cy,
                 SWP_NOACTIVATE | SWP_HIDEWINDOW | (sizedItself ? SWP_NOSIZE : 0));
    return true;
}

void SetWizardButtons(Sheet& s, DWORD buttons);

// Shows page `index` in place of the current one, after PSN_SETACTIVE agreed (0). Without a
// window (its template could not be made) or with a refusal the current page stays.
bool Activate(Sheet& s, int index) {
    if (index < 0 || index >= s.Count()) return false;
    _PSP& page = *s.pages[size_t(index)];
    if (!MakePageWindow(s, page)) return false;
    HWND old = CurrentPage(s);
    const int previous = s.current;
    // The current index is set before PSN_SETACTIVE, so a page that asks the sheet for its current
    // page while handling the notification gets itself.
    s.current = index;
    // -1 refuses. The new page's window stays made but hidden, and the old page stays current and
    // shown.
    if (Notify(s, page.hwnd, PSN_SETACTIVE) == -1) {
        s.current = previous;
        return false;
    }
    if (s.tab) SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(index), 0);
    const POINT at = PageOrigin(s);
    // SWP_NOSIZE keeps whatever size MakePageWindow gave the page.
    SetWindowPos(page.hwnd, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The old page is hidden only after the new one is shown; if the same window was activated
    // again, it stays visible.
    if (old && old != page.hwnd) ShowWindow(old, SW_HIDE);
    return true;
}

// A change the person asked for (a tab, Ctrl+Tab, PSM_SETCURSEL): the current page may keep the
// focus by answering PSN_KILLACTIVE with TRUE.
bool ChangePage(Sheet& s, int index) {
    if (index < 0 || index >= s.Count()) return false;
    if (index == s.current) {
        // The current page again: it is placed where the tab control now is.
        const POINT at = PageOrigin(s);
        SetWindowPos(CurrentPage(s), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    // A nonzero PSN_KILLACTIVE answer keeps the current page, and nothing changes.
    if (Notify(s, CurrentPage(s), PSN_KILLACTIVE)) return false;
    const int previous = s.current;
    if (Activate(s, index)) return true;
    // The target page could not be activated, so the tab selection goes back to the page that is
    // still shown.
    if (s.tab && previous >= 0) SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(previous), 0);
    return false;
}

// Apply is enabled while at least one page has a pending change reported by PSM_CHANGED, and
// disabled otherwise.
void EnableApply(Sheet& s) {
    bool any = false;
    for (auto* p : s.pages) any = any || p->changed;
    EnableWindow(GetDlgItem(s.hwnd, ID_APPLY_NOW), any);
}

// Stores the result for PSM_GETRESULT; only a modal sheet calls EndDialog, while a modeless one
// stays until the program destroys it.
void End(Sheet& s, INT_PTR result) {
    s.ended = true;
    s.result = result;
    if (!s.Modeless()) EndDialog(s.hwnd, result);
}

// 0 unless some Apply, OK or Finish went through; then the restart request if there is one, else
// 1. For example, applied with restart set to ID_PSREBOOTSYSTEM gives that value.
INT_PTR Outcome(const Sheet& s) { return s.applied ? (s.restart ? s.restart : 1) : 0; }

// Apply and OK: the current page must let go (PSN_KILLACTIVE), then every page made so far hears
// PSN_APPLY (lParam TRUE for OK); a page answering PSNRET_INVALID* keeps the sheet open.
bool Apply(Sheet& s, bool ok) {
    // A nonzero answer from the current page stops here, before any page hears PSN_APPLY.
    if (Notify(s, CurrentPage(s), PSN_KILLACTIVE)) return false;
    for (int i = 0; i < s.Count(); ++i) {
        HWND page = s.pages[size_t(i)]->hwnd;
        // Pages that were never activated have no window and hear nothing.
        if (!page) continue;
        const LRESULT r = Notify(s, page, PSN_APPLY, ok);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            // PSNRET_INVALID also brings the refusing page forward, while the NOCHANGEPAGE form
            // leaves the current page shown. Later pages hear nothing, and applied and the change
            // flags stay as they were.
            if (r == PSNRET_INVALID) Activate(s, i);
            return false;
        }
    }
    s.applied = true;
    // Change flags are cleared only after every page that has a window accepted, and then Apply is
    // disabled.
    for (auto* p : s.pages) p->changed = false;
    EnableApply(s);
    return true;
}

// closeBox is true when the caption's close box asked; it travels to the pages as PSN_RESET's
// lParam.
void Cancel(Sheet& s, bool closeBox) {
    // A nonzero PSN_QUERYCANCEL answer from the current page keeps the sheet open.
    if (Notify(s, CurrentPage(s), PSN_QUERYCANCEL)) return;
    for (auto* p : s.pages)
        if (p->hwnd) Notify(s, p->hwnd, PSN_RESET, closeBox);
    // A sheet with an earlier successful Apply still ends with a nonzero outcome after Cancel.
    End(s, Outcome(s));
}

// A null window never matches, so pages without a window cannot be found by window.
int IndexOfWindow(const Sheet& s, HWND page) {
    for (int i = 0; i < s.Count(); ++i)
        if (s.pages[size_t(i)]->hwnd == page && page) return i;
    return -1;
}

int IndexOfPage(const Sheet& s, HPROPSHEETPAGE page) {
    auto it = std::find(s.pages.begin(), s.pages.end(), page);
    // Position of the handle in pages; null and unknown handles give -1.
    return it == s.pages.end() || !page ? -1 : int(it - s.pages.begin());
}

int IndexOfId(const Sheet& s, LPARAM id) {
    for (int i = 0; i < s.Count(); ++i) {
        const _PSP& p = *s.pages[size_t(i)];
        // A page's id is its resource template pointer when it has one, else its template id; an
        // id of 0 never matches.
        const LPARAM own = p.resource ? reinterpret_cast<LPARAM>(p.resource) : LPARAM(p.templateId);
        if (own && own == id) return i;
    }
    return -1;
}

// The wizard's next page from PSN_WIZNEXT/PSN_WIZBACK's answer: -1 stays, 0 the neighbour, else
// the page with that template id.
void WizardStep(Sheet& s, UINT code, int step) {
    const LRESULT r = Notify(s, CurrentPage(s), code);
    if (r == -1) return;
    const int target = r ? IndexOfId(s, r) : s.current + step;
    // An id that matches no page, or a neighbour past either end, leaves the current page shown;
    // for example Back on page 0 aims at -1 and does nothing.
    if (target >= 0 && target < s.Count()) Activate(s, target);
}

// Carries out a button id coming from WM_COMMAND or PSM_PRESSBUTTON; ids not listed are ignored.
void Button(Sheet& s, int id) {
    switch (id) {
    case IDOK:
        // OK ends the sheet only when Apply succeeded, so the outcome is then at least 1.
        if (Apply(s, true)) End(s, Outcome(s));
        break;
    case IDCANCEL: Cancel(s, false); break;
    case ID_APPLY_NOW: Apply(s, false); break;
    case IDHELP: Notify(s, CurrentPage(s), PSN_HELP); break;
    case ID_WIZBACK: WizardStep(s, PSN_WIZBACK, -1); break;
    case ID_WIZNEXT: WizardStep(s, PSN_WIZNEXT, +1); break;
    case ID_WIZFINISH:
        // Finish ends the wizard when the page answers 0, counting as applied so the result is
        // nonzero; no PSN_APPLY is sent.
        if (!Notify(s, CurrentPage(s), PSN_WIZFINISH)) {
            s.applied = true;
            End(s, Outcome(s));
        }
        break;
    }
}

// Maps PSWIZB_* bits onto Back, Next and Finish. Next and Finish share one place unless
// PSH_WIZARDHASFINISH shows Finish separately. For example, PSWIZB_BACK|PSWIZB_FINISH without that
// flag hides Next, shows Finish enabled and makes Finish the default.
void SetWizardButtons(Sheet& s, DWORD buttons) {
    HWND back = GetDlgItem(s.hwnd, ID_WIZBACK), next = GetDlgItem(s.hwnd, ID_WIZNEXT),
         finish = GetDlgItem(s.hwnd, ID_WIZFINISH);
    EnableWindow(back, (buttons & PSWIZB_BACK) != 0);
    const bool finishing = buttons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    const bool alwaysFinish = s.flags & PSH_WIZARDHASFINISH;
    ShowWindow(next, finishing && !alwaysFinish ? SW_HIDE : SW_SHOWNA);
    EnableWindow(next, (buttons & PSWIZB_NEXT) != 0);
    ShowWindow(finish, finishing || alwaysFinish ? SW_SHOWNA : SW_HIDE);
    // A permanent Finish stays enabled unless PSWIZB_DISABLEDFINISH is given.
    EnableWindow(finish, (buttons & PSWIZB_FINISH) || (alwaysFinish && !(buttons & PSWIZB_DISABLEDFINISH)));
    // Finish wins over Next as the default; with neither bit, the default button is left as it
    // was.
    const int def = (buttons & PSWIZB_FINISH) ? ID_WIZFINISH : (buttons & PSWIZB_NEXT) ? ID_WIZNEXT : 0;
    if (def) SendMessageW(s.hwnd, DM_SETDEFID, WPARAM(def), 0);
}

// The standard buttons, in their row's order; hidden ones keep no place in the row.
struct Slot {
    int id;
    const char16_t* text;
    bool visible;
    bool enabled;
    bool joined;  // no gap to the button before it (Back and Next)
};

// Left-to-right order, which Build walks backwards from the right edge. Apply starts disabled
// until a page reports a change, and Help exists but is hidden and disabled without PSH_HASHELP.
std::vector<Slot> Slots(const Sheet& s) {
    const bool help = s.flags & PSH_HASHELP;
    if (s.Wizard()) {
        const bool finish = s.flags & PSH_WIZARDHASFINISH;
        return {{ID_WIZBACK, u"< &Back", true, true, false},
                {ID_WIZNEXT, u"&Next >", true, true, true},
                {ID_WIZFINISH, u"Finish", finish, true, false},
                {IDCANCEL, u"Cancel", true, true, false},
                {IDHELP, u"&Help", help, help, false}};
    }
    const bool apply = !(s.flags & PSH_NOAPPLYNOW);
    return {{IDOK, u"OK", true, true, false},
            {IDCANCEL, u"Cancel", true, true, false},
            {ID_APPLY_NOW, u"&Apply", apply, false, false},
            {IDHELP, u"&Help", help, help, false}};
}

// WS_CHILD is always added; the class name is set both as the template's class field and as
// className.
DialogControl Item(DWORD style, WORD id, const char16_t* className, const char16_t* text) {
    DialogControl c;
    c.style = WS_CHILD | style;
    c.cx = c.cy = 10;  // laid out when the sheet knows its pages
    c.id = id;
    c.windowClass.kind = TemplateField::Kind::Text;
    c.windowClass.text = className;
    c.className = className;
    c.title.kind = TemplateField::Kind::Text;
    c.title.text = text;
    return c;
}

// The sheet's own controls are items of its template, so that they exist when the sheet's
// WM_INITDIALOG comes (a program's handler may take them over before the sheet lays them out).
void AddSheetControls(const Sheet& s, DialogDescription& d) {
    // The tab control is made for wizards too, only without WS_VISIBLE, so s.tab and its items
    // exist either way.
    d.controls.push_back(Item(WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS | (s.Wizard() ? 0 : WS_VISIBLE), kTabId,
                              WC_TABCONTROLW, u""));
    for (const Slot& slot : Slots(s))
        d.controls.push_back(Item(WS_TABSTOP | (slot.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                                      (slot.visible ? WS_VISIBLE : 0) | (slot.enabled ? 0 : WS_DISABLED),
                                  WORD(slot.id), u"Button", slot.text));
    if (s.Wizard()) d.controls.push_back(Item(WS_VISIBLE | SS_ETCHEDHORZ, kWizardLineId, u"Static", u""));
}

// The tab control, the pages' place and the buttons, laid out from the largest page; the sheet
// sized to hold them and centred on its owner.
void Build(Sheet& s) {
    const DialogBaseUnits units = pf::user::DialogBaseUnitsOf(s.hwnd);
    // Margins of 7 dialog units, buttons of 50x14 and gaps of 4, in the sheet's own font; base
    // units 8x16 give mx 14, my 14, buttons 100x28 and a gap of 8.
    const int mx = MulDiv(7, units.cx, 4), my = MulDiv(7, units.cy, 8);
    const int bw = MulDiv(50, units.cx, 4), bh = MulDiv(14, units.cy, 8), gap = MulDiv(4, units.cx, 4);
    // The page area takes the largest width and the largest height over all pages, which may come
    // from different pages; an unreadable template counts as 0x0.
    for (auto* p : s.pages) {
        const SIZE size = PageSize(*p);
        s.pageSize.cx = std::max(s.pageSize.cx, size.cx);
        s.pageSize.cy = std::max(s.pageSize.cy, size.cy);
    }
    s.tab = GetDlgItem(s.hwnd, kTabId);
    // Tabs for the pages the sheet starts with; pages added later get their tabs in AddPage.
    for (int i = 0; i < s.Count(); ++i) InsertTab(s, i, *s.pages[size_t(i)]);

    int contentBottom, contentRight;
    if (s.Wizard()) {
        // A wizard's pages fill the top left of the client area with no margin; the hidden tab
        // control covers the same area, and the etched line sits half a margin below it.
        s.pageRect = {0, 0, s.pageSize.cx, s.pageSize.cy};
        SetWindowPos(s.tab, nullptr, 0, 0, s.pageSize.cx, s.pageSize.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(GetDlgItem(s.hwnd, kWizardLineId), nullptr, 0, s.pageSize.cy + my / 2, s.pageSize.cx, 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        contentBottom = s.pageSize.cy + my;
        contentRight = s.pageSize.cx - mx;
    } else {
        // TRUE grows the page size into the tab control's window size, adding the tab row and
        // border; the rectangle is then moved to the top-left margins.
        RECT tab{0, 0, s.pageSize.cx, s.pageSize.cy};
        SendMessageW(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
        OffsetRect(&tab, mx - tab.left, my - tab.top);
        SetWindowPos(s.tab, nullptr, tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        s.pageRect = tab;
        // The display area of the tab control as placed, in client coordinates; PageOrigin
        // recomputes it later from wherever the tab control is then.
        SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&s.pageRect));
        contentBottom = tab.bottom + my;
        contentRight = tab.right;
    }

    // The buttons, right-aligned below the pages.
    const std::vector<Slot> slots = Slots(s);
    // Visible buttons are placed right to left from contentRight. A joined button has no gap to
    // its left neighbour, so Back touches Next; hidden buttons take no space.
    int right = contentRight;
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        if (!it->visible) continue;
        SetWindowPos(GetDlgItem(s.hwnd, it->id), nullptr, right - bw, contentBottom, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
        right -= bw + (it->joined ? 0 : gap);
    }
    if (s.Wizard()) {
        // Finish shares Next's place.
        RECT next;
        GetWindowRect(GetDlgItem(s.hwnd, ID_WIZNEXT), &next);
        MapWindowPoints(nullptr, s.hwnd, reinterpret_cast<POINT*>(&next), 2);
        // Without a permanent Finish, Finish sits exactly on Next, so that SetWizardButtons can
        // swap the two.
        if (!(s.flags & PSH_WIZARDHASFINISH))
            SetWindowPos(GetDlgItem(s.hwnd, ID_WIZFINISH), nullptr, next.left, next.top, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
        // Starting state: Back and Next enabled, and Finish hidden unless PSH_WIZARDHASFINISH is
        // set.
        SetWizardButtons(s, PSWIZB_BACK | PSWIZB_NEXT);
    }

    const DWORD style = DWORD(GetWindowLongPtrW(s.hwnd, GWL_STYLE)), exStyle = DWORD(GetWindowLongPtrW(s.hwnd, GWL_EXSTYLE));
    // Client size is the content plus a right margin (at least the page width for a wizard), and a
    // bottom margin under the buttons; AdjustWindowRectEx adds the caption and frame.
    RECT frame{0, 0, std::max(contentRight + mx, int(s.pageSize.cx)), contentBottom + bh + my};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = GetWindow(s.hwnd, GW_OWNER);
    // Centred on a visible, non-minimized owner, otherwise on the primary screen, with x and y
    // clamped at 0.
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
    const int x = std::max(0, around.left + (around.right - around.left - width) / 2);
    const int y = std::max(0, around.top + (around.bottom - around.top - height) / 2);
    SetWindowPos(s.hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs for each message of the modal loop, and for a modeless sheet whenever the program sends
// PSM_ISDIALOGMESSAGE. Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp inside the sheet
// cycle through the tabs; everything else, and these keys in a wizard, go to the dialog manager.
bool KeyboardInterface(Sheet& s, MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && s.Count() > 0 &&
        (msg->hwnd == s.hwnd || IsChild(s.hwnd, msg->hwnd))) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        int step = 0;
        if (msg->wParam == VK_TAB) step = shift ? -1 : 1;
        else if (msg->wParam == VK_NEXT) step = 1;
        else if (msg->wParam == VK_PRIOR) step = -1;
        if (step && !s.Wizard()) {
            // Adding Count before the modulo keeps the index from going negative: on page 0 of 3
            // with step -1, (0 - 1 + 3) % 3 = 2.
            ChangePage(s, (s.current + step + s.Count()) % s.Count());
            return true;
        }
    }
    return s.ansi ? IsDialogMessageA(s.hwnd, msg) : IsDialogMessageW(s.hwnd, msg);
}

std::u16string TextArgument(const Sheet& s, LPARAM text) {
    // A value with zero high bits is a string resource id in the sheet's instance; LoadStringW
    // with a zero buffer length returns a pointer to the resource text and its length.
    if ((ULONG_PTR(text) >> 16) == 0) {
        const char16_t* p = nullptr;
        const int n = LoadStringW(s.instance, UINT(text), reinterpret_cast<LPWSTR>(&p), 0);
        return n > 0 && p ? std::u16string(p, size_t(n)) : std::u16string();
    }
    return s.ansi ? AnsiToWide(reinterpret_cast<LPCSTR>(text)) : std::u16string(reinterpret_cast<LPCWSTR>(text));
}

void SetTitle(Sheet& s, DWORD style, const std::u16string& text) {
    // PSH_PROPTITLE, passed in wParam, appends " Properties" to the caption.
    const std::u16string title = (style & PSH_PROPTITLE) ? text + u" Properties" : text;
    SetWindowTextW(s.hwnd, title.c_str());
}

// index is clamped to 0..Count, so out-of-range positions prepend or append. The current index
// moves up when the new page lands at or before it, and a sheet with no current page tries to
// activate page 0.
bool AddPage(Sheet& s, int index, HPROPSHEETPAGE page) {
    if (!page) return false;
    index = std::clamp(index, 0, s.Count());
    s.pages.insert(s.pages.begin() + index, page);
    if (s.current >= index) ++s.current;
    InsertTab(s, index, *page);
    if (s.current < 0) Activate(s, 0);
    return true;
}

void RemovePage(Sheet& s, int index) {
    if (index < 0 || index >= s.Count()) return;
    HPROPSHEETPAGE page = s.pages[size_t(index)];
    const bool wasCurrent = index == s.current;
    s.pages.erase(s.pages.begin() + index);
    // The tab item goes too, so that tab positions keep matching indices.
    SendMessageW(s.tab, TCM_DELETEITEM, WPARAM(index), 0);
    // Removing the current page activates the page now at its position, or the new last one;
    // removing index 2 of 3 activates index 1.
    if (wasCurrent) {
        s.current = -1;
        if (s.Count()) Activate(s, std::min(index, s.Count() - 1));
    } else if (s.current > index) {
        --s.current;
        SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(s.current), 0);
    }
    // The handle is destroyed only after the sheet stops referring to it and its tab and current
    // index are updated.
    DestroyPropertySheetPage(page);
    EnableApply(s);
}

// WM_INITDIALOG attaches the record; every later message uses it until WM_NCDESTROY frees it.
INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Sheet* sp = SheetOf(hwnd);
    if (msg == WM_INITDIALOG) {
        sp = reinterpret_cast<Sheet*>(lParam);
        // Stored first, so that messages sent while building and activating find the record.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        sp->hwnd = hwnd;
        // Tells Run that the window now owns the record; the pointer is dropped because it points
        // into Run's stack frame.
        if (sp->attached) *sp->attached = true;
        sp->attached = nullptr;
        Build(*sp);
        if (sp->icon) {
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(sp->icon));
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(sp->icon));
        }
        int start = sp->start;
        // A start title overrides nStartPage; with several equal titles, the last match wins.
        if (!sp->startTitle.empty())
            for (int i = 0; i < sp->Count(); ++i)
                if (TitleOf(*sp->pages[size_t(i)]) == sp->startTitle) start = i;
        if (start < 0 || start >= sp->Count()) start = 0;
        // If the start page refuses or cannot be made, each page is tried in order until one
        // becomes current.
        if (!Activate(*sp, start))
            for (int i = 0; i < sp->Count() && sp->current < 0; ++i) Activate(*sp, i);
        if (sp->callback) sp->callback(hwnd, PSCB_INITIALIZED, 0);
        // Focus goes to the tab control for a normal sheet and to the first tab-stop control for a
        // wizard; FALSE tells the dialog manager not to set focus itself.
        SetFocus(sp->Wizard() ? GetNextDlgTabItem(hwnd, nullptr, FALSE) : sp->tab);
        return FALSE;
    }
    // Messages before WM_INITDIALOG or after WM_NCDESTROY find no record and get default handling.
    if (!sp) return FALSE;
    Sheet& s = *sp;
    switch (msg) {
    case WM_COMMAND:
        // lParam 0 comes from a menu or an accelerator and is handled like a click; other
        // notifications are consumed.
        if (HIWORD(wParam) == BN_CLICKED || lParam == 0) Button(s, LOWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            Cancel(s, true);
            // The close box takes the Cancel path with closeBox true, and the default close is not
            // run.
            return Answer(hwnd, 0);
        }
        return FALSE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // Only the sheet's own tab control is handled; other notifications pass on.
        if (!hdr || hdr->hwndFrom != s.tab) return FALSE;
        // Answering TRUE to TCN_SELCHANGING stops the tab control from moving its selection while
        // the current page holds on.
        if (hdr->code == TCN_SELCHANGING) return Answer(hwnd, Notify(s, CurrentPage(s), PSN_KILLACTIVE) ? TRUE : FALSE);
        if (hdr->code == TCN_SELCHANGE) {
            const int index = int(SendMessageW(s.tab, TCM_GETCURSEL, 0, 0));
            const int previous = s.current;
            // If the chosen page refuses activation, the tab selection goes back to the page still
            // shown.
            if (!Activate(s, index) && previous >= 0) SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(previous), 0);
            return Answer(hwnd, 0);
        }
        return FALSE;
    }
    case PSM_SETCURSEL: {
        // A page handle in lParam takes precedence over the index in wParam.
        int index = lParam ? IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : int(wParam);
        return Answer(hwnd, ChangePage(s, index));
    }
    case PSM_SETCURSELID: return Answer(hwnd, ChangePage(s, IndexOfId(s, lParam)));
    case PSM_ADDPAGE: return Answer(hwnd, AddPage(s, s.Count(), reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INSERTPAGE: {
        // wParam below 0x10000 is the index to insert at. Otherwise it is a page handle and the
        // new page goes after it; an unknown handle gives -1 + 1 = 0, the front.
        int index = (wParam >> 16) == 0 ? int(wParam) : IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(wParam)) + 1;
        return Answer(hwnd, AddPage(s, index, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    }
    case PSM_REMOVEPAGE: {
        const int index = lParam ? IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : int(wParam);
        RemovePage(s, index);
        return Answer(hwnd, 0);
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
        // wParam names the page window; an unknown window changes no flag, but Apply's state is
        // refreshed anyway.
        const int index = IndexOfWindow(s, reinterpret_cast<HWND>(wParam));
        if (index >= 0) s.pages[size_t(index)]->changed = msg == PSM_CHANGED;
        EnableApply(s);
        return Answer(hwnd, 0);
    }
    case PSM_APPLY: return Answer(hwnd, Apply(s, false));
    case PSM_CANCELTOCLOSE:
        EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
        SetDlgItemTextW(hwnd, IDOK, u"Close");
        return Answer(hwnd, 0);
    case PSM_QUERYSIBLINGS:
        // Forwarded to each page that has a window, in order; the first nonzero answer stops the
        // walk and is returned.
        for (auto* p : s.pages)
            if (p->hwnd)
                if (LRESULT r = SendMessageW(p->hwnd, PSM_QUERYSIBLINGS, wParam, lParam)) return Answer(hwnd, r);
        return Answer(hwnd, 0);
    // Recorded as bits; Outcome returns them only after some apply went through.
    case PSM_RESTARTWINDOWS: s.restart |= ID_PSRESTARTWINDOWS; return Answer(hwnd, 0);
    case PSM_REBOOTSYSTEM: s.restart |= ID_PSREBOOTSYSTEM; return Answer(hwnd, 0);
    case PSM_SETTITLEW:
    case PSM_SETTITLEA: {
        const bool ansi = s.ansi;
        // The character set is switched for this one call, so that TextArgument reads lParam as
        // the message's kind of string, and then restored.
        s.ansi = msg == PSM_SETTITLEA;
        SetTitle(s, DWORD(wParam), TextArgument(s, lParam));
        s.ansi = ansi;
        return Answer(hwnd, 0);
    }
    case PSM_SETWIZBUTTONS: SetWizardButtons(s, DWORD(lParam)); return Answer(hwnd, 0);
    case PSM_SETFINISHTEXTW:
    case PSM_SETFINISHTEXTA: {
        const bool ansi = s.ansi;
        s.ansi = msg == PSM_SETFINISHTEXTA;
        SetDlgItemTextW(hwnd, ID_WIZFINISH, TextArgument(s, lParam).c_str());
        s.ansi = ansi;
        // Setting the Finish text leaves only Finish visible and enabled, hiding Back and Next.
        ShowWindow(GetDlgItem(hwnd, ID_WIZBACK), SW_HIDE);
        ShowWindow(GetDlgItem(hwnd, ID_WIZNEXT), SW_HIDE);
        ShowWindow(GetDlgItem(hwnd, ID_WIZFINISH), SW_SHOWNA);
        EnableWindow(GetDlgItem(hwnd, ID_WIZFINISH), TRUE);
        return Answer(hwnd, 0);
    }
    case PSM_PRESSBUTTON: {
        static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
        // wParam indexes ids; a button that is missing or disabled is not pressed.
        if (wParam <= PSBTN_MAX) {
            HWND b = GetDlgItem(hwnd, ids[wParam]);
            if (b && IsWindowEnabled(b)) Button(s, ids[wParam]);
        }
        return Answer(hwnd, 0);
    }
    case PSM_GETTABCONTROL: return Answer(hwnd, reinterpret_cast<LRESULT>(s.tab));
    case PSM_ISDIALOGMESSAGE: return Answer(hwnd, KeyboardInterface(s, reinterpret_cast<MSG*>(lParam)));
    case PSM_GETCURRENTPAGEHWND: return Answer(hwnd, s.ended ? 0 : reinterpret_cast<LRESULT>(CurrentPage(s)));
    case PSM_HWNDTOINDEX: return Answer(hwnd, IndexOfWindow(s, reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOHWND:
        return Answer(hwnd, int(wParam) < s.Count() ? reinterpret_cast<LRESULT>(s.pages[wParam]->hwnd) : 0);
    case PSM_PAGETOINDEX: return Answer(hwnd, IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INDEXTOPAGE: return Answer(hwnd, int(wParam) < s.Count() ? reinterpret_cast<LRESULT>(s.pages[wParam]) : 0);
    case PSM_IDTOINDEX: return Answer(hwnd, IndexOfId(s, lParam));
    case PSM_INDEXTOID: {
        if (int(wParam) >= s.Count()) return Answer(hwnd, 0);
        const _PSP& p = *s.pages[wParam];
        return Answer(hwnd, p.resource ? reinterpret_cast<LRESULT>(p.resource) : LRESULT(p.templateId));
    }
    // -1 while the sheet is open; after End, the value End stored.
    case PSM_GETRESULT: return Answer(hwnd, s.ended ? s.result : -1);
    case WM_NCDESTROY: {
        // The record is unhooked first, so no message reaches it after the delete below.
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        for (auto* p : s.pages) {
            p->hwnd = nullptr;  // gone with the sheet
            DestroyPropertySheetPage(p);
        }
        delete sp;
        return FALSE;
    }
    }
    return FALSE;
}

// The header as the sheet keeps it, whichever character set it came in.
template <typename Header, typename PageRecord>
std::unique_ptr<Sheet> Read(const Header* h, bool ansi) {
    // The header must reach at least hbmWatermark, name one page or more and give a page array;
    // phpage shares its storage with ppsp, so the check covers both forms.
    if (!h || h->dwSize < offsetof(Header, hbmWatermark) || !h->nPages || !h->phpage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto s = std::make_unique<Sheet>();
    s->ansi = ansi;
    s->flags = h->dwFlags;
    s->instance = h->hInstance;
    // Turns a caption or start-page field into UTF-16: null gives an empty string, an integer
    // resource id loads the string from hInstance, and ANSI text is converted.
    auto text = [&](auto p) -> std::u16string {
        if (!p) return {};
        if (IS_INTRESOURCE(p)) {
            const char16_t* r = nullptr;
            const int n = LoadStringW(h->hInstance, UINT(reinterpret_cast<ULONG_PTR>(p)), reinterpret_cast<LPWSTR>(&r), 0);
            return n > 0 && r ? std::u16string(r, size_t(n)) : std::u16string();
        }
        if constexpr (std::is_same_v<decltype(p), LPCSTR>) return AnsiToWide(p);
        else return std::u16string(p);
    };
    s->caption = text(h->pszCaption);
    if (h->dwFlags & PSH_USECALLBACK) s->callback = h->pfnCallback;
    if (h->dwFlags & PSH_USEPSTARTPAGE) s->startTitle = text(h->pStartPage);
    else s->start = int(h->nStartPage);
    if (h->dwFlags & PSH_USEHICON) s->icon = h->hIcon;
    else if (h->dwFlags & PSH_USEICONID) s->icon = ansi ? LoadIconA(h->hInstance, reinterpret_cast<LPCSTR>(h->pszIcon))
                                                       : LoadIconW(h->hInstance, reinterpret_cast<LPCWSTR>(h->pszIcon));
    if (h->dwFlags & PSH_PROPSHEETPAGE) {
        // The records follow each other by their own sizes.
        auto* at = reinterpret_cast<const BYTE*>(h->ppsp);
        for (UINT i = 0; i < h->nPages; ++i) {
            auto* record = reinterpret_cast<const PageRecord*>(at);
            HPROPSHEETPAGE page;
            if constexpr (std::is_same_v<PageRecord, PROPSHEETPAGEA>) page = CreatePropertySheetPageA(record);
            else page = CreatePropertySheetPageW(record);
            // A page that cannot be made ends the list there; pages made before it are kept.
            if (!page) break;
            s->pages.push_back(page);
            // Steps by the record's own dwSize, so records larger than PROPSHEETPAGE are still
            // walked correctly.
            at += record->dwSize;
        }
    } else {
        for (UINT i = 0; i < h->nPages; ++i)
            if (h->phpage[i]) s->pages.push_back(h->phpage[i]);
    }
    // With no usable page at all, the whole call fails.
    if (s->pages.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return s;
}

// The sheet's own template: a captioned popup with the system menu in the dialog font; the
// program's PSCB_PRECREATE callback may change its styles before the window is made.
std::vector<BYTE> SheetTemplate(const Sheet& s) {
    // Writes a DLGTEMPLATE as little-endian words: style, extended style, item count, x, y, cx and
    // cy, then an empty menu, class and title, and the font size and name that DS_SETFONT needs.
    std::vector<BYTE> bytes;
    auto word = [&](WORD w) {
        bytes.push_back(BYTE(w));
        bytes.push_back(BYTE(w >> 8));
    };
    auto dword = [&](DWORD d) {
        word(WORD(d));
        word(WORD(d >> 16));
    };
    auto text = [&](const std::u16string& t) {
        for (char16_t c : t) word(c);
        word(0);
    };
    DWORD style = DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | DS_CONTEXTHELP | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (s.Modeless()) style |= WS_VISIBLE;
    dword(style);
    dword(0);
    word(0);  // no items
    // Position and size are zero; Build sizes and centres the window later.
    for (int i = 0; i < 4; ++i) word(0);
    word(0);  // no menu
    word(0);  // the dialog class
    text(u"");
    word(8);
    text(u"MS Shell Dlg");
    return bytes;
}

INT_PTR Run(std::unique_ptr<Sheet> sheet, HWND parent) {
    if (!sheet) return -1;
    const bool modeless = sheet->Modeless();
    std::vector<BYTE> bytes = SheetTemplate(*sheet);
    // PSCB_PRECREATE sees the template bytes before they are parsed, so style changes made there
    // take effect.
    if (sheet->callback) sheet->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(bytes.data()));
    DialogDescription d;
    if (!pf::user::DescribeDialogTemplate(bytes.data(), &d)) return modeless ? 0 : -1;
    // Title and controls are set on the parsed description after the callback, so the caption and
    // items do not come from the bytes.
    d.title = sheet->caption;
    if (sheet->flags & PSH_PROPTITLE) d.title += u" Properties";
    AddSheetControls(*sheet, d);
    bool attached = false;
    sheet->attached = &attached;
    Sheet* s = sheet.release();  // the window owns it from WM_INITDIALOG on
    HWND hwnd = pf::user::CreateDialogFromTemplate(s->instance, d, parent, SheetProc, reinterpret_cast<LPARAM>(s), s->ansi);
    // WM_INITDIALOG never ran, so the record was never handed over; it and its pages are freed
    // here.
    if (!attached) {
        for (auto* p : s->pages) DestroyPropertySheetPage(p);
        delete s;
    }
    // Failure gives 0 for a modeless sheet and -1 for a modal one.
    if (!hwnd) return modeless ? 0 : -1;
    if (modeless) return reinterpret_cast<INT_PTR>(hwnd);
    // Each message of the modal loop goes through KeyboardInterface by way of PSM_ISDIALOGMESSAGE;
    // a nonzero answer means it was handled there.
    return pf::user::RunDialogModalLoop(hwnd, pf::user::ModalKind::Dialog, [hwnd](MSG& m) {
        return SendMessageW(hwnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&m)) != 0;
    });
}

}  // namespace

}  // namespace pf::comctl

extern "C" {

// A rejected header gives 0 for a modeless request and -1 otherwise, the same values Run gives on
// failure.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
    auto sheet = pf::comctl::Read<PROPSHEETHEADERW, PROPSHEETPAGEW>(header, false);
    if (!sheet) return header && (header->dwFlags & PSH_MODELESS) ? 0 : -1;
    return pf::comctl::Run(std::move(sheet), header->hwndParent);
}

// Pages are made with CreatePropertySheetPageA and header strings converted to UTF-16; the sheet
// keeps ansi for IsDialogMessageA and for creating its window.
INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
    auto sheet = pf::comctl::Read<PROPSHEETHEADERA, PROPSHEETPAGEA>(header, true);
    if (!sheet) return header && (header->dwFlags & PSH_MODELESS) ? 0 : -1;
    return pf::comctl::Run(std::move(sheet), header->hwndParent);
}

}  // extern "C"
