#pragma once
// The type library of QZGDODialogs.
#include "platform/comserver/TypeLibraryRecord.h"

namespace QZGDODialogs_TLB {

constexpr GUID LIBID_QZGDODialogs = MakeGuid("{0CF4CA24-9816-4E56-8594-CBA87420F3A4}");
constexpr WORD QZGDODialogsMajorVersion = 1;
constexpr WORD QZGDODialogsMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZGDODialogs",
                                                       LIBID_QZGDODialogs,
                                                       QZGDODialogsMajorVersion,
                                                       QZGDODialogsMinorVersion,
                                                       0x409,
                                                       "OracleConnectionPropertiesProj1 Bibliothek"};

} // namespace QZGDODialogs_TLB
