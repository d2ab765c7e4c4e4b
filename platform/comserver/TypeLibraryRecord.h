#pragma once
// What the registry records of a library's type library.
#include <string_view>

#include "platform/ole/OleTypes.h"

namespace qz::comserver {

struct TypeLibraryRecord {
    std::string_view name;
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID locale;
    std::string_view helpString;
};

} // namespace qz::comserver
