// MessageBox and MessageBoxEx: a modal dialog of the dialog manager, built in memory: the system
// icon of the type, the text, and the row of buttons of the type with its default button. The box
// is announced to the modal hook as a message box; without a hook nobody is there to answer, so the
// default button is pressed at once. Every box is recorded in the shell's log.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_internal.h"
#include "pf/ansi.h"
#include "pf/shell_log.h"
#include "pf/user_dialog.h"
#include "pf/user_dialog_build.h"
#include "wingdi.h"

namespace pf::user {

namespace {

constexpr WORD kIconId = 20;      // the icon static
constexpr WORD kTextId = 0xFFFF;  // the text static

struct ButtonSpec {
    int id;
    const char16_t* text;
};

// The buttons of each MB_TYPEMASK value, left to right.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
    }
}

LPCWSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return IDI_ERROR;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONWARNING: return IDI_WARNING;
    case MB_ICONINFORMATION: return IDI_INFORMATION;
    default: return nullptr;
    }
}

struct Box {
    std::u16string text;
    UINT type = 0;
    std::vector<ButtonSpec> buttons;
    size_t defaultIndex = 0;
    bool hasCancel = false;
};

// Lays the box out in pixels once its font is known: the icon at the top left, the text beside it
// (word-wrapped to five eighths of the screen), the buttons centred in a row below, the box centred
// on its owner or on the screen.
void LayOut(HWND dialog, const Box& box) {
    const DialogBaseUnits units = DialogBaseUnitsOf(dialog);
    const int margin = MulDiv(7, units.cx, 4);
    const int buttonWidth = MulDiv(50, units.cx, 4), buttonHeight = MulDiv(14, units.cy, 8);
    const int gap = MulDiv(4, units.cx, 4);
    HWND icon = GetDlgItem(dialog, kIconId), text = GetDlgItem(dialog, kTextId);

    RECT textRect{0, 0, std::max(GetSystemMetrics(SM_CXSCREEN) * 5 / 8, 100), 0};
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    DrawTextW(dc, box.text.empty() ? u" " : box.text.c_str(), -1, &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(text, dc);

    const int iconSize = icon ? GetSystemMetrics(SM_CXICON) : 0;
    int x = margin;
    if (icon) {
        SetWindowPos(icon, nullptr, margin, margin, iconSize, iconSize, SWP_NOZORDER | SWP_NOACTIVATE);
        x += iconSize + margin;
    }
    const int textHeight = textRect.bottom - textRect.top, textWidth = textRect.right - textRect.left;
    const int textTop = margin + std::max(0, (iconSize - textHeight) / 2);
    SetWindowPos(text, nullptr, x, textTop, textWidth, textHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    const int count = int(box.buttons.size());
    const int rowWidth = count * buttonWidth + (count - 1) * gap;
    const int clientWidth = std::max(x + textWidth + margin, rowWidth + 2 * margin);
    const int rowTop = std::max(textTop + textHeight, margin + iconSize) + margin;
    int left = (clientWidth - rowWidth) / 2;
    for (const ButtonSpec& b : box.buttons) {
        SetWindowPos(GetDlgItem(dialog, b.id), nullptr, left, rowTop, buttonWidth, buttonHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        left += buttonWidth + gap;
    }

    const DWORD style = DWORD(GetWindowLongPtrW(dialog, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    RECT frame{0, 0, clientWidth, rowTop + buttonHeight + margin};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &around);
    int left0 = around.left + (around.right - around.left - width) / 2;
    int top0 = around.top + (around.bottom - around.top - height) / 2;
    left0 = std::clamp(left0, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    top0 = std::clamp(top0, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    SetWindowPos(dialog, nullptr, left0, top0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (LPCWSTR icon = IconOf(box->type))
            SendDlgItemMessageW(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
        LayOut(dialog, *box);
        // A box without Cancel (other than a lone OK) cannot be closed from its system menu.
        if (!box->hasCancel && box->buttons.size() > 1)
            EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        HWND button = GetDlgItem(dialog, box->buttons[box->defaultIndex].id);
        SendMessageW(dialog, DM_SETDEFID, WPARAM(box->buttons[box->defaultIndex].id), 0);
        // The default button takes the focus when the box is shown and activated.
        if (auto state = DialogStateOf(dialog)) state->savedFocus = button;
        if (!HasModalHook()) PostMessageW(button, BM_CLICK, 0, 0);
        return FALSE;
    }
    case WM_COMMAND: {
        if (!box) return FALSE;
        int id = LOWORD(wParam);
        // Esc and the close box come as IDCANCEL: the Cancel button's answer, a lone OK's, or nothing.
        if (id == IDCANCEL && !box->hasCancel) {
            if ((box->type & MB_TYPEMASK) != MB_OK) return TRUE;
            id = IDOK;
        }
        if (std::any_of(box->buttons.begin(), box->buttons.end(), [id](const ButtonSpec& b) { return b.id == id; }))
            EndDialog(dialog, id);
        return TRUE;
    }
    }
    return FALSE;
}

DialogControl Control(DWORD style, WORD id, WORD stockClass, const char16_t* className, const std::u16string& title) {
    DialogControl c;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.id = id;
    c.windowClass.kind = TemplateField::Kind::Ordinal;
    c.windowClass.ordinal = stockClass;
    c.className = className;
    c.title.kind = TemplateField::Kind::Text;
    c.title.text = title;
    return c;
}

int ShowBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Box box;
    box.text = text;
    box.type = type;
    box.buttons = ButtonsOf(type);
    box.hasCancel = std::any_of(box.buttons.begin(), box.buttons.end(), [](const ButtonSpec& b) { return b.id == IDCANCEL; });
    const size_t which = (type & MB_DEFMASK) >> 8;
    box.defaultIndex = which < box.buttons.size() ? which : 0;

    DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_NOIDLEMSG;
    d.exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    d.cx = 100;
    d.cy = 50;  // laid out again in pixels once the font is known
    d.title = caption;
    d.hasFont = true;
    d.pointSize = 8;
    d.faceName = u"MS Shell Dlg";
    if (IconOf(type)) d.controls.push_back(Control(SS_ICON, kIconId, 0x82, u"Static", u""));
    d.controls.push_back(Control(SS_LEFT | SS_NOPREFIX, kTextId, 0x82, u"Static", text));
    for (size_t i = 0; i < box.buttons.size(); ++i)
        d.controls.push_back(Control(WS_TABSTOP | (i == box.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                                         (i == 0 ? WS_GROUP : 0),
                                     WORD(box.buttons[i].id), 0x80, u"Button", box.buttons[i].text));
    HWND dialog = CreateDialogFromDescription(nullptr, d, owner, BoxProc, reinterpret_cast<LPARAM>(&box), false);
    if (!dialog) return 0;
    return int(RunModalDialog(dialog, ModalKind::MessageBox));
}

std::u16string Wide(LPCSTR s) { return s ? AnsiToWide(s) : std::u16string(); }

}  // namespace

}  // namespace pf::user

using namespace pf::user;

int MessageBoxExW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
    const std::u16string body = text ? text : u"", title = caption ? caption : u"Error";
    pf::RecordMessageBox(pf::WideToAnsi(body), pf::WideToAnsi(title), hwnd, type);
    return ShowBox(hwnd, body, title, type);
}

int MessageBoxExA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type, WORD) {
    pf::RecordMessageBox(text ? text : "", caption ? caption : "Error", hwnd, type);
    return ShowBox(hwnd, Wide(text), caption ? Wide(caption) : u"Error", type);
}

int MessageBoxW(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT type) { return MessageBoxExW(hwnd, text, caption, type, 0); }

int MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type) { return MessageBoxExA(hwnd, text, caption, type, 0); }
