// Dialog templates (DLGTEMPLATE and DLGTEMPLATEEX), from resources or from memory, read into a plain
// description of the dialog and its controls, and the dialog-unit arithmetic that lays them out in
// pixels. The dialog manager creates its windows from the description.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "windef.h"

// The fixed parts of a classic template and of each of its items (WORD-packed, as in memory).
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);
using LPDLGTEMPLATEW = DLGTEMPLATE*;
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;
using LPDLGTEMPLATEA = DLGTEMPLATE*;
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;

namespace pf {

// A menu, class or title field: absent (0x0000), an ordinal (0xFFFF and a number) or text.
struct TemplateField {
    enum class Kind { None, Ordinal, Text } kind = Kind::None;
    WORD ordinal = 0;
    std::u16string text;
};

struct DialogControl {
    DWORD helpId = 0;  // DLGTEMPLATEEX only
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD id = 0;                        // a WORD in classic templates
    TemplateField windowClass;           // the stock classes as ordinals 0x80-0x85, or a class name
    std::u16string className;            // the class by name ("Button" for 0x80, ...)
    TemplateField title;                 // text, or an ordinal (the image of an SS_ICON or SS_BITMAP static)
    std::vector<BYTE> creationData;      // for WM_CREATE's lpCreateParams
};

struct DialogDescription {
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    TemplateField menu;
    TemplateField windowClass;  // None: the dialog class "#32770"
    std::u16string title;
    bool hasFont = false;  // DS_SETFONT: the fields below apply
    WORD pointSize = 0;
    WORD weight = 0;  // DLGTEMPLATEEX only (0 in classic templates)
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string faceName;
    std::vector<DialogControl> controls;
};

// Reads a template of at most `size` bytes (the resource's size, GlobalSize of its memory, or what
// the caller knows of a bare pointer). False, and nothing read past `size`, for a template whose
// header, fields or declared controls do not fit.
bool ParseDialogTemplate(const void* dialogTemplate, std::size_t size, DialogDescription* dialog);

// The dialog template resource `name` of a module (Windows' choice of language), read; false with
// the lookup's last error, or ERROR_INVALID_DATA for a malformed template.
bool LoadDialogDescription(HINSTANCE module, LPCWSTR name, DialogDescription* dialog);

// The face a dialog's font is created with: a DLGTEMPLATEEX with DS_SHELLFONT naming "MS Shell Dlg"
// gets "MS Shell Dlg 2", as Windows maps it.
std::u16string DialogFontFace(const DialogDescription& dialog);

// Dialog base units in pixels: horizontal (a quarter of a dialog unit's width is x / 4) and vertical.
struct DialogBaseUnits {
    int cx = 8;
    int cy = 16;
};

// A font's base units from the width of the 52 letters "A".."Z" "a".."z" in it and its height:
// the average character width rounded as Windows rounds it, (width / 26 + 1) / 2.
DialogBaseUnits BaseUnitsOfFont(int alphabetWidth, int fontHeight);

// MapDialogRect's arithmetic: left and right by MulDiv(v, cx, 4), top and bottom by MulDiv(v, cy, 8).
void MapDialogUnits(RECT* rect, DialogBaseUnits units);

// The dialog's and each control's rectangle in pixels: the dialog's from x, y, cx and cy of its
// template (its client area's place and size), each control's in the dialog's client coordinates.
// The origin and the size are each mapped on their own, as Windows creates the windows.
struct DialogLayout {
    RECT dialog{};
    std::vector<RECT> controls;
};
DialogLayout LayOutDialog(const DialogDescription& dialog, DialogBaseUnits units);

}  // namespace pf
