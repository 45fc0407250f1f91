// The compiled resources inside a module's file: the resource helper places them in the module's
// ".rsrc" section behind an 8-byte length, so a file on disk can be read without loading it.
#include <elf.h>

#include <cstring>

#include "winver.h"

namespace {

// Copies a T only if all its bytes lie inside the file. Testing offset > size first keeps size -
// offset from wrapping, and memcpy allows unaligned offsets.
template <typename T>
bool ReadAt(const BYTE* file, std::size_t size, std::uint64_t offset, T* value) {
    if (offset > size || size - offset < sizeof(T)) return false;
    std::memcpy(value, file + offset, sizeof(T));
    return true;
}

}  // namespace

// Accepts only 64-bit ELF with standard section header entries. It finds the section-name table
// through e_shstrndx, then stops at the first section named exactly ".rsrc".
bool pf::ResourceImageOfModuleFile(const BYTE* file, std::size_t size, const BYTE** image, std::size_t* imageSize) {
    Elf64_Ehdr header;
    if (!file || !ReadAt(file, size, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return false;
    Elf64_Shdr names;
    if (!ReadAt(file, size, header.e_shoff + std::uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr), &names) ||
        names.sh_offset > size || names.sh_size > size - names.sh_offset)
        return false;
    static const char kSection[] = ".rsrc";
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!ReadAt(file, size, header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), &section)) return false;
        // The name plus its terminator, 6 bytes, must fit in the name table. With sh_size 100 and
        // sh_name 96 only 4 bytes remain, so the section is skipped.
        if (section.sh_name >= names.sh_size || names.sh_size - section.sh_name < sizeof kSection) continue;
        if (std::memcmp(file + names.sh_offset + section.sh_name, kSection, sizeof kSection) != 0) continue;
        std::uint64_t length;
        // The section's first 8 bytes hold the image length, which must fit in the bytes that
        // follow.
        if (section.sh_type != SHT_PROGBITS || section.sh_offset > size || section.sh_size > size - section.sh_offset ||
            section.sh_size < 8 || !ReadAt(file, size, section.sh_offset, &length) || length > section.sh_size - 8)
            return false;
        *image = file + section.sh_offset + 8;
        *imageSize = std::size_t(length);
        return true;
    }
    return false;
}
