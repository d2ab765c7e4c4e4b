#pragma once
// The type library of QZGMVevaDevev.
#include "platform/comserver/TypeLibraryRecord.h"

namespace QZGMVevaDevev_TLB {

constexpr GUID LIBID_QZGMVevaDevev = MakeGuid("{1ED66B5E-7A9B-4AEB-82A3-7AB2E2BB6E57}");
constexpr WORD QZGMVevaDevevMajorVersion = 1;
constexpr WORD QZGMVevaDevevMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZGMVevaDevev",
                                                       LIBID_QZGMVevaDevev,
                                                       QZGMVevaDevevMajorVersion,
                                                       QZGMVevaDevevMinorVersion,
                                                       1033,
                                                       "QZGMVevaDevev Bibliothek"};

} // namespace QZGMVevaDevev_TLB
