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

// --- The editing commands and the geometry-difference display ---------------------------

// Start editing, save the edits, stop editing: Initialize 201, CanEnable 202, Activate 203,
// Terminate 204.
struct IOV_StartEdit : IDispatch {
    QZ_INTERFACE(IOV_StartEdit, IDispatch, "{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B701}");
    QZ_DISPATCH(IOV_StartEdit);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOV_StartEdit() = default;
};

struct IOV_SaveEdits : IDispatch {
    QZ_INTERFACE(IOV_SaveEdits, IDispatch, "{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B702}");
    QZ_DISPATCH(IOV_SaveEdits);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOV_SaveEdits() = default;
};

struct IOV_StopEdit : IDispatch {
    QZ_INTERFACE(IOV_StopEdit, IDispatch, "{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B703}");
    QZ_DISPATCH(IOV_StopEdit);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IOV_StopEdit() = default;
};

// The geometry-difference display: Deactivate 201, IsDone 202, Initialize 203, CanEnable 204,
// Activate 205, Terminate 206.
struct IOVGM_ZeigeDifferenz : IDispatch {
    QZ_INTERFACE(IOVGM_ZeigeDifferenz, IDispatch, "{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B704}");
    QZ_DISPATCH(IOVGM_ZeigeDifferenz);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListener) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;

protected:
    ~IOVGM_ZeigeDifferenz() = default;
};

constexpr CLSID CLSID_OV_StartEdit = MakeGuid("{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B711}");
constexpr CLSID CLSID_OV_SaveEdits = MakeGuid("{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B712}");
constexpr CLSID CLSID_OV_StopEdit = MakeGuid("{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B713}");
constexpr CLSID CLSID_OVGM_ZeigeDifferenz = MakeGuid("{7C41E2A0-5B1D-4E8F-9A63-2F0D18C4B714}");

} // namespace GMOrvada_TLB
