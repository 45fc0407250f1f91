// Where a module keeps its compiled resources: the generated source the resource helper adds to
// the module exports one function that gives the image. The lookup goes through the module's own
// dlopen handle and checks that the function found really belongs to that module, since dlsym
// would also find one in a library the module depends on.
#include <dlfcn.h>
#include <link.h>

#include "winbase.h"
#include "libloaderapi.h"
#include "resourceapi.h"

namespace {

constexpr char kImageFunction[] = "KestruneModuleResources";
using ImageFunction = const unsigned char* (*)(std::size_t* size);

}  // namespace

bool pf::ModuleResourceImage(HMODULE module, const BYTE** image, std::size_t* size) {
    *image = nullptr;
    *size = 0;
    // No module is the process's program, as on Windows; outside a program's process (the machine's
    // own threads) it is the host's executable.
    if (!module) {
        const DWORD error = GetLastError();
        module = GetModuleHandleW(nullptr);
        SetLastError(error);
    }
    void* program = nullptr;
    void* dl = module ? pf::ModuleSystemHandle(module) : (program = dlopen(nullptr, RTLD_NOW));
    if (!dl) return false;
    bool found = false;
    struct link_map* own = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &own) == 0) {
        if (void* symbol = dlsym(dl, kImageFunction)) {
            Dl_info info;
            struct link_map* where = nullptr;
            if (dladdr1(symbol, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) && where == own) {
                *image = reinterpret_cast<ImageFunction>(symbol)(size);
                found = *image && *size;
            }
        }
    }
    if (program) dlclose(program);
    return found;
}
