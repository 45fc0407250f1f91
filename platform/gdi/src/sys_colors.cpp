// The system colours' brushes, as FillRect's (HBRUSH)(COLOR_* + 1) argument asks for them.
#include "gdi_types.h"

namespace pf::gdi {

HBRUSH BrushArgument(HBRUSH hbr) {
    // A system colour index + 1 in place of a brush handle (values 1..31).
    auto value = reinterpret_cast<ULONG_PTR>(hbr);
    if (value >= 1 && value <= 31) return nullptr;  // system colours: supplied with GetSysColorBrush
    return hbr;
}

}  // namespace pf::gdi
