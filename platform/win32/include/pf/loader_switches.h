// The machine's switches on the module loader: a module left out of the machine fails to load as
// a missing file does (ERROR_MOD_NOT_FOUND), and an export left out of a module is not found by
// GetProcAddress (ERROR_PROC_NOT_FOUND), so that callers' fallbacks for older systems are reached.
// Names are module base names ("msimg32", "msimg32.dll" or a path to it), case-insensitive.
#pragma once

namespace pf {

void SetModuleLeftOut(const char* moduleName, bool leftOut);
void SetExportLeftOut(const char* moduleName, const char* exportName, bool leftOut);
// Brings every module and export back.
void ClearLeftOutModules();

}  // namespace pf
