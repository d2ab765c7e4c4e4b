#pragma once
// The host's pipes: objects that turn input recordsets into an output recordset. Every pipe
// is created through the application's CreateService with "GeoMedia." + its kind, except the
// originating pipe, which a connection makes (its entry 35). Each kind has its own
// interface. The output recordset answers GDO GetExtension with the pipe's kind (giving the
// pipe) and with "Name" (giving the output's _DGMQuery).
// "entry N" counts the function table: IUnknown 0-2, IDispatch 3-6, own members from 7.
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/DispatchTable.h"

#include <array>
#include <string_view>

namespace qz::gmapi {

// The pipe kinds, by the extension name their output answers to (also the ProgID's second
// part). The pass-through kinds hand on their input's rows unchanged.
inline constexpr std::string_view kOriginatingPipe = "OriginatingPipe";
inline constexpr std::string_view kAttributeFilterPipe = "AttributeFilterPipe";
inline constexpr std::string_view kUnionPipe = "UnionPipe";
inline constexpr std::string_view kEquijoinPipe = "EquijoinPipe";
inline constexpr std::string_view kCSSTransformPipe = "CSSTransformPipe";
inline constexpr std::string_view kSortPipe = "SortPipe";
inline constexpr std::array<std::string_view, 14> kPassThroughPipes{"SpatialFilterPipe",
                                                                    "OldAttributeFilterPipe",
                                                                    "MovePipe",
                                                                    "SchemaProjectPipe",
                                                                    "CenterPointPipe",
                                                                    "BufferZonePipe",
                                                                    "GraphicsTextPipe",
                                                                    "CachePipe",
                                                                    "MergePipe",
                                                                    "BufferPipe",
                                                                    "FunctionalAttributesPipe",
                                                                    "SchemaProjectionPipe",
                                                                    "SpatialDifferencePipe",
                                                                    "SpatialSubsetPipe"};

// The output recordset's extension that holds its query.
inline constexpr std::string_view kNameExtension = "Name";

struct OriginatingPipe : IDispatch {
    QZ_INTERFACE(OriginatingPipe, IDispatch, "{E8D80F3E-E7F2-4BE0-B545-B72FB0616EF5}");
    QZ_DISPATCH(OriginatingPipe);
    // entry 7, member 1: the rows of the table as the data server gives them, filtered.
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0;
    virtual HRESULT get_Table(BSTR* value) = 0; // entry 8
    virtual HRESULT put_Table(BSTR value) = 0;  // entry 9, member 3
    // A filter text in the host's filter language (comparisons, AND, OR, NOT, LIKE, IN, IS
    // NULL); the host evaluates it on the rows, it never reaches the data server as SQL.
    virtual HRESULT get_Filter(BSTR* value) = 0;                  // entry 10
    virtual HRESULT put_Filter(BSTR value) = 0;                   // entry 11
    virtual HRESULT get_Connection(IDispatch** connection) = 0;   // entry 12: the DGMConnection
    virtual HRESULT putref_Connection(IDispatch* connection) = 0; // entry 13
    virtual HRESULT get_OutputCSSType(SHORT* value) = 0;          // entry 14
    virtual HRESULT put_OutputCSSType(SHORT value) = 0;           // entry 15
    virtual HRESULT get_GeometryFieldName(BSTR* value) = 0;       // entry 16
    virtual HRESULT put_GeometryFieldName(BSTR value) = 0;        // entry 17, member 11
    virtual HRESULT get_OutputCSS(VARIANT* value) = 0;            // entry 18
    virtual HRESULT put_OutputCSS(VARIANT value) = 0;             // entry 19

protected:
    ~OriginatingPipe() = default;
};

struct AttributeFilterPipe : IDispatch {
    QZ_INTERFACE(AttributeFilterPipe, IDispatch, "{7794C05A-A0CF-4D27-A2A4-670BD8E12EE4}");
    QZ_DISPATCH(AttributeFilterPipe);
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0;  // entry 7
    virtual HRESULT get_InputRecordset(gdo::GRecordset** recordset) = 0;   // entry 8
    virtual HRESULT putref_InputRecordset(gdo::GRecordset* recordset) = 0; // entry 9
    // The host's filter language (see OriginatingPipe.Filter), evaluated on the input's
    // rows; a text that does not parse, or names a field the input lacks, is refused when
    // it is set and the pipe keeps the filter it had.
    virtual HRESULT get_Filter(BSTR* value) = 0; // entry 10
    virtual HRESULT put_Filter(BSTR value) = 0;  // entry 11

protected:
    ~AttributeFilterPipe() = default;
};

// Recordsets handed to a pipe, appended in order.
struct DGMRecordsets : IDispatch {
    QZ_INTERFACE(DGMRecordsets, IDispatch, "{6CDA32DB-4128-4698-87FC-72D824C8E459}");
    QZ_DISPATCH(DGMRecordsets);
    virtual HRESULT get_Count(LONG* count) = 0;                               // entry 7
    virtual HRESULT get_Item(VARIANT index, gdo::GRecordset** recordset) = 0; // entry 8; from 1
    virtual HRESULT raw_Append(gdo::GRecordset* recordset) = 0;               // entry 9

protected:
    ~DGMRecordsets() = default;
};

// The rows of every input in turn; the inputs share the first one's fields by name.
struct UnionPipe : IDispatch {
    QZ_INTERFACE(UnionPipe, IDispatch, "{FDDEE062-6886-47EA-8241-B0D4B93F7512}");
    QZ_DISPATCH(UnionPipe);
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0; // entry 7
    virtual HRESULT get_InputRecordsets(IDispatch** inputs) = 0;          // entry 8: DGMRecordsets

protected:
    ~UnionPipe() = default;
};

// Passes the left recordset's rows through (no join is made on this host).
struct EquijoinPipe : IDispatch {
    QZ_INTERFACE(EquijoinPipe, IDispatch, "{6A366CD5-17B8-4CBE-863E-69F47EC70EEC}");
    QZ_DISPATCH(EquijoinPipe);
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0;  // entry 7
    virtual HRESULT get_LeftRecordSet(gdo::GRecordset** recordset) = 0;    // entry 8
    virtual HRESULT putref_LeftRecordSet(gdo::GRecordset* recordset) = 0;  // entry 9
    virtual HRESULT get_RightRecordSet(gdo::GRecordset** recordset) = 0;   // entry 10
    virtual HRESULT putref_RightRecordSet(gdo::GRecordset* recordset) = 0; // entry 11

protected:
    ~EquijoinPipe() = default;
};

// The pass-through kinds: one interface each, all of this shape.
#define QZ_GMAPI_PASS_THROUGH_PIPE(Name, iid)                                                                \
    struct Name : IDispatch {                                                                                \
        QZ_INTERFACE(Name, IDispatch, iid);                                                                  \
        QZ_DISPATCH(Name);                                                                                   \
        virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0;  /* entry 7 */                 \
        virtual HRESULT get_InputRecordset(gdo::GRecordset** recordset) = 0;   /* entry 8 */                 \
        virtual HRESULT putref_InputRecordset(gdo::GRecordset* recordset) = 0; /* entry 9 */                 \
                                                                                                             \
    protected:                                                                                               \
        ~Name() = default;                                                                                   \
    }
QZ_GMAPI_PASS_THROUGH_PIPE(SpatialFilterPipe, "{E094DC92-F9BD-4C65-896D-1FE27A7F22D4}");
QZ_GMAPI_PASS_THROUGH_PIPE(OldAttributeFilterPipe, "{C8DAE762-CB54-4AB6-AEFE-127859F58585}");
QZ_GMAPI_PASS_THROUGH_PIPE(MovePipe, "{CE2CC013-54ED-45DB-9AF1-468134B85891}");
QZ_GMAPI_PASS_THROUGH_PIPE(SchemaProjectPipe, "{491A3FEF-D8DA-421E-B7B7-FE6AC39C6605}");
QZ_GMAPI_PASS_THROUGH_PIPE(CenterPointPipe, "{92DBD93F-F297-4C72-B66D-1177EF6599E1}");
QZ_GMAPI_PASS_THROUGH_PIPE(BufferZonePipe, "{D8A2E2FE-79BB-48BE-95D9-1BEE20D3AA32}");
QZ_GMAPI_PASS_THROUGH_PIPE(GraphicsTextPipe, "{CACEE930-66B8-4FF5-8BCC-269FB847474A}");
QZ_GMAPI_PASS_THROUGH_PIPE(CachePipe, "{4300CD23-2545-4E79-A276-B3F5FBC453A8}");
QZ_GMAPI_PASS_THROUGH_PIPE(MergePipe, "{7192D72F-B4F4-43E7-9F19-B173BB82B4EB}");
QZ_GMAPI_PASS_THROUGH_PIPE(BufferPipe, "{D6C7A9B8-58D6-45EE-A0A0-55772ACE6C32}");
QZ_GMAPI_PASS_THROUGH_PIPE(FunctionalAttributesPipe, "{B7562846-6ABB-420E-84F6-4D10C5B4D51D}");
QZ_GMAPI_PASS_THROUGH_PIPE(SchemaProjectionPipe, "{130B9549-169C-4A0A-B228-4510C2879B5C}");
QZ_GMAPI_PASS_THROUGH_PIPE(SpatialDifferencePipe, "{15185E37-5643-4D13-86F8-C1C5D5B30D42}");
QZ_GMAPI_PASS_THROUGH_PIPE(SpatialSubsetPipe, "{E29FFEB2-B499-4597-9322-7635C7B1CE39}");
#undef QZ_GMAPI_PASS_THROUGH_PIPE

// Selects the rows of one table that stand in a spatial relation to the rows of another; the
// data server evaluates the query itself (its database's "NativeSpatialQuery" extension).
// Created by plain COM creation with CLSID_SpatialQueryConnectionPipe; its output answers
// kSpatialQueryConnectionPipe with the pipe.
inline constexpr std::string_view kSpatialQueryConnectionPipe = "SpatialQueryConnectionPipe";
inline constexpr CLSID CLSID_SpatialQueryConnectionPipe = MakeGuid("{9FEEBE00-8BCE-11D2-BFAC-006008A495B4}");

struct SpatialQueryConnectionPipe : IDispatch {
    QZ_INTERFACE(SpatialQueryConnectionPipe, IDispatch, "{9FEEBE01-8BCE-11D2-BFAC-006008A495B4}");
    QZ_DISPATCH(SpatialQueryConnectionPipe);
    virtual HRESULT get_InputConnection(IDispatch** connection) = 0;   // entry 7: the DGMConnection
    virtual HRESULT putref_InputConnection(IDispatch* connection) = 0; // entry 8
    virtual HRESULT get_TableName(BSTR* value) = 0;                    // entry 9: the selected class
    virtual HRESULT put_TableName(BSTR value) = 0;                     // entry 10
    // The data server's attribute filter of the selected class (an SQL condition).
    virtual HRESULT get_Filter(BSTR* value) = 0; // entry 11
    virtual HRESULT put_Filter(BSTR value) = 0;  // entry 12
    // The geometry field compared: a name, or 0 (or empty) for the table's primary geometry.
    virtual HRESULT get_GeometryFieldName(VARIANT* value) = 0;         // entry 13
    virtual HRESULT put_GeometryFieldName(VARIANT value) = 0;          // entry 14
    virtual HRESULT get_CriteriaTableName(BSTR* value) = 0;            // entry 15: the class compared with
    virtual HRESULT put_CriteriaTableName(BSTR value) = 0;             // entry 16
    virtual HRESULT get_CriteriaFilter(BSTR* value) = 0;               // entry 17
    virtual HRESULT put_CriteriaFilter(BSTR value) = 0;                // entry 18
    virtual HRESULT get_CriteriaGeometryFieldName(VARIANT* value) = 0; // entry 19
    virtual HRESULT put_CriteriaGeometryFieldName(VARIANT value) = 0;  // entry 20
    // The data server's operator text ("STIntersects|= 'TRUE'"), handed on as it is.
    virtual HRESULT get_SpatialOperator(BSTR* value) = 0; // entry 21
    virtual HRESULT put_SpatialOperator(BSTR value) = 0;  // entry 22
    virtual HRESULT get_Distance(VARIANT* value) = 0;     // entry 23
    virtual HRESULT put_Distance(VARIANT value) = 0;      // entry 24
    // The output's coordinate system (its kind and the system); kept, not applied.
    virtual HRESULT get_OutputCSSType(VARIANT* value) = 0;                // entry 25
    virtual HRESULT put_OutputCSSType(VARIANT value) = 0;                 // entry 26
    virtual HRESULT get_OutputCSS(VARIANT* value) = 0;                    // entry 27
    virtual HRESULT put_OutputCSS(VARIANT value) = 0;                     // entry 28
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0; // entry 29

protected:
    ~SpatialQueryConnectionPipe() = default;
};

// Declared only: the host does not make these yet (the topology and map commands bring them).

// Delivers its input's geometries in the coordinate system of a coordinate-system manager.
struct CSSTransformPipe : IDispatch {
    QZ_INTERFACE(CSSTransformPipe, IDispatch, "{939DA201-0C08-11D0-A1B2-08003601D502}");
    QZ_DISPATCH(CSSTransformPipe);
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0;  // entry 7
    virtual HRESULT get_InputRecordset(gdo::GRecordset** recordset) = 0;   // entry 8
    virtual HRESULT putref_InputRecordset(gdo::GRecordset* recordset) = 0; // entry 9
    virtual HRESULT get_InputGeometryFieldName(BSTR* value) = 0;           // entry 10
    virtual HRESULT put_InputGeometryFieldName(BSTR value) = 0;            // entry 11
    virtual HRESULT get_CoordSystemsMgr(IDispatch** manager) = 0;          // entry 12
    virtual HRESULT putref_CoordSystemsMgr(IDispatch* manager) = 0;        // entry 13

protected:
    ~CSSTransformPipe() = default;
};

struct SortKey : IDispatch {
    QZ_INTERFACE(SortKey, IDispatch, "{AB2F23F3-1C68-11D0-AB33-08003601B92F}");
    QZ_DISPATCH(SortKey);
    virtual HRESULT get_FieldName(BSTR* value) = 0;         // entry 7
    virtual HRESULT put_FieldName(BSTR value) = 0;          // entry 8
    virtual HRESULT get_Ascending(VARIANT_BOOL* value) = 0; // entry 9: the order
    virtual HRESULT put_Ascending(VARIANT_BOOL value) = 0;  // entry 10

protected:
    ~SortKey() = default;
};

struct SortKeys : IDispatch {
    QZ_INTERFACE(SortKeys, IDispatch, "{781ADEE0-1D38-11D0-AB35-08003601B92F}");
    QZ_DISPATCH(SortKeys);
    virtual HRESULT get_Count(LONG* count) = 0;                   // entry 7
    virtual HRESULT get_Item(VARIANT index, IDispatch** key) = 0; // entry 8; from 1
    virtual HRESULT raw_Append(IDispatch* key) = 0;               // entry 9: a SortKey

protected:
    ~SortKeys() = default;
};

struct SortPipe : IDispatch {
    QZ_INTERFACE(SortPipe, IDispatch, "{AB2F23F0-1C68-11D0-AB33-08003601B92F}");
    QZ_DISPATCH(SortPipe);
    virtual HRESULT get_OutputRecordset(gdo::GRecordset** recordset) = 0;  // entry 7
    virtual HRESULT get_InputRecordset(gdo::GRecordset** recordset) = 0;   // entry 8
    virtual HRESULT putref_InputRecordset(gdo::GRecordset* recordset) = 0; // entry 9
    virtual HRESULT get_SortKeys(IDispatch** keys) = 0;                    // entry 10
    virtual HRESULT putref_SortKeys(IDispatch* keys) = 0;                  // entry 11

protected:
    ~SortPipe() = default;
};

} // namespace qz::gmapi
