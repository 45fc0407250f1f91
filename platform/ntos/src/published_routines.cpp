// Routines drivers publish to kernel-mode clients by number. The numbers count up from a start
// that is not small and are never reused in the process, so a number left over from a withdrawn
// routine (or from an earlier machine) finds nothing.
#include <map>
#include <mutex>

#include "ntos/device_interface.h"
#include "pf/kernel.h"

namespace {

struct Published {
    pf::Kernel* kernel;
    PVOID routine;
};

std::mutex g_Lock;
std::map<ULONG, Published> g_Routines;
ULONG g_NextCookie = 0x4B500001;

}  // namespace

NTSTATUS IoPublishRoutine(PVOID routine, PULONG cookie) {
    if (!routine || !cookie) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(g_Lock);
    if (g_NextCookie == 0) return STATUS_INSUFFICIENT_RESOURCES;  // every number was handed out
    *cookie = g_NextCookie++;
    g_Routines[*cookie] = {&pf::CurrentKernel(), routine};
    return STATUS_SUCCESS;
}

NTSTATUS IoWithdrawPublishedRoutine(ULONG cookie) {
    std::lock_guard lock(g_Lock);
    return g_Routines.erase(cookie) ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}

PVOID IoLookupPublishedRoutine(ULONG cookie) {
    std::lock_guard lock(g_Lock);
    auto it = g_Routines.find(cookie);
    if (it == g_Routines.end() || it->second.kernel != pf::CurrentKernelOrNull()) return nullptr;
    return it->second.routine;
}
