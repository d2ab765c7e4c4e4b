/*
 * Reads and writes Access field values through the columns of the owning ADO recordset. Column
 * finds that column from the field's stored position and checks that the recordset is an open
 * TGRecordSetADO. Attribute fields turn decimal values into Long or Double and Byte values into
 * bytes, and reword conversion failures; geometry fields pass blobs through unchanged. A field
 * built for a table definition has no recordset and uses the base class for its value.
 */
#include "backends/access/GFieldADO.h"

#include "backends/access/GRecordSetADO.h"
#include "core/base/RecordSetOwner.h"
#include "core/database/GDatabaseQZ.h"
#include "core/fields/TypedText.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/Field.h"
#include "platform/ado/Recordset.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/Exception.h"

namespace qz {

namespace {

bool IsDecimalType(ado::DataTypeEnum Type) {
    return Type == ado::adDecimal || Type == ado::adNumeric || Type == ado::adVarNumeric;
}

bool IsEmptyValue(const VARIANT& v) {
    return v.vt == VT_EMPTY || v.vt == VT_NULL || v.vt == VT_ERROR;
}

// Throws through OleCheck when the value cannot be converted to Type.
ole::Variant Changed(const VARIANT& Value, VARTYPE Type) {
    ole::Variant out;
    ole::OleCheck(VariantChangeType(&out, &Value, 0, Type));
    return out;
}

} // namespace

TGFieldADO::TGFieldADO(TGDatabaseQZ* Database, TRecordSetOwner* RecordSet, TGTableDefQZ* TableDef,
                       const TFieldBasicAtt& BasicAtt, int32_t ADOFieldIndex)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FADOFieldIndex(ADOFieldIndex),
      FHasADORecordSet(RecordSet != nullptr) {}

ado::Field& TGFieldADO::Column() const {
    // Any owner that is not a TGRecordSetADO, or none, is refused as not implemented.
    auto* rs = dynamic_cast<TGRecordSetADO*>(FRecordSet.Get());
    if (!rs) RaiseError(cFunktionValueNichtImplementiert);
    rs->CheckNotClosed();
    ado::Recordset* ado = rs->RecordSet();
    // Position must lie in [0, Count); a recordset whose columns no longer reach it counts as
    // closed.
    if (!ado || FADOFieldIndex < 0 || FADOFieldIndex >= ado->Fields().Count())
        RaiseError(cRecordSetGeschlossen);
    return ado->Fields().Item(FADOFieldIndex);
}

ole::Variant TGFieldADO::GetValue() {
    if (!FHasADORecordSet) return TGFieldQZ::GetValue();
    ado::Field& column = Column();
    try {
        // Known from the column's type rather than from the first value read: a first row
        // holding Null must not let later rows' decimals through unconverted.
        if (FIsDec == 0) FIsDec = IsDecimalType(column.Type()) ? 1 : -1;
        const ole::Variant value = column.Value();
        if (IsEmptyValue(value)) return ole::Variant::Null();
        // Example: 12.7 from a decimal column is converted to VT_R8 12.7 for a Double field and to
        // VT_I4 for a Long field; a VT_DECIMAL from any other column is converted the same way.
        if (FIsDec == 1 || value.vt == VT_DECIMAL)
            return Changed(value, FType == gdo::GdoType::Long ? VT_I4 : VT_R8);
        if (FType == gdo::GdoType::Byte) return Changed(value, VT_UI1);
        return value;
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

void TGFieldADO::SetValue(const VARIANT& Value) {
    if (!FHasADORecordSet) return TGFieldQZ::SetValue(Value);
    // A field that is not updatable returns without writing and without an error.
    if (!FDataUpdatable) return;
    ado::Field& column = Column();
    try {
        column.SetValue(Value);
    } catch (const ado::EAdoError& e) {
        // A value that does not fit the column is worded as the other back ends word it; a
        // refusal of the write itself (a column that cannot be updated) keeps its own words.
        RaiseError(e.ErrorCode() == ado::errc::DataConversion
                       ? TypedTextRefused(FName, FType, Value, e.what())
                       : std::string(e.what()));
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

ole::Variant TGFieldADO::GetChunk(int32_t, int32_t Bytes) {
    ado::Field& column = Column();
    try {
        // The stream position is kept by the ADO field, so repeated calls read on in order.
        return column.GetChunk(Bytes);
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

void TGFieldADO::AppendChunk(const VARIANT& Data) {
    ado::Field& column = Column();
    try {
        column.AppendChunk(Data);
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

TGFieldADOGeom::TGFieldADOGeom(TGDatabaseQZ* Database, TRecordSetOwner* RecordSet, TGTableDefQZ* TableDef,
                               const TFieldBasicAtt& BasicAtt, int32_t GeometryType, const std::string& GUID,
                               int32_t ADOFieldIndex)
    : TGFieldADO(Database, RecordSet, TableDef, BasicAtt, ADOFieldIndex) {
    FSubType = GeometryType;
    // Any geometry type other than 5 gives a spatial field, unknown values included.
    FType = GeometryType == 5 ? gdo::GdoType::GraphicGeometry : gdo::GdoType::SpatialGeometry;
    FCoordSystemGUID = GUID;
}

ole::Variant TGFieldADOGeom::GetValue() {
    if (!FHasADORecordSet) return TGFieldQZ::GetValue();
    ado::Field& column = Column();
    try {
        return column.Value();
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

void TGFieldADOGeom::SetValue(const VARIANT& Value) {
    if (!FHasADORecordSet) return TGFieldQZ::SetValue(Value);
    ado::Field& column = Column();
    try {
        column.SetValue(Value);
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

} // namespace qz
