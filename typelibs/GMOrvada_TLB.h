#pragma once
// The type library of GMOrvada.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/DispatchTable.h"

namespace GMOrvada_TLB {

constexpr GUID LIBID_GMOrvada = MakeGuid("{DEE049E3-103F-11D3-9246-08001704E9DB}");
constexpr WORD GMOrvadaMajorVersion = 1;
constexpr WORD GMOrvadaMinorVersion = 0;

constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "GMOrvada", LIBID_GMOrvada, GMOrvadaMajorVersion, GMOrvadaMinorVersion, 1033, "GMOrvada Bibliothek"};

// The get-selection and object-analysis commands: Initialize 201, CanEnable 202, Activate 203,
// Terminate 204.
constexpr CLSID CLSID_OVGM_HoleAuswahl = MakeGuid("{17607C9B-CE80-4501-BA08-449D5EEE054F}");
constexpr CLSID CLSID_OVGM_ObjektAnalyse = MakeGuid("{AF27A75E-CF1B-4F62-97F0-78A81C2B7A38}");

struct IOVGM_HoleAuswahl : IDispatch {
    QZ_INTERFACE(IOVGM_HoleAuswahl, IDispatch, "{1C074705-816A-45E5-BA14-2962098954D1}");
    QZ_DISPATCH(IOVGM_HoleAuswahl);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_HoleAuswahl() = default;
};

struct IOVGM_ObjektAnalyse : IDispatch {
    QZ_INTERFACE(IOVGM_ObjektAnalyse, IDispatch, "{8D023BF4-2ACC-42DD-976E-D96A4A997438}");
    QZ_DISPATCH(IOVGM_ObjektAnalyse);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOVGM_ObjektAnalyse() = default;
};

} // namespace GMOrvada_TLB
