// What tests see of the common dialogs: every colour chooser a program opened, with its record as
// the program filled it in.
#pragma once

#include <vector>

#include "commdlg.h"

namespace pf::comdlg {

struct ChooseColorCall {
    HWND owner = nullptr;
    DWORD flags = 0;
    COLORREF initial = 0;  // rgbResult as given
    COLORREF custom[16]{};
};

std::vector<ChooseColorCall> ChooseColorCalls();
void ClearChooseColorCalls();

}  // namespace pf::comdlg
