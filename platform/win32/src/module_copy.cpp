/*
 * Makes per-process private copies of 64-bit ELF shared objects. It reads a file, finds the
 * DT_NEEDED and DT_SONAME strings through its dynamic section, and overwrites them with
 * same-length unique names. It then writes the patched image to a temporary file and dlopens that
 * file. LoadRecursive walks dependencies depth-first, so a dependency's copy is loaded and
 * appended to `loaded` before the module needing it is patched. `loaded` also serves as the cache:
 * a dependency already there is reused, not copied again. Name uniqueness comes from the shared
 * counter g_nextCopy.
 */
#include "module_copy.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pf {
namespace {

// Atomic so concurrent copies never draw the same number. Starting at 1 makes the first tag "~1".
std::atomic<unsigned> g_nextCopy{1};

// The platform's libraries that hold per-process state and so are copied like a program's own.
constexpr const char* kPerProcessPlatformPrefixes[] = {"libpf_mfc"};

// Offsets are absolute positions in the file bytes, which is what lets Patch overwrite a name in
// place.
struct DynamicNames {
    std::vector<std::pair<std::size_t, std::string>> needed;  // file offset of the string, name
    std::size_t sonameOffset = 0;
    std::string soname;
};

bool ReadFile(const std::filesystem::path& file, std::vector<char>* bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Bounds-checked read of a T at `offset`. The two-part test cannot overflow the way `offset +
// sizeof(T) > size` could for a huge offset from a malformed header, and memcpy tolerates
// unaligned offsets.
template <class T>
bool At(const std::vector<char>& bytes, std::size_t offset, T* out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}

// Only 64-bit ET_DYN images pass; ET_EXEC files and 32-bit files are refused.
bool IsElf(const std::vector<char>& bytes) {
    Elf64_Ehdr header;
    return At(bytes, 0, &header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_type == ET_DYN;
}

// The names of the dynamic section, with where their strings lie in the file.
bool ReadDynamicNames(const std::vector<char>& bytes, DynamicNames* names) {
    // Program headers are read with the header's own entry size, so any malformed offset fails
    // through At instead of reading past the bytes.
    Elf64_Ehdr header;
    if (!IsElf(bytes) || !At(bytes, 0, &header)) return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (!At(bytes, header.e_phoff + i * header.e_phentsize, &segments[i])) return false;
    // Maps a virtual address through the PT_LOAD segment whose file-backed part holds it. With
    // p_vaddr 0x1000 and p_offset 0x800, address 0x1234 lies at file offset 0xa34.
    auto fileOffset = [&](Elf64_Addr address, std::size_t* offset) {
        for (const auto& s : segments)
            if (s.p_type == PT_LOAD && address >= s.p_vaddr && address < s.p_vaddr + s.p_filesz) {
                *offset = address - s.p_vaddr + s.p_offset;
                return true;
            }
        return false;
    };
    std::vector<Elf64_Dyn> dynamic;
    for (const auto& s : segments) {
        if (s.p_type != PT_DYNAMIC) continue;
        // Stops at DT_NULL or at the end of the segment's file size, whichever comes first.
        for (std::size_t at = s.p_offset; at + sizeof(Elf64_Dyn) <= s.p_offset + s.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            if (!At(bytes, at, &entry) || entry.d_tag == DT_NULL) break;
            dynamic.push_back(entry);
        }
    }
    std::size_t strings = 0;
    bool haveStrings = false;
    // The last DT_STRTAB wins, and it counts only if it maps into a loaded segment.
    for (const auto& d : dynamic)
        if (d.d_tag == DT_STRTAB) haveStrings = fileOffset(d.d_un.d_ptr, &strings);
    // No string table is fine only when there are no dynamic entries at all, meaning nothing needs
    // renaming.
    if (!haveStrings) return dynamic.empty();
    auto stringAt = [&](std::size_t offset) {
        std::string s;
        // Stops at the terminator or at the end of the file, so an unterminated string is cut
        // instead of overrunning.
        for (std::size_t i = strings + offset; i < bytes.size() && bytes[i]; ++i) s += bytes[i];
        return s;
    };
    for (const auto& d : dynamic) {
        // DT_NEEDED and DT_SONAME values are offsets into the string table; adding `strings` makes
        // them file offsets.
        if (d.d_tag == DT_NEEDED) names->needed.emplace_back(strings + d.d_un.d_val, stringAt(d.d_un.d_val));
        if (d.d_tag == DT_SONAME) {
            names->sonameOffset = strings + d.d_un.d_val;
            names->soname = stringAt(d.d_un.d_val);
        }
    }
    return true;
}

// "libx_state.so" -> "libx_st~1f.so": unique for the copy, the same length as the original.
std::string PrivateName(const std::string& name) {
    // Each new base-36 digit is inserted just after the tilde, so the most significant digit ends
    // up first. For id 67, digits 'v' then '1' give "~1v".
    std::string tag = "~";
    for (unsigned id = g_nextCopy++; id; id /= 36) tag.insert(1, 1, "0123456789abcdefghijklmnopqrstuvwxyz"[id % 36]);
    // "libx_state.so" has the stem "libx_state" and gives "libx_st~1v.so", 13 characters like the
    // original. A name without ".so" is used whole and gets no suffix.
    std::string stem = name.size() > 3 && name.ends_with(".so") ? name.substr(0, name.size() - 3) : name;
    // An empty result means the tag would not fit, as with stem "a" and tag "~1".
    if (tag.size() > stem.size()) return {};
    return stem.substr(0, stem.size() - tag.size()) + tag + (stem.size() < name.size() ? ".so" : "");
}

// Writes no terminator. The original string's NUL still ends the name because the private name has
// the same length.
void Patch(std::vector<char>* bytes, std::size_t offset, const std::string& name) {
    std::memcpy(bytes->data() + offset, name.data(), name.size());
}

// Linear lookup by the name other modules need the copy by.
const ModuleCopy* FindCopy(const std::vector<ModuleCopy>& loaded, const std::string& libraryName) {
    for (const auto& copy : loaded)
        if (copy.libraryName == libraryName) return &copy;
    return nullptr;
}

bool LoadRecursive(const std::filesystem::path& file, const std::string& libraryName, const std::string& moduleFolder,
                   std::vector<ModuleCopy>* loaded, void** handle, std::string* error, int depth) {
    std::vector<char> bytes;
    DynamicNames names;
    if (!ReadFile(file, &bytes) || !ReadDynamicNames(bytes, &names)) {
        *error = file.string() + " is not a module";
        return false;
    }
    // This limit also ends a dependency cycle, because a module enters `loaded` only after its own
    // dependencies, so FindCopy never sees it mid-walk.
    if (depth > 16) {
        *error = "module dependencies nest too deep at " + file.string();
        return false;
    }
    for (const auto& [offset, needed] : names.needed) {
        const std::filesystem::path dependency = std::filesystem::path(moduleFolder) / needed;
        // Platform modules, names with a path, and names absent from the module folder are left
        // for the dynamic loader to resolve as usual.
        if (IsMachineWideModule(needed) || needed.find('/') != std::string::npos || !std::filesystem::exists(dependency))
            continue;
        const ModuleCopy* copy = FindCopy(*loaded, needed);
        if (!copy) {
            void* ignored = nullptr;
            // On failure `error` holds the deeper message; copies already added to `loaded` stay
            // there.
            if (!LoadRecursive(dependency, needed, moduleFolder, loaded, &ignored, error, depth + 1)) return false;
            copy = FindCopy(*loaded, needed);
        }
        // Points this module's reference at the process's copy, so the loader binds to it and not
        // to the shared file.
        Patch(&bytes, offset, copy->privateName);
    }
    ModuleCopy copy;
    copy.libraryName = libraryName;
    // Without a SONAME the private name comes from the file name and serves only to name the
    // temporary file.
    copy.privateName = PrivateName(names.soname.empty() ? file.filename().string() : names.soname);
    if (!names.soname.empty() && !copy.privateName.empty()) Patch(&bytes, names.sonameOffset, copy.privateName);

    // The process id plus the private name keeps concurrent processes' temporary files apart.
    const std::filesystem::path temporary = std::filesystem::temp_directory_path() /
                                            ("kestrune-module-" + std::to_string(getpid()) + "-" + copy.privateName);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            *error = "cannot write the module copy " + temporary.string();
            return false;
        }
    }
    // RTLD_LOCAL keeps the copy's symbols out of the global scope, so later loads do not bind to
    // them by accident.
    copy.dl = dlopen(temporary.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);  // the loaded copy stays mapped
    if (!copy.dl) {
        const char* message = dlerror();
        *error = file.string() + ": " + (message ? message : "does not load");
        return false;
    }
    *handle = copy.dl;
    // Appended only after its dependencies, which gives `loaded` its dependencies-first order.
    loaded->push_back(copy);
    return true;
}

}  // namespace

// Per-process prefixes are checked first, so "libpf_mfc…" is copied even though it also starts
// with "libpf_".
bool IsMachineWideModule(const std::string& fileName) {
    for (const char* prefix : kPerProcessPlatformPrefixes)
        if (fileName.starts_with(prefix)) return false;
    // The window system keeps the name programs load it by ("user32.dll").
    return fileName.starts_with("libpf_") || fileName == "libuser32.so";
}

// Reads the whole file just to check its header.
bool IsModuleImage(const std::filesystem::path& file) {
    std::vector<char> bytes;
    return ReadFile(file, &bytes) && IsElf(bytes);
}

bool LoadModuleCopy(const std::filesystem::path& file, const std::string& libraryName, const std::string& moduleFolder,
                    std::vector<ModuleCopy>* loaded, void** top, std::string* error) {
    return LoadRecursive(file, libraryName, moduleFolder, loaded, top, error, 0);
}

}  // namespace pf
