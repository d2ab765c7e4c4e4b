#pragma once
// What the registry holds for one library: its type libraries and its classes with their
// ProgIDs, found by the library path they name.
#include <string>
#include <vector>

namespace qz::gmhost {

struct RegisteredTypeLibrary {
    std::string libid;
    std::string version;
    std::string helpString;
};

struct RegisteredClass {
    std::string clsid;
    std::string description;
    std::string progId;
    std::string threadingModel;
    bool progIdPointsBack = false; // HKCR\<ProgID>\CLSID names this class
};

struct LibraryRegistration {
    std::vector<RegisteredTypeLibrary> typeLibraries;
    std::vector<RegisteredClass> classes;
};

LibraryRegistration ReadLibraryRegistration(const std::string& libraryPath);

// Prints the registration as the `list` verb shows it.
void PrintLibraryRegistration(const std::string& libraryPath, const LibraryRegistration& registration);

} // namespace qz::gmhost
