// What the window system and GDI hold for a process, and the whole of a process's counts, for tests
// of long use: after any number of cycles of opening and closing, a program should hold what it
// held before.
#pragma once

#include <cstddef>
#include <ostream>

#include "windef.h"

constexpr DWORD GR_GDIOBJECTS = 0;
constexpr DWORD GR_USEROBJECTS = 1;

// GR_GDIOBJECTS: the live GDI objects of the process (DCs, bitmaps, fonts, brushes, pens,
// regions; stock objects are not counted). GR_USEROBJECTS: its windows and its tray icons. 0 for a
// handle that names no process (ERROR_INVALID_HANDLE) or another flag (ERROR_INVALID_PARAMETER).
DWORD GetGuiResources(HANDLE process, DWORD flags);

namespace pf::user {

std::size_t WindowCountOf(DWORD processId);
// The window and thread timers set by the process's threads.
std::size_t TimerCountOf(DWORD processId);
// Message queues of every thread that has used one, ended threads' too.
std::size_t QueueCount();
// Menus of every process (a menu has no owning process).
std::size_t MenuCount();

}  // namespace pf::user

namespace pf {

// A process's counts at one moment.
struct ProcessCounts {
    std::size_t windows = 0;
    std::size_t gdiObjects = 0;
    std::size_t userObjects = 0;
    std::size_t handles = 0;       // its kernel handles
    std::size_t registryKeys = 0;  // open registry keys of every process
    std::size_t menus = 0;         // menus of every process
    std::size_t icons = 0;         // live icons of every process
    std::size_t timers = 0;
    std::size_t heapBytes = 0;     // the host heap (pf::HostHeapBytes)

    // Everything but the heap, which is compared with a margin of its own.
    bool SameObjects(const ProcessCounts& o) const {
        return windows == o.windows && gdiObjects == o.gdiObjects && userObjects == o.userObjects &&
               handles == o.handles && registryKeys == o.registryKeys && menus == o.menus && icons == o.icons &&
               timers == o.timers;
    }
};
ProcessCounts CountsOf(DWORD processId);

inline std::ostream& operator<<(std::ostream& os, const ProcessCounts& c) {
    return os << "{windows " << c.windows << ", GDI objects " << c.gdiObjects << ", user objects " << c.userObjects
              << ", handles " << c.handles << ", registry keys " << c.registryKeys << ", menus " << c.menus
              << ", icons " << c.icons << ", timers " << c.timers << ", heap bytes " << c.heapBytes << "}";
}

}  // namespace pf
