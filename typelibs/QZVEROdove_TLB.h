#pragma once
// The type library of QZVEROdove. Only its identifier is fixed; version, locale and help string
// follow the other command libraries.
#include "platform/comserver/TypeLibraryRecord.h"

namespace QZVEROdove_TLB {

constexpr GUID LIBID_QZVEROdove = MakeGuid("{E72BF4D6-B771-49FF-83A4-EEEF86DAB741}");
constexpr WORD QZVEROdoveMajorVersion = 1;
constexpr WORD QZVEROdoveMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "QZVEROdove", LIBID_QZVEROdove,       QZVEROdoveMajorVersion, QZVEROdoveMinorVersion,
    0x409,        "QZVEROdove Bibliothek"};

} // namespace QZVEROdove_TLB
