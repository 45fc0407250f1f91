// The kernel's way to a program's own objects: an event or semaphore handle that a program passes
// in a request (a kernel-streaming event's notification) names an object of the program's handle
// table, which the Win32 side keeps. That side installs the resolver; the kernel holds the object
// through `keep` for as long as it may signal it, so a program that closes its handle early leaves
// no dangling object behind.
#pragma once

#include <memory>

#include "ntos/ke.h"

namespace pf {

enum class UserObjectType { Event, Semaphore };

using UserObjectResolver = bool (*)(HANDLE handle, UserObjectType type, std::shared_ptr<void>* keep, PVOID* object);
void SetUserObjectResolver(UserObjectResolver resolver);

// The object behind a handle of the calling thread's process, when it is one of `type`; false for
// any other handle (or when no program side is loaded).
bool ReferenceUserObject(HANDLE handle, UserObjectType type, std::shared_ptr<void>* keep, PVOID* object);

}  // namespace pf
