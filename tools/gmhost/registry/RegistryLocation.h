#pragma once
// Which registry gmhost uses, and what it says when a registered library is gone. The registry
// is a folder per user (or the one QZ_REGISTRY_DIR names): a user who set the variable in one
// shell and not in another, or whose libraries were purged or moved, sees which folder was read
// and what to run, instead of a bare HRESULT.
#include <string>

#include "platform/ole/types/Unknown.h"

namespace qz::gmhost {

// The folder as an absolute path, `.` and `..` taken out, symbolic links kept as named; the
// folder as given when the working folder is unknown.
std::string AbsoluteFolder(const std::string& folder);

// "<folder> (QZ_REGISTRY_DIR)" when the variable names the folder, else
// "<folder> (the default; QZ_REGISTRY_DIR names another)"; the folder absolute, since a
// relative QZ_REGISTRY_DIR names another folder in each working folder.
std::string RegistryLocationText();

// "no data server "<entry>" is registered in the registry <RegistryLocationText()>: <what
// registers it from where gmhost runs>" (RegisterDataServerAdvice).
std::string UnregisteredDataServerText(const std::string& entry);

// Prints "registry: <RegistryLocationText()>" on standard output once per run, before the first
// line of the commands that read or write the registry for a user (register, unregister, list,
// servers).
void PrintRegistryLocation();

// When creating the class `progId` failed with `hr` because the library its registration
// names does not exist: "the library <path> registered for <progId> does not exist (registry
// <RegistryLocationText()>): run `gmhost register` ...". Empty for any other failure.
std::string MissingLibraryText(const std::string& progId, HRESULT hr);

} // namespace qz::gmhost
