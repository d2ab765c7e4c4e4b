#pragma once
// The type library of GMOrvada.
#include "platform/comserver/TypeLibraryRecord.h"

namespace GMOrvada_TLB {

constexpr GUID LIBID_GMOrvada = MakeGuid("{DEE049E3-103F-11D3-9246-08001704E9DB}");
constexpr WORD GMOrvadaMajorVersion = 1;
constexpr WORD GMOrvadaMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "GMOrvada", LIBID_GMOrvada, GMOrvadaMajorVersion, GMOrvadaMinorVersion, 1033, "GMOrvada Bibliothek"};

} // namespace GMOrvada_TLB
