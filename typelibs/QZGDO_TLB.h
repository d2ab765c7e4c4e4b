#pragma once
// The type library of QZGDO.
#include "platform/comserver/TypeLibraryRecord.h"

namespace QZGDO_TLB {

constexpr GUID LIBID_QZGDO = MakeGuid("{495AB241-5B64-4206-9637-A858EC8CB677}");
constexpr WORD QZGDOMajorVersion = 1;
constexpr WORD QZGDOMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZGDO",           LIBID_QZGDO, QZGDOMajorVersion,
                                                       QZGDOMinorVersion, 0x409,       "QZGDO Bibliothek"};

} // namespace QZGDO_TLB
