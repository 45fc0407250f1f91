// What programs wrote to the debug output, in order, as UTF-16 text.
#pragma once

#include <string>
#include <vector>

namespace pf {

std::u16string DebugOutput();
void ClearDebugOutput();

}  // namespace pf
