// Hooks: the CBT hook's HCBT_CREATEWND, which a class library uses to bind its object to a window
// before the window's first message. Newest hook first; CallNextHookEx passes to the next one of
// the same kind for the same thread.
#include <algorithm>
#include <cstring>

#include "window_system.h"

namespace pf::user {
namespace {

struct Hook {
    HHOOK handle;
    int id;
    HOOKPROC proc;
    DWORD threadId;  // 0: every thread
    bool unicode;
};

struct HookTable {
    std::mutex lock;
    std::vector<Hook> hooks;  // newest first
    std::uintptr_t next = 0x2000;
};

HookTable& Hooks() {
    static HookTable table;
    return table;
}

HHOOK Install(int id, HOOKPROC proc, DWORD threadId, bool unicode) {
    if (id != WH_CBT) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HookTable& table = Hooks();
    std::lock_guard lk(table.lock);
    HHOOK handle = reinterpret_cast<HHOOK>(table.next += 4);
    table.hooks.insert(table.hooks.begin(), {handle, id, proc, threadId, unicode});
    return handle;
}

// The first hook of kind `id` for this thread after `after` (from the newest when null).
bool NextHook(int id, HHOOK after, Hook* out) {
    HookTable& table = Hooks();
    std::lock_guard lk(table.lock);
    auto it = table.hooks.begin();
    if (after) {
        it = std::find_if(table.hooks.begin(), table.hooks.end(), [&](const Hook& h) { return h.handle == after; });
        if (it == table.hooks.end()) return false;
        ++it;
    }
    const DWORD self = CurrentThread();
    for (; it != table.hooks.end(); ++it)
        if (it->id == id && (it->threadId == 0 || it->threadId == self)) {
            *out = *it;
            return true;
        }
    return false;
}

// Calls `hook` with the record in its own character set.
LRESULT CallCreateHook(const Hook& hook, HWND hwnd, CBT_CREATEWNDW* wide) {
    if (hook.unicode) return hook.proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(wide));
    const CREATESTRUCTW& cs = *wide->lpcs;
    CREATESTRUCTA a;
    std::memcpy(&a, &cs, sizeof a);
    std::string name, cls;
    if (cs.lpszName && !IS_INTRESOURCE(cs.lpszName)) a.lpszName = (name = Narrow(cs.lpszName)).c_str();
    if (cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass)) a.lpszClass = (cls = Narrow(cs.lpszClass)).c_str();
    CBT_CREATEWNDA record{&a, wide->hwndInsertAfter};
    const LRESULT result = hook.proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&record));
    wide->hwndInsertAfter = record.hwndInsertAfter;
    return result;
}

thread_local CBT_CREATEWNDW* t_createRecord = nullptr;  // for CallNextHookEx from an 8-bit hook

}  // namespace

bool CreateHooksRefuse(HWND hwnd, CREATESTRUCTW* cs) {
    Hook hook;
    if (!NextHook(WH_CBT, nullptr, &hook)) return false;
    CBT_CREATEWNDW record{cs, HWND_TOP};
    CBT_CREATEWNDW* outer = t_createRecord;
    t_createRecord = &record;
    const LRESULT result = CallCreateHook(hook, hwnd, &record);
    t_createRecord = outer;
    return result != 0;
}

}  // namespace pf::user

using namespace pf::user;

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    return Install(idHook, proc, threadId, true);
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    return Install(idHook, proc, threadId, false);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    HookTable& table = Hooks();
    std::lock_guard lk(table.lock);
    auto it = std::find_if(table.hooks.begin(), table.hooks.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == table.hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    table.hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    Hook next;
    if (!NextHook(WH_CBT, hook, &next)) return 0;
    if (code == HCBT_CREATEWND && t_createRecord) return CallCreateHook(next, reinterpret_cast<HWND>(wParam), t_createRecord);
    return next.proc(code, wParam, lParam);
}
