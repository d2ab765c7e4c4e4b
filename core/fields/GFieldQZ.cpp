/*
 * Implements the GDO field object on top of plain members that the constructor copies from a
 * TFieldBasicAtt, with every COM accessor wrapped in ComBoundary under the class's ProgID. A field
 * may belong to a recordset, which holds its cache setting, and to a table definition. For a new
 * spatial field in a table definition, the coordinate system GUID and a positive subtype together
 * make the database create the column, once. The extended property set is made in the constructor
 * and handed out through GetExtension, as are the database's GErrors and the literal converter.
 * TGFieldIndex is a field without recordset or table definition.
 */
#include "core/fields/GFieldQZ.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/base/ExtendedPropertySetQZ.h"
#include "core/base/GdoArguments.h"
#include "core/base/RecordSetOwner.h"
#include "core/fields/GTableDefQZ.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/ole/values/Bstr.h"

namespace qz {

namespace {

// COM's true is VARIANT_TRUE (-1), not 1, so a plain cast of the bool would not do.
VARIANT_BOOL OleBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// Text and Memo fields allow zero length from the start. A SpatialGeometry field starts marked as
// new; DescribeGeometry or ApplyNewGeomFieldRule clears that mark. The source database name stays
// empty when no database is given.
TGFieldQZ::TGFieldQZ(TDatabaseOwner* Database, TRecordSetOwner* RecordSet, TGTableDefQZ* TableDef,
                     const TFieldBasicAtt& BasicAtt)
    : FName(BasicAtt.Name),
      FAllowZeroLength(BasicAtt.FieldType == gdo::GdoType::Text || BasicAtt.FieldType == gdo::GdoType::Memo),
      FAttributes(BasicAtt.FieldAttributes), FDataUpdatable(BasicAtt.FieldDataUpdatable),
      FDefaultValue(BasicAtt.FieldDefaultValue), FRequired(BasicAtt.FieldRequired), FSize(BasicAtt.FieldSize),
      FSourceDatabase(Database ? Database->Name() : std::string()), FSourceField(BasicAtt.SourceField),
      FSourceTable(BasicAtt.SourceTable), FType(BasicAtt.FieldType), FDatabase(Database),
      FRecordSet(RecordSet), FTableDef(TableDef),
      FIsNewGeomField(BasicAtt.FieldType == gdo::GdoType::SpatialGeometry),
      FHasRecordSet(RecordSet != nullptr), FHasTableDef(TableDef != nullptr) {
    // The property set keeps this field as its owner pointer; it is made once here and handed out
    // by GetExtension.
    FEPs = ole::MakeComObject<TEPSGFieldQZ>(this);
}

TGFieldQZ::~TGFieldQZ() {
    EndLifetime();
}

HRESULT TGFieldQZ::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

HRESULT TGFieldQZ::get_AllowZeroLength(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FAllowZeroLength); });
}

HRESULT TGFieldQZ::put_AllowZeroLength(VARIANT_BOOL value) {
    return ole::ComBoundary(kProgID, [&] { FAllowZeroLength = value != VARIANT_FALSE; });
}

HRESULT TGFieldQZ::get_Attributes(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FAttributes; });
}

HRESULT TGFieldQZ::put_Attributes(LONG value) {
    return ole::ComBoundary(kProgID, [&] { FAttributes = value; });
}

HRESULT TGFieldQZ::get_CollatingOrder(LONG* value) {
    // The collating order is the fixed value 1033, whatever the field holds.
    return ole::ComBoundary(kProgID, [&] { *value = 1033; });
}

HRESULT TGFieldQZ::get_DataUpdatable(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FDataUpdatable); });
}

HRESULT TGFieldQZ::get_DefaultValue(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FDefaultValue); });
}

HRESULT TGFieldQZ::put_DefaultValue(BSTR value) {
    return ole::ComBoundary(kProgID, [&] { FDefaultValue = ole::Utf8FromBstr(value); });
}

HRESULT TGFieldQZ::get_Name(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FName); });
}

HRESULT TGFieldQZ::put_Name(BSTR value) {
    return ole::ComBoundary(kProgID, [&] { FName = ole::Utf8FromBstr(value); });
}

HRESULT TGFieldQZ::get_Required(VARIANT_BOOL* value) {
    return ole::ComBoundary(kProgID, [&] { *value = OleBool(FRequired); });
}

HRESULT TGFieldQZ::put_Required(VARIANT_BOOL value) {
    return ole::ComBoundary(kProgID, [&] { FRequired = value != VARIANT_FALSE; });
}

HRESULT TGFieldQZ::get_Size(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FSize; });
}

HRESULT TGFieldQZ::put_Size(LONG value) {
    return ole::ComBoundary(kProgID, [&] { FSize = value; });
}

HRESULT TGFieldQZ::get_SourceDatabase(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FSourceDatabase); });
}

HRESULT TGFieldQZ::get_SourceField(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FSourceField); });
}

HRESULT TGFieldQZ::get_SourceTable(BSTR* value) {
    return ole::ComBoundary(kProgID, [&] { *value = ole::BstrFromUtf8(FSourceTable); });
}

HRESULT TGFieldQZ::get_Type(SHORT* value) {
    return ole::ComBoundary(kProgID, [&] { *value = static_cast<SHORT>(FType); });
}

HRESULT TGFieldQZ::put_Type(SHORT value) {
    return ole::ComBoundary(kProgID, [&] { FType = value; });
}

HRESULT TGFieldQZ::get_Value(VARIANT* value) {
    // The Variant from GetValue is detached into the out parameter, so the caller owns its
    // contents.
    return ole::ComBoundary(kProgID, [&] { *value = GetValue().Detach(); });
}

HRESULT TGFieldQZ::put_Value(VARIANT value) {
    return ole::ComBoundary(kProgID, [&] { SetValue(value); });
}

HRESULT TGFieldQZ::raw_AppendChunk(VARIANT data) {
    return ole::ComBoundary(kProgID, [&] { AppendChunk(data); });
}

HRESULT TGFieldQZ::get_FieldSize(LONG* value) {
    // FieldSize and Size both answer FSize.
    return ole::ComBoundary(kProgID, [&] { *value = FSize; });
}

HRESULT TGFieldQZ::raw_GetChunk(LONG offset, LONG bytes, VARIANT* data) {
    return ole::ComBoundary(kProgID, [&] { *data = GetChunk(offset, bytes).Detach(); });
}

HRESULT TGFieldQZ::get_CoordSystemGUID(VARIANT* value) {
    // An empty GUID reads as Null, as the CSGUID property of the extended property set does.
    return ole::ComBoundary(kProgID, [&] {
        *value =
            (FCoordSystemGUID.empty() ? ole::Variant::Null() : ole::Variant::FromString(FCoordSystemGUID))
                .Detach();
    });
}

HRESULT TGFieldQZ::put_CoordSystemGUID(VARIANT value) {
    return ole::ComBoundary(kProgID, [&] {
        // Null, as the reader answers for none, clears it.
        FCoordSystemGUID = VarIstLeer(HoleVarDaten(value)) ? std::string() : VarAlsText(value);
        // The GUID and the subtype can be set in either order: whichever put comes second
        // satisfies ApplyNewGeomFieldRule, and the column is created then.
        ApplyNewGeomFieldRule();
    });
}

HRESULT TGFieldQZ::get_SubType(LONG* value) {
    return ole::ComBoundary(kProgID, [&] { *value = FSubType; });
}

HRESULT TGFieldQZ::put_SubType(LONG value) {
    return ole::ComBoundary(kProgID, [&] {
        FSubType = value;
        ApplyNewGeomFieldRule();
    });
}

HRESULT TGFieldQZ::raw_GetExtension(BSTR name, IDispatch** value) {
    return ole::ComBoundary(
        kProgID,
        [&]() -> HRESULT {
            *value = nullptr;
            const std::string extension = ole::Utf8FromBstr(name);
            // DefaultValueLiteralConversion is only served when a literal converter is set;
            // otherwise the name falls through to E_NOTIMPL.
            if (extension == "ExtendedPropertySet") {
                *value = ole::ComPtr<IDispatch>(FEPs).Detach();
            } else if (extension == "Errors") {
                *value = FDatabase->GErrors().Detach();
            } else if (extension == "SQLLiteralConversion") {
                *value = ole::ComPtr(FLitConv).Detach();
            } else if (extension == "DefaultValueLiteralConversion" && FLitConv) {
                *value = ole::ComPtr(FLitConv).Detach();
            } else {
                // An unknown extension name answers E_NOTIMPL and throws nothing.
                return E_NOTIMPL;
            }
            return S_OK;
        },
        E_FAIL);
}

HRESULT TGFieldQZ::raw_AfterUpdate() {
    return ole::ComBoundary(kProgID, [&] { AfterUpdate(); });
}

HRESULT TGFieldQZ::raw_BeforeEdit() {
    return ole::ComBoundary(kProgID, [&] { BeforeEdit(); });
}

HRESULT TGFieldQZ::raw_ClearCache() {
    return ole::ComBoundary(kProgID, [&] { ClearCache(); });
}

// The cache lives in the recordset, not in the field. Without a recordset, a write is ignored and
// GetCache reads 0.
void TGFieldQZ::SetCache(int32_t Value) {
    if (FHasRecordSet) FRecordSet->SetCache(Value);
}

int32_t TGFieldQZ::GetCache() {
    return FHasRecordSet ? FRecordSet->Cache() : 0;
}

ole::Variant TGFieldQZ::GetValue() {
    RaiseError(cFunktionValueNichtImplementiert);
}

void TGFieldQZ::SetValue(const VARIANT&) {
    throw Exception(cFunktionNichtImplementiert);
}

ole::Variant TGFieldQZ::GetChunk(int32_t, int32_t) {
    RaiseError(cFunktionGetChunkNichtImplementiert);
}

void TGFieldQZ::AppendChunk(const VARIANT&) {
    RaiseError(cFunktionAppendChunkNichtImplementiert);
}

// A GraphicsText subtype makes the field a GraphicGeometry; any other subtype makes it a
// SpatialGeometry. Clearing the new-field mark means that ApplyNewGeomFieldRule never creates a
// column that has already been described.
void TGFieldQZ::DescribeGeometry(const TGeomProp& GeomProp) {
    FSubType = GeomProp.GeomTyp;
    FType = FSubType == GDOGeometryType::GraphicsText ? gdo::GdoType::GraphicGeometry
                                                      : gdo::GdoType::SpatialGeometry;
    FCoordSystemGUID = GeomProp.GUID;
    FSRID = GeomProp.SRID;
    FWriteZ = GeomProp.WriteZ;
    FWriteM = GeomProp.WriteM;
    FWriteColl = GeomProp.WriteColl;
    FTolerance = GeomProp.Tolerance;
    FIsNewGeomField = false;
}

// Every field error goes through the database with number -1, the given description and the class
// name as its source.
void TGFieldQZ::RaiseError(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), false);
}

// Creates the column only when all four hold: a table definition, a non-empty GUID, a subtype
// above 0 and the new-field mark. The mark is then cleared. Example: a new SpatialGeometry field
// is given SubType 3, and nothing happens because the GUID is empty. Once CoordSystemGUID is set,
// CreateField runs, and later puts do nothing.
void TGFieldQZ::ApplyNewGeomFieldRule() {
    if (!FHasTableDef || FCoordSystemGUID.empty() || FSubType <= 0 || !FIsNewGeomField) return;
    FDatabase->CreateField(*FTableDef, *this);
    FIsNewGeomField = false;
}

// An index field has no recordset or table definition. Its cache therefore reads 0, and
// ApplyNewGeomFieldRule never creates a column for it.
TGFieldIndex::TGFieldIndex(TDatabaseOwner* Database, const TFieldBasicAtt& BasicAtt)
    : TGFieldQZ(Database, nullptr, nullptr, BasicAtt) {
    // An index field is always required, and its attributes are set to 17 whatever BasicAtt
    // carried.
    FRequired = true;
    FAttributes = 17;
}

ole::Variant TGFieldIndex::GetValue() {
    RaiseError(cFunktionValueNichtImplementiert);
}

// Writing a value reports through the database, as reading does; the base SetValue instead throws
// an Exception directly.
void TGFieldIndex::SetValue(const VARIANT&) {
    RaiseError(cFunktionValueNichtImplementiert);
}

} // namespace qz
