// Kernel handles: a table from HANDLE to the object and its type.
#pragma once

#include <map>
#include <mutex>

#include "ntdef.h"

namespace pf {

enum class ObjectKind { Thread, Event, RegistryKey, Other };

class ObjectTable {
public:
    HANDLE Insert(PVOID object, ObjectKind kind);
    bool Lookup(HANDLE handle, PVOID* object, ObjectKind* kind);
    bool Close(HANDLE handle);
    std::size_t Count();

private:
    std::mutex lock_;
    std::map<ULONG_PTR, std::pair<PVOID, ObjectKind>> entries_;
    ULONG_PTR next_ = 0x100;
};

}  // namespace pf
