#pragma once
// Libraries registered into a test's fresh registry without registering them again in every
// case. Each case runs as a process of its own, and registration writes its hive file once per
// value, so that registering the data server alone takes about a second on a busy disk. The
// build registers each set of libraries a test names (qz_test_registry in cmake/Qz.cmake) once,
// with `gmhost register` into an empty folder under tests/registries of the build folder; a
// case copies the hive files it made.
#include <string>
#include <vector>

namespace qz::test {

// Copies the registry the build made for `libraries` (paths, registered in this order) into the
// empty registry folder `registryDir`: what `gmhost register` of each would leave there. False,
// leaving the folder as it was, when the build made none for them, when it is older than a file
// it was made from (a library or gmhost rebuilt since), or when the folder already holds a hive
// the copy would replace; the caller then registers the libraries itself.
bool CopyBuiltRegistry(const std::string& registryDir, const std::vector<std::string>& libraries);

// Registers `libraries` in this order into the registry folder `registryDir`, which QZ_REGISTRY_DIR
// names: the registry the build made when CopyBuiltRegistry can copy it, else by running
// `gmhost register` of each. Empty when all were registered, else what gmhost said.
std::string RegisterWithGmHost(const std::string& gmhost, const std::string& registryDir,
                               const std::vector<std::string>& libraries);

// A fresh folder of a test under the temporary folder (its name from `prefix`), holding the
// registry folder "registry", which QZ_REGISTRY_DIR then names, with `libraries` registered
// into it by `gmhost`. Its path; empty when it could not be made or the libraries not
// registered, and `failure` says why.
std::string MakeRegisteredFolder(const std::string& prefix, const std::string& gmhost,
                                 const std::vector<std::string>& libraries, std::string& failure);

// Removes such a folder (nothing for an empty path) and unsets QZ_REGISTRY_DIR.
void RemoveRegisteredFolder(const std::string& folder);

} // namespace qz::test
