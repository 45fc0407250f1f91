// "comdlg32.dll": the thread's extended error, the dialog frame the common dialogs are built in,
// and the swatch class, registered on every desktop as the module's own class.
#include <algorithm>

#include "comdlg_common.h"
#include "pf/user_class_providers.h"
#include "wingdi.h"

namespace pf::comdlg {

namespace {

// Each thread keeps its own copy, so an error set by one thread's dialog is never seen by
// CommDlgExtendedError on another thread; it starts at 0.
thread_local DWORD t_error = 0;

// The swatch keeps its colour in GWLP_USERDATA and its selected state in a window property, so the
// class needs no extra window bytes.
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case SWM_SETCOLOR:
        // The whole lParam is taken as the COLORREF, and the whole client area is invalidated so
        // the new colour is painted at once.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(COLORREF(lParam)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case SWM_GETCOLOR: return LRESULT(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    case SWM_SETSELECTED:
        // Any nonzero wParam is stored as 1; a null property means not selected, which is also
        // what GetPropW gives before the first SWM_SETSELECTED.
        SetPropW(hwnd, u"selected", reinterpret_cast<HANDLE>(wParam ? 1 : 0));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // Background erasing is skipped because WM_PAINT fills every pixel of the client area.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        const bool selected = GetPropW(hwnd, u"selected") != nullptr;
        FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW));
        // The frame is 2 pixels wide when selected and 1 otherwise; for example, a 20x20 client
        // keeps a 16x16 colour fill when selected and 18x18 when not.
        InflateRect(&r, -(selected ? 2 : 1), -(selected ? 2 : 1));
        // A brush is made for each paint and deleted right after use, so none outlives the paint.
        HBRUSH fill = CreateSolidBrush(COLORREF(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
        FillRect(dc, &r, fill);
        DeleteObject(fill);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // The dialog manager handles the swatch as a button for keyboard navigation.
    case WM_GETDLGCODE: return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
        // A click is reported as BN_CLICKED with the swatch's own id and handle, so the parent
        // handles it in WM_COMMAND like a push button.
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
        return 0;
    // break rather than return, so DefWindowProcW still runs for WM_NCDESTROY after the property
    // is removed.
    case WM_NCDESTROY: RemovePropW(hwnd, u"selected"); break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A static object: its constructor hands RegisterSwatchClass to the class providers when the
// module is initialised, and its destructor withdraws it at unload.
struct ModuleRegistration {
    ModuleRegistration() { pf::user::RegisterClassProvider(RegisterSwatchClass); }
    ~ModuleRegistration() { pf::user::UnregisterClassProvider(RegisterSwatchClass); }
} g_registration;

}  // namespace

void SetExtendedError(DWORD error) { t_error = error; }

void RegisterSwatchClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SwatchProc;
    wc.lpszClassName = kSwatchClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
}

DialogDescription DialogFrame(const std::u16string& title, SHORT cx, SHORT cy) {
    DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
    d.cx = cx;
    d.cy = cy;
    d.title = title;
    d.hasFont = true;
    d.pointSize = 8;
    d.faceName = u"MS Shell Dlg";
    return d;
}

void AddControl(DialogDescription& d, WORD stockClass, const char16_t* className, DWORD style, SHORT x, SHORT y,
                SHORT cx, SHORT cy, WORD id, const std::u16string& title) {
    DialogControl c;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.id = id;
    // Indexed by stockClass - 0x80, so stockClass must be 0 or in 0x80..0x85; for example, 0x83
    // gives index 3, "ListBox".
    static const char16_t* const kStock[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
    if (stockClass) {
        c.windowClass.kind = TemplateField::Kind::Ordinal;
        c.windowClass.ordinal = stockClass;
        // The control records the stock ordinal and its class name together.
        c.className = kStock[stockClass - 0x80];
    } else {
        c.windowClass.kind = TemplateField::Kind::Text;
        // For a named class, className is used both as the template text and as the class name, so
        // it must not be null here.
        c.windowClass.text = className;
        c.className = className;
    }
    // The title is always stored as text; it is empty unless the caller gives one.
    c.title.kind = TemplateField::Kind::Text;
    c.title.text = title;
    d.controls.push_back(std::move(c));
}

}  // namespace pf::comdlg

// Gives this thread's last error; FileName resets it to 0 at the start of each call.
extern "C" DWORD CommDlgExtendedError() { return pf::comdlg::t_error; }
