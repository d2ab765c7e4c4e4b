#pragma once
// The symbols a shared library defines in its dynamic symbol table, read from the ELF file.
#include <set>
#include <string>

namespace qz::test {

// Global and weak symbols with a definition; throws std::runtime_error on a file that is
// not a 64-bit little-endian ELF shared object.
std::set<std::string> DefinedDynamicSymbols(const std::string& path);

} // namespace qz::test
