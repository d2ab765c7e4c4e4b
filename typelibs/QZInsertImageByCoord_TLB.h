#pragma once
// The type library of QZInsertImageByCoord. Only its identifier is fixed; version, locale and help string
// follow the other command libraries.
#include "platform/comserver/TypeLibraryRecord.h"

namespace QZInsertImageByCoord_TLB {

constexpr GUID LIBID_QZInsertImageByCoord = MakeGuid("{EBBB7D11-DBCB-11D3-B601-000021636E8A}");
constexpr WORD QZInsertImageByCoordMajorVersion = 1;
constexpr WORD QZInsertImageByCoordMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZInsertImageByCoord",
                                                       LIBID_QZInsertImageByCoord,
                                                       QZInsertImageByCoordMajorVersion,
                                                       QZInsertImageByCoordMinorVersion,
                                                       0x409,
                                                       "QZInsertImageByCoord Bibliothek"};

} // namespace QZInsertImageByCoord_TLB
