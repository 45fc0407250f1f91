// LoadLibrary and friends over dlopen: one handle per module file, counted loads.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "libloaderapi.h"
#include "pf/loader_switches.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "winbase.h"

namespace {

// One record per module file. Its address is the HMODULE handed out, and that address stays valid
// while the record is in the std::map, because map nodes do not move when other entries are added
// or erased.
struct LoadedModule {
    // The dlopen handle. Every record left in g_modules has one, since LoadLibraryA erases a
    // record whose dlopen failed.
    void* dl = nullptr;
    // Successful loads not yet undone by FreeLibrary; when it drops to zero the module is closed
    // and its record erased.
    ULONG loads = 0;
    std::string name;  // the module's base name, for the machine's left-out exports
};

// Guards g_modules and the left-out sets; every function here that reads or changes them takes it
// first.
std::mutex g_lock;
std::map<std::string, LoadedModule> g_modules;  // by file path; the HMODULE is the entry's address

// Modules, and (module, export) pairs, that are to look absent. Both are keyed by BaseName, so
// folder, letter case and ".dll" make no difference.
struct LeftOut {
    std::set<std::string> modules;
    std::set<std::pair<std::string, std::string>> exports;
};
// A function-local static, built on first use by whichever caller comes first.
LeftOut& TheLeftOut() {
    static LeftOut leftOut;
    return leftOut;
}

// "C:\Windows\System32\MSIMG32.DLL" -> "msimg32".
std::string BaseName(std::string name) {
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The name is lowercased before this test, so "A.DLL" gives "a"; ".dll" alone is only four
    // characters and stays ".dll".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    return name;
}

// Without a machine, modules are looked for beside the running program: a bare file name would
// leave the search to whoever calls dlopen, which under the sanitizers is their run time.
std::string ModuleFolder() {
    pf::Kernel* kernel = pf::CurrentKernelOrNull();
    if (kernel) return kernel->Io().ModuleFolder();
    char path[4096];
    // readlink writes no terminating NUL, so one byte is kept free and the end is marked by hand.
    // On failure the folder is empty and ModuleFile falls back to the bare file name.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = 0;
    std::string folder(path);
    std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// "C:\Some\Path\QVAsioht.dll" -> "<module folder>/libQVAsioht.so".
std::string ModuleFile(std::string name) {
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Only the extension is lowercased; the stem keeps its case, so "Foo.DLL" gives "libFoo.so".
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") name.resize(name.size() - 4);
    }
    std::string file = "lib" + name + ".so";
    std::string folder = ModuleFolder();
    return folder.empty() ? file : folder + "/" + file;
}

// Walks every loaded record and compares its address with the handle. An unknown handle gives
// null, which callers report as ERROR_INVALID_HANDLE or as a null system handle.
LoadedModule* Find(HMODULE module) {
    for (auto& [path, entry] : g_modules)
        if (reinterpret_cast<HMODULE>(&entry) == module) return &entry;
    return nullptr;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Spellings that reduce to the same path share one record and one handle: "x" and
    // "C:\Any\x.DLL" both give "<folder>/libx.so".
    std::string path = ModuleFile(name);
    std::lock_guard lk(g_lock);
    // A left-out module is refused even if it is already loaded; handles obtained earlier keep
    // working.
    if (TheLeftOut().modules.count(BaseName(name))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // operator[] creates an empty record for a new path; the failure branch below erases it, so no
    // record without a dl handle stays behind.
    LoadedModule& entry = g_modules[path];
    entry.name = BaseName(name);
    if (!entry.dl) {
        entry.dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!entry.dl) {
            g_modules.erase(path);
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    // Counted only on success, so each non-null return needs exactly one FreeLibrary.
    ++entry.loads;
    return reinterpret_cast<HMODULE>(&entry);
}

HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name) return LoadLibraryA(nullptr);
    std::string narrow;
    // Each character at or above 0x80 becomes '?', so such a name reaches ModuleFile altered.
    for (; *name; ++name) narrow += *name < 0x80 ? char(*name) : '?';  // module names are ASCII
    return LoadLibraryA(narrow.c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    std::lock_guard lk(g_lock);
    LoadedModule* entry = Find(module);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Matched by the module's base name, so a pair set for "X.DLL" hides that export however the
    // module was loaded. A null procName gives null with ERROR_PROC_NOT_FOUND; on success the last
    // error is left as it was.
    bool leftOut = procName && TheLeftOut().exports.count({entry->name, procName});
    void* symbol = procName && !leftOut ? dlsym(entry->dl, procName) : nullptr;
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard lk(g_lock);
    LoadedModule* entry = Find(module);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // dlclose runs only for the last load. The record is then found by address and erased, so
    // after two loads a third FreeLibrary returns FALSE.
    if (--entry->loads == 0) {
        dlclose(entry->dl);
        for (auto it = g_modules.begin(); it != g_modules.end(); ++it)
            if (&it->second == entry) {
                g_modules.erase(it);
                break;
            }
    }
    return TRUE;
}

// Only checks that the handle is known; nothing is recorded.
BOOL DisableThreadLibraryCalls(HMODULE module) {
    std::lock_guard lk(g_lock);
    if (Find(module)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

void* pf::ModuleSystemHandle(HMODULE module) {
    std::lock_guard lk(g_lock);
    LoadedModule* entry = Find(module);
    return entry ? entry->dl : nullptr;
}

namespace pf {

// A null name counts as "". Only later LoadLibrary calls see the change.
void SetModuleLeftOut(const char* moduleName, bool leftOut) {
    std::lock_guard lk(g_lock);
    std::string name = BaseName(moduleName ? moduleName : "");
    if (leftOut) TheLeftOut().modules.insert(name);
    else TheLeftOut().modules.erase(name);
}

// The key uses the same base name that LoadLibraryA stores in each record, so it matches whatever
// path the module was loaded from.
void SetExportLeftOut(const char* moduleName, const char* exportName, bool leftOut) {
    std::lock_guard lk(g_lock);
    std::pair<std::string, std::string> key{BaseName(moduleName ? moduleName : ""), exportName ? exportName : ""};
    if (leftOut) TheLeftOut().exports.insert(key);
    else TheLeftOut().exports.erase(key);
}

// Empties both the module set and the export set.
void ClearLeftOutModules() {
    std::lock_guard lk(g_lock);
    TheLeftOut() = LeftOut{};
}

}  // namespace pf
