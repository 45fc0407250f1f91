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
    static HookList list;
    return list;
}

HookList& StopHooks() {
    static HookList list;
    return list;
}

}  // namespace

void RegisterDeviceNodesChangedHook(MachineHook hook) { DeviceHooks().Add(hook); }
void RegisterMachineStopHook(MachineHook hook) { StopHooks().Add(hook); }
void RunDeviceNodesChangedHooks() { DeviceHooks().Run(); }
void RunMachineStopHooks() { StopHooks().Run(); }

}  // namespace pf
