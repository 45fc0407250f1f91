// The registry keys programs hold open (RegOpenKeyEx/RegCreateKeyEx handles not yet closed), for
// tests that check a caller closes every key it opens.
#pragma once

#include <cstddef>

namespace pf {

std::size_t OpenRegistryKeyCount();

}  // namespace pf
