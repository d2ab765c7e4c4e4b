#pragma once
// The type library of QZExportShape. Only its identifier is fixed; version, locale and help string
// follow the other command libraries.
#include "platform/comserver/TypeLibraryRecord.h"

namespace QZExportShape_TLB {

constexpr GUID LIBID_QZExportShape = MakeGuid("{A2AF48F0-DBCE-11D3-B601-000021636E8A}");
constexpr WORD QZExportShapeMajorVersion = 1;
constexpr WORD QZExportShapeMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "QZExportShape", LIBID_QZExportShape,       QZExportShapeMajorVersion, QZExportShapeMinorVersion,
    0x409,           "QZExportShape Bibliothek"};

} // namespace QZExportShape_TLB
