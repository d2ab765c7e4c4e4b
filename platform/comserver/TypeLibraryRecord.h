#pragma once
// What the registry records of a library's type library, and the libraries it refers to
// (qz::ole::TypeLibraryRecord).
#include "platform/ole/objects/TypeDescription.h"

namespace qz::comserver {

using ole::TypeLibraryRecord;
using ole::TypeLibraryReference;

} // namespace qz::comserver
