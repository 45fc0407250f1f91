// The thread's maps from GDI handles to framework objects: permanent entries for attached
// objects, and temporary objects made for FromHandle, one per handle and class, deleted at idle.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace afx_gdimap {

template <class Handle, class Base>
class GdiHandleMap {
public:
    // `release` takes the handle from a temporary object, so that deleting it never destroys what
    // it never owned.
    using Release = void (*)(Base& object);
    explicit GdiHandleMap(Release release) : m_release(release) {}
    ~GdiHandleMap() { DeleteTemporary(); }
    GdiHandleMap(const GdiHandleMap&) = delete;
    GdiHandleMap& operator=(const GdiHandleMap&) = delete;

    void AddPermanent(Handle h, Base* object) { m_permanent[h] = object; }
    void RemovePermanent(Handle h, const Base* object) {
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second == object) m_permanent.erase(it);
    }

    // The permanent object of class T for `h`, else the temporary one (made by `make` on first
    // use); null for a null handle.
    template <class T, class Make>
    T* FromHandle(Handle h, Make make) {
        if (!h) return nullptr;
        auto found = m_permanent.find(h);
        if (found != m_permanent.end())
            if (T* typed = dynamic_cast<T*>(found->second)) return typed;
        auto& temp = m_temporary[{h, std::type_index(typeid(T))}];
        if (!temp) temp.reset(make(h));
        return static_cast<T*>(temp.get());
    }

    void DeleteTemporary() {
        auto temps = std::move(m_temporary);
        m_temporary.clear();
        for (auto& [key, object] : temps) m_release(*object);
    }

private:
    Release m_release;
    std::unordered_map<Handle, Base*> m_permanent;
    std::map<std::pair<Handle, std::type_index>, std::unique_ptr<Base>> m_temporary;
};

}  // namespace afx_gdimap

#include "afxver.h"

AFX_BEGIN_NAMESPACE
// The thread's temporary CDC objects (CDC::FromHandle), deleted at idle time.
void AfxDeleteTempDCs();
// Makes the thread's GDI temporaries die with its window temporaries at idle time.
void AfxJoinThreadTempMaps();
AFX_END_NAMESPACE
