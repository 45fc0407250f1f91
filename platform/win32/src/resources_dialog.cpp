// Reading DLGTEMPLATE and DLGTEMPLATEEX, and the dialog-unit arithmetic.
#include <cstdint>

#include "byte_cursor.h"
#include "pf/dialog_template.h"
#include "resources_lookup.h"
#include "winbase.h"
#include "winres.h"

namespace pf {

namespace {

// The ordinal of the dialog resource type, RT_DIALOG.
constexpr WORD kDialogType = 5;
constexpr WORD kFirstStockClass = 0x0080;
// Ordinals 0x0080 to 0x0085 name these classes in this order, so 0x0082 is "Static".
const char16_t* const kStockClasses[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};

// A field is empty when it holds one zero WORD, an ordinal when 0xFFFF is followed by its WORD,
// and text otherwise. In the text case the WORD already read is the text's first character, so it
// is put back before the rest that in.Text() reads.
TemplateField ReadField(ByteCursor& in) {
    TemplateField field;
    WORD first = in.Word();
    if (first == 0x0000) return field;
    if (first == 0xFFFF) {
        field.kind = TemplateField::Kind::Ordinal;
        field.ordinal = in.Word();
        return field;
    }
    field.kind = TemplateField::Kind::Text;
    field.text = WCHAR(first);
    field.text += in.Text();
    return field;
}

// Text classes pass through; an ordinal outside the stock range, or an empty field, gives an empty
// name.
std::u16string ClassName(const TemplateField& windowClass) {
    if (windowClass.kind == TemplateField::Kind::Text) return windowClass.text;
    if (windowClass.kind == TemplateField::Kind::Ordinal && windowClass.ordinal >= kFirstStockClass &&
        windowClass.ordinal < kFirstStockClass + std::size(kStockClasses))
        return kStockClasses[windowClass.ordinal - kFirstStockClass];
    return {};
}

bool ReadControl(ByteCursor& in, bool extended, DialogControl* control) {
    // Every control record starts on a 4-byte boundary, whatever the preceding strings left.
    in.Align(4);
    // The two formats order their leading fields differently, and only the extended one has a help
    // id.
    if (extended) {
        control->helpId = in.Dword();
        control->exStyle = in.Dword();
        control->style = in.Dword();
    } else {
        control->style = in.Dword();
        control->exStyle = in.Dword();
    }
    control->x = in.Short();
    control->y = in.Short();
    control->cx = in.Short();
    control->cy = in.Short();
    // The extended format widens the control id to a DWORD.
    control->id = extended ? in.Dword() : in.Word();
    control->windowClass = ReadField(in);
    control->className = ClassName(control->windowClass);
    control->title = ReadField(in);
    // The creation data: a WORD count of the bytes that follow it.
    WORD extra = in.Word();
    // A count larger than the bytes left fails here instead of copying past the template.
    if (extra > in.Remaining()) return false;
    control->creationData.assign(in.Here(), in.Here() + extra);
    in.Skip(extra);
    // Ok() reports any short read made earlier in this control.
    return in.Ok();
}

// Windows' MulDiv: the 64-bit product divided with rounding half away from zero.
int MulDivRounded(int value, int numerator, int denominator) {
    // The product is formed in 64 bits so large coordinates cannot overflow. MulDivRounded(10, 7,
    // 4) gives (70 + 2) / 4 = 18 for 17.5, and -10 gives (-70 - 2) / 4 = -18.
    std::int64_t product = std::int64_t(value) * numerator;
    std::int64_t half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

bool ParseDialogTemplate(const void* dialogTemplate, std::size_t size, DialogDescription* dialog) {
    if (!dialogTemplate) return false;
    ByteCursor in(dialogTemplate, size);
    DialogDescription d;
    // A DLGTEMPLATEEX begins with its version 1 and the signature 0xFFFF.
    if (size >= 4 && static_cast<const BYTE*>(dialogTemplate)[2] == 0xFF &&
        static_cast<const BYTE*>(dialogTemplate)[3] == 0xFF) {
        WORD version = in.Word();
        // Skips the 0xFFFF signature already tested.
        in.Word();
        // Only version 1 of the extended layout is read.
        if (version != 1) return false;
        d.extended = true;
        d.helpId = in.Dword();
        d.exStyle = in.Dword();
        d.style = in.Dword();
    } else {
        d.style = in.Dword();
        d.exStyle = in.Dword();
    }
    WORD count = in.Word();
    d.x = in.Short();
    d.y = in.Short();
    d.cx = in.Short();
    d.cy = in.Short();
    d.menu = ReadField(in);
    d.windowClass = ReadField(in);
    // The title is always text; unlike the menu and the class, it has no ordinal form.
    d.title = in.Text();
    // The font block exists only with DS_SETFONT, and only the extended format carries weight,
    // italic and charset.
    if (d.style & DS_SETFONT) {
        d.hasFont = true;
        d.pointSize = in.Word();
        if (d.extended) {
            d.weight = in.Word();
            d.italic = in.Byte();
            d.charset = in.Byte();
        }
        d.faceName = in.Text();
    }
    if (!in.Ok()) return false;
    // Each control takes at least its fixed part and three empty fields, so a count the bytes
    // cannot hold fails here rather than after a long walk.
    const std::size_t smallestControl = d.extended ? 24 + 6 : 18 + 6;
    if (std::size_t(count) * smallestControl > in.Remaining()) return false;
    d.controls.resize(count);
    for (DialogControl& control : d.controls)
        if (!ReadControl(in, d.extended, &control)) return false;
    *dialog = std::move(d);
    return true;
}

bool LoadDialogDescription(HINSTANCE module, LPCWSTR name, DialogDescription* dialog) {
    const BYTE* data;
    DWORD size;
    // A failed lookup keeps the error the lookup set; only a template that fails to parse is
    // reported as ERROR_INVALID_DATA.
    if (!FindResourceData(module, kDialogType, name, &data, &size)) return false;
    if (ParseDialogTemplate(data, size, dialog)) return true;
    SetLastError(ERROR_INVALID_DATA);
    return false;
}

std::u16string DialogFontFace(const DialogDescription& dialog) {
    // Every bit of DS_SHELLFONT must be set, as it combines more than one flag.
    if (dialog.extended && (dialog.style & DS_SHELLFONT) == DS_SHELLFONT && dialog.faceName == u"MS Shell Dlg")
        return u"MS Shell Dlg 2";
    return dialog.faceName;
}

DialogBaseUnits BaseUnitsOfFont(int alphabetWidth, int fontHeight) {
    return {(alphabetWidth / 26 + 1) / 2, fontHeight};
}

void MapDialogUnits(RECT* rect, DialogBaseUnits units) {
    // Horizontal values scale by cx / 4 and vertical ones by cy / 8: with units {7, 16}, left 10
    // becomes 18 (17.5 rounded) and top 10 becomes 20.
    rect->left = MulDivRounded(rect->left, units.cx, 4);
    rect->right = MulDivRounded(rect->right, units.cx, 4);
    rect->top = MulDivRounded(rect->top, units.cy, 8);
    rect->bottom = MulDivRounded(rect->bottom, units.cy, 8);
}

DialogLayout LayOutDialog(const DialogDescription& dialog, DialogBaseUnits units) {
    // The origin and the size are mapped each on its own, as the dialog manager places windows.
    auto place = [&](LONG x, LONG y, LONG cx, LONG cy) {
        // The RECT only carries x, y, cx and cy through MapDialogUnits, so the size is rounded
        // apart from the origin. With cx 6, x 1 and width 1 each map to 2 (1.5 rounded), giving a
        // right edge of 4 where mapping x + cx = 2 would give 3.
        RECT origin{x, y, cx, cy};
        MapDialogUnits(&origin, units);
        return RECT{origin.left, origin.top, origin.left + origin.right, origin.top + origin.bottom};
    };
    DialogLayout layout;
    layout.dialog = place(dialog.x, dialog.y, dialog.cx, dialog.cy);
    // Control rectangles come out in template order, matching dialog.controls index for index.
    for (const DialogControl& c : dialog.controls) layout.controls.push_back(place(c.x, c.y, c.cx, c.cy));
    return layout;
}

}  // namespace pf
