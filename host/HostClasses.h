#pragma once
// The host's classes that the libraries create through COM (CoCreateInstance with the
// class's CLSID), registered with the process's class table. Nothing goes into the registry.

namespace qz::host {

// Registers CoCoordSystem; later calls do nothing. Classes stay registered until the
// process ends, as the host does while it runs.
void RegisterHostClasses();

} // namespace qz::host
