#include "backends/sqlserver/GFieldMS.h"

#include "core/database/GDatabaseQZ.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/temporal/OrvadaEdit.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Field.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"

#include <cmath>
#include <exception>

namespace qz {

namespace T = gdo::GdoType;

TGFieldMS::TGFieldMS(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TFieldBasicAtt& BasicAtt,
                     TGRecordSetDAC* RecordSet)
    : TGFieldQZ(Database, RecordSet, nullptr, BasicAtt), FMSFieldIndex(MSFieldIndex) {}

TGRecordSetDAC& TGFieldMS::RecordSet() const {
    return static_cast<TGRecordSetDAC&>(*FRecordSet);
}

dac::Field* TGFieldMS::Column() const {
    TGRecordSetDAC& rs = RecordSet();
    if (TOrvadaEdit* edit = rs.OrvadaEdit(); edit && edit->State() != 0) return edit->FieldByName(FName);
    dac::Query* q = rs.Query();
    if (!q || FMSFieldIndex < 0 || static_cast<std::size_t>(FMSFieldIndex) >= q->FieldCount()) return nullptr;
    return &q->Fields(static_cast<std::size_t>(FMSFieldIndex));
}

ole::Variant TGFieldMS::GetValue() {
    const dac::Field* column = Column();
    if (!column || column->IsNull()) return ole::Variant::Null();
    switch (FType) {
    case T::Boolean: return ole::Variant::FromBool(column->AsInteger() != 0);
    case T::Byte: return IntAlsVarByte(column->AsInteger());
    case T::Integer: return IntAlsVarSmallInt(column->AsInteger());
    case T::Currency: {
        ole::Variant v;
        v.vt = VT_CY;
        v.cyVal.int64 = static_cast<LONGLONG>(std::llround(column->AsFloat() * 10000.0));
        return v;
    }
    case T::Single: {
        ole::Variant v;
        v.vt = VT_R4;
        v.fltVal = static_cast<float>(column->AsFloat());
        return v;
    }
    default: return column->Value();
    }
}

void TGFieldMS::SetValue(const VARIANT& Value) {
    try {
        TGRecordSetDAC& rs = RecordSet();
        rs.CheckEdit();
        if (!FDataUpdatable) return;
        TOrvadaEdit* edit = rs.OrvadaEdit();
        dac::Field* target = nullptr;
        if (edit)
            target = edit->FieldByNameForAttEdit(FName);
        else if (dac::Query* q = rs.Query();
                 q && FMSFieldIndex >= 0 && static_cast<std::size_t>(FMSFieldIndex) < q->FieldCount())
            target = &q->Fields(static_cast<std::size_t>(FMSFieldIndex));
        if (!target) return;
        target->SetValue(Value);
        if (edit) edit->SetAttUpdate(true);
    } catch (const std::exception& e) {
        if (TRecordSetOwner* owner = FRecordSet.Find())
            static_cast<TGRecordSetDAC*>(owner)->SetLastEditError(e.what());
    }
}

ole::Variant TGFieldMS::GetChunk(int32_t, int32_t) {
    RaiseErrorRollback(cGetChunkNotImplemented);
}

void TGFieldMS::AppendChunk(const VARIANT&) {
    RaiseErrorRollback(cAppendChunkNotImplemented);
}

void TGFieldMS::RaiseErrorRollback(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

} // namespace qz
