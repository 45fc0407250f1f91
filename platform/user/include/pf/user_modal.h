// What tests see of the modal loops: a hook called at the start of each (it may inject input,
// post messages or end the loop), and the record of the popup menus shown.
#pragma once

#include <functional>
#include <vector>

#include "windef.h"
// Before the kinds: winuser.h spells MessageBox as the including file's character set does, so the
// kind below and every use of it in that file read alike.
#include "winuser.h"

namespace pf::user {

enum class ModalKind { Dialog, MessageBox, Menu, Color, File, MoveSize };

using ModalHook = std::function<void(HWND window, ModalKind kind)>;
// Called on the loop's thread once the loop's window is up; an empty hook removes it.
void SetModalHook(ModalHook hook);
void RunModalHook(HWND window, ModalKind kind);

struct TrackedMenu {
    HMENU menu;
    int x, y;
    UINT flags;
    HWND owner;
};
std::vector<TrackedMenu> TrackedMenus();
void ClearTrackedMenus();

}  // namespace pf::user
