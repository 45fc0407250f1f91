// What the programs of the machine asked of the shell and the message boxes they showed.
#pragma once

#include <string>
#include <vector>

namespace pf {

struct ShellExecuteCall {
    std::string operation, file, parameters;
};
struct MessageBoxCall {
    std::string text, caption;
};

std::vector<ShellExecuteCall> ShellExecuteCalls();
std::vector<MessageBoxCall> MessageBoxCalls();
// The window system records each message box it shows here.
void RecordMessageBox(const std::string& text, const std::string& caption);
void ClearShellLog();

}  // namespace pf
