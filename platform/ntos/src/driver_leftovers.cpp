/*
 * Records what drivers hold, keyed by kind and a key string, with the code address that took each
 * item, so that the items still held by one loaded module can be listed. One mutex guards the
 * table. NoteHeld adds an entry or counts it up, NoteGiven counts it down, and ForgetHoldings
 * empties the table.
 */
#include "pf/driver_leftovers.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace pf {

namespace {

struct Held {
    const void* code;
    std::string what;
    int count;
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::map<std::pair<Holding, std::string>, Held>& Table() {
    static std::map<std::pair<Holding, std::string>, Held> table;
    return table;
}

const void* ModuleBase(const void* code) {
    Dl_info info{};
    return code && dladdr(code, &info) ? info.dli_fbase : nullptr;
}

}  // namespace

void ForgetHoldings() {
    std::lock_guard lk(Lock());
    Table().clear();
}

bool SameModule(const void* code, const void* otherCode) {
    const void* base = ModuleBase(code);
    // False when either address lies in no loaded module.
    return base && base == ModuleBase(otherCode);
}

std::string KeyOf(const void* address) {
    char text[24];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

void NoteHeld(Holding kind, const std::string& key, const void* code, const std::string& what) {
    std::lock_guard lk(Lock());
    auto [it, added] = Table().try_emplace({kind, key}, Held{code, what, 0});
    // References and mappings count up when taken again; for any other kind, taking it again
    // replaces the entry and restarts the count at 1.
    if (!added && kind != Holding::Reference && kind != Holding::Mapping) it->second = Held{code, what, 0};
    ++it->second.count;
}

bool NoteGiven(Holding kind, const std::string& key) {
    std::lock_guard lk(Lock());
    auto it = Table().find({kind, key});
    if (it == Table().end()) return false;
    // Returns false for an unknown item; the entry goes once its count reaches zero.
    if (--it->second.count <= 0) Table().erase(it);
    return true;
}

std::vector<std::string> HeldByModuleOf(const void* moduleCode) {
    const void* base = ModuleBase(moduleCode);
    std::vector<std::string> lines;
    if (!base) return lines;
    std::lock_guard lk(Lock());
    for (auto& [key, held] : Table()) {
        if (ModuleBase(held.code) != base) continue;
        // An item taken more than once is listed once, with its count.
        lines.push_back(held.count > 1 ? held.what + " (" + std::to_string(held.count) + " times)" : held.what);
    }
    return lines;
}

}  // namespace pf
