#pragma once
// gmhost's --memory-limit: the most memory SQLite may take in the process for the files the data
// server reads. The data server reads the bound from the environment (QZ_GPKG_MEMORY_LIMIT, in
// MiB) when it opens a file, in every program that loads it; the option sets that variable for
// gmhost's own process before any library is loaded, so a user bounds one run without changing
// the environment of the shell.
#include <optional>
#include <string>
#include <vector>

namespace qz::gmhost {

inline constexpr const char* kMemoryLimitVariable = "QZ_GPKG_MEMORY_LIMIT";

// Takes "--memory-limit MIB" out of the arguments wherever it stands, as --timeout; the MiB, or
// nullopt when it is not given. A value that is no positive whole number of MiB (decimal
// digits only, at most as many MiB as a 64-bit count of bytes holds) sets Why.
std::optional<long long> TakeMemoryLimit(std::vector<std::string>& args, std::string& why);

// Sets QZ_GPKG_MEMORY_LIMIT to MiB for this process and what it starts, over a value the
// environment holds already: the command line is the user's latest word.
void SetMemoryLimit(long long mib);

} // namespace qz::gmhost
