#pragma once
// The type library of QZExportShape: the export command's dual interface and coclass.
// Version, locale and help string follow the other command libraries.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"

namespace QZExportShape_TLB {

constexpr GUID LIBID_QZExportShape = MakeGuid("{A2AF48F0-DBCE-11D3-B601-000021636E8A}");
constexpr WORD QZExportShapeMajorVersion = 1;
constexpr WORD QZExportShapeMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "QZExportShape", LIBID_QZExportShape,       QZExportShapeMajorVersion, QZExportShapeMinorVersion,
    0x409,           "QZExportShape Bibliothek"};

constexpr CLSID CLASS_GMExportShape = MakeGuid("{A2AF48F3-DBCE-11D3-B601-000021636E8A}");

// Initialize 1, Activate 3, Terminate 4.
struct IGMExportShape : IDispatch {
    QZ_INTERFACE(IGMExportShape, IDispatch, "{A2AF48F1-DBCE-11D3-B601-000021636E8A}");
    QZ_DISPATCH(IGMExportShape);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IGMExportShape() = default;
};

} // namespace QZExportShape_TLB
