// The system classes "Button", "Static" and "Edit", registered with each new desktop.
#pragma once

namespace pf::user {

// Lock held.
void RegisterButtonStaticEditClassesLocked();

}  // namespace pf::user
