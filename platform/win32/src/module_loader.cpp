// LoadLibrary and friends over dlopen: per process, one entry per module file, counted loads.
#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <list>
#include <map>
#include <mutex>
#include <set>

#include "libloaderapi.h"
#include "module_copy.h"
#include "pf/ansi.h"
#include "pf/drive.h"
#include "pf/io_manager.h"
#include "pf/kernel.h"
#include "pf/loader_switches.h"
#include "process_table.h"
#include "user_handles.h"
#include "winbase.h"

namespace pf {
namespace {

// An HMODULE is the address of one of these entries. g_modules is a std::list, so an entry's
// address survives other insertions and erasures and the handle stays valid until that entry is
// removed.
struct LoadedModule {
    DWORD process = 0;
    std::string file;  // the file's name in the module folder, lower case: the module's identity
    std::string name;  // its base name, for the switches' left-out exports
    void* dl = nullptr;
    // LoadLibrary calls counted for this process. FreeLibrary removes the entry when the count
    // reaches zero, except for the program's entry.
    ULONG loads = 0;
    std::u16string path;    // its Windows path (GetModuleFileName)
    bool copy = false;      // one of the process's private copies
    bool ownsLoad = false;  // dl was opened for this entry (closed with it)
    bool program = false;
};

std::recursive_mutex g_lock;  // module constructors may load modules
std::list<LoadedModule> g_modules;
// Each process's private copies in load order, dependencies first.
std::map<DWORD, std::vector<ModuleCopy>> g_copies;

// Modules, and (module base name, export) pairs, hidden by the switches: LoadLibrary refuses the
// former and GetProcAddress the latter.
struct LeftOut {
    std::set<std::string> modules;
    std::set<std::pair<std::string, std::string>> exports;
};
LeftOut& TheLeftOut() {
    static LeftOut leftOut;
    return leftOut;
}

// Without a machine, modules are looked for beside the running program: a bare file name would
// leave the search to whoever calls dlopen, which under the sanitizers is their run time.
std::string ModuleFolder() {
    // With a kernel the folder comes from its I/O manager. Otherwise it is the folder of the
    // running executable.
    if (Kernel* kernel = CurrentKernelOrNull()) return kernel->Io().ModuleFolder();
    char path[4096];
    // readlink writes no terminator, hence the reserved byte. A longer path is cut at the buffer's
    // size.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = 0;
    const std::string folder(path);
    const std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string LowerAscii(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "C:\Windows\System32\MSIMG32.DLL" -> "msimg32": the name the switches use.
std::string BaseName(std::string name) {
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    name = LowerAscii(name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
    return name;
}

// "C:\Some\Path\QVAsioht.dll" -> "libQVAsioht.so" as the module folder spells it (without case).
std::string ModuleFileName(std::string name) {
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".dll") name.resize(name.size() - 4);
    std::string file = "lib" + name + ".so";
    const std::string folder = ModuleFolder();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::exists(std::filesystem::path(folder) / file, ec))
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (LowerAscii(entry.path().filename().string()) == LowerAscii(file)) return entry.path().filename().string();
    return file;
}

// A name with a drive letter is kept whole. Otherwise the base name goes under system32 and gains
// ".dll" if it has no dot, so "msimg32" becomes "C:\WINDOWS\system32\msimg32.dll".
std::u16string WindowsPathOf(const std::string& name) {
    std::u16string wide = AnsiToWide(name);
    if (wide.size() >= 2 && wide[1] == u':') return wide;
    const std::size_t slash = wide.find_last_of(u"\\/");
    if (slash != std::u16string::npos) wide.erase(0, slash + 1);
    if (wide.find(u'.') == std::u16string::npos) wide += u".dll";
    return u"C:\\WINDOWS\\system32\\" + wide;
}

// Compares addresses only, so a handle not in the list gives null and is never dereferenced.
LoadedModule* Find(HMODULE module) {
    for (auto& entry : g_modules)
        if (reinterpret_cast<HMODULE>(&entry) == module) return &entry;
    return nullptr;
}

// Entries store `file` lowered, so lowering the argument makes the match case-insensitive.
LoadedModule* FindFile(DWORD process, const std::string& file) {
    for (auto& entry : g_modules)
        if (entry.process == process && entry.file == LowerAscii(file)) return &entry;
    return nullptr;
}

void Close(void* dl) {
    if (dl) dlclose(dl);
}

}  // namespace

// The program is always a private copy with an empty library name. Its `program` flag keeps
// FreeLibrary from removing it, and its handle closes with the process's copies, not through
// ownsLoad.
HMODULE LoadProgramModule(const std::filesystem::path& hostFile, const std::u16string& windowsPath, std::string* error) {
    const DWORD self = CurrentProcess().id;
    std::lock_guard lk(g_lock);
    void* dl = nullptr;
    // Creates the process's copy list on first use.
    if (!LoadModuleCopy(hostFile, {}, ModuleFolder(), &g_copies[self], &dl, error)) return nullptr;
    LoadedModule& entry = g_modules.emplace_back();
    entry.process = self;
    entry.file = LowerAscii(hostFile.filename().string());
    entry.dl = dl;
    entry.loads = 1;
    entry.path = windowsPath;
    entry.copy = true;
    entry.program = true;
    return reinterpret_cast<HMODULE>(&entry);
}

void* ModuleSymbol(HMODULE module, const char* name) {
    std::lock_guard lk(g_lock);
    LoadedModule* entry = Find(module);
    // Unlike GetProcAddress, this lookup ignores left-out exports.
    return entry ? dlsym(entry->dl, name) : nullptr;
}

HMODULE ProgramModuleOf(DWORD process) {
    std::lock_guard lk(g_lock);
    for (auto& entry : g_modules)
        if (entry.process == process && entry.program) return reinterpret_cast<HMODULE>(&entry);
    return nullptr;
}

void UnloadProcessModules(DWORD process) {
    std::vector<ModuleCopy> copies;
    std::vector<void*> shared;
    {
        std::lock_guard lk(g_lock);
        for (auto it = g_modules.begin(); it != g_modules.end();) {
            if (it->process != process) {
                ++it;
                continue;
            }
            if (it->ownsLoad && !it->copy)
                for (ULONG i = 0; i < it->loads; ++i) shared.push_back(it->dl);
            it = g_modules.erase(it);
        }
        // Copies are closed outside the lock in reverse load order, so each module goes before the
        // copies it depends on.
        copies = std::move(g_copies[process]);
        g_copies.erase(process);
    }
    // Outside the lock: the modules' destructors may call the loader.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) Close(it->dl);
    for (void* dl : shared) Close(dl);
}

}  // namespace pf

using pf::g_lock;
using pf::LoadedModule;

// A left-out module is refused before the loaded-module check, so even a module already loaded
// cannot be loaded again by name; existing handles keep working.
HMODULE LoadLibraryA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    pf::Process& process = pf::CurrentProcess();
    const std::string file = pf::ModuleFileName(name);
    const std::string path = pf::ModuleFolder().empty() ? file : pf::ModuleFolder() + "/" + file;
    std::lock_guard lk(g_lock);
    if (pf::TheLeftOut().modules.count(pf::BaseName(name))) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Loading the same file again returns the same handle and only raises its count.
    if (LoadedModule* loaded = pf::FindFile(process.id, file)) {
        ++loaded->loads;
        return reinterpret_cast<HMODULE>(loaded);
    }
    LoadedModule entry;
    entry.name = pf::BaseName(name);
    entry.process = process.id;
    entry.file = pf::LowerAscii(file);
    entry.path = pf::WindowsPathOf(name);
    // Processes running a program get private copies of non-platform modules. Others, and platform
    // modules, share one dlopen of the file.
    if (process.program && !pf::IsMachineWideModule(file)) {
        entry.copy = true;
        // A module already copied as a dependency of the program is reused, so the program and
        // LoadLibrary see the same globals.
        auto& copies = pf::g_copies[process.id];
        for (const auto& copy : copies)
            if (copy.libraryName == file) entry.dl = copy.dl;  // the program needs it already
        std::string error;
        // A missing file or a failed copy leaves dl null, which becomes ERROR_MOD_NOT_FOUND; the
        // copy's message is dropped.
        if (!entry.dl && std::filesystem::exists(path) &&
            !pf::LoadModuleCopy(path, file, pf::ModuleFolder(), &copies, &entry.dl, &error))
            entry.dl = nullptr;
    } else {
        entry.dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        entry.ownsLoad = true;
    }
    if (!entry.dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    entry.loads = 1;
    // The handle is the address of the list element, not of the moved-from local.
    pf::g_modules.push_back(std::move(entry));
    return reinterpret_cast<HMODULE>(&pf::g_modules.back());
}

HMODULE LoadLibraryW(LPCWSTR name) {
    if (!name) return LoadLibraryA(nullptr);
    return LoadLibraryA(pf::WideToAnsi(name).c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    std::lock_guard lk(g_lock);
    LoadedModule* entry = pf::Find(module);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Ordinals (a "name" below 0x10000) are not exported by the machine's modules.
    const bool byName = procName && reinterpret_cast<ULONG_PTR>(procName) >= 0x10000;
    // Keyed by the base name given to LoadLibrary, matched against the export name exactly.
    const bool leftOut = byName && pf::TheLeftOut().exports.count({entry->name, procName});
    void* symbol = byName && !leftOut ? dlsym(entry->dl, procName) : nullptr;
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    void* closing = nullptr;
    {
        std::lock_guard lk(g_lock);
        LoadedModule* entry = pf::Find(module);
        if (!entry || entry->process != pf::CurrentProcess().id) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The program's entry is never removed, whatever the count.
        if (--entry->loads > 0 || entry->program) return TRUE;
        if (entry->ownsLoad && !entry->copy) closing = entry->dl;
        if (entry->copy) {  // a copy the process loaded by name goes; one its program needs stays
            auto& copies = pf::g_copies[entry->process];
            for (auto it = copies.begin(); it != copies.end(); ++it)
                if (it->dl == entry->dl && it->libraryName == entry->file) {
                    // The copy closes only if no other entry of this process holds the same
                    // handle. Dropping it from g_copies keeps UnloadProcessModules from closing it
                    // a second time.
                    bool needed = false;
                    for (const auto& other : pf::g_modules)
                        if (&other != entry && other.process == entry->process && other.dl == entry->dl) needed = true;
                    if (!needed) closing = entry->dl;
                    break;
                }
            if (closing) std::erase_if(copies, [closing](const pf::ModuleCopy& c) { return c.dl == closing; });
        }
        pf::g_modules.remove_if([entry](const LoadedModule& m) { return &m == entry; });
    }
    // dlclose runs after the lock is released, since module destructors may call back into the
    // loader.
    pf::Close(closing);
    return TRUE;
}

// Only validates the handle; no per-module state records the request.
BOOL DisableThreadLibraryCalls(HMODULE module) {
    std::lock_guard lk(g_lock);
    if (pf::Find(module)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

// Unlike LoadLibraryA, this returns an existing handle without counting a load.
HMODULE GetModuleHandleA(LPCSTR name) {
    pf::Process& process = pf::CurrentProcess();
    if (!name) {
        if (HMODULE program = pf::ProgramModuleOf(process.id)) return program;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard lk(g_lock);
        if (LoadedModule* loaded = pf::FindFile(process.id, pf::ModuleFileName(name)))
            return reinterpret_cast<HMODULE>(loaded);
    }
    // "kernel32.dll" is in every process from its start: its first look-up loads it.
    if (pf::BaseName(name) == "kernel32") return LoadLibraryA(name);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) return GetModuleHandleA(nullptr);
    return GetModuleHandleA(pf::WideToAnsi(name).c_str());
}

namespace {
// Text "abc" with size 3 copies "abc" with no terminator, returns 3 and sets
// ERROR_INSUFFICIENT_BUFFER. With size 4 it writes "abc\0" and returns 3.
template <class Char>
DWORD CopyTruncating(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() >= size) {  // XP: the first nSize characters, no terminator
        std::copy_n(text.begin(), size, buffer);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(text.size());
}
}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    std::u16string path;
    // A null module gives the process image path, not the program entry's stored path.
    if (!module) {
        path = pf::CurrentProcess().image;
    } else {
        std::lock_guard lk(g_lock);
        LoadedModule* entry = pf::Find(module);
        if (!entry || entry->process != pf::CurrentProcess().id) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = entry->path;
    }
    return CopyTruncating(path, buffer, size);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::u16string wide(4096, u'\0');
    // Goes through the wide form with a 4096-unit buffer, so `size` limits the converted ANSI
    // text, not the wide one.
    const DWORD n = GetModuleFileNameW(module, wide.data(), DWORD(wide.size()));
    if (n == 0) return 0;
    return CopyTruncating(pf::WideToAnsi(wide.substr(0, n)), buffer, size);
}

// The dlopen handle behind a module, null for an unknown one.
void* pf::ModuleSystemHandle(HMODULE module) {
    std::lock_guard lk(g_lock);
    LoadedModule* entry = pf::Find(module);
    return entry ? entry->dl : nullptr;
}

namespace pf {

// Normalised with BaseName, so "MSIMG32.DLL" and "msimg32" name the same module. A null name maps
// to the empty name.
void SetModuleLeftOut(const char* moduleName, bool leftOut) {
    std::lock_guard lk(g_lock);
    const std::string name = BaseName(moduleName ? moduleName : "");
    if (leftOut) TheLeftOut().modules.insert(name);
    else TheLeftOut().modules.erase(name);
}

// The module name is normalised and lowered; the export name is kept exactly as given.
void SetExportLeftOut(const char* moduleName, const char* exportName, bool leftOut) {
    std::lock_guard lk(g_lock);
    const std::pair<std::string, std::string> key{BaseName(moduleName ? moduleName : ""), exportName ? exportName : ""};
    if (leftOut) TheLeftOut().exports.insert(key);
    else TheLeftOut().exports.erase(key);
}

// Clears both hidden modules and hidden exports.
void ClearLeftOutModules() {
    std::lock_guard lk(g_lock);
    TheLeftOut() = LeftOut{};
}

}  // namespace pf
