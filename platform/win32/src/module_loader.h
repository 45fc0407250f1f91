// The module table of kernel32: per process, the modules it loaded (LoadLibrary, its program).
#pragma once

#include <filesystem>
#include <string>

#include "windef.h"

namespace pf {

// Loads the program image of the calling thread's process (a private copy with its per-process
// modules); null with a message when it does not load.
HMODULE LoadProgramModule(const std::filesystem::path& hostFile, const std::u16string& windowsPath, std::string* error);
void* ModuleSymbol(HMODULE module, const char* name);
// The process's program module (null for the machine's first process).
HMODULE ProgramModuleOf(DWORD processId);
// Unloads every module the process loaded, in the reverse order of their loading.
void UnloadProcessModules(DWORD processId);

}  // namespace pf
