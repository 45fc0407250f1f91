// The in-memory registry hive (see registry_hive.h).
#include "registry_hive.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "regfile.h"

namespace pf {
namespace detail {

// One key of the tree. Parents hold their children by shared_ptr and RegKey handles hold further
// references, so a detached node lives on, marked deleted, while any handle keeps it.
struct RegNode {
    std::u16string name;
    std::u16string className;
    // QueryKeyName walks these pointers up to \REGISTRY; MarkDeleted clears them.
    RegNode* parent = nullptr;                      // null for \REGISTRY and for deleted keys
    // FindChild, LowerBound and AddChild rely on this order for binary search and sorted
    // insertion.
    std::vector<std::shared_ptr<RegNode>> subkeys;  // sorted in Windows order
    std::vector<RegValue> values;                   // in the order first set
    LONGLONG lastWrite = 0;
    // Copied from the parent when a node is created. CheckKey refuses a handle whose node carries
    // another hive's id.
    ULONGLONG hiveId = 0;
    // Set by MarkDeleted. CheckKey then fails every operation on a handle to this node with
    // STATUS_KEY_DELETED.
    bool deleted = false;
    // Such a key and everything below it are left out of ExportText.
    bool isVolatile = false;
    bool fixed = false;     // cannot be deleted
    bool noValues = false;  // \REGISTRY, MACHINE, USER
};

}  // namespace detail

namespace {

using detail::RegNode;
using NodePtr = std::shared_ptr<RegNode>;

constexpr size_t kMaxKeyNameLen = 255;
constexpr size_t kMaxValueNameLen = 16383;
constexpr std::u16string_view kCurrentUser = u"CurrentUser";
constexpr std::u16string_view kClassesPath = u"SOFTWARE\\Classes";
constexpr std::u16string_view kCurrentConfigPath = u"SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current";
// Keys every machine has; created (when missing) by the constructor, Clear and a load.
constexpr std::u16string_view kStandardMachineKeys[] = {
    u"HARDWARE",
    kClassesPath,
    u"SYSTEM\\CurrentControlSet\\Control",
    u"SYSTEM\\CurrentControlSet\\Enum",
    u"SYSTEM\\CurrentControlSet\\Services",
    kCurrentConfigPath,
};
constexpr std::u16string_view kStandardUserKeys[] = {u"Software"};

// Starts at 1, so no hive gets id 0, the default of a node never stamped.
std::atomic<ULONGLONG> g_nextHiveId{1};
// SetCurrentHive only stores the pointer; the hive is not owned here.
std::atomic<RegistryHive*> g_currentHive{nullptr};

bool ValidKeyName(std::u16string_view n) {
    // A name must be 1 to 255 units and may not hold NUL, backslash, CR or LF.
    if (n.empty() || n.size() > kMaxKeyNameLen) return false;
    return std::none_of(n.begin(), n.end(),
                        [](char16_t c) { return c == 0 || c == u'\\' || c == u'\r' || c == u'\n'; });
}

bool ValidValueName(std::u16string_view n) {
    // The empty name is valid: it names the default value.
    return n.size() <= kMaxValueNameLen && n.find(u'\0') == std::u16string_view::npos;
}

// Splits a relative path into components; a trailing '\' is allowed.
NTSTATUS SplitPath(std::u16string_view path, std::vector<std::u16string_view>* out) {
    out->clear();
    // Only one trailing backslash is dropped. "A\B\" gives {A, B}, while "A\B\\" and "A\\B" hold
    // an empty component and fail with STATUS_OBJECT_NAME_INVALID. The components are views into
    // `path`, which must outlive them.
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    if (path.empty()) return STATUS_SUCCESS;
    size_t start = 0;
    while (true) {
        size_t end = path.find(u'\\', start);
        std::u16string_view comp = path.substr(start, end == std::u16string_view::npos ? path.npos : end - start);
        // Length is tested before ValidKeyName so that a long component gives
        // STATUS_INVALID_PARAMETER rather than STATUS_OBJECT_NAME_INVALID.
        if (comp.size() > kMaxKeyNameLen) return STATUS_INVALID_PARAMETER;
        if (!ValidKeyName(comp)) return STATUS_OBJECT_NAME_INVALID;
        out->push_back(comp);
        if (end == std::u16string_view::npos) return STATUS_SUCCESS;
        start = end + 1;
    }
}

ACCESS_MASK MapAccess(ACCESS_MASK a) {
    // The WOW64 view bits select nothing in this hive and are dropped.
    a &= ~static_cast<ACCESS_MASK>(KEY_WOW64_RES);
    // MAXIMUM_ALLOWED grants every key right, with no limit taken from the key itself.
    if (a & (REG_ACCESS_MAXIMUM_ALLOWED | REG_ACCESS_GENERIC_ALL)) a |= KEY_ALL_ACCESS;
    if (a & REG_ACCESS_GENERIC_READ) a |= KEY_READ;
    if (a & REG_ACCESS_GENERIC_WRITE) a |= KEY_WRITE;
    if (a & REG_ACCESS_GENERIC_EXECUTE) a |= KEY_EXECUTE;
    // E.g. GENERIC_READ alone (0x80000000) becomes KEY_READ, 0x00020019. No generic bit is left in
    // the result.
    return a & ~static_cast<ACCESS_MASK>(REG_ACCESS_MAXIMUM_ALLOWED | REG_ACCESS_GENERIC_ALL |
                                         REG_ACCESS_GENERIC_READ | REG_ACCESS_GENERIC_WRITE |
                                         REG_ACCESS_GENERIC_EXECUTE);
}

// --- Tree operations (the caller holds the lock or owns the tree alone) ------------------------

auto LowerBound(RegNode& parent, std::u16string_view name) {
    // A binary search over the sorted subkeys that compares without case. It gives the first child
    // not below `name`, which is both the match and the insertion point.
    return std::lower_bound(parent.subkeys.begin(), parent.subkeys.end(), name,
                            [](const NodePtr& n, std::u16string_view v) { return RegCompareNames(n->name, v) < 0; });
}

NodePtr FindChild(RegNode& parent, std::u16string_view name) {
    auto it = LowerBound(parent, name);
    return (it != parent.subkeys.end() && RegNamesEqual((*it)->name, name)) ? *it : nullptr;
}

NodePtr AddChild(RegNode& parent, std::u16string_view name, bool isVolatile, std::u16string_view className,
                 LONGLONG now) {
    auto node = std::make_shared<RegNode>();
    node->name = name;
    node->className = className;
    node->parent = &parent;
    node->hiveId = parent.hiveId;
    node->isVolatile = isVolatile;
    node->lastWrite = now;
    // Nothing here checks whether the name already exists. Callers look with FindChild first,
    // otherwise a duplicate would be inserted.
    parent.subkeys.insert(LowerBound(parent, name), node);
    parent.lastWrite = now;
    return node;
}

// Finds or creates the keys of `comps` below `from`.
NodePtr CreatePath(NodePtr from, const std::vector<std::u16string_view>& comps, LONGLONG now) {
    for (std::u16string_view c : comps) {
        NodePtr next = FindChild(*from, c);
        // Existing keys are reused. A new key takes the volatility of the key above it and an
        // empty class. The components must already have passed SplitPath.
        from = next ? next : AddChild(*from, c, from->isVolatile, {}, now);
    }
    return from;
}

void MarkDeleted(RegNode& node) {
    // Depth first: every node below is marked and released by its parent. Nodes held only by the
    // tree are freed, and those held by handles stay and report deleted.
    for (const NodePtr& c : node.subkeys) MarkDeleted(*c);
    node.subkeys.clear();
    node.values.clear();
    node.deleted = true;
    node.parent = nullptr;
}

bool SubtreeHasFixed(const RegNode& node) {
    // Looks at descendants only, not at `node` itself; callers test node.fixed separately where
    // they need to.
    return std::any_of(node.subkeys.begin(), node.subkeys.end(),
                       [](const NodePtr& c) { return c->fixed || SubtreeHasFixed(*c); });
}

void Detach(RegNode& node, LONGLONG now) {
    NodePtr keep;  // the parent's reference may be the last one: keep the node alive until marked
    if (RegNode* parent = node.parent) {
        // The node is found by address, not by name.
        auto it = std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                               [&](const NodePtr& c) { return c.get() == &node; });
        if (it != parent->subkeys.end()) {
            keep = *it;
            parent->subkeys.erase(it);
        }
        // The parent's last-write time moves, since its list of subkeys changed.
        parent->lastWrite = now;
    }
    MarkDeleted(node);
}

RegValue* FindValue(RegNode& node, std::u16string_view name) {
    for (RegValue& v : node.values)
        if (RegNamesEqual(v.name, name)) return &v;
    return nullptr;
}

void PutValue(RegNode& node, std::u16string_view name, ULONG type, std::span<const BYTE> data, LONGLONG now) {
    RegValue* v = FindValue(node, name);
    // A new value is appended, so it enumerates last. An existing one keeps the case of its name
    // and its place; only its type and data are replaced.
    if (!v) {
        node.values.push_back(RegValue{std::u16string(name), type, {}});
        v = &node.values.back();
    }
    v->type = type;
    v->data.assign(data.begin(), data.end());
    node.lastWrite = now;
}

void StampHive(RegNode& node, ULONGLONG id) {
    node.hiveId = id;
    for (const NodePtr& c : node.subkeys) StampHive(*c, id);
}

NodePtr Machine(RegNode& root) { return FindChild(root, u"MACHINE"); }
NodePtr Users(RegNode& root) { return FindChild(root, u"USER"); }

// All times are 0 here. CurrentUser is fixed but, unlike \REGISTRY, MACHINE and USER, it can hold
// values.
NodePtr NewBareTree(ULONGLONG id) {
    auto root = std::make_shared<RegNode>();
    root->name = u"REGISTRY";
    root->hiveId = id;
    root->fixed = root->noValues = true;
    NodePtr machine = AddChild(*root, u"MACHINE", false, {}, 0);
    NodePtr user = AddChild(*root, u"USER", false, {}, 0);
    NodePtr cu = AddChild(*user, kCurrentUser, false, {}, 0);
    machine->fixed = machine->noValues = user->fixed = user->noValues = cu->fixed = true;
    return root;
}

void AddStandardKeys(RegNode& root, LONGLONG now) {
    std::vector<std::u16string_view> comps;
    for (std::u16string_view p : kStandardMachineKeys) {
        // The constant paths always split. CreatePath reuses keys that are already there, so on a
        // filled tree only missing keys are added.
        SplitPath(p, &comps);
        CreatePath(Machine(root), comps, now);
    }
    for (std::u16string_view p : kStandardUserKeys) {
        SplitPath(p, &comps);
        CreatePath(FindChild(*Users(root), kCurrentUser), comps, now);
    }
}

// --- .reg sections <-> tree --------------------------------------------------------------------

void AddSections(const RegNode& node, const std::u16string& path, std::vector<regfile::Section>* out) {
    // The return comes before the recursion, so a volatile key's whole subtree is skipped.
    if (node.isVolatile) return;
    regfile::Section s;
    s.path = path;
    // Each key gets a section even with no values, so empty keys survive an export and import;
    // paths use the stored case of names.
    for (const RegValue& v : node.values) s.values.push_back(regfile::Value{v.name, false, v.type, v.data});
    out->push_back(std::move(s));
    for (const NodePtr& c : node.subkeys) AddSections(*c, path + u"\\" + c->name, out);
}

// Where a section of a .reg file points: a fixed node and the components below it.
struct SectionTarget {
    enum class Base { Machine, Users, CurrentUser } base;
    std::vector<std::u16string_view> comps;
};

struct RootAlias {
    std::u16string_view name;
    SectionTarget::Base base;
    std::u16string_view prefix;
};
// HKCR and HKCC map onto MACHINE with a prefix. E.g. HKCR\.txt becomes MACHINE with the components
// SOFTWARE, Classes and .txt.
constexpr RootAlias kRootAliases[] = {
    {u"HKEY_LOCAL_MACHINE", SectionTarget::Base::Machine, u""},
    {u"HKLM", SectionTarget::Base::Machine, u""},
    {u"HKEY_CURRENT_USER", SectionTarget::Base::CurrentUser, u""},
    {u"HKCU", SectionTarget::Base::CurrentUser, u""},
    {u"HKEY_USERS", SectionTarget::Base::Users, u""},
    {u"HKU", SectionTarget::Base::Users, u""},
    {u"HKEY_CLASSES_ROOT", SectionTarget::Base::Machine, kClassesPath},
    {u"HKCR", SectionTarget::Base::Machine, kClassesPath},
    {u"HKEY_CURRENT_CONFIG", SectionTarget::Base::Machine, kCurrentConfigPath},
    {u"HKCC", SectionTarget::Base::Machine, kCurrentConfigPath},
};

std::string SectionError(const regfile::Section& s, const char* what) {
    return "line " + std::to_string(s.line) + ": " + what + " [" + regfile::ToUtf8(s.path) + "]";
}

// Checks a section against the fixed layout; `s` must outlive `t` (the components view it).
bool ResolveSection(const regfile::Section& s, SectionTarget* t, std::string* error) {
    std::u16string_view path = s.path;
    size_t slash = path.find(u'\\');
    // The text up to the first backslash is the root name; with no backslash, npos makes it the
    // whole path.
    std::u16string_view rootName = path.substr(0, slash);
    const RootAlias* alias = nullptr;
    for (const RootAlias& a : kRootAliases)
        if (RegNamesEqual(a.name, rootName)) alias = &a;
    if (!alias) {
        *error = SectionError(s, "unknown root key");
        return false;
    }
    std::vector<std::u16string_view> prefix, rest;
    // The prefixes are constants and always split.
    SplitPath(alias->prefix, &prefix);
    if (slash != std::u16string_view::npos && !NT_SUCCESS(SplitPath(path.substr(slash + 1), &rest))) {
        *error = SectionError(s, "invalid key name");
        return false;
    }
    t->base = alias->base;
    t->comps = prefix;
    t->comps.insert(t->comps.end(), rest.begin(), rest.end());
    // HKEY_USERS\CurrentUser\Software becomes base CurrentUser with {Software}, so both spellings
    // reach one node and the checks below treat CurrentUser as a root. Other children of
    // HKEY_USERS stay keys under USER.
    if (t->base == SectionTarget::Base::Users && !t->comps.empty() && RegNamesEqual(t->comps[0], kCurrentUser)) {
        t->base = SectionTarget::Base::CurrentUser;
        t->comps.erase(t->comps.begin());
    }
    // Empty components mean the section names a fixed node itself. HKCR and HKCC never do, because
    // their prefix adds components.
    bool fixed = t->comps.empty();
    if (s.remove && fixed) {
        *error = SectionError(s, "a root key cannot be deleted");
        return false;
    }
    // CurrentUser may take values, while MACHINE and USER may not.
    if (!s.values.empty() && fixed && t->base != SectionTarget::Base::CurrentUser) {
        *error = SectionError(s, "this root key holds no values");
        return false;
    }
    for (const regfile::Value& v : s.values) {
        if (!ValidValueName(v.name)) {
            *error = SectionError(s, "invalid value name");
            return false;
        }
    }
    return true;
}

NodePtr BaseNode(RegNode& root, SectionTarget::Base base) {
    switch (base) {
        case SectionTarget::Base::Machine: return Machine(root);
        case SectionTarget::Base::Users: return Users(root);
        case SectionTarget::Base::CurrentUser: return FindChild(*Users(root), kCurrentUser);
    }
    return nullptr;
}

// Parses and checks the text: nothing in the tree is touched.
NTSTATUS PrepareImport(std::string_view text, std::vector<regfile::Section>* sections,
                       std::vector<SectionTarget>* targets, std::string* error) {
    std::string err;
    // Parse errors and section errors both end up in `err`. The loop stops at the first bad
    // section.
    NTSTATUS st = regfile::Parse(text, sections, &err);
    if (NT_SUCCESS(st)) {
        targets->resize(sections->size());
        for (size_t i = 0; i < sections->size(); ++i) {
            if (!ResolveSection((*sections)[i], &(*targets)[i], &err)) {
                st = STATUS_REGISTRY_CORRUPT;
                break;
            }
        }
    }
    // `error` is written only on failure.
    if (!NT_SUCCESS(st) && error) *error = err;
    return st;
}

void ApplyImport(RegNode& root, const std::vector<regfile::Section>& sections,
                 const std::vector<SectionTarget>& targets, LONGLONG now) {
    // Sections apply in file order, so a [-key] section followed by [key] leaves the key recreated
    // and empty.
    for (size_t i = 0; i < sections.size(); ++i) {
        const regfile::Section& s = sections[i];
        NodePtr base = BaseNode(root, targets[i].base);
        // A removal walks only keys that exist, so a missing key anywhere on the path makes it a
        // no-op. Values listed under a [-key] section are ignored.
        if (s.remove) {
            NodePtr node = base;
            for (std::u16string_view c : targets[i].comps)
                if (node) node = FindChild(*node, c);
            if (node) Detach(*node, now);
            continue;
        }
        // Missing keys on the path are created, each taking the volatility of the key above it.
        NodePtr node = CreatePath(base, targets[i].comps, now);
        for (const regfile::Value& v : s.values) {
            // Removing a value that does not exist is not an error.
            if (v.remove) {
                auto it = std::find_if(node->values.begin(), node->values.end(),
                                       [&](const RegValue& x) { return RegNamesEqual(x.name, v.name); });
                if (it != node->values.end()) node->values.erase(it);
            } else {
                PutValue(*node, v.name, v.type, v.data, now);
            }
        }
    }
}

}  // namespace

// --- Names and data helpers -------------------------------------------------------------------

char16_t RegUpcase(char16_t c) {
    // Only a-z are folded in the ASCII range.
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? c - 0x20 : c;
    // Latin-1 à..þ fold by 0x20, except 0xF7 (÷), which is not a letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // The capital of ÿ lies in Latin Extended-A, at 0x178.
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17E) {
        // In the evenUpper ranges the capital is even, e.g. 0x101 becomes 0x100. In the other
        // ranges it is odd, e.g. 0x13A becomes 0x139.
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        // These units have no partner to fold to and are returned unchanged.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x178) return c;
        if (evenUpper) return (c & 1) ? c - 1 : c;
        return (c & 1) ? c : c - 1;  // 0x139-0x148 and 0x179-0x17E: odd upper
    }
    // Greek lower case folds by 0x20 except final sigma 0x3C2, e.g. 0x3B1 becomes 0x391.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // Cyrillic 0x450..0x45F map to their capitals at 0x400..0x40F.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // Fullwidth Latin a-z fold to fullwidth A-Z.
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

// Compares unit by unit after folding, then by length, so a prefix sorts first and "ab" equals
// "AB". Since 'A'..'Z' (0x41..0x5A) lie below '_' (0x5F), "_x" sorts after "Zebra".
int RegCompareNames(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = RegUpcase(a[i]), y = RegUpcase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<BYTE> RegSzBytes(std::u16string_view text) {
    std::vector<BYTE> out;
    // The terminator is always added, so empty text gives two zero bytes.
    out.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<BYTE> RegMultiSzBytes(const std::vector<std::u16string>& strings) {
    std::vector<BYTE> out;
    // An empty string in the list writes just a terminator, which RegBytesToMultiSz reads as the
    // end of the list.
    for (const std::u16string& s : strings) {
        std::vector<BYTE> b = RegSzBytes(s);
        out.insert(out.end(), b.begin(), b.end());
    }
    // The list's closing terminator; an empty list gives two zero bytes.
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<BYTE> RegMultiSzBytes(std::initializer_list<std::u16string_view> strings) {
    return RegMultiSzBytes(std::vector<std::u16string>(strings.begin(), strings.end()));
}

std::vector<BYTE> RegDwordBytes(DWORD v) {
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 24)};
}

std::u16string RegBytesToString(std::span<const BYTE> data) {
    std::u16string out;
    // Reading stops at the first NUL unit, and an odd trailing byte is never read.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        out += c;
    }
    return out;
}

std::vector<std::u16string> RegBytesToMultiSz(std::span<const BYTE> data) {
    std::vector<std::u16string> out;
    std::u16string cur;
    // E.g. the bytes of "a\0b\0\0" give {a, b}; anything after the closing empty string is not
    // read.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c != 0) {
            cur += c;
        } else if (cur.empty()) {
            return out;  // the closing empty string
        } else {
            out.push_back(std::move(cur));
            cur.clear();
        }
    }
    // Data lacking the final terminators still yields its last string.
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool RegBytesToDword(std::span<const BYTE> data, DWORD* out) {
    if (data.size() != 4) return false;
    *out = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
    return true;
}

std::u16string_view RegRootPath(RegRoot root) {
    switch (root) {
        case RegRoot::Registry: return u"\\REGISTRY";
        case RegRoot::LocalMachine: return u"\\REGISTRY\\MACHINE";
        case RegRoot::Users: return u"\\REGISTRY\\USER";
        case RegRoot::CurrentUser: return u"\\REGISTRY\\USER\\CurrentUser";
        case RegRoot::ClassesRoot: return u"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes";
        case RegRoot::CurrentConfig:
            return u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current";
    }
    return {};
}

RegistryHive* CurrentHive() { return g_currentHive.load(); }
void SetCurrentHive(RegistryHive* hive) { g_currentHive.store(hive); }

// --- RegistryHive ------------------------------------------------------------------------------

RegistryHive::RegistryHive() : id_(g_nextHiveId.fetch_add(1)) { ResetTree(); }

RegistryHive::~RegistryHive() {
    std::lock_guard lock(mutex_);
    MarkDeleted(*root_);  // handles that outlive the hive see deleted keys
}

// Now reads clock_ under the same lock, so replacing the clock here cannot race with a stamp.
void RegistryHive::SetClock(std::function<LONGLONG()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

// Callers hold mutex_, and the clock runs with it held.
LONGLONG RegistryHive::Now() const { return clock_ ? clock_() : 0; }

void RegistryHive::ResetTree() {
    // The new tree is complete before it replaces root_. The old tree is then marked deleted, so
    // open handles report STATUS_KEY_DELETED. The constructor calls this without the lock and
    // Clear calls it with the lock held.
    NodePtr fresh = NewBareTree(id_);
    AddStandardKeys(*fresh, Now());
    if (root_) MarkDeleted(*root_);
    root_ = fresh;
}

void RegistryHive::Clear() {
    std::lock_guard lock(mutex_);
    ResetTree();
}

NTSTATUS RegistryHive::CheckKey(const RegKey& key, ACCESS_MASK needed) const {
    // The order is: empty or foreign handle, then rights, then deletion. So a handle lacking a
    // right gets STATUS_ACCESS_DENIED even when its key is gone, and a `needed` of 0 checks only
    // that the handle is valid.
    if (!key.node_ || key.node_->hiveId != id_) return STATUS_INVALID_HANDLE;
    if ((key.access_ & needed) != needed) return STATUS_ACCESS_DENIED;
    if (key.node_->deleted) return STATUS_KEY_DELETED;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::Resolve(const RegKey* base, std::u16string_view path, bool create, ULONG options,
                               std::u16string_view className, ACCESS_MASK access, RegKey* out,
                               ULONG* disposition) {
    if (!out) return STATUS_INVALID_PARAMETER;
    std::vector<std::u16string_view> comps;
    std::lock_guard lock(mutex_);
    NodePtr node;
    if (base) {
        // Opening or creating relative to a base needs no right on the base beyond the check below
        // for creation.
        NTSTATUS st = CheckKey(*base, 0);
        if (!NT_SUCCESS(st)) return st;
        if (!path.empty() && path.front() == u'\\') return STATUS_OBJECT_NAME_INVALID;
        node = base->node_;
    } else {
        // E.g. "\REGISTRY\MACHINE\Software" matches REGISTRY against the root's name and resolves
        // "MACHINE\Software" from the root. "\REGISTRY" alone opens the root itself.
        if (path.empty() || path.front() != u'\\') return STATUS_OBJECT_NAME_INVALID;
        path.remove_prefix(1);
        size_t slash = path.find(u'\\');
        if (!RegNamesEqual(path.substr(0, slash), root_->name)) return STATUS_OBJECT_NAME_NOT_FOUND;
        path = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(slash + 1);
        node = root_;
    }
    NTSTATUS st = SplitPath(path, &comps);
    if (!NT_SUCCESS(st)) return st;
    bool created = false;
    bool isVolatile = (options & REG_OPTION_VOLATILE) != 0;
    for (std::u16string_view c : comps) {
        NodePtr next = FindChild(*node, c);
        if (!next) {
            if (!create) return STATUS_OBJECT_NAME_NOT_FOUND;
            // No key can be created directly below \REGISTRY.
            if (node == root_) return STATUS_ACCESS_DENIED;
            // The base's KEY_CREATE_SUB_KEY is needed only when the first missing key lies
            // directly below the base; existing keys on the path need no rights.
            if (!created && base && node == base->node_ && !(base->access_ & KEY_CREATE_SUB_KEY))
                return STATUS_ACCESS_DENIED;
            // Once one key is created these checks cannot fail. The new node is not the root,
            // `created` is set, and its volatility matches the request, so a failing call creates
            // nothing.
            if (node->isVolatile && !isVolatile) return STATUS_CHILD_MUST_BE_VOLATILE;
            next = AddChild(*node, c, isVolatile, className, Now());
            created = true;
        }
        node = next;
    }
    out->node_ = node;
    // The requested rights are granted as mapped; the key itself sets no limit on them.
    out->access_ = MapAccess(access);
    // REG_CREATED_NEW_KEY is reported when any key on the path was created, not only the last.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::OpenKey(const RegKey* base, std::u16string_view path, ACCESS_MASK access, RegKey* out) {
    return Resolve(base, path, false, 0, {}, access, out, nullptr);
}

NTSTATUS RegistryHive::OpenKey(RegRoot root, std::u16string_view path, ACCESS_MASK access, RegKey* out) {
    RegKey base;
    // The root handle gets every key right, so the open or create below it is limited only by
    // `access` and the rules in Resolve.
    NTSTATUS st = OpenKey(RegRootPath(root), REG_ACCESS_MAXIMUM_ALLOWED, &base);
    return NT_SUCCESS(st) ? OpenKey(&base, path, access, out) : st;
}

NTSTATUS RegistryHive::CreateKey(const RegKey* base, std::u16string_view path, ACCESS_MASK access, RegKey* out,
                                 ULONG* disposition, ULONG options, std::u16string_view className) {
    return Resolve(base, path, true, options, className, access, out, disposition);
}

NTSTATUS RegistryHive::CreateKey(RegRoot root, std::u16string_view path, ACCESS_MASK access, RegKey* out,
                                 ULONG* disposition, ULONG options, std::u16string_view className) {
    RegKey base;
    NTSTATUS st = OpenKey(RegRootPath(root), REG_ACCESS_MAXIMUM_ALLOWED, &base);
    return NT_SUCCESS(st) ? CreateKey(&base, path, access, out, disposition, options, className) : st;
}

NTSTATUS RegistryHive::DeleteKey(const RegKey& key) {
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, REG_ACCESS_DELETE);
    if (!NT_SUCCESS(st)) return st;
    if (key.node_->fixed) return STATUS_ACCESS_DENIED;
    // Only subkeys block deletion; values do not.
    if (!key.node_->subkeys.empty()) return STATUS_CANNOT_DELETE;
    Detach(*key.node_, Now());
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::DeleteSubTree(const RegKey& key) {
    std::lock_guard lock(mutex_);
    // Needs enumerate and set-value rights, not DELETE, as the key itself stays.
    NTSTATUS st = CheckKey(key, KEY_ENUMERATE_SUB_KEYS | KEY_SET_VALUE);
    if (!NT_SUCCESS(st)) return st;
    // Checked before anything is removed. E.g. on USER or \REGISTRY this fails, because
    // CurrentUser or MACHINE lies below.
    if (SubtreeHasFixed(*key.node_)) return STATUS_ACCESS_DENIED;
    LONGLONG now = Now();
    while (!key.node_->subkeys.empty()) Detach(*key.node_->subkeys.back(), now);
    key.node_->values.clear();
    key.node_->lastWrite = now;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::DeleteKeyTree(const RegKey& key) {
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, REG_ACCESS_DELETE);
    if (!NT_SUCCESS(st)) return st;
    // Covers both the key and everything below it, so the whole call is refused before any change.
    if (key.node_->fixed || SubtreeHasFixed(*key.node_)) return STATUS_ACCESS_DENIED;
    Detach(*key.node_, Now());
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::EnumKey(const RegKey& key, ULONG index, RegSubKeyInfo* out) {
    if (!out) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, KEY_ENUMERATE_SUB_KEYS);
    if (!NT_SUCCESS(st)) return st;
    // Indexes follow the sorted order, so creating or deleting a subkey between calls shifts them.
    if (index >= key.node_->subkeys.size()) return STATUS_NO_MORE_ENTRIES;
    const RegNode& sub = *key.node_->subkeys[index];
    *out = RegSubKeyInfo{sub.name, sub.className, sub.lastWrite};
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::EnumValue(const RegKey& key, ULONG index, RegValue* out) {
    if (!out) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, KEY_QUERY_VALUE);
    if (!NT_SUCCESS(st)) return st;
    if (index >= key.node_->values.size()) return STATUS_NO_MORE_ENTRIES;
    *out = key.node_->values[index];
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::QueryKeyInfo(const RegKey& key, RegKeyInfo* out) {
    if (!out) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    // Key information needs KEY_QUERY_VALUE, not KEY_ENUMERATE_SUB_KEYS.
    NTSTATUS st = CheckKey(key, KEY_QUERY_VALUE);
    if (!NT_SUCCESS(st)) return st;
    const RegNode& n = *key.node_;
    RegKeyInfo info;
    info.name = n.name;
    info.className = n.className;
    info.subKeys = static_cast<ULONG>(n.subkeys.size());
    info.values = static_cast<ULONG>(n.values.size());
    info.lastWriteTime = n.lastWrite;
    info.isVolatile = n.isVolatile;
    // The maxima are computed at each call over the current children and values.
    for (const NodePtr& c : n.subkeys) {
        info.maxSubKeyNameLen = std::max(info.maxSubKeyNameLen, static_cast<ULONG>(c->name.size()));
        info.maxSubKeyClassLen = std::max(info.maxSubKeyClassLen, static_cast<ULONG>(c->className.size()));
    }
    for (const RegValue& v : n.values) {
        info.maxValueNameLen = std::max(info.maxValueNameLen, static_cast<ULONG>(v.name.size()));
        info.maxValueDataLen = std::max(info.maxValueDataLen, static_cast<ULONG>(v.data.size()));
    }
    *out = std::move(info);
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::QueryKeyName(const RegKey& key, std::u16string* out) {
    if (!out) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, 0);
    if (!NT_SUCCESS(st)) return st;
    std::vector<const RegNode*> chain;
    // Walks parent pointers up to \REGISTRY and joins the names in their stored case, e.g.
    // \REGISTRY\USER\CurrentUser\Software.
    for (const RegNode* n = key.node_.get(); n; n = n->parent) chain.push_back(n);
    out->clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) *out += u"\\" + (*it)->name;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::SetValue(const RegKey& key, std::u16string_view name, ULONG type, std::span<const BYTE> data) {
    // Checked before taking the lock. The size bound keeps every data length within the ULONG
    // fields of RegKeyInfo.
    if (!ValidValueName(name) || data.size() > 0xFFFFFFFFu) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, KEY_SET_VALUE);
    if (!NT_SUCCESS(st)) return st;
    // Refuses \REGISTRY, MACHINE and USER; CurrentUser accepts values.
    if (key.node_->noValues) return STATUS_ACCESS_DENIED;
    PutValue(*key.node_, name, type, data, Now());
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::QueryValue(const RegKey& key, std::u16string_view name, RegValue* out) {
    if (!out) return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, KEY_QUERY_VALUE);
    if (!NT_SUCCESS(st)) return st;
    const RegValue* v = FindValue(*key.node_, name);
    if (!v) return STATUS_OBJECT_NAME_NOT_FOUND;
    *out = *v;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::DeleteValue(const RegKey& key, std::u16string_view name) {
    std::lock_guard lock(mutex_);
    NTSTATUS st = CheckKey(key, KEY_SET_VALUE);
    if (!NT_SUCCESS(st)) return st;
    auto& values = key.node_->values;
    // An empty name deletes the default value.
    auto it = std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return RegNamesEqual(v.name, name); });
    if (it == values.end()) return STATUS_OBJECT_NAME_NOT_FOUND;
    values.erase(it);
    key.node_->lastWrite = Now();
    return STATUS_SUCCESS;
}

// --- Persistence -------------------------------------------------------------------------------

std::string RegistryHive::ExportText() const {
    std::vector<regfile::Section> sections;
    {
        // Sections are built under the lock; the text is written after it is released.
        std::lock_guard lock(mutex_);
        for (const NodePtr& c : Machine(*root_)->subkeys) AddSections(*c, u"HKEY_LOCAL_MACHINE\\" + c->name, &sections);
        for (const NodePtr& c : Users(*root_)->subkeys) {
            // CurrentUser is exported as HKEY_CURRENT_USER, with its own values; other children of
            // USER go under HKEY_USERS.
            if (RegNamesEqual(c->name, kCurrentUser))
                AddSections(*c, u"HKEY_CURRENT_USER", &sections);
            else
                AddSections(*c, u"HKEY_USERS\\" + c->name, &sections);
        }
    }
    return regfile::Write(sections);
}

NTSTATUS RegistryHive::ImportText(std::string_view text, std::string* error) {
    std::vector<regfile::Section> sections;
    std::vector<SectionTarget> targets;
    // Parsing and checking run without the lock. The tree is touched only after every section has
    // passed.
    NTSTATUS st = PrepareImport(text, &sections, &targets, error);
    if (!NT_SUCCESS(st)) return st;
    std::lock_guard lock(mutex_);
    ApplyImport(*root_, sections, targets, Now());
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::LoadFromFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        // A missing file gives STATUS_OBJECT_NAME_NOT_FOUND, and one that exists but cannot be
        // opened gives STATUS_REGISTRY_IO_FAILED.
        return std::filesystem::exists(file) ? STATUS_REGISTRY_IO_FAILED : STATUS_OBJECT_NAME_NOT_FOUND;
    }
    // The file is read whole in binary mode, so DecodeFile sees the byte-order mark and CRLF
    // unchanged.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error) *error = "cannot read " + file.string();
        return STATUS_REGISTRY_IO_FAILED;
    }
    std::vector<regfile::Section> sections;
    std::vector<SectionTarget> targets;
    NTSTATUS st = PrepareImport(text, &sections, &targets, error);
    if (!NT_SUCCESS(st)) return st;
    std::lock_guard lock(mutex_);
    LONGLONG now = Now();
    // The content is built in a separate tree, and root_ changes only after it is complete, so a
    // failure before this point leaves the hive as it was.
    NodePtr fresh = NewBareTree(id_);
    ApplyImport(*fresh, sections, targets, now);
    // Standard keys are added after the import, so keys the file removes or lacks come back empty,
    // while those it fills keep its values.
    AddStandardKeys(*fresh, now);
    // Every node of the new tree carries this hive's id, so handles opened on it pass CheckKey.
    StampHive(*fresh, id_);
    // Old handles keep the same id but now find their nodes deleted.
    MarkDeleted(*root_);
    root_ = fresh;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryHive::SaveToFile(const std::filesystem::path& file) const {
    // The counter is shared by every hive. The pid and the counter give each call its own
    // temporary name.
    static std::atomic<unsigned> counter{0};
    std::string text = ExportText();
    std::filesystem::path tmp = file;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return STATUS_REGISTRY_IO_FAILED;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Each step runs even when an earlier one failed, so fclose is always reached. fsync puts the
    // bytes on disk before the rename.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    // On POSIX the rename replaces `file` in one step, so readers see either the old content or
    // the new.
    if (ok) std::filesystem::rename(tmp, file, ec);
    if (!ok || ec) {
        // On any failure the temporary file is removed and `file` is left as it was.
        std::filesystem::remove(tmp, ec);
        return STATUS_REGISTRY_IO_FAILED;
    }
    return STATUS_SUCCESS;
}

}  // namespace pf
