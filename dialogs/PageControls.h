#pragma once
// The connection pages as ActiveX controls: the frame around each page's form, with the
// ProgIDs GeoMedia creates them by.
#include "dialogs/ActiveFormControl.h"
#include "dialogs/OracleConnectionProperties.h"
#include "dialogs/SQLServerConProp.h"
#include "dialogs/SQLServerQueryProp.h"

namespace qz {

inline constexpr const char* cOracleConnectionPropertiesProgID = "QZGDODialogs.OracleConnectionProperties";
inline constexpr const char* cSQLServerConPropProgID = "QZGDODialogs.SQLServerConProp";

class TOracleConnectionPropertiesControl final
    : public TActiveFormControl<TOracleConnectionPropertiesControl, IOracleConnectionProperties,
                                TOracleConnectionProperties> {
public:
    TOracleConnectionPropertiesControl()
        : TActiveFormControl(DIID_IOracleConnectionPropertiesEvents, kOracleEventIds,
                             cOracleConnectionPropertiesProgID) {}
};

class TSQLServerConPropControl final
    : public TActiveFormControl<TSQLServerConPropControl, ISQLServerConProp, TSQLServerConProp> {
public:
    TSQLServerConPropControl()
        : TActiveFormControl(DIID_ISQLServerConPropEvents, kSQLServerEventIds, cSQLServerConPropProgID) {}
};

// The query page: its own members forward to the form; an object handed out is a new
// reference, and a member that fails returns its HRESULT with error info.
class TSQLServerQueryPropControl
    : public TActiveFormControl<TSQLServerQueryPropControl, ISQLServerQueryProp, TSQLServerQueryProp> {
public:
    TSQLServerQueryPropControl()
        : TActiveFormControl(DIID_ISQLServerQueryPropEvents, kSQLServerEventIds, cSQLServerQueryPropProgID) {}

    HRESULT AddToCallbackList(IDispatch* Cmd) {
        return Do([&] { Form().AddToCallbackList(Cmd); });
    }
    HRESULT RemoveFromCallbackList(IDispatch*) {
        return Do([&] { Form().RemoveFromCallbackList(); });
    }
    HRESULT get_OutputRecordset(IDispatch** value) {
        return Get(value, [&] { return Out(Form().OutputRecordset().get()); });
    }
    // A recordset put by value is not read: the page starts a new query.
    HRESULT put_OutputRecordset(IDispatch*) {
        return Do([&] { Form().RestoreDefaults(); });
    }
    HRESULT putref_OutputRecordset(IDispatch* value) {
        return Do([&] { Form().SetOutputRecordset(value); });
    }
    HRESULT get_InputConnection(IDispatch** value) {
        return Get(value, [&] { return Out(Form().InputConnection()); });
    }
    HRESULT put_InputConnection(IDispatch* value) {
        return Do([&] { Form().SetInputConnection(value); });
    }
    HRESULT putref_InputConnection(IDispatch* value) {
        return Do([&] { Form().SetInputConnection(value); });
    }
    HRESULT get_CoordSystemsMgr(IDispatch** value) {
        return Get(value, [&] { return Out(Form().CoordSystemsMgr()); });
    }
    HRESULT put_CoordSystemsMgr(IDispatch* value) {
        return Do([&] { Form().SetCoordSystemsMgr(value); });
    }
    HRESULT putref_CoordSystemsMgr(IDispatch* value) {
        return Do([&] { Form().SetCoordSystemsMgr(value); });
    }
    HRESULT get_TemporaryRecordset(IDispatch** value) {
        return Get(value, [&] { return Out(Form().TemporaryRecordset().get()); });
    }

private:
    template <class T> static IDispatch* Out(T* p) {
        IDispatch* d = p;
        if (d) d->AddRef();
        return d;
    }
};

} // namespace qz
