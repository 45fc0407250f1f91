// The property sheet of the common controls: its header and page records, flags, notifications and
// messages, with Windows' names and values.
#pragma once

#include <cstddef>

#include "winuser.h"

// A pointer to an incomplete type, so page handles are distinct from other handles and opaque to
// programs.
struct _PSP;
using HPROPSHEETPAGE = _PSP*;

// Declared ahead so the page callbacks can take the page records before these are defined.
struct _PROPSHEETPAGEW;
struct _PROPSHEETPAGEA;
using LPFNPSPCALLBACKW = UINT (*)(HWND hwnd, UINT msg, _PROPSHEETPAGEW* page);
using LPFNPSPCALLBACKA = UINT (*)(HWND hwnd, UINT msg, _PROPSHEETPAGEA* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lParam);

// ---- Pages ----
#define PSP_DEFAULT 0x00000000
// The page's template is the in-memory pResource rather than the named pszTemplate.
#define PSP_DLGINDIRECT 0x00000001
// PSP_USEHICON takes hIcon, PSP_USEICONID takes pszIcon, from the icon union.
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
// PSP_USEREFPARENT makes pcRefParent meaningful, PSP_USECALLBACK pfnCallback.
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
// These two make pszHeaderTitle and pszHeaderSubTitle meaningful.
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000

// Passed as msg to a page's LPFNPSPCALLBACK.
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// dwSize tells which fields a caller filled: the full record, or PROPSHEETPAGEW_V1_SIZE bytes
// without the header strings.
typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // Which member holds depends on PSP_DLGINDIRECT.
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

// Same layout as the wide record with narrow strings, so both have the same size.
typedef struct _PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCSTR pszTemplate;
        LPCDLGTEMPLATEA pResource;
    };
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    UINT* pcRefParent;
    LPCSTR pszHeaderTitle;
    LPCSTR pszHeaderSubTitle;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
using LPCPROPSHEETPAGEA = const PROPSHEETPAGEA*;

// The record without the wizard header fields, which older programs pass.
#define PROPSHEETPAGEW_V1_SIZE offsetof(PROPSHEETPAGEW, pszHeaderTitle)
// On 64-bit the eight pointer-sized fields after two DWORDs put pszHeaderTitle at 72 of 88 bytes;
// on 32-bit all twelve fields are 4 bytes, so it sits at 40 of 48.
#define PROPSHEETPAGEA_V1_SIZE offsetof(PROPSHEETPAGEA, pszHeaderTitle)

// ---- The sheet ----
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
// PSH_PROPSHEETPAGE reads ppsp as page records instead of phpage as page handles.
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
// PSH_USEPSTARTPAGE reads the start page as a name (pStartPage) instead of an index (nStartPage).
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSH_WATERMARK 0x00008000
// Each HBM or HPL flag picks the handle member of its union over the resource name.
#define PSH_USEHBMWATERMARK 0x00010000
#define PSH_USEHPLWATERMARK 0x00020000
#define PSH_STRETCHWATERMARK 0x00040000
#define PSH_HEADER 0x00080000
#define PSH_USEHBMHEADER 0x00100000
#define PSH_USEPAGELANG 0x00200000
#define PSH_WIZARD_LITE 0x00400000
#define PSH_NOCONTEXTHELP 0x02000000
#define PSH_WIZARD97 0x01000000

// Like the page record, dwSize tells whether the watermark and header fields follow.
typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    // Number of entries in the ppsp or phpage array.
    UINT nPages;
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

// The narrow form: same layout with narrow strings.
typedef struct _PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    union {
        UINT nStartPage;
        LPCSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEA ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCSTR pszbmHeader;
    };
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
using LPCPROPSHEETHEADERA = const PROPSHEETHEADERA*;

// The record without the watermark and header fields.
#define PROPSHEETHEADERW_V1_SIZE offsetof(PROPSHEETHEADERW, hbmWatermark)
// On 64-bit nPages is padded to 8 bytes, putting hbmWatermark at 72 of 96 bytes; on 32-bit the ten
// 4-byte fields put it at 40 of 52.
#define PROPSHEETHEADERA_V1_SIZE offsetof(PROPSHEETHEADERA, hbmWatermark)

// The sheet's callback (PSH_USECALLBACK).
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2  // lParam: the sheet's DLGTEMPLATE, which the callback may change
#define PSCB_BUTTONPRESSED 3

// What PropertySheet returns for a modal sheet whose pages asked for a restart.
#define ID_PSRESTARTWINDOWS 0x2
// 0x2 | 0x1 gives 3, so a reboot result also has the restart bit set.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// ---- Notifications to the pages (WM_NOTIFY; answers through DWLP_MSGRESULT) ----
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;  // PSN_APPLY: TRUE for OK, PSN_RESET: TRUE for the close box
} PSHNOTIFY, *LPPSHNOTIFY;

// Unsigned arithmetic wraps: PSN_FIRST is 2^32 - 200 and codes count down from it, so PSN_APPLY is
// 0U - 202U; PSN_LAST, 0U - 299U, is the lowest of the range.
#define PSN_FIRST (0U - 200U)
#define PSN_LAST (0U - 299U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSN_GETOBJECT (PSN_FIRST - 10)
#define PSN_TRANSLATEACCELERATOR (PSN_FIRST - 12)
#define PSN_QUERYINITIALFOCUS (PSN_FIRST - 13)

// A page's answer to a notification, stored through DWLP_MSGRESULT.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED 3

// ---- Messages to the sheet ----
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INSERTPAGE (WM_USER + 119)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSM_INDEXTOHWND (WM_USER + 130)
#define PSM_PAGETOINDEX (WM_USER + 131)
#define PSM_INDEXTOPAGE (WM_USER + 132)
#define PSM_IDTOINDEX (WM_USER + 133)
#define PSM_INDEXTOID (WM_USER + 134)
#define PSM_GETRESULT (WM_USER + 135)

// Combined into the lParam of PSM_SETWIZBUTTONS, as PropSheet_SetWizButtons sends it.
#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

// The wParam of PSM_PRESSBUTTON; PSBTN_MAX equals the highest index, PSBTN_HELP.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define PSBTN_MAX 6


// The sheet's own controls.
#define ID_APPLY_NOW 0x3021
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025

extern "C" {
// Declared with C linkage so the names match the library's exports.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header);
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
}

#ifdef UNICODE
// With UNICODE defined, each generic name resolves to its wide form.
#define PROPSHEETPAGE PROPSHEETPAGEW
#define LPPROPSHEETPAGE LPPROPSHEETPAGEW
#define LPCPROPSHEETPAGE LPCPROPSHEETPAGEW
#define PROPSHEETHEADER PROPSHEETHEADERW
#define LPPROPSHEETHEADER LPPROPSHEETHEADERW
#define LPCPROPSHEETHEADER LPCPROPSHEETHEADERW
#define LPFNPSPCALLBACK LPFNPSPCALLBACKW
#define PROPSHEETPAGE_V1_SIZE PROPSHEETPAGEW_V1_SIZE
#define PROPSHEETHEADER_V1_SIZE PROPSHEETHEADERW_V1_SIZE
#define PSM_SETTITLE PSM_SETTITLEW
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTW
#define PropertySheet PropertySheetW
#define CreatePropertySheetPage CreatePropertySheetPageW
#else
// Without UNICODE, the generic names resolve to the narrow forms.
#define PROPSHEETPAGE PROPSHEETPAGEA
#define LPPROPSHEETPAGE LPPROPSHEETPAGEA
#define LPCPROPSHEETPAGE LPCPROPSHEETPAGEA
#define PROPSHEETHEADER PROPSHEETHEADERA
#define LPPROPSHEETHEADER LPPROPSHEETHEADERA
#define LPCPROPSHEETHEADER LPCPROPSHEETHEADERA
#define LPFNPSPCALLBACK LPFNPSPCALLBACKA
#define PROPSHEETPAGE_V1_SIZE PROPSHEETPAGEA_V1_SIZE
#define PROPSHEETHEADER_V1_SIZE PROPSHEETHEADERA_V1_SIZE
#define PSM_SETTITLE PSM_SETTITLEA
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTA
#define PropertySheet PropertySheetA
#define CreatePropertySheetPage CreatePropertySheetPageA
#endif

// Macros over the sheet's messages, as programs use them.
#define PropSheet_SetCurSel(s, hpage, index) SendMessage(s, PSM_SETCURSEL, WPARAM(index), LPARAM(hpage))
// These go through SendMessage and return the sheet's answer.
#define PropSheet_Changed(s, page) SendMessage(s, PSM_CHANGED, WPARAM(page), 0)
#define PropSheet_UnChanged(s, page) SendMessage(s, PSM_UNCHANGED, WPARAM(page), 0)
// Posted rather than sent, so these return before the sheet has acted.
#define PropSheet_SetWizButtons(s, flags) PostMessage(s, PSM_SETWIZBUTTONS, 0, LPARAM(flags))
#define PropSheet_PressButton(s, button) PostMessage(s, PSM_PRESSBUTTON, WPARAM(button), 0)
// The casting macros turn the message result back into a window handle or BOOL.
#define PropSheet_GetTabControl(s) reinterpret_cast<HWND>(SendMessage(s, PSM_GETTABCONTROL, 0, 0))
#define PropSheet_GetCurrentPageHwnd(s) reinterpret_cast<HWND>(SendMessage(s, PSM_GETCURRENTPAGEHWND, 0, 0))
#define PropSheet_IsDialogMessage(s, msg) BOOL(SendMessage(s, PSM_ISDIALOGMESSAGE, 0, LPARAM(msg)))
#define PropSheet_IndexToHwnd(s, index) reinterpret_cast<HWND>(SendMessage(s, PSM_INDEXTOHWND, WPARAM(index), 0))
