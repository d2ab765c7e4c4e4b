#pragma once
// TGFieldQZ: the base of every field the data server shows GeoMedia: a recordset's fields
// (the back ends' subclasses read and write the current row's value), a table definition's
// fields (schema only) and an index's fields. It holds the column's description and answers
// the GDO GField properties from it. TGFieldIndex is the field entry of an index.
//
// A field holds its owners weakly (they hold it counted, through their field collection):
// used after its database, recordset or table definition is gone, it fails with an error.
#include "core/base/OwnerRef.h"
#include "core/metadata/MetadataRecords.h"
#include "platform/comserver/ComModule.h"
#include "platform/dac/values/PlainCells.h"
#include "platform/gdo/LiteralConversion.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/values/Variant.h"
#include "typelibs/QZGDO_TLB.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

namespace dac {
class DataSet;
}

class TDatabaseOwner;
class TEPSGFieldQZ;
// The back ends' fields are made with their database class; they reach it as TDatabaseOwner.
class TGDatabaseQZ;
class TGTableDefQZ;
class TRecordSetOwner;

inline constexpr const char* cFunktionValueNichtImplementiert = "Funktion Value nicht implementiert";
inline constexpr const char* cFunktionNichtImplementiert = "Funktion nicht implementiert!";
inline constexpr const char* cFunktionGetChunkNichtImplementiert = "Funktion GetChunk nicht implementiert";
inline constexpr const char* cFunktionAppendChunkNichtImplementiert =
    "Funktion AppendChunk nicht implementiert";

// How a field's values of row after row are read into an array (GetRows), settled once for
// the array: a cell of its dataset column that Plain names goes straight into the array; any
// other cell, and every cell of a field without a column here, is read by GetValue.
struct TCellReader {
    const dac::DataSet* Rows = nullptr;
    std::size_t Column = 0;
    dac::PlainCells Plain;
};

class TGFieldQZ : public ole::ComObject<TGFieldQZ, QZGDO_TLB::IGFieldQZ, ISupportErrorInfo>,
                  public comserver::ModuleObject,
                  public Lifetime {
public:
    static constexpr const char* kProgID = "QZGDO.GFieldQZ";

    // RecordSet and TableDef may be null: a table definition's field has no recordset, an
    // index's field has neither.
    TGFieldQZ(TDatabaseOwner* Database, TRecordSetOwner* RecordSet, TGTableDefQZ* TableDef,
              const TFieldBasicAtt& BasicAtt);
    ~TGFieldQZ() override;
    static HRESULT CreateAlone(REFIID riid, void** ppv);

    // ---- GField and IGFieldQZ. Value, the chunks and the three IGFieldQZ members run the
    // virtual operations below.
    HRESULT get_AllowZeroLength(VARIANT_BOOL* value) final;
    HRESULT put_AllowZeroLength(VARIANT_BOOL value) final;
    HRESULT get_Attributes(LONG* value) final;
    HRESULT put_Attributes(LONG value) final;
    HRESULT get_CollatingOrder(LONG* value) final;
    HRESULT get_DataUpdatable(VARIANT_BOOL* value) final;
    HRESULT get_DefaultValue(BSTR* value) final;
    HRESULT put_DefaultValue(BSTR value) final;
    HRESULT get_Name(BSTR* value) final;
    HRESULT put_Name(BSTR value) final;
    HRESULT get_Required(VARIANT_BOOL* value) final;
    HRESULT put_Required(VARIANT_BOOL value) final;
    HRESULT get_Size(LONG* value) final;
    HRESULT put_Size(LONG value) final;
    HRESULT get_SourceDatabase(BSTR* value) final;
    HRESULT get_SourceField(BSTR* value) final;
    HRESULT get_SourceTable(BSTR* value) final;
    HRESULT get_Type(SHORT* value) final;
    HRESULT put_Type(SHORT value) final;
    HRESULT get_Value(VARIANT* value) final;
    HRESULT put_Value(VARIANT value) final;
    HRESULT raw_AppendChunk(VARIANT data) final;
    HRESULT get_FieldSize(LONG* value) final;
    HRESULT raw_GetChunk(LONG offset, LONG bytes, VARIANT* data) final;
    // Null when the field has no coordinate system. Writing it, or SubType, may create a new
    // geometry field of a table definition in the store (ApplyNewGeomFieldRule).
    HRESULT get_CoordSystemGUID(VARIANT* value) final;
    HRESULT put_CoordSystemGUID(VARIANT value) final;
    HRESULT get_SubType(LONG* value) final;
    HRESULT put_SubType(LONG value) final;
    // "ExtendedPropertySet", "Errors", "SQLLiteralConversion", "DefaultValueLiteralConversion";
    // names compared exactly; E_NOTIMPL for others, E_FAIL for a failure.
    HRESULT raw_GetExtension(BSTR name, IDispatch** value) final;
    HRESULT raw_AfterUpdate() final;
    HRESULT raw_BeforeEdit() final;
    HRESULT raw_ClearCache() final;

    // ---- Virtual operations. Cache is the owning recordset's: a field without one reads 0
    // and ignores a write.
    virtual void SetCache(int32_t Value);
    virtual int32_t GetCache();
    virtual ole::Variant GetValue(); // fails with cFunktionValueNichtImplementiert
    // Asked once per array of rows, while the recordset stays where it is until the array is
    // made. A field offers a column only for the values its GetValue answers as the column
    // holds them; this one offers none.
    virtual TCellReader CellReader() { return {}; }
    virtual void SetValue(const VARIANT& Value); // fails with cFunktionNichtImplementiert, no GErrors entry
    virtual void AfterUpdate() {}
    virtual void BeforeEdit() {}
    virtual void ClearCache() {}
    virtual ole::Variant GetChunk(int32_t Offset, int32_t Bytes); // fails here
    virtual void AppendChunk(const VARIANT& Data);                // fails here
    // The source of the errors the field reports ("TGFieldMS").
    virtual const char* ClassName() const { return "TGFieldQZ"; }

    // ---- Properties.
    const std::string& Name() const { return FName; }
    int32_t Type() const { return FType; }
    int32_t SubType() const { return FSubType; }
    const std::string& CoordSystemGUID() const { return FCoordSystemGUID; }
    bool IsNewGeomField() const { return FIsNewGeomField; }
    bool CanCache() const { return FCanCache; }
    void SetCanCache(bool Value) { FCanCache = Value; }
    const std::string& SQLWhere() const { return FSQLWhere; }
    void SetSQLWhere(const std::string& Value) { FSQLWhere = Value; }
    const std::string& PrimKeyList() const { return FPrimKeyList; }
    void SetPrimKeyList(const std::string& Value) { FPrimKeyList = Value; }
    int32_t SRID() const { return FSRID; }
    void SetSRID(int32_t Value) { FSRID = Value; }
    bool WriteZ() const { return FWriteZ; }
    void SetWriteZ(bool Value) { FWriteZ = Value; }
    bool WriteM() const { return FWriteM; }
    void SetWriteM(bool Value) { FWriteM = Value; }
    int32_t SinglePass() const { return FSinglePass; }
    void SetSinglePass(int32_t Value) { FSinglePass = Value; }
    void SetLitConv(ole::ComPtr<gdo::LiteralConversion> Value) { FLitConv = std::move(Value); }

protected:
    // Reports through the database's error routine, without roll-back.
    [[noreturn]] void RaiseError(const std::string& Description) const;
    // Makes this the stored geometry field GeomProp describes: its GDO type from the geometry
    // type (text a graphic geometry, anything else a spatial one), coordinate system, SRID,
    // Z, M, collections and tolerance.
    void DescribeGeometry(const TGeomProp& GeomProp);

    std::string FName;
    bool FAllowZeroLength;
    int32_t FAttributes;
    std::string FCoordSystemGUID;
    int32_t FSRID = -1;
    bool FWriteZ = false;
    bool FWriteM = false;
    bool FWriteColl = true;
    double FTolerance = 0.0;
    bool FDataUpdatable;
    std::string FDefaultValue;
    bool FRequired;
    int32_t FSize;
    std::string FSourceDatabase;
    std::string FSourceField;
    std::string FSourceTable;
    int32_t FSubType = 0;
    int32_t FType;
    ole::ComPtr<TEPSGFieldQZ> FEPs;
    ole::ComPtr<gdo::LiteralConversion> FLitConv;
    OwnerRef<TDatabaseOwner> FDatabase;
    OwnerRef<TRecordSetOwner> FRecordSet; // empty for table-definition and index fields
    OwnerRef<TGTableDefQZ> FTableDef;     // empty for recordset and index fields
    bool FCanCache = false;
    int32_t FSinglePass = -1;
    std::string FSQLWhere;
    std::string FPrimKeyList;
    bool FIsNewGeomField;

private:
    // A new geometry field of a table definition is created in the store once both its
    // coordinate system and its geometry type are known.
    void ApplyNewGeomFieldRule();

    bool FHasRecordSet;
    bool FHasTableDef;
};

class TGFieldIndex final : public TGFieldQZ {
public:
    // Required, with attributes 17.
    TGFieldIndex(TDatabaseOwner* Database, const TFieldBasicAtt& BasicAtt);

    // Both fail with cFunktionValueNichtImplementiert.
    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    const char* ClassName() const override { return "TGFieldIndex"; }
};

} // namespace qz
