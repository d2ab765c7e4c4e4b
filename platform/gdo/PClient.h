#pragma once
// GeoMedia's client type library, which declares the GDO interfaces here and the host's
// connection interface (platform/gmapi): its identity, as the libraries that refer to it
// record it.
#include "platform/ole/objects/TypeDescription.h"

namespace qz::gdo {

inline constexpr ole::TypeLibraryReference PClient{"PClient",
                                                   MakeGuid("{40068A10-67F4-11D0-8384-08003601E5F9}"), 6, 0};

} // namespace qz::gdo
