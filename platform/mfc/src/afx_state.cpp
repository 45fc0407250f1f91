/*
 * Per-thread and per-process framework state, each object built on the first call to its accessor.
 * Every handle map adds itself to its thread's list when constructed and removes itself when
 * destroyed, so DeleteThreadTemporaries reaches each live map of the calling thread.
 * AfxLockTempMaps and AfxUnlockTempMaps keep a per-thread lock count.
 */
#include "afx_state.h"

#include <algorithm>
#include <vector>

AFX_BEGIN_NAMESPACE

namespace afx_detail {
namespace {

std::vector<CHandleMapBase*>& ThreadMaps() {
    thread_local std::vector<CHandleMapBase*> maps;
    return maps;
}

}  // namespace

CHandleMapBase::CHandleMapBase() { ThreadMaps().push_back(this); }

CHandleMapBase::~CHandleMapBase() { std::erase(ThreadMaps(), this); }

void DeleteThreadTemporaries() {
    // Iterates a copy, so a map created or destroyed during DeleteTemporaries cannot invalidate
    // the loop.
    const std::vector<CHandleMapBase*> maps = ThreadMaps();
    for (CHandleMapBase* map : maps) map->DeleteTemporaries();
}

ThreadState& Thread() {
    thread_local ThreadState state;
    return state;
}

CHandleMap<CWnd, HWND>& WindowMap() {
    thread_local CHandleMap<CWnd, HWND> map([](CWnd* w, HWND h) { w->m_hWnd = h; }, [](CWnd* w) { w->m_hWnd = nullptr; });
    return map;
}

CHandleMap<CMenu, HMENU>& MenuMap() {
    thread_local CHandleMap<CMenu, HMENU> map([](CMenu* m, HMENU h) { m->m_hMenu = h; },
                                              [](CMenu* m) { m->m_hMenu = nullptr; });
    return map;
}

ProcessState& Process() {
    static ProcessState state;
    return state;
}

HINSTANCE ProgramInstance() { return GetModuleHandle(nullptr); }

}  // namespace afx_detail

void AfxLockTempMaps() { ++afx_detail::Thread().nTempMapLock; }

BOOL AfxUnlockTempMaps(BOOL bDeleteTemps) {
    afx_detail::ThreadState& state = afx_detail::Thread();
    // An unlock at zero returns FALSE and leaves the count at zero. Two locks then two unlocks
    // return FALSE, then TRUE, and only the second can delete temporaries.
    if (state.nTempMapLock == 0 || --state.nTempMapLock != 0) return FALSE;
    if (bDeleteTemps) afx_detail::DeleteThreadTemporaries();
    return TRUE;
}

AFX_END_NAMESPACE
