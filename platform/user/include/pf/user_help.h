// The help requests programs make (WinHelp): recorded, since the machine has no help viewer.
#pragma once

#include <string>
#include <vector>

#include "winuser.h"

namespace pf {

struct WinHelpCall {
    HWND hwnd;
    std::u16string helpFile;
    UINT command;
    ULONG_PTR data;
};

std::vector<WinHelpCall> WinHelpCalls();
void ClearWinHelpCalls();

}  // namespace pf
