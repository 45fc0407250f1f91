// The common controls' classes, each registered by its own file.
#pragma once

namespace pf::comctl {

void RegisterTrackbarClass();
void RegisterListViewClass();
void RegisterStatusBarClass();
void RegisterTabControlClass();

}  // namespace pf::comctl
