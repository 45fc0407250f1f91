// Structured exception handling as a macro pair over a C++ exception that carries an NTSTATUS.
// Only the layer's probe and user-copy routines raise it.
//
//   __try { ProbeForRead(p, n, 1); ... } __except (EXCEPTION_EXECUTE_HANDLER) { status = GetExceptionCode(); }
#pragma once

#include "ntstatus.h"

namespace pf {
struct SehException {
    NTSTATUS code;
};
[[noreturn]] void RaiseStatus(NTSTATUS status);
}  // namespace pf

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0

#ifndef __try
#define __try try
#endif
#define __except(filter) catch (const ::pf::SehException& pf_seh_exception_)
#define GetExceptionCode() (pf_seh_exception_.code)

inline void ExRaiseStatus(NTSTATUS status) { ::pf::RaiseStatus(status); }
