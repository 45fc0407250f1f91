// Font objects: the LOGFONT as created and, once text is drawn or measured, the face the mapper
// chose for it.
#pragma once

#include "gdi_types.h"

namespace pf::gdi {

struct FontObject : GdiObject {
    FontObject() : GdiObject(OBJ_FONT) {}
    LOGFONTW logfont{};
};
inline FontObject* FontOf(HGDIOBJ h) { return LookupAs<FontObject>(h, OBJ_FONT); }

}  // namespace pf::gdi
