#include "backends/geopackage/GFieldGP.h"

#include "core/GDatabaseQZ.h"
#include "core/GFieldVT.h"
#include "core/GRecordSetDAC.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/DbValue.h"
#include "platform/dac/FieldKind.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"

#include <climits>
#include <cstdint>

namespace qz {

namespace {

ole::Variant Changed(const ole::Variant& value, VARTYPE vt) {
    ole::Variant out;
    if (FAILED(VariantChangeType(&out, &value, 0, vt)))
        throw EVariantError("Ungültige Variant-Typumwandlung", DISP_E_TYPEMISMATCH);
    return out;
}

} // namespace

TGFieldGP::TGFieldGP(TGDatabaseQZ* Database, int32_t GPFieldIndex, const TFieldBasicAtt& BasicAtt,
                     TGTableDefQZ* TableDef, TRecordSetOwner* RecordSet)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FGPFieldIndex(GPFieldIndex),
      FDACRecordSet(dynamic_cast<TGRecordSetDAC*>(RecordSet)) {}

TGRecordSetDAC* TGFieldGP::GPRecordSet() const {
    FRecordSet.Get(); // fails once the recordset is gone
    return FDACRecordSet;
}

dac::Field* TGFieldGP::Column() const {
    return ColumnOf(GPRecordSet());
}

dac::Field* TGFieldGP::ColumnOf(TGRecordSetDAC* rs) const {
    dac::Query* q = rs ? rs->Query() : nullptr;
    if (!q || FGPFieldIndex < 0 || static_cast<std::size_t>(FGPFieldIndex) >= q->FieldCount()) return nullptr;
    return &q->Fields(static_cast<std::size_t>(FGPFieldIndex));
}

ole::Variant TGFieldGP::GetValue() {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::GetValue();
    try {
        const dac::Field* column = ColumnOf(rs);
        if (!column) return ole::Variant::Null();
        // The value where the row holds it: text and bytes go into the Variant with no other copy.
        const dac::CellView stored = column->View();
        if (stored.type == dac::DbValue::Type::Null) return ole::Variant::Null();
        switch (FType) {
        case gdo::GdoType::Boolean: return ole::Variant::FromBool(column->AsBoolean());
        case gdo::GdoType::Byte: return IntAlsVarByte(column->AsInteger());
        case gdo::GdoType::Integer: return IntAlsVarSmallInt(column->AsInteger());
        case gdo::GdoType::Currency: return Changed(column->Value(), VT_CY);
        case gdo::GdoType::Single: return Changed(column->Value(), VT_R4);
        case gdo::GdoType::Text:
        case gdo::GdoType::Memo:
            if (stored.type == dac::DbValue::Type::Text || stored.type == dac::DbValue::Type::Bytes)
                return ole::Variant::FromString(stored.s);
            return ole::Variant::FromString(column->AsString());
        default: break;
        }
        // The usual link and key field: a column read as a 32-bit integer holding a value that
        // fits, handed over as the conversion of the stored 64-bit value would hand it.
        const dac::FieldKind kind = column->Def().kind;
        if (stored.type == dac::DbValue::Type::Int && dac::FieldKindVarType(kind) == VT_I4 &&
            stored.i >= INT32_MIN && stored.i <= INT32_MAX)
            return ole::Variant::FromI4(static_cast<int32_t>(stored.i));
        return dac::ValueToVariant(stored, kind);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void TGFieldGP::SetValue(const VARIANT& Value) {
    TGRecordSetDAC* rs = GPRecordSet();
    if (!rs) return TGFieldQZ::SetValue(Value);
    try {
        rs->CheckEdit();
        if (!FDataUpdatable) return;
        if (dac::Field* column = Column()) column->SetValue(Value);
    } catch (const std::exception& e) {
        rs->SetLastEditError(e.what());
    }
}

ole::Variant TGFieldGP::GetChunk(int32_t, int32_t) {
    Report(cGetChunkNotImplemented);
}

void TGFieldGP::AppendChunk(const VARIANT&) {
    Report(cAppendChunkNotImplemented);
}

void TGFieldGP::Report(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

} // namespace qz
