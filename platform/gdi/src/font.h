// Font objects: the LOGFONT as created and, once text is drawn or measured, the face the mapper
// chose for it.
#pragma once

#include <memory>

#include "gdi_types.h"

namespace pf::gdi {

class RealizedFont;

struct FontObject : GdiObject {
    FontObject() : GdiObject(OBJ_FONT) {}
    LOGFONTW logfont{};
    std::shared_ptr<RealizedFont> realized;  // once text is drawn or measured with it
};
inline FontObject* FontOf(HGDIOBJ h) { return LookupAs<FontObject>(h, OBJ_FONT); }

}  // namespace pf::gdi
