/*
 * Redirects registry paths to the WOW64 32-bit view and decides write refusals, both from a caller
 * description fetched on each call through a process-wide provider function. ViewedRegistryPath
 * rewrites a kernel path under the machine SOFTWARE key into its Wow6432Node form, and
 * RegistryWriteRefused tests a viewed path against the caller's restricted flag. While no provider
 * is set, the caller is a default RegistryCaller, so paths pass unchanged and no write is refused.
 */
#include "registry_view.h"

#include <algorithm>
#include <iterator>

#include <atomic>

#include "regdefs.h"

namespace pf {
namespace {

constexpr char16_t kSoftware[] = u"\\REGISTRY\\MACHINE\\SOFTWARE\\";
constexpr char16_t kMachine[] = u"\\REGISTRY\\MACHINE";

// Keys below SOFTWARE that both views share (upper case).
constexpr const char16_t* kShared[] = {
    u"CLASSES",
    u"MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\FONTSUBSTITUTES",
};
// ... except these, which have a view of their own.
constexpr const char16_t* kSeparate[] = {u"CLASSES\\CLSID"};

// Loaded afresh on every call, so a provider set later applies from the next call on.
std::atomic<RegistryCallerProvider> g_provider{nullptr};

RegistryCaller Caller() {
    const RegistryCallerProvider provider = g_provider.load();
    return provider ? provider() : RegistryCaller{};
}

// Only ASCII letters change and the length stays the same, so offsets found in the upper-case copy
// apply to the original path.
std::u16string Upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return s;
}

bool Below(const std::u16string& path, const char16_t* key) {
    const std::u16string k = key;
    // The key must match whole or be followed by a backslash, so "CLASSESX" is not below
    // "CLASSES"; starts_with and the inequality guarantee that path[k.size()] exists.
    return path == k || (path.starts_with(k) && path[k.size()] == u'\\');
}

}  // namespace

void SetRegistryCallerProvider(RegistryCallerProvider provider) { g_provider = provider; }
bool RegistryRestricted() { return Caller().restricted; }

std::u16string ViewedRegistryPath(const std::u16string& fullPath, ACCESS_MASK access) {
    const RegistryCaller caller = Caller();
    if (!caller.on64BitWindows) return fullPath;
    // KEY_WOW64_32KEY wins even alongside KEY_WOW64_64KEY; with neither flag, the caller's own
    // bitness decides.
    const bool thirtyTwo = (access & KEY_WOW64_32KEY) || (caller.wow64 && !(access & KEY_WOW64_64KEY));
    const std::u16string upper = Upper(fullPath);
    const std::size_t n = std::char_traits<char16_t>::length(kSoftware);
    if (!thirtyTwo || !upper.starts_with(kSoftware)) return fullPath;
    const std::u16string rest = upper.substr(n);
    const auto below = [&](const char16_t* key) { return Below(rest, key); };
    // A path already inside Wow6432Node is not redirected a second time.
    if (Below(rest, u"WOW6432NODE")) return fullPath;
    // SOFTWARE\CLASSES\X stays as it is, but SOFTWARE\CLASSES\CLSID\X is below both lists and so
    // becomes SOFTWARE\Wow6432Node\CLASSES\CLSID\X.
    if (std::any_of(std::begin(kShared), std::end(kShared), below) &&
        !std::any_of(std::begin(kSeparate), std::end(kSeparate), below))
        return fullPath;
    // Built from fullPath, not the upper-case copy, so the caller's spelling is kept around the
    // inserted key.
    return fullPath.substr(0, n) + u"Wow6432Node\\" + fullPath.substr(n);
}

bool RegistryWriteRefused(const std::u16string& fullPath, ACCESS_MASK access) {
    constexpr ACCESS_MASK kWriteDac = 0x00040000, kWriteOwner = 0x00080000;
    constexpr ACCESS_MASK kWrites = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | REG_ACCESS_DELETE | kWriteDac |
                                    kWriteOwner | REG_ACCESS_GENERIC_WRITE | REG_ACCESS_GENERIC_ALL;
    // Only restricted callers asking for at least one write right are checked.
    if (!Caller().restricted || !(access & kWrites)) return false;
    const std::u16string upper = Upper(fullPath);
    // The machine root itself or a path below it; "\REGISTRY\MACHINEX" does not match.
    return upper == kMachine || upper.starts_with(std::u16string(kMachine) + u"\\");
}

}  // namespace pf
