/*
 * A field of a virtual-table recordset that reads and writes one column of the recordset's current
 * memory table. The column is looked up by FVTFieldIndex on every access. Errors go through Report
 * to the database's RaiseError under the class name.
 */
#include "core/recordsets/GFieldVT.h"

#include "core/base/CompanionObjects.h"
#include "core/base/DatabaseOwner.h"
#include "core/fields/GDOFieldTypes.h"
#include "core/recordsets/GRecordSetVT.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/MemoryTable.h"
#include "platform/gdo/GdoTypes.h"

namespace qz {

TGFieldVT::TGFieldVT(TDatabaseOwner* Database, int32_t VTFieldIndex, const TFieldBasicAtt& BasicAtt,
                     TGTableDefQZ* TableDef, TGRecordSetVT* RecordSet)
    : TGFieldQZ(Database, RecordSet, TableDef, BasicAtt), FVTFieldIndex(VTFieldIndex),
      FVTRecordSet(RecordSet) {}

// Creation on its own is answered by RefuseCreateAlone with kProgID.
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
        // The memory table keeps what it was given: a Boolean or a whole number is read
        // through the column's own reading first.
        dac::CellView cell;
        // Int is set first for the Boolean and whole-number cases. The default case replaces the
        // whole cell with the column's view, type included.
        cell.type = dac::DbValue::Type::Int;
        switch (FType) {
        case gdo::GdoType::Boolean: cell.i = column.AsBoolean() ? 1 : 0; break;
        case gdo::GdoType::Byte:
        case gdo::GdoType::Integer: cell.i = column.AsInteger(); break;
        default: cell = column.View(); break;
        }
        return GdoTypedValue(cell, column.DataType(), FType);
    } catch (const std::exception& e) {
        Report(e.what());
    }
}

void TGFieldVT::SetValue(const VARIANT& Value) {
    try {
        dac::Field& column = Column();
        // When the data is not updatable, only a null cell takes a value; any other cell keeps its
        // value without an error.
        if (!FDataUpdatable && !column.IsNull()) return;
        // HoleVarDaten turns the VARIANT into the value the column stores.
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

// Passes error code -1 and true to RaiseError, with the class name as source.
void TGFieldVT::Report(const std::string& Description) const {
    FDatabase->RaiseError(-1, Description, ClassName(), true);
}

} // namespace qz
