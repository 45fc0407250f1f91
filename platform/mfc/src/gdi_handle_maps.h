// The thread's maps from GDI handles to framework objects: permanent entries for attached
// objects, and temporary objects made for FromHandle, one per handle and class, deleted at idle.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace afx_detail {

template <class Handle, class Base>
class GdiHandleMap {
public:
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

    // Deletes every temporary object after `release` has taken its handle from it, so that the
    // object does not destroy what it never owned.
    template <class Release>
    void DeleteTemporary(Release release) {
        auto temps = std::move(m_temporary);
        for (auto& [key, object] : temps) release(*object);
    }

private:
    std::unordered_map<Handle, Base*> m_permanent;
    std::map<std::pair<Handle, std::type_index>, std::unique_ptr<Base>> m_temporary;
};

}  // namespace afx_detail

#include "afxver.h"

AFX_BEGIN_NAMESPACE
// The thread's temporary CDC objects (CDC::FromHandle), deleted at idle time.
void AfxDeleteTempDCs();
AFX_END_NAMESPACE
