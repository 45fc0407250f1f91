// The layer's bug-check: a broken kernel rule stops the machine with a code and a clear message.
#pragma once

#include <string>

#include "ntos/ke.h"

namespace pf {

[[noreturn]] void BugCheck(ULONG code, const std::string& message, ULONG_PTR p1 = 0, ULONG_PTR p2 = 0,
                           ULONG_PTR p3 = 0, ULONG_PTR p4 = 0);

// Checks the caller's IRQL against the highest level a routine may be called at.
void RequireIrqlAtMost(KIRQL highest, const char* routine);
// A thread that waits may hold no spin lock and must run below DISPATCH_LEVEL.
void RequireMayWait(const char* routine);

}  // namespace pf
