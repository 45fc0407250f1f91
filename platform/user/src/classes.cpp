// Window classes: registration by name (compared without case) or atom, class words, lookup.
#include "classes.h"

namespace pf::user {

namespace {
// Set while a SystemClassRegistration lives on this thread; being thread_local, another thread
// registering at the same moment still registers its classes under its own process.
thread_local bool t_systemRegistration = false;
}

// Only the first guard on a thread finds the flag clear and records it in outer_. With guard A and
// then a nested guard B, A.outer_ is true and B.outer_ is false.
SystemClassRegistration::SystemClassRegistration() : outer_(!t_systemRegistration) { t_systemRegistration = true; }
SystemClassRegistration::~SystemClassRegistration() {
    // Only the outermost guard clears the flag, so when the nested B ends, classes registered
    // while A still lives keep owner 0.
    if (outer_) t_systemRegistration = false;
}

// The process a class registered now belongs to.
DWORD RegisteringOwner() { return t_systemRegistration ? 0 : CurrentProcess(); }

// The table is keyed by owner and upper-cased name, so a lookup by name is a direct find, while a
// lookup by atom has to scan every entry.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name) {
    WindowSystem& sys = Sys();
    if (!name) return nullptr;
    const DWORD process = CurrentProcess();
    // Each registration takes the next atom from the counter, so the scan finds the class holding
    // that atom, as long as it belongs to the caller's process or to the system.
    if (IS_INTRESOURCE(name)) {
        ATOM atom = ATOM(reinterpret_cast<ULONG_PTR>(name));
        for (auto& [key, cls] : sys.classes)
            if (cls->atom == atom && (key.first == process || key.first == 0)) return cls;
        return nullptr;
    }
    // The name is matched without case by upper-casing it. The caller's own process is tried
    // before owner 0, so if process 7 registered "Edit" and the system has "EDIT", the name "edit"
    // finds process 7's class.
    const std::u16string upper = Upper(name);
    for (DWORD owner : {process, DWORD(0)}) {
        auto it = sys.classes.find({owner, upper});
        if (it != sys.classes.end()) return it->second;
    }
    return nullptr;
}

void DropProcessClasses(DWORD processId) {
    // Owner 0 marks system classes, so erasing process 0 would drop every system class; returning
    // early keeps them.
    if (processId == 0) return;
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // The first member of the key is the owning process.
    std::erase_if(sys.classes, [&](const auto& entry) { return entry.first.first == processId; });
}

ATOM RegisterClassLocked(const WNDCLASSEXW& wc, bool unicode, const std::u16string& menuName, DWORD owner) {
    WindowSystem& sys = Sys();
    // The name must be a non-empty string rather than an atom, the procedure must be set, and each
    // extra byte count must lie in 0..40000.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName || !wc.lpfnWndProc ||
        wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Within one owner, "MyClass" and "MYCLASS" share a key. A process may still register a name
    // the system already holds, because the owners differ.
    const std::pair<DWORD, std::u16string> key{owner, Upper(wc.lpszClassName)};
    if (sys.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->atom = sys.nextAtom++;
    cls->owner = owner;
    // The name keeps the case it was given, for GetClassName; only the key is upper-cased.
    cls->name = wc.lpszClassName;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->unicode = unicode;
    cls->wndExtra = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    cls->menuName = menuName;
    // The class extra bytes start zeroed. ClassWord reads and writes them at non-negative indices.
    cls->extra.assign(size_t(wc.cbClsExtra), 0);
    sys.classes[key] = cls;
    NoteProcCharset(cls->proc, unicode);
    return cls->atom;
}

}  // namespace pf::user

using namespace pf::user;

namespace {

// A menu named by a resource number is kept as an empty string, so only menus named by text
// survive registration.
std::u16string MenuNameOf(LPCWSTR name) { return name && !IS_INTRESOURCE(name) ? std::u16string(name) : std::u16string(); }

// An 8-bit class name as the wide form the tables keep (atoms pass through).
struct WideName {
    explicit WideName(LPCSTR name) {
        // An atom passes through as the same pointer value. A string is widened into text, which
        // this object owns, so get() stays valid only while the WideName lives.
        if (name && IS_INTRESOURCE(name)) atom = reinterpret_cast<LPCWSTR>(name);
        else text = Widen(name);
        // A null name stays null through get(), so the lookups reject it.
        null = name == nullptr;
    }
    LPCWSTR get() const { return null ? nullptr : atom ? atom : text.c_str(); }
    std::u16string text;
    LPCWSTR atom = nullptr;
    bool null = false;
};

template <typename Info>
void FillInfo(const WindowClass& cls, Info* out) {
    out->style = cls.style;
    out->lpfnWndProc = cls.proc;
    out->cbClsExtra = int(cls.extra.size());
    out->cbWndExtra = cls.wndExtra;
    out->hInstance = cls.instance;
    out->hIcon = cls.icon;
    out->hCursor = cls.cursor;
    out->hbrBackground = cls.background;
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    // cbSize must equal the Ex structure's size exactly.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    // RegisteringOwner yields 0 while a SystemClassRegistration is active on this thread, which
    // makes the class the system's.
    return RegisterClassLocked(*wc, true, MenuNameOf(wc->lpszMenuName), RegisteringOwner());
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // w points into name's text, so name has to outlive the RegisterClassLocked call below.
    WideName name(wc->lpszClassName);
    // The menu name travels as a separate widened string, which is why w's lpszMenuName is left
    // null.
    std::u16string menu = wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName) ? Widen(wc->lpszMenuName) : u"";
    WNDCLASSEXW w{sizeof w, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                  wc->hCursor, wc->hbrBackground, nullptr, name.get(), wc->hIconSm};
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    return RegisterClassLocked(w, false, menu, RegisteringOwner());
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // A null structure is passed on so that the Ex form sets the error.
    if (!wc) return RegisterClassExW(nullptr);
    WNDCLASSEXW w{sizeof w, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                  wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&w);
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) return RegisterClassExA(nullptr);
    WNDCLASSEXA w{sizeof w, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                  wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&w);
}

// The instance is ignored. The class is found as the caller sees it, so a process's own class
// hides a system class of the same name, and a class that still has windows is refused.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    auto cls = FindClassLocked(className);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Erasing by owner and upper-cased stored name removes exactly the key the class was
    // registered under.
    sys.classes.erase({cls->owner, Upper(cls->name)});
    return TRUE;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) { return UnregisterClassW(WideName(className).get(), instance); }

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    auto cls = FindClassLocked(className);
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    FillInfo(*cls, wc);
    wc->hIconSm = cls->iconSmall;
    // The pointer refers to the class's own string and is not a copy.
    wc->lpszMenuName = cls->menuName.empty() ? nullptr : cls->menuName.c_str();
    // The caller's own name is echoed back, so a query by atom gets the atom pointer back.
    wc->lpszClassName = className;
    return cls->atom;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    auto cls = FindClassLocked(WideName(className).get());
    if (!cls || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    FillInfo(*cls, wc);
    wc->hIconSm = cls->iconSmall;
    // The 8-bit form never reports a menu name.
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = className;
    return cls->atom;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc) {
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof ex;
    BOOL ok = GetClassInfoExW(instance, className, &ex);
    // The fields are copied in order; cbSize and hIconSm are dropped.
    if (ok && wc)
        *wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance,
               ex.hIcon, ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return ok;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc) {
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    BOOL ok = GetClassInfoExA(instance, className, &ex);
    if (ok && wc)
        *wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance,
               ex.hIcon, ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return ok;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int maxCount) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A missing or empty buffer returns 0 without an error. For "Button" (6 characters) and
    // maxCount 4, n is 3 and the buffer holds "But" plus a terminator.
    if (!name || maxCount <= 0) return 0;
    int n = std::min(int(w->cls->name.size()), maxCount - 1);
    std::copy_n(w->cls->name.data(), n, name);
    name[n] = 0;
    return n;
}

int GetClassNameA(HWND hwnd, LPSTR name, int maxCount) {
    WCHAR wide[256];
    // The wide name goes through a 256-character buffer, so at most 255 wide characters reach the
    // narrowing.
    int n = GetClassNameW(hwnd, wide, 256);
    if (n == 0 || !name || maxCount <= 0) return 0;
    std::string narrow = Narrow(std::u16string(wide, size_t(n)));
    // The cut is counted in narrow bytes, after conversion.
    n = std::min(int(narrow.size()), maxCount - 1);
    std::copy_n(narrow.data(), n, name);
    name[n] = 0;
    return n;
}

// One path serves both Get and Set: a null newValue only reads. Either way the value held before
// is returned.
static ULONG_PTR ClassWord(HWND hwnd, int index, const LONG_PTR* newValue) {
    WindowSystem& sys = Sys();
    std::lock_guard lk(sys.lock);
    Window* w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowClass& cls = *w->cls;
    // The reinterpret_cast lets one lambda store into the handle and procedure fields, whatever
    // their pointer types.
    auto swap = [&](auto& field) {
        ULONG_PTR old = ULONG_PTR(field);
        if (newValue) field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(*newValue);
        return old;
    };
    if (index >= 0) {
        // A non-negative index is a byte offset, and a whole LONG_PTR must fit. With 16 extra
        // bytes and an 8-byte LONG_PTR, offsets 0..8 pass and 9 fails. memcpy also allows
        // unaligned offsets.
        if (size_t(index) + sizeof(LONG_PTR) > cls.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR old;
        std::memcpy(&old, cls.extra.data() + index, sizeof old);
        if (newValue) std::memcpy(cls.extra.data() + index, newValue, sizeof *newValue);
        return ULONG_PTR(old);
    }
    switch (index) {
    case GCL_STYLE: {
        ULONG_PTR old = cls.style;
        // The style is stored as a UINT, so only the low 32 bits of the value are kept.
        if (newValue) cls.style = UINT(*newValue);
        return old;
    }
    case GCLP_WNDPROC: return swap(cls.proc);
    case GCLP_HICON: return swap(cls.icon);
    case GCLP_HICONSM: return swap(cls.iconSmall);
    case GCLP_HCURSOR: return swap(cls.cursor);
    case GCLP_HBRBACKGROUND: return swap(cls.background);
    case GCLP_HMODULE: return swap(cls.instance);
    // The byte counts and the atom are read-only: a Set with these indices returns the current
    // value and changes nothing.
    case GCL_CBWNDEXTRA: return ULONG_PTR(cls.wndExtra);
    case GCL_CBCLSEXTRA: return cls.extra.size();
    case GCW_ATOM: return cls.atom;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// The 8-bit and wide forms are identical because class words carry no text.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) { return ClassWord(hwnd, index, nullptr); }
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) { return ClassWord(hwnd, index, nullptr); }
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) { return ClassWord(hwnd, index, &value); }
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) { return ClassWord(hwnd, index, &value); }
