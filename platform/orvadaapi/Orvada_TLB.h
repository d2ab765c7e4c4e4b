#pragma once
// The outside temporal application's components (type library Orvada_TLB), which the
// commands create by CLSID and call through the function table. "Position k" is the k-th own
// method, function-table entry 6 + k; the positions the commands call carry their names, the
// others are reserved and answer E_NOTIMPL. Texts are BSTRs, flags VARIANT_BOOL; a failing
// HRESULT becomes an exception in the caller. Value lists are texts whose items are separated
// by the temporal product's value separator (cOV_VALUES_TRENNER).
#include "platform/ole/objects/DispatchTable.h"
#include "platform/ole/types/Unknown.h"

namespace qz::orvadaapi {

inline constexpr CLSID CLSID_OV_ZeigeAttribute = MakeGuid("{DEE049C8-103F-11D3-9246-08001704E9DB}");
inline constexpr CLSID CLSID_OV_UebertrageAuswahl = MakeGuid("{DEE049CC-103F-11D3-9246-08001704E9DB}");
inline constexpr CLSID CLSID_OV_ViewVerwaltung = MakeGuid("{DEE049C4-103F-11D3-9246-08001704E9DB}");
inline constexpr CLSID CLSID_OV_Zeitbezug = MakeGuid("{5979C363-071D-11D5-8C6A-0080C8BCF045}");
inline constexpr CLSID CLSID_OV_HoleAuswahl = MakeGuid("{E400B2F2-150A-11D3-925A-08001704E9DB}");
inline constexpr CLSID CLSID_OV_ObjektAnalyse = MakeGuid("{9B12F5F7-307C-11D3-92BA-08001704E9DB}");

// The attribute display.
struct IOV_ZeigeAttribute : IDispatch {
    QZ_INTERFACE(IOV_ZeigeAttribute, IDispatch, "{DEE049C6-103F-11D3-9246-08001704E9DB}");
    QZ_DISPATCH(IOV_ZeigeAttribute);
    virtual HRESULT Reset() = 0;                           // 1
    virtual HRESULT StartDialog(LONG* Result) = 0;         // 2
    virtual HRESULT Reserved3() = 0;                       // 3
    virtual HRESULT Shutdown() = 0;                        // 4
    virtual HRESULT Reserved5() = 0;                       // 5
    virtual HRESULT Reserved6() = 0;                       // 6
    virtual HRESULT Reserved7() = 0;                       // 7
    virtual HRESULT SetSingleForm(VARIANT_BOOL Value) = 0; // 8
    virtual HRESULT AddKeyValues(BSTR Values) = 0;         // 9: up to 500 values joined by ','
    virtual HRESULT Reserved10() = 0;                      // 10
    virtual HRESULT SetTableName(BSTR Name) = 0;           // 11
    virtual HRESULT SetFeatureName(BSTR Name) = 0;         // 12
    virtual HRESULT SetPrimKeyName(BSTR Name) = 0;         // 13
    virtual HRESULT SetCallback(IDispatch* Callback) = 0;  // 14: an ICallback, or null
    virtual HRESULT Finish() = 0;                          // 15
    virtual HRESULT Reserved16() = 0;                      // 16
    virtual HRESULT Reserved17() = 0;                      // 17
    virtual HRESULT Reserved18() = 0;                      // 18
    virtual HRESULT SetBindToken(BSTR Token) = 0;          // 19
    virtual HRESULT SetReadOnly(VARIANT_BOOL Value) = 0;   // 20
    // 21 to 25: the credentials, set late-bound by name.
    virtual HRESULT put_UserName(BSTR Value) = 0;
    virtual HRESULT put_Password(BSTR Value) = 0;
    virtual HRESULT put_Host(BSTR Value) = 0;
    virtual HRESULT put_Schema(BSTR Value) = 0;
    virtual HRESULT put_Database(BSTR Value) = 0;

protected:
    ~IOV_ZeigeAttribute() = default;
};

// The selection transfer.
struct IOV_UebertrageAuswahl : IDispatch {
    QZ_INTERFACE(IOV_UebertrageAuswahl, IDispatch, "{DEE049CA-103F-11D3-9246-08001704E9DB}");
    QZ_DISPATCH(IOV_UebertrageAuswahl);
    virtual HRESULT Reset() = 0;                         // 1
    virtual HRESULT StartDialog(LONG* Result) = 0;       // 2
    virtual HRESULT Reserved3() = 0;                     // 3
    virtual HRESULT Reserved4() = 0;                     // 4
    virtual HRESULT Reserved5() = 0;                     // 5
    virtual HRESULT SetFormFlag(VARIANT_BOOL Value) = 0; // 6
    virtual HRESULT AddKeyValues(BSTR Values) = 0;       // 7
    virtual HRESULT SetTableName(BSTR Name) = 0;         // 8
    virtual HRESULT SetFeatureName(BSTR Name) = 0;       // 9
    virtual HRESULT SetPrimKeyName(BSTR Name) = 0;       // 10
    virtual HRESULT AddObjectValues(BSTR Values) = 0;    // 11: values joined by '|'
    virtual HRESULT AddNummerValues(BSTR Values) = 0;    // 12: values joined by '|'
    virtual HRESULT Reserved13() = 0;                    // 13
    virtual HRESULT Reserved14() = 0;                    // 14
    virtual HRESULT Reserved15() = 0;                    // 15
    virtual HRESULT Reserved16() = 0;                    // 16
    virtual HRESULT Reserved17() = 0;                    // 17
    virtual HRESULT Reserved18() = 0;                    // 18
    virtual HRESULT Reserved19() = 0;                    // 19
    virtual HRESULT SetBindToken(BSTR Token) = 0;        // 20
    virtual HRESULT SetReadOnly(VARIANT_BOOL Value) = 0; // 21
    // 22 to 26: the credentials, set late-bound by name.
    virtual HRESULT put_UserName(BSTR Value) = 0;
    virtual HRESULT put_Password(BSTR Value) = 0;
    virtual HRESULT put_Host(BSTR Value) = 0;
    virtual HRESULT put_Schema(BSTR Value) = 0;
    virtual HRESULT put_Database(BSTR Value) = 0;

protected:
    ~IOV_UebertrageAuswahl() = default;
};

// The view management.
struct IOV_ViewVerwaltung : IDispatch {
    QZ_INTERFACE(IOV_ViewVerwaltung, IDispatch, "{DEE049C2-103F-11D3-9246-08001704E9DB}");
    QZ_DISPATCH(IOV_ViewVerwaltung);
    virtual HRESULT Init() = 0;                    // 1
    virtual HRESULT ResetConnections() = 0;        // 2
    virtual HRESULT Reserved3() = 0;               // 3
    virtual HRESULT StartDialog(LONG* Result) = 0; // 4
    virtual HRESULT Reserved5() = 0;               // 5
    // 6: changed view `Index` (from 0): its value (a connection name, optionally followed by a
    // TAB and more) and whether there is one.
    virtual HRESULT GetChangedView(LONG Index, VARIANT* Value, VARIANT_BOOL* Result) = 0;
    virtual HRESULT Reserved7() = 0;                                                                    // 7
    virtual HRESULT Finish() = 0;                                                                       // 8
    virtual HRESULT SetCallback(IDispatch* Callback) = 0;                                               // 9
    virtual HRESULT AddConnection(BSTR Name, BSTR UserName, BSTR Password, BSTR Host, BSTR Schema) = 0; // 10
    virtual HRESULT AddConnectionDB(BSTR Name, BSTR UserName, BSTR Password, BSTR Host, BSTR Schema,
                                    BSTR Database) = 0; // 11

protected:
    ~IOV_ViewVerwaltung() = default;
};

// The time reference.
struct IOV_Zeitbezug : IDispatch {
    QZ_INTERFACE(IOV_Zeitbezug, IDispatch, "{5979C361-071D-11D5-8C6A-0080C8BCF045}");
    QZ_DISPATCH(IOV_Zeitbezug);
    virtual HRESULT Reserved1() = 0; // 1
    virtual HRESULT Reserved2() = 0; // 2
    virtual HRESULT Reserved3() = 0; // 3
    virtual HRESULT Reserved4() = 0; // 4
    virtual HRESULT SetConnection(BSTR UserName, BSTR Password, BSTR Host, BSTR Schema, BSTR Database,
                                  BSTR BindToken) = 0;    // 5
    virtual HRESULT StartDialog() = 0;                    // 6
    virtual HRESULT SetCallback(IDispatch* Callback) = 0; // 7

protected:
    ~IOV_Zeitbezug() = default;
};

// The get-selection component.
struct IOV_HoleAuswahl : IDispatch {
    QZ_INTERFACE(IOV_HoleAuswahl, IDispatch, "{E400B2F0-150A-11D3-925A-08001704E9DB}");
    QZ_DISPATCH(IOV_HoleAuswahl);
    // 1: the values of a field for the objects the user chose, as a value list.
    virtual HRESULT GetValues(BSTR TableName, BSTR FieldName, BSTR* Values) = 0;
    virtual HRESULT Reserved2() = 0;                             // 2
    virtual HRESULT GetTables(BSTR* Tables) = 0;                 // 3: a value list
    virtual HRESULT GetFields(BSTR TableName, BSTR* Fields) = 0; // 4: a value list

protected:
    ~IOV_HoleAuswahl() = default;
};

// The object analysis.
struct IOV_ObjektAnalyse : IDispatch {
    QZ_INTERFACE(IOV_ObjektAnalyse, IDispatch, "{9B12F5F5-307C-11D3-92BA-08001704E9DB}");
    QZ_DISPATCH(IOV_ObjektAnalyse);
    virtual HRESULT Reserved1() = 0;                                           // 1
    virtual HRESULT NewProtocol(LONG ID, BSTR Name, VARIANT_BOOL* Result) = 0; // 2
    virtual HRESULT AnalyseFeatureClass(BSTR FeatureName, BSTR FieldName, BSTR Stichtag, LONG PoolID,
                                        LONG ProtID, VARIANT_BOOL Fehlende, VARIANT_BOOL Doppelt,
                                        BSTR PoolTyp) = 0;                 // 3
    virtual HRESULT DeleteProtocol(LONG ProtID, VARIANT_BOOL* Result) = 0; // 4
    virtual HRESULT BeginAnalysis(BSTR FeatureName, BSTR Stichtag, LONG PoolID, LONG ProtID,
                                  VARIANT_BOOL Fehlende, VARIANT_BOOL Doppelt, BSTR PoolTyp,
                                  VARIANT_BOOL* Result) = 0; // 5
    virtual HRESULT AnalyseObject(LONG ID, LONG* Count) = 0; // 6: new entries
    virtual HRESULT EndAnalysis() = 0;                       // 7
    virtual HRESULT IsBusy(VARIANT_BOOL* Value) = 0;         // 8
    virtual HRESULT GetEntryCount(LONG* Count) = 0;          // 9
    virtual HRESULT Reserved10() = 0;                        // 10
    virtual HRESULT SetConnection(BSTR UserName, BSTR Password, BSTR Host, BSTR Schema,
                                  BSTR Database) = 0; // 11

protected:
    ~IOV_ObjektAnalyse() = default;
};

} // namespace qz::orvadaapi
