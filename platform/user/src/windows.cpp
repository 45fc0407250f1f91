// Windows: creation with WM_NCCREATE/WM_NCCALCSIZE/WM_CREATE, destruction (owned windows first,
// WM_DESTROY parent before children, WM_NCDESTROY children first), relations, window words,
// properties, text and the enabled state.
#include <algorithm>
#include <cstring>
#include <functional>

#include "classes.h"
#include "window_system.h"

using namespace pf::user;

namespace {

// Expects the lock held. When the handle names no window, sets ERROR_INVALID_WINDOW_HANDLE, so
// callers only need to return their own failure value.
Window* CheckedLocked(HWND hwnd) {
    Window* w = WindowLocked(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// A default place for overlapped windows that ask for one: each new window steps down and right.
POINT NextCascadePosition() {
    // The counter is only touched by CreateWindowInternal, with the window system's lock held. The
    // offset cycles every ten windows: the first window lands at (24,24), the second at (46,46),
    // the tenth at (222,222), and the eleventh back at (24,24).
    static int step = 0;
    int offset = 22 * (step++ % 10);
    return {24 + offset, 24 + offset};
}

// A new window goes on top of its siblings (the front of the list). Under the desktop, a window
// without WS_EX_TOPMOST is placed just after the leading run of topmost windows. Example: [T1, T2,
// A] with T1 and T2 topmost, plus a new plain B, gives [T1, T2, B, A]. Every child handle must
// still name a window.
void InsertIntoParentLocked(Window* parent, Window* w) {
    auto& list = parent->children;
    auto at = list.begin();
    if (parent->hwnd == Sys().desktop && !(w->exStyle & WS_EX_TOPMOST))
        while (at != list.end() && (WindowLocked(*at)->exStyle & WS_EX_TOPMOST)) ++at;
    list.insert(at, w->hwnd);
}

// Removes every occurrence of the handle. A window whose parent is already gone is left as is.
void RemoveFromParentLocked(Window* w) {
    Window* parent = WindowLocked(w->parent);
    if (!parent) return;
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
}

// The arguments of both entry points in one place. className may be an atom carried in the pointer
// (IS_INTRESOURCE).
struct CreateRequest {
    DWORD exStyle;
    LPCWSTR className;
    LPCWSTR windowName;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
    HINSTANCE instance;
    LPVOID param;
};

// The window is built and linked in under the lock. The lock is then released, because hooks and
// procedures run without it. Any of them may destroy the window, so each later step checks
// IsWindow again and fails with null if the window is gone.
HWND CreateWindowInternal(const CreateRequest& request) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    std::shared_ptr<WindowClass> cls = FindClassLocked(request.className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    DWORD style = request.style;
    DWORD exStyle = request.exStyle;
    HWND parent = sys.desktop;
    HWND owner = nullptr;
    // A message-only window hangs under the message root and has no owner.
    if (request.parent == HWND_MESSAGE) {
        parent = sys.messageRoot;
    } else if (style & WS_CHILD) {
        if (!request.parent) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        if (!CheckedLocked(request.parent)) return nullptr;
        parent = request.parent;
    } else if (request.parent) {
        if (!CheckedLocked(request.parent)) return nullptr;
        owner = TopLevelOfLocked(request.parent);
    }
    int x = request.x, y = request.y, width = request.width, height = request.height;
    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    if (overlapped) {
        // An overlapped window always has a caption and clips its siblings.
        style |= WS_CAPTION | WS_CLIPSIBLINGS;
        // Defaults apply only to overlapped windows. With a 1024x768 screen, CW_USEDEFAULT as
        // width gives 768x576. CW_USEDEFAULT as x replaces y as well, whatever y holds.
        SIZE screen{sys.metrics[SM_CXSCREEN], sys.metrics[SM_CYSCREEN]};
        if (x == CW_USEDEFAULT) {
            POINT p = NextCascadePosition();
            x = p.x;
            y = p.y;
        }
        if (width == CW_USEDEFAULT) {
            width = screen.cx * 3 / 4;
            height = screen.cy * 3 / 4;
        }
    } else {
        // For child and popup windows, CW_USEDEFAULT position or size becomes 0, and the y or
        // height argument is dropped along with it.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    }
    // WS_CAPTION is two bits, so the full mask is compared: a bare WS_BORDER does not earn
    // WS_EX_WINDOWEDGE.
    if ((style & WS_CAPTION) == WS_CAPTION || (style & (WS_DLGFRAME | WS_THICKFRAME)) || (exStyle & WS_EX_DLGMODALFRAME))
        exStyle |= WS_EX_WINDOWEDGE;

    auto window = std::make_shared<Window>();
    Window* w = window.get();
    w->hwnd = sys.NewHandleLocked();
    w->cls = cls;
    // WS_VISIBLE is kept out of the stored style. The window becomes visible only through
    // ShowWindow at the end, after WM_CREATE has succeeded.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    // For a child, the HMENU argument is its control id; otherwise it is the window's menu.
    if (style & WS_CHILD) w->id = reinterpret_cast<UINT_PTR>(request.menu);
    else w->menu = request.menu;
    w->proc = cls->proc;
    w->unicode = cls->unicode;
    // The window's extra bytes start zeroed, sized by the class.
    w->extra.assign(size_t(cls->wndExtra), 0);
    // A negative width or height is clamped to 0, giving an empty rectangle. The client rectangle
    // equals the window rectangle until RecalcClientRect replaces it.
    w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->client = w->rect;
    w->threadId = CurrentThread();
    w->processId = CurrentProcess();
    // Records the creating thread's process on its queue, creating the queue if needed.
    QueueLocked(w->threadId).processId = w->processId;
    w->instance = request.instance;
    sys.windows[w->hwnd] = window;
    InsertIntoParentLocked(WindowLocked(parent), w);
    ++cls->windows;
    QueueLocked(w->threadId);
    HWND hwnd = w->hwnd;
    if (IsTopLevelLocked(w)) CreateSurfaceLocked(w);
    lk.unlock();

    // Carries the request's own parent argument (possibly HWND_MESSAGE or an owner), the adjusted
    // styles including WS_VISIBLE, and the position and size after defaults.
    CREATESTRUCTW cs{request.param, request.instance, request.menu, request.parent, height, width, y, x,
                     LONG(style), request.windowName, request.className, exStyle};
    if (CreateHooksRefuse(hwnd, &cs)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A procedure returning 0 to WM_NCCREATE fails the creation. The error is set after
    // DestroyWindow so that it is the last error the caller sees.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // WM_NCCALCSIZE comes between WM_NCCREATE and WM_CREATE, so WM_CREATE sees the real client
    // area.
    RecalcClientRect(hwnd);
    if (!IsWindow(hwnd) || Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    {
        // createdFully is set only once WM_CREATE has succeeded.
        std::lock_guard relock(sys.lock);
        if (Window* made = WindowLocked(hwnd)) made->createdFully = true;
    }
    SendSizeAndMove(hwnd);
    // The parent is told with WM_CREATE in the low word and the control id in the high word.
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        Send(request.parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(reinterpret_cast<UINT_PTR>(request.menu))),
             reinterpret_cast<LPARAM>(hwnd));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// The window and its descendants: WM_DESTROY on the way down, WM_NCDESTROY on the way up.
void DestroyTree(HWND hwnd) {
    // The children are copied under the lock and walked without it, because their procedures may
    // change the list. A child already destroyed in the meantime is skipped. The window's record
    // is removed only after its WM_NCDESTROY. If a handler already removed it, nothing more is
    // done.
    WindowSystem& sys = Sys();
    Send(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lk(sys.lock);
        if (Window* w = WindowLocked(hwnd)) children = w->children;
    }
    for (HWND child : children)
        if (IsWindow(child)) DestroyTree(child);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    std::lock_guard lk(sys.lock);
    auto it = sys.windows.find(hwnd);
    if (it == sys.windows.end()) return;
    Window* w = it->second.get();
    // Timers, input state and paint state go with the window. The class count drops, and any
    // window still owned by it loses the owner link, so no owner handle outlives its window.
    RemoveFromParentLocked(w);
    DestroyWindowTimersLocked(hwnd);
    ForgetWindowInputLocked(hwnd);
    ReleaseWindowPaintLocked(w);
    --w->cls->windows;
    for (auto& [handle, other] : sys.windows)
        if (other->owner == hwnd) other->owner = nullptr;
    sys.windows.erase(it);
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowInternal({exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param});
}

// Atoms pass through untouched; other class names are widened. A null class name reaches
// CreateWindowInternal as an empty name. The widened strings live until the call returns.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    std::u16string cls = className && !IS_INTRESOURCE(className) ? Widen(className) : u"";
    std::u16string name = Widen(windowName);
    LPCWSTR clsArg = className && IS_INTRESOURCE(className) ? reinterpret_cast<LPCWSTR>(className) : cls.c_str();
    return CreateWindowInternal({exStyle, clsArg, windowName ? name.c_str() : nullptr, style, x, y, width, height,
                                 parent, menu, instance, param});
}

// Cleanup order: notify the parent, destroy owned windows, hide, give up focus and activation,
// then destroy the tree.
BOOL DestroyWindow(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::vector<HWND> owned;
    bool isChild = false, notify = false, visible = false;
    HWND parent = nullptr;
    UINT_PTR id = 0;
    {
        std::lock_guard lk(sys.lock);
        Window* w = CheckedLocked(hwnd);
        if (!w) return FALSE;
        // Only the window's thread may destroy it, except the shell's windows (thread 0), which
        // any thread may destroy.
        if (w->threadId != 0 && w->threadId != CurrentThread()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Setting destroying under the lock makes a nested or repeated call return TRUE at once.
        // It also keeps a window in the middle of destruction out of another window's owned list.
        if (w->destroying) return TRUE;
        w->destroying = true;
        for (auto& [handle, other] : sys.windows)
            if (other->owner == hwnd && !other->destroying) owned.push_back(handle);
        isChild = (w->style & WS_CHILD) != 0;
        notify = isChild && !(w->exStyle & WS_EX_NOPARENTNOTIFY);
        visible = (w->style & WS_VISIBLE) != 0;
        parent = w->parent;
        id = w->id;
    }
    // WM_PARENTNOTIFY carries WM_DESTROY in the low word and the id in the high word, and is sent
    // before anything is torn down.
    if (notify) Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(id)), reinterpret_cast<LPARAM>(hwnd));
    for (HWND o : owned)
        if (IsWindow(o)) DestroyWindow(o);
    // Hiding goes through SetWindowPos so the usual hide path runs. Top-level windows skip
    // WM_WINDOWPOSCHANGING.
    if (visible && IsWindow(hwnd))
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE |
                         (isChild ? 0 : SWP_NOSENDCHANGING));
    // Each step checks IsWindow again, since any handler above may already have destroyed the
    // window.
    if (IsWindow(hwnd)) DropFocusAndActivation(hwnd);
    if (IsWindow(hwnd)) DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return WindowLocked(hwnd) != nullptr;
}

// Climbs only through WS_CHILD windows, so a match at any depth counts. The climb stops at the
// first top-level ancestor, so owned popups are never children of their owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = WindowLocked(w->parent);
    }
    return FALSE;
}

BOOL IsWindowUnicode(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    return w && w->unicode;
}

// A child reports its parent, a popup its owner, and an overlapped window null even when owned.
HWND GetParent(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

// GA_PARENT returns the stored parent, which is the desktop for top-level windows. GA_ROOTOWNER
// goes to the top-level window, then follows owners to the last one. An unknown flag returns null
// without an error.
HWND GetAncestor(HWND hwnd, UINT flags) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w || hwnd == sys.desktop) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return TopLevelOfLocked(hwnd);
    case GA_ROOTOWNER: {
        Window* root = WindowLocked(TopLevelOfLocked(hwnd));
        while (root && root->owner) root = WindowLocked(root->owner);
        return root ? root->hwnd : nullptr;
    }
    }
    return nullptr;
}

// A null new parent means the desktop, and HWND_MESSAGE means the message root. The rectangle is
// kept unchanged as coordinates in the new parent's client area. The old area is invalidated in
// the old parent before the move.
HWND SetParent(HWND child, HWND newParent) {
    WindowSystem& sys = Sys();
    HWND old;
    {
        std::lock_guard lk(sys.lock);
        Window* w = CheckedLocked(child);
        if (!w) return nullptr;
        if (!newParent) newParent = sys.desktop;
        else if (newParent == HWND_MESSAGE) newParent = sys.messageRoot;
        Window* p = CheckedLocked(newParent);
        if (!p) return nullptr;
        // Walks up from the new parent. Reaching the child itself means the new parent is the
        // child or one of its descendants, which would make a cycle. Example: SetParent(A, B) with
        // B a child of A is refused.
        for (Window* a = p; a; a = WindowLocked(a->parent))
            if (a == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        old = w->parent;
        InvalidateParentAreaLocked(w, w->rect);
        RemoveFromParentLocked(w);
        w->parent = newParent;
        InsertIntoParentLocked(p, w);
        // Becoming top-level gives the window a surface; becoming a child drops it.
        if (IsTopLevelLocked(w)) CreateSurfaceLocked(w);
        else w->surface.reset();
        OnWindowShownOrMovedLocked(w);
    }
    return old == sys.desktop ? GetDesktopWindow() : old;
}

// Children lists run topmost first, so GW_CHILD and GW_HWNDFIRST give the top of the z-order, and
// GW_HWNDNEXT moves one step down.
HWND GetWindow(HWND hwnd, UINT command) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->owner;
    // Scans top-level windows in z-order for the first visible, enabled window owned by hwnd.
    if (command == GW_ENABLEDPOPUP) {
        for (HWND top : WindowLocked(sys.desktop)->children) {
            Window* t = WindowLocked(top);
            if (t->owner == hwnd && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) return top;
        }
        return nullptr;
    }
    Window* parent = WindowLocked(w->parent);
    if (!parent) return nullptr;
    const auto& list = parent->children;
    auto at = std::find(list.begin(), list.end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return at + 1 < list.end() ? *(at + 1) : nullptr;
    case GW_HWNDPREV: return at > list.begin() ? *(at - 1) : nullptr;
    }
    SetLastError(ERROR_INVALID_GW_COMMAND);
    return nullptr;
}

// A null handle means the desktop, so the result is the topmost top-level window.
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

HWND GetDesktopWindow() { return Sys().desktop; }

// Falls back to the window itself when the recorded popup is gone, hidden, disabled or no longer
// owned by it.
HWND GetLastActivePopup(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return nullptr;
    Window* popup = WindowLocked(w->lastActivePopup);
    if (popup && popup->owner == hwnd && (popup->style & WS_VISIBLE) && !(popup->style & WS_DISABLED)) return popup->hwnd;
    return hwnd;
}

// Searches direct children only, and the first match in z-order wins. The id is compared as a
// UINT, so -1 matches a stored 0xFFFFFFFF.
HWND GetDlgItem(HWND dialog, int id) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(dialog);
    if (!w) return nullptr;
    for (HWND child : w->children)
        if (WindowLocked(child)->id == UINT_PTR(UINT(id))) return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// A non-child returns 0, whatever its id field holds.
int GetDlgCtrlID(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

namespace {

// Depth-first pre-order: each child is followed at once by all of its descendants.
void CollectDescendantsLocked(Window* w, std::vector<HWND>& out) {
    for (HWND child : w->children) {
        out.push_back(child);
        CollectDescendantsLocked(WindowLocked(child), out);
    }
}

// Runs on a snapshot without the lock, so callbacks may create or destroy windows. Handles
// destroyed since the snapshot are skipped. The first FALSE from the callback stops the walk and
// is returned.
BOOL EnumList(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM param) {
    for (HWND hwnd : list)
        if (IsWindow(hwnd) && !proc(hwnd, param)) return FALSE;
    return TRUE;
}

// An atom is compared with the class atom; a name is compared case-insensitively through Upper. A
// null class or window name matches any.
bool TitleMatches(const Window* w, LPCWSTR className, LPCWSTR windowName) {
    if (className) {
        if (IS_INTRESOURCE(className)) {
            if (w->cls->atom != ATOM(reinterpret_cast<ULONG_PTR>(className))) return false;
        } else if (Upper(w->cls->name) != Upper(className)) {
            return false;
        }
    }
    return !windowName || Upper(w->text) == Upper(windowName);
}

}  // namespace

// With a null parent, every window under the desktop is listed. Message-only windows are not
// included, since they hang under the message root.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    WindowSystem& sys = Sys();
    std::vector<HWND> list;
    {
        std::lock_guard lk(sys.lock);
        Window* w = WindowLocked(parent ? parent : sys.desktop);
        if (!w) return FALSE;
        CollectDescendantsLocked(w, list);
    }
    return EnumList(list, proc, param);
}

// Lists top-level windows only, in z-order.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    WindowSystem& sys = Sys();
    std::vector<HWND> list;
    {
        std::lock_guard lk(sys.lock);
        list = WindowLocked(sys.desktop)->children;
    }
    return EnumList(list, proc, param);
}

// Lists only top-level windows of the thread. Thread 0 selects the shell's own windows.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
    WindowSystem& sys = Sys();
    std::vector<HWND> list;
    {
        std::lock_guard lk(sys.lock);
        for (HWND top : WindowLocked(sys.desktop)->children)
            if (WindowLocked(top)->threadId == threadId) list.push_back(top);
    }
    return EnumList(list, proc, param);
}

// Searches direct children only, starting after childAfter. A childAfter that is not a child of
// the parent returns null without setting an error.
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* p = WindowLocked(!parent ? sys.desktop : parent == HWND_MESSAGE ? sys.messageRoot : parent);
    if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto at = p->children.begin();
    if (childAfter) {
        at = std::find(p->children.begin(), p->children.end(), childAfter);
        if (at == p->children.end()) return nullptr;
        ++at;
    }
    for (; at != p->children.end(); ++at)
        if (TitleMatches(WindowLocked(*at), className, windowName)) return *at;
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) { return FindWindowExW(nullptr, nullptr, className, windowName); }

// Unlike CreateWindowExA, a null class name stays null here, matching any class.
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    std::u16string cls = className && !IS_INTRESOURCE(className) ? Widen(className) : u"";
    std::u16string name = Widen(windowName);
    LPCWSTR clsArg = !className ? nullptr : IS_INTRESOURCE(className) ? reinterpret_cast<LPCWSTR>(className) : cls.c_str();
    return FindWindowExW(parent, childAfter, clsArg, windowName ? name.c_str() : nullptr);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindowExA(nullptr, nullptr, className, windowName); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return 0;
    if (processId) *processId = w->processId;
    return w->threadId;
}

// ---- Window words ----

namespace {

// A non-negative index is a byte offset into the extra bytes, read and written with memcpy, so any
// alignment works. The whole LONG_PTR must fit: with an 8-byte LONG_PTR and 16 extra bytes,
// indexes 0 through 8 are accepted.
LONG_PTR WindowWord(HWND hwnd, int index, const LONG_PTR* newValue, bool ansi) {
    WindowSystem& sys = Sys();
    std::unique_lock lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if (size_t(index) + sizeof(LONG_PTR) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        if (newValue) std::memcpy(w->extra.data() + index, newValue, sizeof *newValue);
        return old;
    }
    switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The procedure may edit styleNew while handling WM_STYLECHANGING, and that edited value
        // is what gets stored. The lock is dropped around both sends, so the window is looked up
        // again. If it was destroyed meanwhile, the old value is returned and nothing is stored.
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        LONG_PTR old = LONG(field);
        if (!newValue) return old;
        STYLESTRUCT change{field, DWORD(*newValue)};
        lk.unlock();
        // The style word alone changes: nothing moves, nothing is hidden or invalidated.
        Send(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        lk.lock();
        w = WindowLocked(hwnd);
        if (!w) return old;
        DWORD& again = index == GWL_STYLE ? w->style : w->exStyle;
        again = change.styleNew;
        // Clearing WS_EX_LAYERED forgets the layered attributes, so SetLayeredWindowAttributes
        // must be called again after re-adding it.
        if (index == GWL_EXSTYLE && !(again & WS_EX_LAYERED)) w->layeredSet = false;
        lk.unlock();
        Send(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        return old;
    }
    case GWLP_WNDPROC: {
        LONG_PTR old = reinterpret_cast<LONG_PTR>(w->proc);
        if (newValue) {
            // A procedure whose character set is known keeps it: a subclasser putting back the
            // procedure it replaced (a W class procedure through SetWindowLongPtrA) must not turn
            // that procedure into an 8-bit one for every window that uses it.
            w->proc = reinterpret_cast<WNDPROC>(*newValue);
            // A procedure never seen before takes the character set of the entry point: the A
            // setter marks it 8-bit, the W setter Unicode.
            w->unicode = ProcIsUnicode(w->proc, !ansi);
            NoteProcCharset(w->proc, w->unicode);
        }
        return old;
    }
    case GWLP_USERDATA: {
        LONG_PTR old = w->userData;
        if (newValue) w->userData = *newValue;
        return old;
    }
    case GWLP_ID: {
        LONG_PTR old = LONG_PTR(w->id);
        if (newValue) w->id = UINT_PTR(*newValue);
        return old;
    }
    case GWLP_HINSTANCE: {
        LONG_PTR old = reinterpret_cast<LONG_PTR>(w->instance);
        if (newValue) w->instance = reinterpret_cast<HINSTANCE>(*newValue);
        return old;
    }
    // A child reports its parent and ignores a new value. Other windows get and set the owner
    // directly, with no check that the handle is a window.
    case GWLP_HWNDPARENT: {
        if (w->style & WS_CHILD) return reinterpret_cast<LONG_PTR>(w->parent);
        LONG_PTR old = reinterpret_cast<LONG_PTR>(w->owner);
        if (newValue) w->owner = reinterpret_cast<HWND>(*newValue);
        return old;
    }
    }
    // Reached by negative indexes not handled above.
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return WindowWord(hwnd, index, nullptr, false); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return WindowWord(hwnd, index, nullptr, true); }
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) { return WindowWord(hwnd, index, &value, false); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return WindowWord(hwnd, index, &value, true); }
// The 32-bit getters truncate the LONG_PTR result to LONG.
LONG GetWindowLongW(HWND hwnd, int index) { return LONG(WindowWord(hwnd, index, nullptr, false)); }
LONG GetWindowLongA(HWND hwnd, int index) { return LONG(WindowWord(hwnd, index, nullptr, true)); }
// Style words are passed zero-extended, so a style with the top bit set is not sign-extended.
// Other values are sign-extended from LONG.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    LONG_PTR v = value;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) v = LONG_PTR(DWORD(value));
    return LONG(WindowWord(hwnd, index, &v, false));
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    LONG_PTR v = value;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) v = LONG_PTR(DWORD(value));
    return LONG(WindowWord(hwnd, index, &v, true));
}

// ---- Properties ----

namespace {

// Properties are keyed case-insensitively. An atom becomes "#" plus its decimal value, so atom
// 0xC001 is stored under "#49153".
std::u16string PropKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return u"#" + Widen(std::to_string(reinterpret_cast<ULONG_PTR>(name)).c_str());
    return Upper(name);
}

// Atoms go through PropKey, so the A and W functions share one key space.
std::u16string PropKeyA(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return PropKey(reinterpret_cast<LPCWSTR>(name));
    return Upper(Widen(name));
}

// Setting an existing key replaces its handle.
BOOL SetPropKey(HWND hwnd, const std::u16string& key, HANDLE data) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return FALSE;
    w->props[key] = data;
    return TRUE;
}

// A missing key returns null without setting an error. With remove, the entry found is erased and
// its handle returned.
HANDLE GetPropKey(HWND hwnd, const std::u16string& key, bool remove) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = CheckedLocked(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(key);
    if (it == w->props.end()) return nullptr;
    HANDLE data = it->second;
    if (remove) w->props.erase(it);
    return data;
}

}  // namespace

// A null name fails before the window is checked.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) { return name ? SetPropKey(hwnd, PropKey(name), data) : FALSE; }
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) { return name ? SetPropKey(hwnd, PropKeyA(name), data) : FALSE; }
HANDLE GetPropW(HWND hwnd, LPCWSTR name) { return name ? GetPropKey(hwnd, PropKey(name), false) : nullptr; }
HANDLE GetPropA(HWND hwnd, LPCSTR name) { return name ? GetPropKey(hwnd, PropKeyA(name), false) : nullptr; }
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) { return name ? GetPropKey(hwnd, PropKey(name), true) : nullptr; }
HANDLE RemovePropA(HWND hwnd, LPCSTR name) { return name ? GetPropKey(hwnd, PropKeyA(name), true) : nullptr; }

// ---- Text ----

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // The text is set through WM_SETTEXT, so the window's procedure decides what is stored. The A
    // form sends it as 8-bit for Send to convert.
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return BOOL(Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return BOOL(Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), true));
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    // The buffer is emptied first, so a bad window handle leaves an empty string. The count
    // returned is whatever WM_GETTEXT returns.
    if (!text || maxCount <= 0) return 0;
    text[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(Send(hwnd, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0) return 0;
    text[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return int(Send(hwnd, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(text), true));
}

int GetWindowTextLengthW(HWND hwnd) { return IsWindow(hwnd) ? int(Send(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0; }
int GetWindowTextLengthA(HWND hwnd) { return IsWindow(hwnd) ? int(Send(hwnd, WM_GETTEXTLENGTH, 0, 0, true)) : 0; }

// ---- Enabled state ----

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    // Returns whether the window was disabled before the call.
    WindowSystem& sys = Sys();
    bool wasDisabled;
    {
        std::lock_guard lk(sys.lock);
        Window* w = CheckedLocked(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // When the state already matches, nothing changes and no WM_ENABLE is sent.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    // Disabling first takes the focus away from the window or any of its descendants and releases
    // capture, so WM_ENABLE arrives with neither held.
    if (!enable) {
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    Send(hwnd, WM_ENABLE, WPARAM(enable ? TRUE : FALSE), 0);
    return wasDisabled;
}

// Looks at the window's own WS_DISABLED only, not its ancestors. A bad handle gives FALSE without
// setting an error.
BOOL IsWindowEnabled(HWND hwnd) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}
