/*
 * Declares the COM identity of one command library: the library GUID, version 1.0, the type
 * library record built from them, the coclass id, and an abstract interface derived from IDispatch
 * whose Initialize takes application and view-listener dispatch pointers, alongside Activate and
 * Terminate.
 */
#pragma once
// The type library of QZInsertImageByCoord: the image command's dual interface and coclass.
// Version, locale and help string follow the other command libraries.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"

namespace QZInsertImageByCoord_TLB {

constexpr GUID LIBID_QZInsertImageByCoord = MakeGuid("{EBBB7D11-DBCB-11D3-B601-000021636E8A}");
constexpr WORD QZInsertImageByCoordMajorVersion = 1;
constexpr WORD QZInsertImageByCoordMinorVersion = 0;

// The record bundles the name, the library GUID and the two version constants above; 0x409 is the
// locale id, US English as a Windows LCID.
constexpr qz::comserver::TypeLibraryRecord TypeLibrary{"QZInsertImageByCoord",
                                                       LIBID_QZInsertImageByCoord,
                                                       QZInsertImageByCoordMajorVersion,
                                                       QZInsertImageByCoordMinorVersion,
                                                       0x409,
                                                       "QZInsertImageByCoord Bibliothek"};

constexpr CLSID CLASS_GMInsertImageByCo = MakeGuid("{B4FFAF33-DBD0-11D3-B601-000021636E8A}");

// Initialize 1, Activate 3, Terminate 4.
struct IGMInsertImageByCo : IDispatch {
    QZ_INTERFACE(IGMInsertImageByCo, IDispatch, "{B4FFAF31-DBD0-11D3-B601-000021636E8A}");
    QZ_DISPATCH(IGMInsertImageByCo);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    // A protected non-virtual destructor stops deletion through this interface pointer, so
    // lifetime goes through the reference counting inherited from IUnknown.
    ~IGMInsertImageByCo() = default;
};

} // namespace QZInsertImageByCoord_TLB
