#pragma once
// The `create` verb: creates a class by ProgID through the registry and calls one member
// by name through IDispatch.
#include <string>
#include <vector>

namespace qz::gmhost {

// Returns the process exit code.
int RunCreate(const std::string& progId, const std::string& member, const std::vector<std::string>& args);

} // namespace qz::gmhost
