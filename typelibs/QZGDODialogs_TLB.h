#pragma once
// The type library of QZGDODialogs.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/gmapi/HostTypeLibraries.h"

namespace QZGDODialogs_TLB {

constexpr GUID LIBID_QZGDODialogs = MakeGuid("{0CF4CA24-9816-4E56-8594-CBA87420F3A4}");
constexpr WORD QZGDODialogsMajorVersion = 1;
constexpr WORD QZGDODialogsMinorVersion = 0;

// It refers to OLE Automation's library and to two of GeoMedia's: PClient for the recordset and
// connection types, PCSS for the coordinate-system manager.
inline constexpr qz::comserver::TypeLibraryReference References[] = {qz::ole::kStdOle, qz::gdo::PClient,
                                                                     qz::gmapi::PCSS};

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZGDODialogs",
                                                       LIBID_QZGDODialogs,
                                                       QZGDODialogsMajorVersion,
                                                       QZGDODialogsMinorVersion,
                                                       0x409,
                                                       "OracleConnectionPropertiesProj1 Bibliothek",
                                                       References};

} // namespace QZGDODialogs_TLB
