#pragma once
// The seven libraries of an installed tree, found from gmhost's own folder, so that
// `gmhost register` without a path registers the tree gmhost was installed with, wherever
// that tree was put.
#include <functional>
#include <string>
#include <vector>

namespace qz::gmhost {

// The paths of the seven libraries in the installed tree of a gmhost in `programFolder`
// (InstalledLibraryFolder), in the order they are registered.
std::vector<std::string> InstalledLibraries(const std::string& programFolder);

// Registers each library of the installed tree that holds this program through
// `registerOne` (a path in, an exit code out). A library missing from the tree is reported
// and the others are registered all the same. 0 when all seven were registered, else 1.
int RegisterInstalledLibraries(const std::function<int(const std::string&)>& registerOne);

} // namespace qz::gmhost
