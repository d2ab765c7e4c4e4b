#include "core/recordsets/GFieldVT.h"

#include "core/database/CompanionObjects.h"
#include "core/database/DatabaseOwner.h"
#include "core/recordsets/GRecordSetVT.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/MemoryTable.h"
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

TGFieldVT::TGFieldVT(TDatabaseOwner* Database, int32_t VTFieldIndex, const TFieldBasicAtt& BasicAtt,
                     TGTableDefQZ* TableDef, TGRecordSetVT* RecordSet)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FVTFieldIndex(VTFieldIndex),
      FVTRecordSet(RecordSet) {}

HRESULT TGFieldVT::CreateAlone(REFIID, void** ppv) {
    return RefuseCreateAlone(kProgID, ppv);
}

dac::Field& TGFieldVT::Column() const {
    return FVTRecordSet->CurrentTable().Fields(static_cast<std::size_t>(FVTFieldIndex));
}

ole::Variant TGFieldVT::GetValue() {
    try {
        const dac::Field& column = Column();
        if (column.IsNull()) return ole::Variant::Null();
        switch (FType) {
        case gdo::GdoType::Boolean: return ole::Variant::FromBool(column.AsBoolean());
        case gdo::GdoType::Byte: return IntAlsVarByte(column.AsInteger());
        case gdo::GdoType::Integer: return IntAlsVarSmallInt(column.AsInteger());
        case gdo::GdoType::Currency: return Changed(column.Value(), VT_CY);
        case gdo::GdoType::Single: return Changed(column.Value(), VT_R4);
        default: return column.Value();
        }
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void TGFieldVT::SetValue(const VARIANT& Value) {
    try {
        dac::Field& column = Column();
        if (!FDataUpdatable && !column.IsNull()) return;
        column.SetValue(HoleVarDaten(Value));
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

ole::Variant TGFieldVT::GetChunk(int32_t, int32_t) {
    Report(cGetChunkNotImplemented);
}

void TGFieldVT::AppendChunk(const VARIANT&) {
    Report(cAppendChunkNotImplemented);
}

void TGFieldVT::Report(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

} // namespace qz
