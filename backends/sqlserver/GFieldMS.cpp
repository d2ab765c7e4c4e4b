/*
 * Reads and writes one attribute column of a SQL Server recordset. GetValue and SetValue both go
 * through the owning TGRecordSetDAC: ReadColumn or WriteColumn choose between the temporal edit
 * object's column and the query's column at FMSFieldIndex. The typed helpers then convert the
 * value. Chunk access always raises through the database's error routine with roll-back.
 */
#include "backends/sqlserver/GFieldMS.h"

#include "core/database/GDatabaseQZ.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/fields/TypedText.h"
#include "core/recordsets/GRecordSetDAC.h"
#include "core/temporal/OrvadaEdit.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/Field.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"

#include <exception>

namespace qz {

namespace T = gdo::GdoType;

TGFieldMS::TGFieldMS(TGDatabaseQZ* Database, int32_t MSFieldIndex, const TFieldBasicAtt& BasicAtt,
                     TGRecordSetDAC* RecordSet)
    : TGFieldQZ(Database, RecordSet, nullptr, BasicAtt), FMSFieldIndex(MSFieldIndex) {}

TGRecordSetDAC& TGFieldMS::RecordSet() const {
    // FRecordSet is held as the base owner type; the cast relies on the constructor having been
    // given a TGRecordSetDAC.
    return static_cast<TGRecordSetDAC&>(*FRecordSet);
}

dac::Field* TGFieldMS::Column() const {
    TGRecordSetDAC& rs = RecordSet();
    return ReadColumn(rs.OrvadaEdit(), rs.Query(), FName, FMSFieldIndex);
}

ole::Variant TGFieldMS::GetValue() {
    return GdoColumnValue(Column(), FType);
}

void TGFieldMS::SetValue(const VARIANT& Value) {
    try {
        TGRecordSetDAC& rs = RecordSet();
        // CheckEdit comes before the updatable check, so its failure is reported even for a field
        // that is not updatable.
        rs.CheckEdit();
        if (!FDataUpdatable) return;
        TOrvadaEdit* edit = rs.OrvadaEdit();
        dac::Field* target = WriteColumn(edit, rs.Query(), FName, FMSFieldIndex);
        if (!target) return;
        SetTypedValue(*target, Value, FName, FType);
        // The edit object's attribute row is flagged as changed only after the value was set.
        if (edit) edit->SetAttUpdate(true);
    } catch (const std::exception& e) {
        // The exception is not rethrown. Its message is stored on the recordset if that still
        // exists, and the write is dropped.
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
