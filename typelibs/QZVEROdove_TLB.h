#pragma once
// The type library of QZVEROdove: the parcel search command's dual interface and coclass.
// Version, locale and help string follow the other command libraries.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"

namespace QZVEROdove_TLB {

constexpr GUID LIBID_QZVEROdove = MakeGuid("{E72BF4D6-B771-49FF-83A4-EEEF86DAB741}");
constexpr WORD QZVEROdoveMajorVersion = 1;
constexpr WORD QZVEROdoveMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "QZVEROdove", LIBID_QZVEROdove,       QZVEROdoveMajorVersion, QZVEROdoveMinorVersion,
    0x409,        "QZVEROdove Bibliothek"};

constexpr CLSID CLASS_GMVEROdove = MakeGuid("{A0F31809-3602-4509-926A-2107693ED198}");

// Initialize 1, Activate 3, Terminate 4.
struct IGMVEROdove : IDispatch {
    QZ_INTERFACE(IGMVEROdove, IDispatch, "{AD534259-A458-43EB-89CE-542298819E44}");
    QZ_DISPATCH(IGMVEROdove);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IGMVEROdove() = default;
};

} // namespace QZVEROdove_TLB
