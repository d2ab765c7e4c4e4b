#pragma once
// Where the libraries gmhost registers lie, seen from gmhost's own folder, and what gmhost
// advises a user whose registry lacks the data server. gmhost runs from an installed tree (its
// libraries in <libdir>/qz/ beside bin/) or from the build folder it was built in (the data
// server in deliverables/QZGDO/): `gmhost register` without a path finds only an installed tree,
// so advice that names it would fail from a build, and advice to name a path would leave a user
// of an installed tree looking for one.
#include <string>

namespace qz::gmhost {

// gmhost's executable file as the kernel names it (not the name it was started by, which its
// starter chooses), and its folder with trailing delimiter; "" when unknown.
std::string ProgramPath();
std::string ProgramFolder();

// The folder, with trailing delimiter, that holds the seven libraries when gmhost lies in
// `programFolder` of an installed tree.
std::string InstalledLibraryFolder(const std::string& programFolder);

// The data server of the build gmhost was built in (its QZGDO.so), when gmhost runs from that
// build's folder and the file is there; "" otherwise.
std::string BuildTreeDataServer(const std::string& programFolder);

// What registers the data server from where gmhost runs, as the end of a sentence: "register
// the installed libraries with `gmhost register`" from an installed tree; from a build folder
// "register this build's data server with `<gmhost> register <its QZGDO.so>`" (both absolute);
// elsewhere "register QZGDO.so by its path with `gmhost register <path>/QZGDO.so`".
std::string RegisterDataServerAdvice();

} // namespace qz::gmhost
