/*
 * Keeps three process-wide registries of callbacks: ones run when device nodes change, ones run
 * when the machine stops, and ones run with the id of an ending thread. Registering a function
 * already present adds nothing. A run copies the list under its lock and calls the hooks in
 * registration order after releasing it, so a hook may register another without deadlock. A hook
 * added during a run waits for the next run.
 */
#include "pf/machine_hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace pf {
namespace {

struct HookList {
    std::mutex lock;
    std::vector<MachineHook> hooks;

    void Add(MachineHook hook) {
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
    }
    void Run() {
        std::vector<MachineHook> copy;
        {
            std::lock_guard<std::mutex> guard(lock);
            copy = hooks;
        }
        for (MachineHook hook : copy) hook();
    }
};

HookList& DeviceHooks() {
    // Built on first use, so registration from static initialisers finds it ready.
    static HookList list;
    return list;
}

HookList& StopHooks() {
    static HookList list;
    return list;
}

struct ThreadHookList {
    std::mutex lock;
    std::vector<ThreadEndHook> hooks;
};

ThreadHookList& ThreadHooks() {
    static ThreadHookList list;
    return list;
}

}  // namespace

void RegisterThreadEndHook(ThreadEndHook hook) {
    ThreadHookList& list = ThreadHooks();
    std::lock_guard<std::mutex> guard(list.lock);
    if (std::find(list.hooks.begin(), list.hooks.end(), hook) == list.hooks.end()) list.hooks.push_back(hook);
}

void RunThreadEndHooks(DWORD threadId) {
    std::vector<ThreadEndHook> copy;
    {
        ThreadHookList& list = ThreadHooks();
        std::lock_guard<std::mutex> guard(list.lock);
        copy = list.hooks;
    }
    for (ThreadEndHook hook : copy) hook(threadId);
}

void RegisterDeviceNodesChangedHook(MachineHook hook) { DeviceHooks().Add(hook); }
void RegisterMachineStopHook(MachineHook hook) { StopHooks().Add(hook); }
void RunDeviceNodesChangedHooks() { DeviceHooks().Run(); }
void RunMachineStopHooks() { StopHooks().Run(); }

}  // namespace pf
