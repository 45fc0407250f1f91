// Hands the kernel the events and semaphores of a program's handle table (pf/user_objects.h).
#include "pf/user_objects.h"
#include "user_handles.h"

namespace pf {

namespace {

bool Resolve(HANDLE handle, UserObjectType type, std::shared_ptr<void>* keep, PVOID* object) {
    UserObject entry;
    if (!UserHandles::Instance().Get(handle, &entry)) return false;
    if (type == UserObjectType::Event && entry.kind == UserObject::Kind::Event && entry.event) {
        *object = entry.event.get();
        *keep = entry.event;
        return true;
    }
    if (type == UserObjectType::Semaphore && entry.kind == UserObject::Kind::Semaphore && entry.semaphore) {
        *object = entry.semaphore.get();
        *keep = entry.semaphore;
        return true;
    }
    return false;
}

[[maybe_unused]] const bool g_installed = (SetUserObjectResolver(Resolve), true);

}  // namespace

}  // namespace pf
