#pragma once
// Whole-file reads of small files given from outside, bounded before anything is read.
#include <cstddef>
#include <string>

namespace qz::host {

// The bytes of the file; EInOutError when it cannot be opened or read, is no plain file
// (a folder, a pipe, a device), or holds more than maxBytes.
std::string ReadSmallFile(const std::string& path, std::size_t maxBytes);

} // namespace qz::host
