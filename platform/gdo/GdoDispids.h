#pragma once
// Dispatch ids of the GDO interfaces. The host's type library is not ours to copy: the
// ids are chosen here once. The default member (`Value`, a collection's `Item`) is
// DISPID_VALUE and `_NewEnum` DISPID_NEWENUM, as Automation clients expect; every other
// member is kGdoBase + its position in its interface, counted on from the base interface,
// so ids never meet the small and 0x12D.. ids that the data server's own interfaces add.
#include "platform/ole/types/Unknown.h"

namespace qz::gdo {

inline constexpr DISPID kGdoBase = 0x60020000;

} // namespace qz::gdo
