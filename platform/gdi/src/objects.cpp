/*
 * Keeps a single process-wide table of GDI objects by handle, along with per-kind created, deleted
 * and live counters and per-process live counts that Register and Destroy keep in step. Register
 * checks the failure switch and the quota, then Enter mints a handle from an ever-rising serial
 * and stores the object; RegisterStock skips ownership and counting. Destroy takes the entry out
 * before the object is destroyed, so nested Destroy calls from its destructor see a consistent
 * table. FreeObjectsOf runs from a process-end hook installed on the first Register. Every change
 * to the table is made under the recursive GdiLock.
 */
#include "objects.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "pf/process_hooks.h"
#include "winbase.h"

namespace pf::gdi {
namespace {

constexpr size_t kKinds = static_cast<size_t>(ObjectKind::Count);

struct Table {
    std::unordered_map<HGDIOBJ, std::unique_ptr<GdiObject>> objects;
    // Entries are erased once their count reaches zero.
    std::unordered_map<DWORD, ULONG> livePerProcess;
    std::array<ObjectCounts, kKinds> counts{};
    // A positive value fails that many creations of the kind; a negative one fails every creation
    // until the switch is reset, since only positive values count down.
    std::array<int, kKinds> failNext{};
    ULONG quota = kDefaultHandleQuota;
    ULONG_PTR nextSerial = 1;
};

// Never destroyed: objects still alive at exit (a DC whose destructor deselects its objects) must
// not meet a table that is being torn down.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

void EndOfProcess(DWORD processId) { FreeObjectsOf(processId); }

// Handle values carry the object type in their low bits, like Windows' do, above a base that keeps
// them clear of small integers.
HGDIOBJ NewHandle(Table& t, DWORD type) {
    // The serial is shifted past five bits, so type values below 32 never collide with it. For
    // example, serial 1 and OBJ_PEN (1) give 0x100000 + 32 + 1.
    ULONG_PTR value = 0x100000 + (t.nextSerial++ << 5) + type;
    return reinterpret_cast<HGDIOBJ>(value);
}

HGDIOBJ Enter(Table& t, std::unique_ptr<GdiObject> object) {
    HGDIOBJ h = NewHandle(t, object->type);
    object->handle = h;
    t.objects.emplace(h, std::move(object));
    return h;
}

}  // namespace

std::recursive_mutex& GdiLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Any type not listed counts as a Region.
ObjectKind KindOfType(DWORD type) {
    switch (type) {
    case OBJ_DC:
    case OBJ_MEMDC: return ObjectKind::DC;
    case OBJ_BITMAP: return ObjectKind::Bitmap;
    case OBJ_FONT: return ObjectKind::Font;
    case OBJ_BRUSH: return ObjectKind::Brush;
    case OBJ_PEN:
    case OBJ_EXTPEN: return ObjectKind::Pen;
    default: return ObjectKind::Region;
    }
}

HGDIOBJ Register(std::unique_ptr<GdiObject> object) {
    // The hook is installed once, on the first Register, by a thread-safe static initialization.
    static const bool hooked = [] {
        RegisterProcessEndHook(EndOfProcess);
        return true;
    }();
    (void)hooked;
    GdiGuard lock(GdiLock());
    Table& t = TheTable();
    DWORD pid = GetCurrentProcessId();
    size_t kind = static_cast<size_t>(KindOfType(object->type));
    int& fail = t.failNext[kind];
    // operator[] inserts a zero count for a process with no live objects. A refused creation
    // leaves the counters and the quota unchanged.
    if (fail != 0 || t.livePerProcess[pid] >= t.quota) {
        if (fail > 0) --fail;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    object->owner = pid;
    ++t.livePerProcess[pid];
    ++t.counts[kind].created;
    ++t.counts[kind].live;
    return Enter(t, std::move(object));
}

// Stock objects keep owner 0 and enter neither the counters nor the per-process counts.
HGDIOBJ RegisterStock(std::unique_ptr<GdiObject> object) {
    GdiGuard lock(GdiLock());
    object->stock = true;
    return Enter(TheTable(), std::move(object));
}

// A null handle returns before the lock is taken.
GdiObject* Lookup(HGDIOBJ handle) {
    if (!handle) return nullptr;
    GdiGuard lock(GdiLock());
    auto& objects = TheTable().objects;
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : it->second.get();
}

void Destroy(HGDIOBJ handle) {
    GdiGuard lock(GdiLock());
    Table& t = TheTable();
    auto it = t.objects.find(handle);
    // Unknown handles, including already-destroyed ones, and stock handles are ignored, so a
    // repeated Destroy is harmless.
    if (it == t.objects.end() || it->second->stock) return;
    std::unique_ptr<GdiObject> object = std::move(it->second);
    t.objects.erase(it);
    size_t kind = static_cast<size_t>(KindOfType(object->type));
    ++t.counts[kind].deleted;
    --t.counts[kind].live;
    if (--t.livePerProcess[object->owner] == 0) t.livePerProcess.erase(object->owner);
    // The object's destructor may deselect other objects (a DC's pen, brush, bitmap); the lock is
    // recursive and the table no longer holds this entry.
    object.reset();
}

void AddSelection(GdiObject* object) {
    if (object) ++object->selections;
}

void RemoveSelection(GdiObject* object) {
    if (!object) return;
    // Destruction happens here only if DeleteObject deferred it while the object was selected.
    if (--object->selections == 0 && object->deletePending) Destroy(object->handle);
}

ObjectCounts Counts(ObjectKind kind) {
    GdiGuard lock(GdiLock());
    return TheTable().counts[static_cast<size_t>(kind)];
}

void ResetCounters() {
    GdiGuard lock(GdiLock());
    Table& t = TheTable();
    // Live counts are kept, since those objects still exist.
    for (ObjectCounts& c : t.counts) c = ObjectCounts{0, 0, c.live};
}

ULONG LiveObjectsOf(DWORD processId) {
    GdiGuard lock(GdiLock());
    auto& live = TheTable().livePerProcess;
    auto it = live.find(processId);
    return it == live.end() ? 0 : it->second;
}

void SetHandleQuota(ULONG quota) {
    GdiGuard lock(GdiLock());
    TheTable().quota = quota;
}

ULONG HandleQuota() {
    GdiGuard lock(GdiLock());
    return TheTable().quota;
}

void FailNextCreations(ObjectKind kind, int count) {
    GdiGuard lock(GdiLock());
    TheTable().failNext[static_cast<size_t>(kind)] = count;
}

void FreeObjectsOf(DWORD processId) {
    GdiGuard lock(GdiLock());
    Table& t = TheTable();
    // DCs first, so that what they hold selected is free to go.
    for (bool dcs : {true, false}) {
        std::vector<HGDIOBJ> doomed;
        for (auto& [h, object] : t.objects)
            if (!object->stock && object->owner == processId &&
                (object->type == OBJ_DC || object->type == OBJ_MEMDC) == dcs)
                doomed.push_back(h);
        for (HGDIOBJ h : doomed) Destroy(h);
    }
}

}  // namespace pf::gdi
