/*
 * Keeps one process-wide list of callbacks, and EndProcess runs them with the id of each ending
 * process. A hook registered twice keeps a single entry.
 */
#include "pf/process_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace pf {
namespace {

struct HookList {
    std::mutex lock;
    std::vector<ProcessEndHook> hooks;
};

HookList& Hooks() {
    static HookList list;
    return list;
}

}  // namespace

void RegisterProcessEndHook(ProcessEndHook hook) {
    HookList& list = Hooks();
    std::lock_guard<std::mutex> guard(list.lock);
    if (std::find(list.hooks.begin(), list.hooks.end(), hook) == list.hooks.end()) list.hooks.push_back(hook);
}

void RunProcessEndHooks(DWORD processId) {
    std::vector<ProcessEndHook> copy;
    {
        HookList& list = Hooks();
        std::lock_guard<std::mutex> guard(list.lock);
        copy = list.hooks;
    }
    // Runs a copy taken under the lock, so a hook can register another without deadlocking.
    for (ProcessEndHook hook : copy) hook(processId);
}

}  // namespace pf
