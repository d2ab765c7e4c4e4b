/*
 * Reads a shared library whole into memory and lists the names that its dynamic symbol table
 * defines. After the header check, it walks each section header. For each dynamic symbol section,
 * it reads the string section that section links to and keeps global and weak symbols that lie in
 * some section. Every fixed-size read goes through At, so a file too short for a header or entry
 * ends in std::runtime_error.
 */
#include "tests/deliverables/ElfSymbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace qz::test {
namespace {

template <class T> T At(const std::string& bytes, std::size_t offset) {
    // The check is written as two tests so that offset plus size cannot overflow. With 100 bytes,
    // offset 90 and a 64-byte header, 10 is less than 64 and it throws.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        throw std::runtime_error("ELF file cut short");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

} // namespace

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto header = At<Elf64_Ehdr>(bytes, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN)
        throw std::runtime_error(path + " is no 64-bit shared object");

    std::set<std::string> names;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        auto section = At<Elf64_Shdr>(bytes, header.e_shoff + i * header.e_shentsize);
        if (section.sh_type != SHT_DYNSYM) continue;
        auto strings = At<Elf64_Shdr>(bytes, header.e_shoff + section.sh_link * header.e_shentsize);
        for (std::size_t s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
            auto sym = At<Elf64_Sym>(bytes, section.sh_offset + s * sizeof(Elf64_Sym));
            unsigned bind = ELF64_ST_BIND(sym.st_info);
            // Undefined entries are imports, such as the null entry at index 0, and local ones are
            // not exported; both are skipped.
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            std::size_t at = strings.sh_offset + sym.st_name;
            if (at >= bytes.size()) throw std::runtime_error("symbol name outside the file");
            // Only the start is checked; the name runs to its terminating zero, or at worst to the
            // string's own terminator.
            names.insert(std::string(bytes.c_str() + at));
        }
    }
    return names;
}

} // namespace qz::test
