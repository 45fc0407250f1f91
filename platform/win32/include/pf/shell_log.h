// What the programs of the machine asked of the shell and the message boxes they showed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ntdef.h"
#include "windef.h"

namespace pf {

struct ShellExecuteCall {
    std::string operation, file, parameters, directory;
    INT_PTR result = 0;
};
struct MessageBoxCall {
    std::string text, caption;
    HWND owner = nullptr;
    UINT type = 0;  // MB_*
};

std::vector<ShellExecuteCall> ShellExecuteCalls();
std::vector<MessageBoxCall> MessageBoxCalls();
// The window system records each message box it shows here.
void RecordMessageBox(const std::string& text, const std::string& caption, HWND owner = nullptr, UINT type = 0);
void ClearShellLog();
// Makes every ShellExecute answer `result` without starting anything (nullopt: start as usual).
void ForceShellExecuteResult(std::optional<INT_PTR> result);

}  // namespace pf
