// What a driver holds that it must give back before it unloads: timers set, interrupts connected,
// kernel handles, symbolic links, object references and I/O-space mappings. Each is noted with
// the code that took it (a timer's DPC routine, the caller of the routine that opened a handle);
// at unload whatever is still held by code of the driver's module is reported.
#pragma once

#include <string>
#include <vector>

#include "ntdef.h"

namespace pf {

enum class Holding { Timer, Interrupt, Handle, Link, Reference, Mapping };

// `key` names the thing held (its address, a handle, a link name); `code` is an address in the
// code of the holder; a second note of the same key counts up (references, mappings).
void NoteHeld(Holding kind, const std::string& key, const void* code, const std::string& what);
// False when nothing was held under `key`.
bool NoteGiven(Holding kind, const std::string& key);
// A new machine starts holding nothing.
void ForgetHoldings();
// One line per thing still held by code of the module that contains `moduleCode`.
std::vector<std::string> HeldByModuleOf(const void* moduleCode);
std::string KeyOf(const void* address);
// True when both code addresses lie in one loaded module.
bool SameModule(const void* code, const void* otherCode);

// A reference on an object, counted for `caller`'s module (ObReferenceObject and the routines that
// return a referenced object).
void ReferenceObject(PVOID object, const void* caller);

}  // namespace pf
