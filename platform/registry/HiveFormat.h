#pragma once
// The REGEDIT4 text form of a hive:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\SOFTWARE\Brendholt\QZGDO]
//   @="default value"
//   "DoDummyCS"="True"
//   "Count"=dword:0000000a
//   "Raw"=hex:01,02,03
//
// Every key is written as its own section, so empty keys survive. Strings that hold
// line breaks or other control characters are written as hex(1) so nothing is lost.
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry/RegistryKey.h"

namespace qz::registry {

// Throws ERegistryException naming the line when the text is not a whole, well-formed hive.
std::unique_ptr<RegistryKey> ParseHive(std::string_view text, std::string_view hiveName);

std::string FormatHive(const RegistryKey& root, std::string_view hiveName);

} // namespace qz::registry
