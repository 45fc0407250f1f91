// Dialogs from their templates: the dialog font and its base units, the dialog window laid out in
// pixels, its controls in template order (z-order is tab order), WM_INITDIALOG and the focus it
// asks for; CreateDialog* and the template sources (resources, memory, HGLOBAL).
#include <algorithm>

#include "dialog_internal.h"
#include "resource_names.h"
#include "pf/user_dialog.h"
#include "winbase.h"
#include "wingdi.h"

namespace pf::user {

// Builds a LOGFONTW from the template's point size, weight, italic flag, charset and face, then
// measures it in a memory DC to get the base units. `units` is written only when the DC, the font
// and both measurements succeed, so the caller's preset units stand otherwise.
HFONT CreateDialogFont(const DialogDescription& d, DialogBaseUnits* units) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    // A negative height asks for the character height in pixels: points times vertical DPI over
    // 72, with 96 DPI when no DC could be made. For example, 8 points at 96 DPI gives -MulDiv(8,
    // 96, 72) = -11, since MulDiv rounds 10.67 up.
    lf.lfHeight = -MulDiv(d.pointSize, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
    lf.lfWeight = LONG(d.weight);
    lf.lfItalic = d.italic;
    lf.lfCharSet = d.charset;
    std::u16string face = DialogFontFace(d);
    // The face is cut to LF_FACESIZE - 1 characters so the zero-initialised array keeps its
    // terminating null.
    std::copy_n(face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    if (font && dc) {
        HGDIOBJ old = SelectObject(dc, font);
        static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        TEXTMETRICW tm{};
        // The extent of all 52 letters and the cell height are handed to BaseUnitsOfFont. Both
        // calls must succeed, or `units` stays as it was.
        if (GetTextExtentPoint32W(dc, kAlphabet, 52, &extent) && GetTextMetricsW(dc, &tm))
            *units = BaseUnitsOfFont(extent.cx, tm.tmHeight);
        // The old object goes back into the DC before the DC is deleted, so the returned font is
        // not left selected in it.
        SelectObject(dc, old);
    }
    if (dc) DeleteDC(dc);
    return font;
}

namespace {

// A class field as CreateWindowEx takes it: the dialog class, an atom or a name.
LPCWSTR ClassArgument(const TemplateField& field, const std::u16string& name) {
    // A template with no class field gets the predefined dialog class "#32770".
    if (field.kind == TemplateField::Kind::None) return u"#32770";
    // The pointer points into the caller's string, so that string must outlive the CreateWindowEx
    // call that takes it.
    if (!name.empty()) return name.c_str();
    // Otherwise the class is given by its ordinal, passed as an atom.
    return MAKEINTATOM(field.ordinal);
}

// The dialog's window rectangle: the template's client rectangle in pixels, its frame around it,
// placed relative to the owner's client area (DS_ABSALIGN: the screen; DS_CENTER: centred).
RECT DialogWindowRect(const DialogDescription& d, DWORD style, DWORD exStyle, HWND parent, const RECT& client) {
    RECT r = client;
    // The rectangle grows to hold the frame for these styles, and a menu bar when the template
    // names a menu.
    AdjustWindowRectEx(&r, style, d.menu.kind != TemplateField::Kind::None, exStyle);
    // A child dialog keeps coordinates relative to its parent's client area and is neither moved
    // nor kept on the screen.
    if (style & WS_CHILD) return r;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (parent && !(d.style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        // The screen position of the owner's client origin shifts the rectangle there.
        ClientToScreen(parent, &origin);
        OffsetRect(&r, origin.x, origin.y);
    }
    if (d.style & DS_CENTER) {
        RECT around = area;
        if (parent) GetWindowRect(parent, &around);
        // Centres on the parent's window rectangle, or on the screen without a parent. For
        // example, `around` 0..800 and `r` 10..210 give (0 + 800 - 210 - 10) / 2 = 290, so `r`
        // becomes 300..500, centred on 400.
        OffsetRect(&r, (around.left + around.right - r.right - r.left) / 2, (around.top + around.bottom - r.bottom - r.top) / 2);
    }
    // A top-level dialog is kept on the screen, its frame included.
    OffsetRect(&r, std::max<LONG>(0, area.left - r.left), std::max<LONG>(0, area.top - r.top));
    return r;
}

// Compares case-insensitively by upper-casing both sides, so "STATIC" matches "Static".
bool IsClass(const std::u16string& name, const char16_t* wanted) { return Upper(name) == Upper(wanted); }

// An SS_BITMAP or SS_ICON static shows the image its title names, from the dialog's module.
void LoadStaticImage(HWND control, const DialogControl& c, DialogState& state) {
    // Only Static controls with a title field can name an image.
    if (!IsClass(c.className, u"Static") || c.title.kind == TemplateField::Kind::None) return;
    const DWORD type = c.style & SS_TYPEMASK;
    if (type != SS_BITMAP && type != SS_ICON) return;
    // An ordinal title names the resource by its integer id, text names it by its string.
    LPCWSTR name = c.title.kind == TemplateField::Kind::Ordinal ? MAKEINTRESOURCEW(c.title.ordinal) : c.title.text.c_str();
    if (type == SS_BITMAP) {
        HBITMAP bitmap = LoadBitmapW(state.instance, name);
        if (!bitmap) return;
        // The handle is kept in `state` so it can be freed with the dialog. A failed load leaves
        // the control without an image and without an entry.
        state.images.push_back(bitmap);
        Send(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    } else {
        // With size 0, 0, LR_DEFAULTSIZE loads the icon at the system's default icon size.
        HICON icon = static_cast<HICON>(LoadImageW(state.instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
        if (!icon) return;
        state.icons.push_back(icon);
        Send(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
}

// One control of the template; false when it could not be made.
bool CreateControl(HWND dialog, const DialogControl& c, const RECT& r, DialogState& state) {
    // Every control is made a child of the dialog whatever the template says. WS_EX_NOPARENTNOTIFY
    // keeps its creation and destruction from sending WM_PARENTNOTIFY to the dialog.
    DWORD style = c.style | WS_CHILD;
    DWORD exStyle = c.exStyle | WS_EX_NOPARENTNOTIFY;
    // The three-dimensional look: an edit's border becomes a sunken client edge.
    if (IsClass(c.className, u"Edit") && (style & WS_BORDER)) {
        style &= ~WS_BORDER;
        exStyle |= WS_EX_CLIENTEDGE;
    }
    // Titles that are not text, such as the ordinals of image statics, give empty window text.
    LPCWSTR title = c.title.kind == TemplateField::Kind::Text ? c.title.text.c_str() : u"";
    // The template's creation data reaches the control as its creation parameter, or null when
    // there is none.
    LPVOID data = c.creationData.empty() ? nullptr : const_cast<BYTE*>(c.creationData.data());
    // A child window takes its control id in the menu argument.
    HWND control = CreateWindowExW(exStyle, ClassArgument(c.windowClass, c.className), title, style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(UINT_PTR(c.id)), state.instance, data);
    if (!control) return false;
    // Each control goes below those made before it, so z-order, and with it tab order, follows the
    // template.
    PlaceLastInTabOrder(control);
    // The template's default push button is the dialog's default.
    if (!state.defaultId && (Send(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) state.defaultId = c.id;
    // FALSE: no repaint, as the dialog is not shown yet.
    if (state.font) Send(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    LoadStaticImage(control, c, state);
    return true;
}

// An ANSI dialog of the dialog class runs DefDlgProcA, so its messages carry 8-bit text.
void MakeAnsiDialog(HWND dialog) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(dialog);
    // Only a window still running DefDlgProcW is switched, so a dialog class with a procedure of
    // its own is left as it is.
    if (w && w->proc == DefDlgProcW) {
        w->proc = DefDlgProcA;
        w->unicode = false;
    }
}

}  // namespace

void PlaceLastInTabOrder(HWND control) {
    // The flags keep position, size, activation and painting unchanged; only the z-order moves.
    SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

HWND CreateDialogFromDescription(HINSTANCE instance, const DialogDescription& d, HWND parent, DLGPROC proc,
                                 LPARAM initParam, bool ansi) {
    // The system units apply unless the template's font is made and measured.
    DialogBaseUnits units = SystemDialogBaseUnits();
    HFONT font = d.hasFont ? CreateDialogFont(d, &units) : nullptr;
    // WS_VISIBLE is taken off so the dialog stays hidden while its controls are made and
    // WM_INITDIALOG runs. It is shown below only if the template asked for it.
    DWORD style = d.style & ~WS_VISIBLE;
    DWORD exStyle = d.exStyle;
    if (d.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    if (d.style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;  // a dialog inside a dialog: its controls join the tab order
    // The desktop as parent means a dialog with no owner.
    if (parent == GetDesktopWindow()) parent = nullptr;
    const DialogLayout layout = LayOutDialog(d, units);
    const RECT r = DialogWindowRect(d, style, exStyle, parent, layout.dialog);
    HMENU menu = nullptr;
    // Only a non-child dialog loads its menu. A menu that fails to load fails the whole creation,
    // freeing the font made above.
    if (d.menu.kind != TemplateField::Kind::None && !(style & WS_CHILD)) {
        menu = LoadMenuW(instance, d.menu.kind == TemplateField::Kind::Ordinal ? MAKEINTRESOURCEW(d.menu.ordinal) : d.menu.text.c_str());
        if (!menu) {
            if (font) DeleteObject(font);
            return nullptr;
        }
    }
    // `initParam` becomes the window's creation parameter, as well as WM_INITDIALOG's lParam.
    HWND dialog = CreateWindowExW(exStyle, ClassArgument(d.windowClass, d.windowClass.text), d.title.c_str(), style,
                                  r.left, r.top, r.right - r.left, r.bottom - r.top, parent, menu, instance,
                                  reinterpret_cast<LPVOID>(initParam));
    if (!dialog) {
        if (font) DeleteObject(font);
        if (menu) DestroyMenu(menu);
        return nullptr;
    }
    // This comes before the state is filled and before the dialog procedure is installed.
    if (ansi) MakeAnsiDialog(dialog);
    auto state = DialogStateOf(dialog);
    state->unicode = !ansi;
    state->instance = instance;
    state->font = font;
    state->units = units;
    // The dialog procedure is stored only after the window exists, ahead of WM_SETFONT and the
    // controls' creation.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (font) Send(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (size_t i = 0; i < d.controls.size(); ++i) {
        // Making a control sends messages that may destroy the dialog, so it is checked before
        // each control.
        if (!IsWindow(dialog)) return nullptr;
        const DialogControl& c = d.controls[i];
        // With DS_NOFAILCREATE a control that cannot be made is skipped. Otherwise the dialog is
        // destroyed and the creation error is kept across DestroyWindow.
        if (!CreateControl(dialog, c, layout.controls[i], *state) && !(d.style & DS_NOFAILCREATE)) {
            DWORD error = GetLastError();
            DestroyWindow(dialog);
            SetLastError(error);
            return nullptr;
        }
    }
    if (!IsWindow(dialog)) return nullptr;
    // The first WS_TABSTOP control goes to WM_INITDIALOG as its wParam.
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // A nonzero result asks the dialog manager to give that control the focus.
    LRESULT setFocus = Send(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam, ansi);
    if (!IsWindow(dialog)) return nullptr;
    if (setFocus && first && IsWindow(first)) {
        // A dialog not yet shown keeps the control for its activation.
        if (IsWindowVisible(dialog) || GetActiveWindow() == dialog) SetDialogFocus(dialog, first);
        else state->savedFocus = first;
    }
    // A dialog that called EndDialog during WM_INITDIALOG stays hidden.
    if ((d.style & WS_VISIBLE) && !state->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    // Showing and painting may destroy the dialog, so null is returned then.
    return IsWindow(dialog) ? dialog : nullptr;
}

bool DescribeTemplate(HINSTANCE instance, LPCWSTR name, DialogDescription* d) {
    return LoadDialogDescription(instance, name, d);
}

bool DescribeTemplateInMemory(const void* bytes, DialogDescription* d) {
    // The lambda parses the template bytes and size it is given into `d`; its result is the call's
    // result.
    return ParseTemplateInMemory(bytes, [d](const void* t, std::size_t size) { return ParseDialogTemplate(t, size, d); });
}

}  // namespace pf::user

using namespace pf::user;

namespace {

HWND CreateFromResource(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param, bool ansi) {
    pf::DialogDescription d;
    // A template that cannot be loaded or parsed yields null before any window is made.
    if (!DescribeTemplate(instance, name, &d)) return nullptr;
    return CreateDialogFromDescription(instance, d, parent, proc, param, ansi);
}

HWND CreateFromMemory(HINSTANCE instance, const void* bytes, HWND parent, DLGPROC proc, LPARAM param, bool ansi) {
    pf::DialogDescription d;
    if (!DescribeTemplateInMemory(bytes, &d)) return nullptr;
    return CreateDialogFromDescription(instance, d, parent, proc, param, ansi);
}

}  // namespace

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateFromResource(instance, name, parent, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    // The wide name returned here lives to the end of the full expression, which covers the whole
    // creation.
    return CreateFromResource(instance, WideResourceName(name).get(), parent, proc, param, true);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateFromMemory(instance, t, parent, proc, param, false);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc, LPARAM param) {
    return CreateFromMemory(instance, t, parent, proc, param, true);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dialog = CreateFromResource(instance, name, parent, proc, param, false);
    // -1 when the dialog could not be created; otherwise the value EndDialog passes.
    return dialog ? RunModalDialog(dialog, ModalKind::Dialog) : -1;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dialog = CreateFromResource(instance, WideResourceName(name).get(), parent, proc, param, true);
    return dialog ? RunModalDialog(dialog, ModalKind::Dialog) : -1;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW t, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dialog = CreateFromMemory(instance, t, parent, proc, param, false);
    return dialog ? RunModalDialog(dialog, ModalKind::Dialog) : -1;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA t, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dialog = CreateFromMemory(instance, t, parent, proc, param, true);
    return dialog ? RunModalDialog(dialog, ModalKind::Dialog) : -1;
}
