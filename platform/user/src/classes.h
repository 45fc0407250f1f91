// Window classes of the desktop.
#pragma once

#include <algorithm>
#include <cstring>

#include "window_system.h"

namespace pf::user {

// Lock held. A name or an atom (MAKEINTATOM) as the calling process sees it: its own classes
// first, then the system's; null when none is registered.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name);
// Lock held. A system class (owner 0), unless `owner` names the registering process.
ATOM RegisterClassLocked(const WNDCLASSEXW& wc, bool unicode, const std::u16string& menuName, DWORD owner = 0);

// While one lives on a thread, the classes that thread registers are the system's: the layer's
// own control modules register their classes through RegisterClassEx from whichever process
// first starts the window system.
class SystemClassRegistration {
public:
    SystemClassRegistration();
    ~SystemClassRegistration();
    SystemClassRegistration(const SystemClassRegistration&) = delete;
    SystemClassRegistration& operator=(const SystemClassRegistration&) = delete;

private:
    bool outer_;
};

// A process's classes end with it.
void DropProcessClasses(DWORD processId);

}  // namespace pf::user
