// What the kernel side holds for a process, for tests of long use: its open handles (files,
// events, mutexes, semaphores, threads, processes, tokens) and the host heap under every process.
#pragma once

#include <cstddef>

#include "windef.h"

// The number of open handles of the process (GetCurrentProcess() for the caller's own); FALSE with
// ERROR_INVALID_HANDLE for a handle that names no process, or with ERROR_INVALID_PARAMETER for a
// null count.
BOOL GetProcessHandleCount(HANDLE process, PDWORD count);

namespace pf {

// The open handles of the process with this id.
std::size_t HandleCountOf(DWORD processId);

// Bytes in use on the host heap, under HeapAlloc, GlobalAlloc, LocalAlloc and the programs' own
// new and malloc alike. One heap serves every process of the machine, so this is the machine's.
std::size_t HostHeapBytes();

}  // namespace pf
