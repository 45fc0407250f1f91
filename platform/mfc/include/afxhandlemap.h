// Maps from a window-system handle to the framework object of it, one per thread and kind. A
// permanent object is bound by its owner (Attach) and stays until it is detached; FromHandle makes
// a temporary object for a handle without one, and the temporaries of every map of the thread are
// deleted together at idle time (AfxUnlockTempMaps), after their handles were cleared, so deleting
// them never destroys what they wrapped.
#pragma once

#include <unordered_map>

#include "afxver.h"

AFX_BEGIN_NAMESPACE

namespace afx_detail {

class CHandleMapBase {
public:
    virtual void DeleteTemporaries() = 0;
    CHandleMapBase(const CHandleMapBase&) = delete;
    CHandleMapBase& operator=(const CHandleMapBase&) = delete;

protected:
    CHandleMapBase();  // joins this thread's maps
    virtual ~CHandleMapBase();
};

// Deletes the temporaries of every map of this thread.
void DeleteThreadTemporaries();

// Keep each map in a thread_local of a framework source (never of a header): one per thread.
template <class Object, class Handle>
class CHandleMap : public CHandleMapBase {
public:
    using Bind = void (*)(Object* object, Handle handle);  // sets a new temporary's handle members
    using Unbind = void (*)(Object* object);              // clears them before it is deleted

    CHandleMap(Bind bind, Unbind unbind) : bind_(bind), unbind_(unbind) {}
    ~CHandleMap() override { DeleteTemporaries(); }

    Object* FromHandle(Handle handle) {
        if (!handle) return nullptr;
        if (Object* object = LookupPermanent(handle)) return object;
        if (Object* object = LookupTemporary(handle)) return object;
        Object* made = new Object;
        bind_(made, handle);
        temporary_[handle] = made;
        return made;
    }
    Object* LookupPermanent(Handle handle) const { return Find(permanent_, handle); }
    Object* LookupTemporary(Handle handle) const { return Find(temporary_, handle); }
    void SetPermanent(Handle handle, Object* object) { permanent_[handle] = object; }
    // Forgets the permanent object of `handle`; a temporary one of it becomes a plain object of
    // the map no longer (its owner deletes it).
    void RemoveHandle(Handle handle) { permanent_.erase(handle); }
    void DeleteTemporaries() override {
        auto temporaries = std::move(temporary_);
        temporary_.clear();
        for (auto& [handle, object] : temporaries) {
            unbind_(object);
            delete object;
        }
    }
    std::size_t PermanentCount() const { return permanent_.size(); }
    std::size_t TemporaryCount() const { return temporary_.size(); }

private:
    static Object* Find(const std::unordered_map<Handle, Object*>& map, Handle handle) {
        auto it = map.find(handle);
        return it == map.end() ? nullptr : it->second;
    }

    Bind bind_;
    Unbind unbind_;
    std::unordered_map<Handle, Object*> permanent_;
    std::unordered_map<Handle, Object*> temporary_;
};

}  // namespace afx_detail

AFX_END_NAMESPACE
