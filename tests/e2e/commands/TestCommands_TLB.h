#pragma once
// The type library of the test command library: one command interface per layout the command
// libraries use, with the members in that layout's order.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/ole/objects/DispatchTable.h"

namespace qz::e2e {

constexpr comserver::TypeLibraryRecord kCommandsTypeLibrary{
    "QZE2ECommands",           MakeGuid("{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F40}"), 1, 0, 1033,
    "QZE2ECommands Bibliothek"};

// The temporal-product layout: Initialize 201, CanEnable 202, Activate 203, Terminate 204.
// Its Activate runs the utility routines over the host and reports what they return.
struct IQZE2EProbe : IDispatch {
    QZ_INTERFACE(IQZE2EProbe, IDispatch, "{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F41}");
    QZ_DISPATCH(IQZE2EProbe);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IQZE2EProbe() = default;
};

// The same layout: waits for the outside application's callback as the commands do.
struct IQZE2EWaiter : IDispatch {
    QZ_INTERFACE(IQZE2EWaiter, IDispatch, "{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F42}");
    QZ_DISPATCH(IQZE2EWaiter);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IQZE2EWaiter() = default;
};

// The difference display's layout: Deactivate 201, IsDone 202, Initialize 203, CanEnable 204,
// Activate 205, Terminate 206, members in the order Initialize, CanEnable, Activate,
// Terminate, Deactivate, IsDone. Its Activate fails.
struct IQZE2EDifference : IDispatch {
    QZ_INTERFACE(IQZE2EDifference, IDispatch, "{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F43}");
    QZ_DISPATCH(IQZE2EDifference);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListener) = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;

protected:
    ~IQZE2EDifference() = default;
};

// The topology layout: IsDone 1, Activate 2, Initialize 4, Terminate 5, CanEnable 6.
struct IQZE2ETopology : IDispatch {
    QZ_INTERFACE(IQZE2ETopology, IDispatch, "{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F44}");
    QZ_DISPATCH(IQZE2ETopology);
    virtual HRESULT get_IsDone(VARIANT_BOOL* Value) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Terminate() = 0;
    virtual HRESULT CanEnable(VARIANT_BOOL* Value) = 0;

protected:
    ~IQZE2ETopology() = default;
};

// The map commands' layout: Initialize 1, Activate 3, Terminate 4.
struct IQZE2EMap : IDispatch {
    QZ_INTERFACE(IQZE2EMap, IDispatch, "{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F45}");
    QZ_DISPATCH(IQZE2EMap);
    virtual HRESULT Initialize(IDispatch* theApplication, IDispatch* theViewListeners) = 0;
    virtual HRESULT Activate() = 0;
    virtual HRESULT Terminate() = 0;

protected:
    ~IQZE2EMap() = default;
};

struct TestCommandClass {
    const char* coclass;
    CLSID clsid;
};
constexpr TestCommandClass kProbe{"Probe", MakeGuid("{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F51}")};
constexpr TestCommandClass kWaiter{"Waiter", MakeGuid("{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F52}")};
constexpr TestCommandClass kDifference{"Difference", MakeGuid("{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F53}")};
constexpr TestCommandClass kTopology{"Topology", MakeGuid("{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F54}")};
constexpr TestCommandClass kMap{"Map", MakeGuid("{9B0D4E62-1C7A-4F35-8E29-6A3D5C1B7F55}")};

// The probe's settings: what it looks up, below HKEY_CURRENT_USER.
constexpr const char* kProbeKey = "\\SOFTWARE\\QZE2E\\Probe";
// Its values: "Enabled" ("False" disables), "Features" (connection.feature;...: key field and
// feature classes), "Combos" ("True": the data server's connections, all and writable),
// "Fields" (connection.feature;... or Queries.<query>: the field combo without and with
// geometry), "Pipes" (connection.feature;...: the feature class through an originating pipe),
// "Pending" (connection.table.field=value;...: an edit left in an open transaction),
// "Queries" (names joined by ';'), "Reconnect" ("True" reloads the data server's connections).

// The message the difference command's Activate fails with.
constexpr const char* kDifferenceFailure = "Abbruch im Test: Ä bleibt Ä";
constexpr const char* kMapQuestion = "Karte neu zeichnen?";

} // namespace qz::e2e
