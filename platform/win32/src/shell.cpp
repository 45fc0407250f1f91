#include <mutex>

#include "pf/shell_log.h"
#include "shellapi.h"

namespace pf {
namespace {
std::mutex g_lock;
std::vector<ShellExecuteCall> g_shell;
std::vector<MessageBoxCall> g_boxes;
std::string Text(LPCSTR s) { return s ? s : ""; }
}  // namespace

std::vector<ShellExecuteCall> ShellExecuteCalls() {
    std::lock_guard lk(g_lock);
    return g_shell;
}

std::vector<MessageBoxCall> MessageBoxCalls() {
    std::lock_guard lk(g_lock);
    return g_boxes;
}

void ClearShellLog() {
    std::lock_guard lk(g_lock);
    g_shell.clear();
    g_boxes.clear();
}

}  // namespace pf

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, INT) {
    std::lock_guard lk(pf::g_lock);
    pf::g_shell.push_back({pf::Text(operation), pf::Text(file), pf::Text(parameters)});
    // No program is installed on the machine yet, so none is found.
    return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(SE_ERR_FNF));
}

void pf::RecordMessageBox(const std::string& text, const std::string& caption) {
    std::lock_guard lk(pf::g_lock);
    pf::g_boxes.push_back({text, caption});
}
