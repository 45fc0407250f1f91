// Dialogs from templates in memory and in the program's resources: layout from the base units,
// the styles the dialog manager adds, WM_INITDIALOG and its focus, the modal loop with its owner
// disabled and enabled again, and templates or controls that cannot be made.
#include "dialog_fixture.h"
#include "dialog_resources/dialog_ids.h"

namespace usertest {
namespace {

// A template's bytes in a fixed memory block of exactly their size.
struct TemplateBlock {
    // With GMEM_FIXED the returned handle is itself the block's address, so get() can cast it
    // straight to a template pointer.
    explicit TemplateBlock(const std::vector<BYTE>& bytes) : block(GlobalAlloc(GMEM_FIXED, bytes.size())) {
        std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(block));
    }
    // In the loops below each block is freed at the end of its iteration, after its dialog has
    // already been destroyed.
    ~TemplateBlock() { GlobalFree(block); }
    LPCDLGTEMPLATEW get() const { return static_cast<LPCDLGTEMPLATEW>(block); }
    HGLOBAL block;
};

// What ProbeProc saw in WM_INITDIALOG: wParam is the control proposed for the focus, and lParam is
// the creation parameter.
struct InitRecord {
    HWND firstTabStop = nullptr;
    LPARAM param = 0;
};
InitRecord g_init;

// Returns TRUE on WM_INITDIALOG so the proposed control gets the focus. OK ends the dialog with
// result 7, and EndDialog's nonzero return marks the message as handled.
INT_PTR ProbeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        g_init = {reinterpret_cast<HWND>(wParam), lParam};
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) return EndDialog(dialog, 7);
    return FALSE;
}

TEST_F(DialogTest, AnInMemoryTemplateLaysOutItsControlsFromItsBaseUnits) {
    // Runs the same layout twice, once on the system font's base units and once on the template's
    // font.
    for (bool withFont : {false, true}) {
        SCOPED_TRACE(withFont ? "DS_SETFONT" : "system font");
        TheSpy().Clear();
        TemplateBuilder t;
        // Two items; the dialog is 120 by 60 dialog units. With DS_SETFONT the header goes on with
        // a point size of 8 and a face name right after the title.
        t.Dialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME | (withFont ? DS_SETFONT : 0), 2, 10, 10, 120, 60, u"Layout");
        if (withFont) t.Word(8).Text(u"MS Shell Dlg");
        t.NamedItem(WS_CHILD | WS_TABSTOP, 7, 41, 40, 14, IDOK, u"TestButton", u"OK")
            .NamedItem(WS_CHILD, 60, 7, 50, 30, 1000, u"Spy", u"");
        TemplateBlock block(t.bytes);
        HWND dialog = CreateDialogIndirectParamW(nullptr, block.get(), nullptr, ProbeProc, 0);
        ASSERT_NE(dialog, nullptr);

        const pf::DialogBaseUnits units = pf::user::DialogBaseUnitsOf(dialog);
        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        if (withFont) {
            // The units of the font: its 52 letters' average width, rounded, and its height.
            ASSERT_NE(font, nullptr);
            HDC dc = CreateCompatibleDC(nullptr);
            SelectObject(dc, font);
            SIZE letters;
            TEXTMETRICW tm;
            GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
            GetTextMetricsW(dc, &tm);
            DeleteDC(dc);
            // Example: letters 338 pixels wide gives 338/26 = 13, then (13+1)/2 = 7, which is 6.5
            // rounded up. 312 gives 12, then 6.
            EXPECT_EQ(units.cx, (letters.cx / 26 + 1) / 2);
            EXPECT_EQ(units.cy, tm.tmHeight);
            auto fonts = TheSpy().Of(WM_SETFONT);
            // Exactly one WM_SETFONT was recorded, and it carries the dialog's own font.
            ASSERT_EQ(fonts.size(), 1u);
            EXPECT_EQ(fonts[0].wParam, reinterpret_cast<WPARAM>(font));
        } else {
            // Without DS_SETFONT the dialog reports no font and uses the system base units.
            EXPECT_EQ(font, nullptr);
            EXPECT_EQ(units.cx, LOWORD(GetDialogBaseUnits()));
            EXPECT_EQ(units.cy, HIWORD(GetDialogBaseUnits()));
            EXPECT_TRUE(TheSpy().Of(WM_SETFONT).empty());
        }
        RECT client;
        GetClientRect(dialog, &client);
        // One horizontal dialog unit is cx/4 pixels and one vertical unit is cy/8. So with cx 8
        // the width is 240, and with cy 16 the height is 120.
        EXPECT_EQ(client.right, MulDiv(120, units.cx, 4));
        EXPECT_EQ(client.bottom, MulDiv(60, units.cy, 8));
        // Each control's origin and size in pixels, each mapped on its own; MapDialogRect maps
        // the four coordinates.
        struct Expected {
            int id;
            int x, y, cx, cy;
        } controls[] = {{IDOK, 7, 41, 40, 14}, {1000, 60, 7, 50, 30}};
        for (const Expected& c : controls) {
            // Origin and size are rounded separately, so `want` adds two rounded values.
            // MapDialogRect rounds right and bottom from the summed coordinate instead, which is
            // why those are checked against their own formula.
            const int left = MulDiv(c.x, units.cx, 4), top = MulDiv(c.y, units.cy, 8);
            const RECT want{left, top, left + MulDiv(c.cx, units.cx, 4), top + MulDiv(c.cy, units.cy, 8)};
            RECT placed = ClientRectIn(dialog, GetDlgItem(dialog, c.id));
            EXPECT_TRUE(EqualRect(&placed, &want)) << c.id;
            RECT mapped{c.x, c.y, c.x + c.cx, c.y + c.cy};
            ASSERT_TRUE(MapDialogRect(dialog, &mapped));
            EXPECT_EQ(mapped.right, MulDiv(c.x + c.cx, units.cx, 4)) << c.id;
            EXPECT_EQ(mapped.bottom, MulDiv(c.y + c.cy, units.cy, 8)) << c.id;
        }
        EXPECT_TRUE(DestroyWindow(dialog));
    }
}

// Covers the styles the dialog manager changes on its own. DS_MODALFRAME adds WS_EX_DLGMODALFRAME;
// an Edit's WS_BORDER becomes WS_EX_CLIENTEDGE, while a button keeps WS_BORDER.
TEST_F(DialogTest, TheDialogManagerAddsTheFramesOfTheThreeDimensionalLook) {
    struct Case {
        const char* name;
        DWORD dialogStyle;
        const char16_t* controlClass;
        DWORD controlStyle;
        bool modalFrame, border, clientEdge;
    } cases[] = {
        {"modal frame", WS_POPUP | WS_CAPTION | DS_MODALFRAME, u"TestButton", 0, true, false, false},
        {"plain popup", WS_POPUP | WS_CAPTION, u"TestButton", 0, false, false, false},
        {"bordered edit", WS_POPUP, u"Edit", WS_BORDER, false, false, true},
        {"edit without a border", WS_POPUP, u"Edit", 0, false, false, false},
        {"bordered button", WS_POPUP, u"TestButton", WS_BORDER, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateBuilder t;
        t.Dialog(c.dialogStyle, 1, 0, 0, 100, 50, u"").NamedItem(WS_CHILD | c.controlStyle, 5, 5, 40, 12, 1, c.controlClass, u"");
        TemplateBlock block(t.bytes);
        HWND dialog = CreateDialogIndirectParamW(nullptr, block.get(), nullptr, ProbeProc, 0);
        ASSERT_NE(dialog, nullptr);
        HWND control = GetDlgItem(dialog, 1);
        EXPECT_EQ((GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) != 0, c.modalFrame);
        EXPECT_EQ((GetWindowLongPtrW(control, GWL_STYLE) & WS_BORDER) != 0, c.border);
        EXPECT_EQ((GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, c.clientEdge);
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTest, AResourceDialogRunsModallyAndReturnsEndDialogsResult) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, owner);
    struct Seen {
        HWND dialog = nullptr, parent = nullptr, focus = nullptr;
        BOOL ownerEnabled = TRUE, visible = FALSE;
        std::u16string title;
        HBITMAP image = nullptr;
        BITMAP bitmap{};
        RECT imageRect{};
    } seen;
    // The hook runs while DialogBoxParamW has not yet returned and the dialog exists. The injected
    // click is then what ends the dialog through BN_CLICKED, IDOK and EndDialog(dialog, 7).
    pf::user::SetModalHook([&](HWND dialog, pf::user::ModalKind kind) {
        ASSERT_EQ(kind, pf::user::ModalKind::Dialog);
        seen.dialog = dialog;
        seen.parent = GetParent(dialog);
        seen.ownerEnabled = IsWindowEnabled(owner);
        seen.visible = IsWindowVisible(dialog);
        seen.focus = GetFocus();
        WCHAR title[32];
        GetWindowTextW(dialog, title, 32);
        seen.title = title;
        HWND logo = GetDlgItem(dialog, IDC_LOGO);
        seen.image = reinterpret_cast<HBITMAP>(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0));
        // If the image is not a bitmap, the record is zeroed so the size checks fail plainly.
        if (!GetObjectW(seen.image, sizeof seen.bitmap, &seen.bitmap)) seen.bitmap = {};
        GetClientRect(logo, &seen.imageRect);
        // A person clicks OK.
        POINT ok = CenterOf(GetDlgItem(dialog, IDOK));
        pf::user::InjectClick(ok.x, ok.y, VK_LBUTTON);
    });
    // Given a child window, the dialog is owned by its top-level window.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_PROBE), child, ProbeProc, 1234), 7);
    EXPECT_EQ(seen.parent, owner);
    EXPECT_FALSE(seen.ownerEnabled);
    EXPECT_TRUE(seen.visible);  // shown without WS_VISIBLE in its template
    EXPECT_EQ(seen.title, u"Probe");
    EXPECT_EQ(g_init.param, 1234);
    ASSERT_NE(g_init.firstTabStop, nullptr);
    EXPECT_EQ(seen.focus, g_init.firstTabStop);  // WM_INITDIALOG's TRUE: the first tab stop, the edit
    ASSERT_NE(seen.image, nullptr);  // the SS_BITMAP static's image from the program's module
    EXPECT_EQ(seen.bitmap.bmWidth, 3);
    EXPECT_EQ(seen.bitmap.bmHeight, 2);
    EXPECT_EQ(seen.imageRect.right, 3);
    EXPECT_EQ(seen.imageRect.bottom, 2);
    // After the modal call returns, the owner is enabled again, the dialog is gone, and activation
    // is back on the owner.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(seen.dialog));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(DialogTest, AQuitMessageEndsTheModalLoopAndStaysForTheOuterLoop) {
    // The quit is posted from inside the modal loop. The dialog call returns -1, and the WM_QUIT
    // with its exit code 3 must remain queued for the caller's loop.
    pf::user::SetModalHook([](HWND, pf::user::ModalKind) { PostQuitMessage(3); });
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_PROBE), nullptr, ProbeProc, 0), -1);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DialogTest, TemplatesAndControlsThatCannotBeMadeFailAsWindowsFails) {
    TemplateBuilder whole;
    whole.Dialog(WS_POPUP, 1, 0, 0, 100, 50, u"Whole").NamedItem(WS_CHILD, 5, 5, 40, 12, 1, u"TestButton", u"OK");
    // The first 20 bytes only, so the header is cut short.
    std::vector<BYTE> truncated(whole.bytes.begin(), whole.bytes.begin() + 20);
    TemplateBuilder overcounted;
    // The header claims 40 items but the bytes hold only one.
    overcounted.Dialog(WS_POPUP, 40, 0, 0, 100, 50, u"Many").NamedItem(WS_CHILD, 5, 5, 40, 12, 1, u"TestButton", u"OK");
    TemplateBuilder missingClass, tolerant;
    missingClass.Dialog(WS_POPUP, 1, 0, 0, 100, 50, u"").NamedItem(WS_CHILD, 5, 5, 40, 12, 1, u"NoSuchClass", u"");
    tolerant.Dialog(WS_POPUP | DS_NOFAILCREATE, 1, 0, 0, 100, 50, u"").NamedItem(WS_CHILD, 5, 5, 40, 12, 1, u"NoSuchClass", u"");
    struct Case {
        const char* name;
        // References to vectors that outlive `cases`.
        const std::vector<BYTE>& bytes;
        bool made;
        DWORD error;
    } cases[] = {
        {"truncated header", truncated, false, ERROR_INVALID_DATA},
        {"more controls than bytes", overcounted.bytes, false, ERROR_INVALID_DATA},
        {"a control class that does not exist", missingClass.bytes, false, ERROR_CANNOT_FIND_WND_CLASS},
        {"DS_NOFAILCREATE", tolerant.bytes, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateBlock block(c.bytes);
        HWND dialog = CreateDialogIndirectParamW(nullptr, block.get(), nullptr, ProbeProc, 0);
        EXPECT_EQ(dialog != nullptr, c.made);
        if (dialog) {
            DestroyWindow(dialog);
        } else {
            // The error code is read before the modal attempt, since DialogBoxIndirectParamW may
            // overwrite it.
            EXPECT_EQ(GetLastError(), c.error);
            // The modal form fails too, returning -1.
            EXPECT_EQ(DialogBoxIndirectParamW(nullptr, block.get(), nullptr, ProbeProc, 0), -1);
        }
    }
    // From resources: a name the module does not have, and a template whose control cannot be made.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), nullptr, ProbeProc, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_BROKEN), nullptr, ProbeProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    // "#32770" is the dialog window class; no dialog from the failed creations may be left behind.
    EXPECT_EQ(FindWindowW(u"#32770", nullptr), nullptr);  // nothing half-made stays behind
}

}  // namespace
}  // namespace usertest
