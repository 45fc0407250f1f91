/*
 * Holds one process-wide resolver that ReferenceUserObject calls; with no resolver set or a null
 * handle it returns false.
 */
#include "pf/user_objects.h"

#include <atomic>

namespace pf {

namespace {
std::atomic<UserObjectResolver> g_resolver{nullptr};
}  // namespace

void SetUserObjectResolver(UserObjectResolver resolver) { g_resolver = resolver; }

bool ReferenceUserObject(HANDLE handle, UserObjectType type, std::shared_ptr<void>* keep, PVOID* object) {
    const UserObjectResolver resolver = g_resolver;
    return resolver && handle && resolver(handle, type, keep, object);
}

}  // namespace pf
