#pragma once
// The host's type libraries that the system's libraries refer to, as the host installs them:
// GeoMedia's client library PClient (the GDO interfaces of platform/gdo and DGMConnection)
// and its coordinate-system library PCSS (the coordinate-system manager). The host's other
// interfaces belong to no library described here.
#include "platform/gdo/PClient.h"

namespace qz::gmapi {

inline constexpr ole::TypeLibraryReference PCSS{"PCSS", MakeGuid("{7D377100-8137-11D0-91C4-08003601E0C4}"), 6,
                                                0};

// PCSS's coordinate-system manager class; its objects answer DGMCoordSystemsMgr.
inline constexpr CLSID CLSID_CoordSystemsMgr = MakeGuid("{535F6210-2996-11CE-9BC7-08003622FF01}");

// Makes PClient and PCSS known to the process, as the host's setup registers them; later
// calls do nothing. They stay known until the process ends.
void RegisterHostTypeLibraries();

} // namespace qz::gmapi
