// Dialog templates from memory, as CreateDialogIndirect and DialogBoxIndirect receive them. Input:
// two bytes of base units (horizontal, vertical), then the template (DLGTEMPLATE or
// DLGTEMPLATEEX); what parses is laid out in pixels and its font face chosen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pf/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    pf::DialogBaseUnits units{data[0], data[1]};
    // The template on its own, so that a read past its end is one past a heap block.
    std::vector<BYTE> dialogTemplate(data + 2, data + size);
    pf::DialogDescription dialog;
    if (!pf::ParseDialogTemplate(dialogTemplate.data(), dialogTemplate.size(), &dialog)) return 0;
    pf::LayOutDialog(dialog, units);
    pf::DialogFontFace(dialog);
    return 0;
}
