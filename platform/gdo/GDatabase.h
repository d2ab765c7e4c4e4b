/*
 * Declares the abstract database interface as pure virtual property getters and methods. Each
 * trailing comment gives the dispid that GDatabase.cpp's table binds to that member, so the two
 * lists must change together. From a database a client reaches its errors, recordsets and table
 * definitions as collections, which is why GError, GRecordset and GTableDef are included.
 */
#pragma once
// GDatabase: a connection to one store, as GeoMedia's data servers present it.
#include "platform/gdo/GError.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GTableDef.h"

namespace qz::gdo {

struct GDatabase : IDispatch {
    QZ_INTERFACE(GDatabase, IDispatch, "{6946F650-78F6-11CF-83FC-080036830302}");
    QZ_DISPATCH(GDatabase);
    virtual HRESULT get_CollatingOrder(LONG* value) = 0;                             // kGdoBase + 0
    virtual HRESULT get_Connect(BSTR* value) = 0;                                    // + 1
    virtual HRESULT get_GAliasTable(BSTR* value) = 0;                                // + 2
    virtual HRESULT get_GErrors(GErrors** errors) = 0;                               // + 3
    virtual HRESULT get_GRecordsets(GRecordsets** recordsets) = 0;                   // + 4
    virtual HRESULT get_GTableDefs(GTableDefs** tableDefs) = 0;                      // + 5
    virtual HRESULT get_Name(BSTR* value) = 0;                                       // + 6
    virtual HRESULT get_SchemaUpdatable(VARIANT_BOOL* value) = 0;                    // + 7
    virtual HRESULT get_SQLConformance(LONG* value) = 0;                             // + 8
    virtual HRESULT get_Transactions(VARIANT_BOOL* value) = 0;                       // + 9
    virtual HRESULT get_Updatable(VARIANT_BOOL* value) = 0;                          // + 10
    virtual HRESULT get_Version(BSTR* value) = 0;                                    // + 11
    virtual HRESULT raw_BeginTrans() = 0;                                            // + 12
    virtual HRESULT raw_ClearModificationLog(VARIANT entry) = 0;                     // + 13
    virtual HRESULT raw_Close() = 0;                                                 // + 14
    virtual HRESULT raw_CommitTrans(VARIANT options) = 0;                            // + 15
    virtual HRESULT raw_CreateDatabase(BSTR name, BSTR locale, VARIANT options) = 0; // + 16
    virtual HRESULT raw_CreateTableDef(VARIANT name, GTableDef** tableDef) = 0;      // + 17
    // Returns an IDispatch chosen by name. The ExtendedPropertySet interface is one object reached
    // this way.
    virtual HRESULT raw_GetExtension(BSTR name, IDispatch** value) = 0;              // + 18
    // Apart from name, every argument is a VARIANT, so an IDispatch caller can pass it as missing.
    virtual HRESULT raw_OpenDatabase(BSTR name, VARIANT exclusive, VARIANT readOnly, VARIANT modTrack,
                                     VARIANT connect) = 0; // + 19
    // The recordset comes back through the last pointer, while the HRESULT reports success or
    // failure.
    virtual HRESULT raw_OpenRecordset(BSTR name, VARIANT type, VARIANT options, VARIANT spatialOp,
                                      VARIANT spatialGeometryFilter, VARIANT geometryFieldName,
                                      GRecordset** recordset) = 0; // + 20
    virtual HRESULT raw_Rollback() = 0;                            // + 21

protected:
    // A protected, non-virtual destructor stops callers deleting through this interface; lifetime
    // goes through IUnknown reference counting instead.
    ~GDatabase() = default;
};

} // namespace qz::gdo
