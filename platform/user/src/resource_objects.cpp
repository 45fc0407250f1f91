// Resources as objects: bitmaps, icons and cursors made from a module's resources (LoadBitmap,
// LoadImage, LoadIcon, LoadCursor). LoadIcon, LoadCursor and LR_SHARED hand out one shared object
// per module and name, as Windows does; the system's icons are GDI's stock images.
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "pf/gdi_control.h"
#include "pf/machine_hooks.h"
#include "pf/process_hooks.h"
#include "pf/resource_data.h"
#include "resource_names.h"
#include "wingdi.h"

namespace pf::user {

namespace {

using SharedKey = std::tuple<HINSTANCE, std::u16string, UINT, int, int>;

struct SharedImage {
    HANDLE handle;
    UINT type;
    DWORD process;  // the process whose module the image came from
};

std::mutex g_sharedLock;
std::map<SharedKey, SharedImage> g_shared;

// The machine stopped: its objects went with its processes.
void ForgetSharedImages() {
    std::lock_guard lk(g_sharedLock);
    g_shared.clear();
}

// A process ended: the shared images of its modules go with it, as they do when Windows unloads a
// module. Its bitmaps are GDI objects of the process, which GDI frees; its icons and cursors are
// destroyed here. A later module loaded at the same address gets images of its own.
void ForgetSharedImagesOf(DWORD processId) {
    std::vector<SharedImage> gone;
    {
        std::lock_guard lk(g_sharedLock);
        for (auto it = g_shared.begin(); it != g_shared.end();) {
            if (it->second.process != processId) {
                ++it;
                continue;
            }
            gone.push_back(it->second);
            it = g_shared.erase(it);
        }
    }
    for (const SharedImage& image : gone)
        if (image.type != IMAGE_BITMAP) DestroyIcon(static_cast<HICON>(image.handle));
}

HBITMAP BitmapFromResource(HINSTANCE instance, LPCWSTR name) {
    BitmapData bitmap;
    if (!LoadBitmapData(instance, name, &bitmap)) return nullptr;
    HBITMAP made = gdi::CreateBitmapFromDib(reinterpret_cast<const BITMAPINFO*>(bitmap.info), bitmap.bits, bitmap.bitsSize);
    if (!made) SetLastError(ERROR_INVALID_DATA);
    return made;
}

// An icon or cursor of the group `name` at cx by cy (0: the image's own size).
HICON IconFromResource(HINSTANCE instance, LPCWSTR name, bool icon, int cx, int cy, UINT flags) {
    IconImageData image;
    if (!(icon ? LoadIconData(instance, name, cx, cy, &image) : LoadCursorData(instance, name, cx, cy, &image)))
        return nullptr;
    // A cursor's image starts with its hotspot, which the data skips.
    PBYTE bits = const_cast<PBYTE>(image.data) - (icon ? 0 : 4);
    DWORD size = image.size + (icon ? 0 : 4);
    HICON made = CreateIconFromResourceEx(bits, size, icon, 0x00030000, cx, cy, flags);
    if (!made) SetLastError(ERROR_INVALID_DATA);
    return made;
}

HANDLE LoadUnshared(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    switch (type) {
    case IMAGE_BITMAP: return BitmapFromResource(instance, name);
    case IMAGE_ICON:
    case IMAGE_CURSOR: {
        const bool icon = type == IMAGE_ICON;
        if ((flags & LR_DEFAULTSIZE) && cx == 0) cx = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
        if ((flags & LR_DEFAULTSIZE) && cy == 0) cy = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
        return IconFromResource(instance, name, icon, cx, cy, flags);
    }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HANDLE LoadShared(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    RegisterMachineStopHook(ForgetSharedImages);
    RegisterProcessEndHook(ForgetSharedImagesOf);
    SharedKey key{instance, ResourceNameKey(name), type, cx, cy};
    {
        std::lock_guard lk(g_sharedLock);
        if (auto it = g_shared.find(key); it != g_shared.end()) return it->second.handle;
    }
    HANDLE made = LoadUnshared(instance, name, type, cx, cy, flags);
    if (!made) return nullptr;
    std::lock_guard lk(g_sharedLock);
    return g_shared.emplace(key, SharedImage{made, type, GetCurrentProcessId()}).first->second.handle;
}

// The system's cursors are handles of their numbers: the layer draws no cursor image.
HCURSOR SystemCursor(LPCWSTR name) {
    return reinterpret_cast<HCURSOR>(0x10000 + reinterpret_cast<ULONG_PTR>(name));
}

}  // namespace

}  // namespace pf::user

using namespace pf::user;

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return BitmapFromResource(instance, name);
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) { return name ? LoadBitmapW(instance, WideResourceName(name).get()) : nullptr; }

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name || (flags & LR_LOADFROMFILE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!instance && IS_INTRESOURCE(name) && (type == IMAGE_ICON || type == IMAGE_CURSOR))
        return type == IMAGE_ICON ? LoadIconW(nullptr, name) : LoadCursorW(nullptr, name);
    if (flags & LR_SHARED) return LoadShared(instance, name, type, cx, cy, flags);
    return LoadUnshared(instance, name, type, cx, cy, flags);
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    return name ? LoadImageW(instance, WideResourceName(name).get(), type, cx, cy, flags) : nullptr;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    if (!name) return nullptr;
    if (!instance) {
        if (!IS_INTRESOURCE(name)) return nullptr;
        HICON icon = pf::gdi::SystemIcon(WORD(reinterpret_cast<ULONG_PTR>(name)));
        if (!icon) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return icon;
    }
    return static_cast<HICON>(LoadShared(instance, name, IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                         GetSystemMetrics(SM_CYICON), 0));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return name ? LoadIconW(instance, WideResourceName(name).get()) : nullptr; }

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (!name) return nullptr;
    if (!instance) return IS_INTRESOURCE(name) ? SystemCursor(name) : nullptr;
    return static_cast<HCURSOR>(LoadShared(instance, name, IMAGE_CURSOR, GetSystemMetrics(SM_CXCURSOR),
                                           GetSystemMetrics(SM_CYCURSOR), 0));
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return name ? LoadCursorW(instance, WideResourceName(name).get()) : nullptr;
}
