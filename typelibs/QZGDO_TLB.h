/*
 * Declares the QZGDO type library and its record with references. It gives one interface for each
 * GDO interface it extends, each deriving from its GDO counterpart. Six further database
 * interfaces add no members and derive from IGDatabaseQZ. CoClass records tie a name and CLSID to
 * an interface's kIid. Interfaces that add methods declare them as pure virtual raw_ functions,
 * with their dispatch ids in trailing comments that the Dispatch() tables in QZGDO_TLB.cpp repeat.
 * IEnumQZ alone declares no dispatch table.
 */
#pragma once
// The type library of QZGDO: the data server's own interfaces, each derived from a GDO
// interface, and its coclasses.
#include "platform/comserver/TypeLibraryRecord.h"
#include "platform/gdo/ExtendedPropertySet.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/LiteralConversion.h"
#include "platform/gdo/NativeSpatialQuery.h"
#include "platform/gdo/Notification.h"
#include "platform/gdo/PClient.h"
#include "platform/ole/objects/EnumVariant.h"

namespace QZGDO_TLB {

// Version 1.0; the record below carries it together with the LIBID, locale 0x409 and the reference
// array.
constexpr GUID LIBID_QZGDO = MakeGuid("{495AB241-5B64-4206-9637-A858EC8CB677}");
constexpr WORD QZGDOMajorVersion = 1;
constexpr WORD QZGDOMinorVersion = 0;

// It refers to OLE Automation's library and to GeoMedia's client library, which declares the
// GDO interfaces its own interfaces derive from.
inline constexpr qz::comserver::TypeLibraryReference References[] = {qz::ole::kStdOle, qz::gdo::PClient};

// The seventh argument is the reference array above. The GMOrvada and QZGMVevaDevev records pass
// no such argument.
constexpr qz::comserver::TypeLibraryRecord TypeLibrary{
    "QZGDO", LIBID_QZGDO, QZGDOMajorVersion, QZGDOMinorVersion, 0x409, "QZGDO Bibliothek", References};

using namespace qz::gdo;

// Extends GDatabase with five methods at ids 0x12D to 0x131. The six database interfaces below
// inherit these slots unchanged.
struct IGDatabaseQZ : GDatabase {
    QZ_INTERFACE(IGDatabaseQZ, GDatabase, "{5A60E72F-1E7B-4D17-9B5C-0A4DD233C661}");
    QZ_DISPATCH(IGDatabaseQZ);
    // Writes a BSTR through the out-parameter. By COM convention the caller then owns that string
    // and frees it with SysFreeString.
    virtual HRESULT raw_GetPrimKeyFieldName(BSTR TableName, BSTR* Value) = 0; // 0x12D
    virtual HRESULT raw_GetOrvada_Kennung(BSTR TableName, BSTR* Value) = 0;   // 0x12E
    virtual HRESULT raw_Zeitbezug() = 0;                                      // 0x12F
    // All six inputs are passed by value, four BSTRs and two VARIANT_BOOL flags, and the method
    // reports only through its HRESULT.
    virtual HRESULT raw_ZeigeAttribute(BSTR FeatureName, BSTR PrimKeyName, BSTR TableName, BSTR PrimKeyValues,
                                       VARIANT_BOOL ReadOnly, VARIANT_BOOL NurEingabe) = 0; // 0x130
    virtual HRESULT raw_Uncommited(VARIANT_BOOL* Value) = 0;                                // 0x131

protected:
    // Protected and non-virtual, as in every interface in this file, so deletion goes through
    // Release rather than delete.
    ~IGDatabaseQZ() = default;
};

// The interfaces of the six database coclasses add no members: an object answers their ids
// with its IGDatabaseQZ (the same table of members, the same dispatch ids).
#define QZGDO_DATABASE_INTERFACE(Name, Base, iid)                                                            \
    struct Name : Base {                                                                                     \
        QZ_INTERFACE(Name, Base, iid);                                                                       \
                                                                                                             \
    protected:                                                                                               \
        ~Name() = default;                                                                                   \
    }
// Each expansion yields a struct with only an IID and a protected destructor. It has no
// QZ_DISPATCH, so Dispatch named through it resolves to the inherited IGDatabaseQZ::Dispatch.
QZGDO_DATABASE_INTERFACE(IAccess, IGDatabaseQZ, "{9449CE39-8718-4955-9023-6691091AB738}");
QZGDO_DATABASE_INTERFACE(ISQLServer, IGDatabaseQZ, "{F1C97527-8E5D-4F77-AA60-81579DD7141D}");
QZGDO_DATABASE_INTERFACE(IGeoPackage, IGDatabaseQZ, "{0D75CFDC-E146-4CA5-B279-5759E96E55FD}");
QZGDO_DATABASE_INTERFACE(IOracleO, IGDatabaseQZ, "{30A3B7A0-E540-4DD3-B5EE-236F3EDBF031}");
// IOracleMDSYS derives from IOracleO rather than directly from IGDatabaseQZ, so an IOracleMDSYS
// pointer also converts to IOracleO. The macro's Base argument is the only place this chain is
// set.
QZGDO_DATABASE_INTERFACE(IOracleMDSYS, IOracleO, "{4D3BF9A2-6F4C-42B5-95C8-0A6EAF007245}");
QZGDO_DATABASE_INTERFACE(IOracleR, IGDatabaseQZ, "{74F26DCF-5F7A-4998-8C5C-2B951E1801F5}");
#undef QZGDO_DATABASE_INTERFACE

// Adds no members but gets its own IID and dispatch table, which is built from the GTableDefs
// table alone.
struct IGTableDefsQZ : GTableDefs {
    QZ_INTERFACE(IGTableDefsQZ, GTableDefs, "{071D3FE4-E775-4FB2-B2B6-81CABD0B333F}");
    QZ_DISPATCH(IGTableDefsQZ);

protected:
    ~IGTableDefsQZ() = default;
};

struct IGTableDefQZ : GTableDef {
    QZ_INTERFACE(IGTableDefQZ, GTableDef, "{FF17C23E-15D2-474A-BC2D-863E151DBD18}");
    QZ_DISPATCH(IGTableDefQZ);

protected:
    ~IGTableDefQZ() = default;
};

struct IGRecordSetsQZ : GRecordsets {
    QZ_INTERFACE(IGRecordSetsQZ, GRecordsets, "{AEDF94FD-7CFA-402D-A0CF-06E7FCE929F1}");
    QZ_DISPATCH(IGRecordSetsQZ);
    // Takes the recordset to append as a plain IDispatch, so the callee has to query it for any
    // recordset interface it needs.
    virtual HRESULT raw_Append(IDispatch* RS) = 0; // 0x191

protected:
    ~IGRecordSetsQZ() = default;
};

struct IGRecordSetQZ : GRecordset {
    QZ_INTERFACE(IGRecordSetQZ, GRecordset, "{24CC0A3B-C297-44BE-BA3C-355C01A98071}");
    QZ_DISPATCH(IGRecordSetQZ);
    // Every argument is a VARIANT passed by value, so each can carry any automation type,
    // including VT_EMPTY.
    virtual HRESULT raw_Open(VARIANT Type_, VARIANT Options, VARIANT SpatialOp, VARIANT SpatialGeometryFilter,
                             VARIANT GeometryFieldName) = 0; // 0x12D
    // Twelve parameters: TableName and CriteriaTableName are BSTRs and the other ten are VARIANTs,
    // so only those two are fixed to strings.
    virtual HRESULT raw_Open_NSQ(BSTR TableName, VARIANT Filter, VARIANT GeometryFieldName,
                                 VARIANT SpatialQueryOperator, VARIANT Distance, BSTR CriteriaTableName,
                                 VARIANT CriteriaFilter, VARIANT CriteriaGeometryFieldName,
                                 VARIANT SpatialFilterOperator, VARIANT SpatialFilterGeometry, VARIANT Type_,
                                 VARIANT Options) = 0; // 0x12E

protected:
    ~IGRecordSetQZ() = default;
};

struct IGIndexQZ : GIndex {
    QZ_INTERFACE(IGIndexQZ, GIndex, "{B12A98CA-1173-47E7-85D0-B82B622D185D}");
    QZ_DISPATCH(IGIndexQZ);

protected:
    ~IGIndexQZ() = default;
};

struct IGIndexesQZ : GIndexes {
    QZ_INTERFACE(IGIndexesQZ, GIndexes, "{11BC78E3-51B9-4619-AA1B-DD943B15AC61}");
    QZ_DISPATCH(IGIndexesQZ);

protected:
    ~IGIndexesQZ() = default;
};

struct IGFieldQZ : GField {
    QZ_INTERFACE(IGFieldQZ, GField, "{DBCAEEB0-AEED-4D6C-ADD3-2D381509A6DB}");
    QZ_DISPATCH(IGFieldQZ);
    // AfterUpdate, BeforeEdit and ClearCache take no arguments and report only through the
    // HRESULT.
    virtual HRESULT raw_AfterUpdate() = 0; // 0x1
    virtual HRESULT raw_BeforeEdit() = 0;  // 0x2
    virtual HRESULT raw_ClearCache() = 0;  // 0x3

protected:
    ~IGFieldQZ() = default;
};

struct IGFieldsQZ : GFields {
    QZ_INTERFACE(IGFieldsQZ, GFields, "{A22783E3-941B-4B60-B116-874953A6285A}");
    QZ_DISPATCH(IGFieldsQZ);

protected:
    ~IGFieldsQZ() = default;
};

struct IGErrorQZ : GError {
    QZ_INTERFACE(IGErrorQZ, GError, "{6EBAE3D3-6191-4F6B-A0C2-8B673899D93C}");
    QZ_DISPATCH(IGErrorQZ);

protected:
    ~IGErrorQZ() = default;
};

// Its base is _IGCollection. It adds Append, which takes the error object as IDispatch, and Clear,
// which has no arguments.
struct IGErrorsQZ : _IGCollection {
    QZ_INTERFACE(IGErrorsQZ, _IGCollection, "{E3F21CF2-5DB5-4E22-B5AF-0CEF79075D27}");
    QZ_DISPATCH(IGErrorsQZ);
    virtual HRESULT raw_Append(IDispatch* Err) = 0; // 0x12D
    virtual HRESULT raw_Clear() = 0;                // 0x12E

protected:
    ~IGErrorsQZ() = default;
};

struct IExtendedPropertySetQZ : ExtendedPropertySet {
    QZ_INTERFACE(IExtendedPropertySetQZ, ExtendedPropertySet, "{09281B2F-2638-46D1-9CEC-B5B260911FA6}");
    QZ_DISPATCH(IExtendedPropertySetQZ);

protected:
    ~IExtendedPropertySetQZ() = default;
};

// Not dispatchable.
struct IEnumQZ : IEnumVARIANT {
    // Built on IEnumVARIANT with only an IID. It has no QZ_DISPATCH, and no table is defined for
    // it.
    QZ_INTERFACE(IEnumQZ, IEnumVARIANT, "{50583677-C560-4F6A-BC27-37B4A1019611}");

protected:
    ~IEnumQZ() = default;
};

struct INotificationQZ : Notification {
    QZ_INTERFACE(INotificationQZ, Notification, "{CBCB876D-0978-4E5C-B3EF-540EF59F451F}");
    QZ_DISPATCH(INotificationQZ);

protected:
    ~INotificationQZ() = default;
};

// Derives straight from IDispatch and declares no members, so its dispatch table has neither base
// entries nor own entries.
struct ILiteralConversionQZ : IDispatch {
    QZ_INTERFACE(ILiteralConversionQZ, IDispatch, "{64684A05-46EF-4DEC-8B5D-538CC480B7EE}");
    QZ_DISPATCH(ILiteralConversionQZ);

protected:
    ~ILiteralConversionQZ() = default;
};

struct INativeSpatialQueryQZ : IDispatch {
    QZ_INTERFACE(INativeSpatialQueryQZ, IDispatch, "{6B5D4BFC-4A33-4DEE-B2CC-63F1961C08AB}");
    QZ_DISPATCH(INativeSpatialQueryQZ);

protected:
    ~INativeSpatialQueryQZ() = default;
};

// Coclasses: each has one interface, its default; the help string is the name followed by
// " Objekt", the ProgID "QZGDO." followed by the name.
struct CoClass {
    // Must point to storage that outlives the record; every record below uses a string literal,
    // which has static storage.
    const char* name;
    CLSID clsid;
    // Taken from the interface's kIid, so the IID a coclass names follows any change to the
    // interface's IID.
    IID defaultInterface;
};

// The six database coclasses use the member-less interfaces, while GDatabaseQZ further down uses
// IGDatabaseQZ itself.
constexpr CoClass Access{"Access", MakeGuid("{1696ABB5-5CD4-4A83-B06F-8C2117D97573}"), IAccess::kIid};
constexpr CoClass SQLServer{"SQLServer", MakeGuid("{5A32D7C9-0B05-42E2-B391-F0021982AD37}"),
                            ISQLServer::kIid};
constexpr CoClass GeoPackage{"GeoPackage", MakeGuid("{7C197757-AA68-47E4-96EB-802109F3DACA}"),
                             IGeoPackage::kIid};
constexpr CoClass OracleO{"OracleO", MakeGuid("{03E9CA2C-14D5-4A1C-8CB4-46269BA00A7F}"), IOracleO::kIid};
constexpr CoClass OracleMDSYS{"OracleMDSYS", MakeGuid("{560D2341-468C-40B3-B092-04B6FCC02823}"),
                              IOracleMDSYS::kIid};
constexpr CoClass OracleR{"OracleR", MakeGuid("{74283B7F-8B31-4B3D-B199-7513E0913BE0}"), IOracleR::kIid};
constexpr CoClass GDatabaseQZ{"GDatabaseQZ", MakeGuid("{1698B0B1-2870-41AF-B4D7-C87C79395A14}"),
                              IGDatabaseQZ::kIid};
constexpr CoClass GTableDefsQZ{"GTableDefsQZ", MakeGuid("{6D393BEE-0E12-454A-87FD-3ED5E658BEDB}"),
                               IGTableDefsQZ::kIid};
constexpr CoClass GTableDefQZ{"GTableDefQZ", MakeGuid("{ECD18646-D662-4CC9-8A98-9504804C72C9}"),
                              IGTableDefQZ::kIid};
constexpr CoClass GRecordSetsQZ{"GRecordSetsQZ", MakeGuid("{FD8ADA59-00A6-44BF-A2B9-14792509633C}"),
                                IGRecordSetsQZ::kIid};
constexpr CoClass GRecordSetQZ{"GRecordSetQZ", MakeGuid("{ADECDCA8-D7B4-492E-97CC-BFDFDFCB8A08}"),
                               IGRecordSetQZ::kIid};
constexpr CoClass GIndexQZ{"GIndexQZ", MakeGuid("{57CAAB61-7B28-4A9F-961D-A164BE1E5F8F}"), IGIndexQZ::kIid};
constexpr CoClass GIndexesQZ{"GIndexesQZ", MakeGuid("{FA44A268-1BAF-4A86-A6C4-DCD898770463}"),
                             IGIndexesQZ::kIid};
constexpr CoClass GFieldQZ{"GFieldQZ", MakeGuid("{767036F8-B062-4A17-9D0B-D2926397D694}"), IGFieldQZ::kIid};
constexpr CoClass GFieldsQZ{"GFieldsQZ", MakeGuid("{70D405C9-969B-4C8B-9D85-061A62FF977B}"),
                            IGFieldsQZ::kIid};
constexpr CoClass GErrorQZ{"GErrorQZ", MakeGuid("{B050946A-87F2-434B-B34D-9014B067866A}"), IGErrorQZ::kIid};
constexpr CoClass GErrorsQZ{"GErrorsQZ", MakeGuid("{9CBA99E7-F9DD-41D1-940E-C35470970D90}"),
                            IGErrorsQZ::kIid};
constexpr CoClass ExtendedPropertySetQZ{"ExtendedPropertySetQZ",
                                        MakeGuid("{7EBF7835-EA9B-47B5-A517-3B3CA986FEE7}"),
                                        IExtendedPropertySetQZ::kIid};
// EnumQZ's default interface is IEnumQZ, the one interface here without a dispatch table.
constexpr CoClass EnumQZ{"EnumQZ", MakeGuid("{F890DB6A-E62A-407B-A9F0-7267B1FFEB02}"), IEnumQZ::kIid};
constexpr CoClass NotificationQZ{"NotificationQZ", MakeGuid("{516717D9-AC5A-44A3-94DD-7A0BA186F59E}"),
                                 INotificationQZ::kIid};
constexpr CoClass LiteralConversionQZ{
    "LiteralConversionQZ", MakeGuid("{75C2258E-10FC-4DD7-8C8D-DD9EBF39E83E}"), ILiteralConversionQZ::kIid};
constexpr CoClass NativeSpatialQueryQZ{
    "NativeSpatialQueryQZ", MakeGuid("{53995967-E82F-4CDA-B177-4104D03F3C5B}"), INativeSpatialQueryQZ::kIid};

} // namespace QZGDO_TLB
