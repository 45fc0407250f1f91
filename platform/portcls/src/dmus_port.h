// The DirectMusic port (dmus_port.cpp).
#pragma once

#include "port.h"

namespace pf::portcls {

// A DirectMusic port, without a reference; null without pool.
PortBase* NewDMusPort();

}  // namespace pf::portcls
