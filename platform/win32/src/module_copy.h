// Private copies of modules, so that each process has its own globals while the platform's
// libraries stay one for the machine.
//
// A copy is the module's file written under a name of its own and loaded from there. The modules
// it needs (its DT_NEEDED entries) that live in the machine's module folder and are not the
// platform's are copied as well, once per process: each copy gets a library name of its own (the
// same length as the original, written into the copy's SONAME and into the DT_NEEDED entries of
// the copies that need it), so the dynamic loader binds every copy of a process to that process's
// copies and never to another process's.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pf {

struct ModuleCopy {
    void* dl = nullptr;
    std::string libraryName;  // the name other modules need it by ("libx.so"), empty for the top module
    std::string privateName;  // the name written into this process's copies
};

// True for a module the machine shares between processes (the platform's own libraries).
bool IsMachineWideModule(const std::string& fileName);

// Loads a copy of `file` after the copies of its per-process dependencies (found in
// `moduleFolder`); `loaded` holds the process's copies so far and gets the new ones, dependencies
// first, `file`'s own copy last (known to later modules as `libraryName`, empty for a program).
// False with a message when a file is not a module or does not load.
bool LoadModuleCopy(const std::filesystem::path& file, const std::string& libraryName, const std::string& moduleFolder,
                    std::vector<ModuleCopy>* loaded, void** top, std::string* error);

// True when `bytes` look like a module file (an ELF shared object of this machine).
bool IsModuleImage(const std::filesystem::path& file);

}  // namespace pf
