#include "backends/geopackage/GFieldGP.h"

#include "core/GDatabaseQZ.h"
#include "core/GFieldVT.h"
#include "core/GRecordSetDAC.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"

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
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FGPFieldIndex(GPFieldIndex) {}

TGRecordSetDAC* TGFieldGP::GPRecordSet() const {
    return dynamic_cast<TGRecordSetDAC*>(FRecordSet.Get());
}

dac::Field* TGFieldGP::Column() const {
    TGRecordSetDAC* rs = GPRecordSet();
    dac::Query* q = rs ? rs->Query() : nullptr;
    if (!q || FGPFieldIndex < 0 || static_cast<std::size_t>(FGPFieldIndex) >= q->FieldCount()) return nullptr;
    return &q->Fields(static_cast<std::size_t>(FGPFieldIndex));
}

ole::Variant TGFieldGP::GetValue() {
    if (!GPRecordSet()) return TGFieldQZ::GetValue();
    try {
        const dac::Field* column = Column();
        if (!column || column->IsNull()) return ole::Variant::Null();
        switch (FType) {
        case gdo::GdoType::Boolean: return ole::Variant::FromBool(column->AsBoolean());
        case gdo::GdoType::Byte: return IntAlsVarByte(column->AsInteger());
        case gdo::GdoType::Integer: return IntAlsVarSmallInt(column->AsInteger());
        case gdo::GdoType::Currency: return Changed(column->Value(), VT_CY);
        case gdo::GdoType::Single: return Changed(column->Value(), VT_R4);
        case gdo::GdoType::Text:
        case gdo::GdoType::Memo: return ole::Variant::FromString(column->AsString());
        default: return column->Value();
        }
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
