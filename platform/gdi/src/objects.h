// The GDI handle table: every object is a handle owned by the process that created it, counted
// against the process's quota. Handles are never reused, so a deleted handle stays invalid.
#pragma once

#include <memory>
#include <mutex>

#include "pf/gdi_control.h"
#include "wingdi.h"

namespace pf::gdi {

struct GdiObject {
    explicit GdiObject(DWORD type) : type(type) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    DWORD type;            // OBJ_*
    DWORD owner = 0;       // process id; 0 for stock objects
    bool stock = false;
    int selections = 0;    // DCs holding it selected (pens, brushes, fonts, bitmaps)
    bool deletePending = false;
    HGDIOBJ handle = nullptr;
};

// One lock over all of GDI: a call runs whole, whatever thread paints.
std::recursive_mutex& GdiLock();
using GdiGuard = std::lock_guard<std::recursive_mutex>;

ObjectKind KindOfType(DWORD type);

// Enters `object` in the table for the current process; NULL (ERROR_NOT_ENOUGH_MEMORY) when the
// quota is exhausted or the failure switch of its kind is set.
HGDIOBJ Register(std::unique_ptr<GdiObject> object);
// A stock object: no owner, no quota, never deleted.
HGDIOBJ RegisterStock(std::unique_ptr<GdiObject> object);
// The object behind a handle, or null (a null, deleted or foreign-type handle).
GdiObject* Lookup(HGDIOBJ handle);
template <class T>
T* LookupAs(HGDIOBJ handle, DWORD type) {
    GdiObject* object = Lookup(handle);
    return object && object->type == type ? static_cast<T*>(object) : nullptr;
}
// Removes an object from the table and destroys it.
void Destroy(HGDIOBJ handle);

// Selection bookkeeping: a deselected object whose DeleteObject was deferred goes now.
void AddSelection(GdiObject* object);
void RemoveSelection(GdiObject* object);

}  // namespace pf::gdi
