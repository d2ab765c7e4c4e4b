/*
 * Opens the test recordset over a temporal view and implements its fields. Open builds the view
 * query and a one-row refresh statement on the primary key, then the bookmark cache and the
 * temporal edit object, and only then opens the query and adds one field per column. Fields read
 * from the edit object's row while it holds one, otherwise from the query's column. They write
 * into the edit object's attribute or geometry row and raise its matching update flag, or straight
 * into the query when there is no edit object.
 */
#include "tests/core/orvadaedit/OrvadaRecordSet.h"

#include "core/temporal/OrvadaEdit.h"
#include "platform/dac/Query.h"
#include "tests/core/orvadaedit/OrvadaServer.h"
#include "tests/support/QueryFields.h"

#include <exception>
#include <memory>

namespace qz::test {

TOrvadaTestRecordSet::TOrvadaTestRecordSet(TOrvadaTestDatabase* Database, const std::string& View)
    : TGRecordSetDAC(Database, View) {
    FSourceTable = View;
    FSQL = "SELECT * FROM " + View + " ORDER BY ID";
}

void TOrvadaTestRecordSet::Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                                const VARIANT&) {
    TGDatabaseQZ& db = Db();
    try {
        FQuery = db.CreateQuery(true);
        FQuery->SQL().SetText(FSQL);
        FKeyFieldName = db.GetPrimKeyFieldName(FSourceTable);
        FQuery->SetKeyFields(FKeyFieldName);
        // For a key named GDO_GID this reads back one row with WHERE GDO_GID = :GDO_GID.
        FQuery->SQLRefresh().SetText("SELECT * FROM " + FSourceTable + " WHERE " + FKeyFieldName +
                                     " = :" + FKeyFieldName);
        FGeomFieldName = "GEOMETRIE";
        FFieldSQL = "*";
        FBkmCache = std::make_unique<TBookmarkCacheDAC>(*FQuery);
        InitOrvadaEdit(FFieldSQL, "");
        FQuery->Open();
        // Taken right after opening: rows inserted later are numbered from MaxRecNo + 1 on.
        FMaxRecNo = static_cast<int32_t>(FQuery->RecordCount());
        AppendQueryFields(*FQuery, FSourceTable, *FFields,
                          [&](const TFieldBasicAtt& att, std::size_t column) {
                              // Only the column named GEOMETRIE is flagged as geometry.
                              return ole::MakeComObject<TOrvadaTestField>(&db, this, att, column,
                                                                          att.Name == FGeomFieldName);
                          });
    } catch (const std::exception& e) {
        // Any failure while opening is raised as the database's error under this class's name.
        db.RaiseError(-1, e.what(), ClassName(), false);
    }
}

TOrvadaTestField::TOrvadaTestField(TGDatabaseQZ* Database, TOrvadaTestRecordSet* RecordSet,
                                   const TFieldBasicAtt& BasicAtt, std::size_t Column, bool Geometry)
    : TGFieldQZ(Database, RecordSet, nullptr, BasicAtt), recordSet_(RecordSet), column_(Column),
      geometry_(Geometry) {}

ole::Variant TOrvadaTestField::GetValue() {
    const dac::Field* f = nullptr;
    // A nonzero State means the edit object holds a row; a name it lacks reads as Null.
    if (TOrvadaEdit* edit = recordSet_->OrvadaEdit(); edit && edit->State() != 0)
        f = edit->FieldByName(FName);
    else
        f = &recordSet_->Query()->Fields(column_);
    return f ? f->Value() : ole::Variant::Null();
}

void TOrvadaTestField::SetValue(const VARIANT& Value) {
    try {
        recordSet_->CheckEdit();
        TOrvadaEdit* edit = recordSet_->OrvadaEdit();
        if (!edit) {
            recordSet_->Query()->Fields(column_).SetValue(Value);
            return;
        }
        // Without a geometry row the value is dropped and no update flag is set.
        if (geometry_) {
            if (dac::Query* geoms = edit->QueryGeom()) {
                geoms->FieldByName(FName).SetValue(Value);
                edit->SetGeomUpdate(true);
            }
            return;
        }
        // A name missing from the attribute row is ignored, leaving the update flag as it was.
        if (dac::Field* target = edit->FieldByNameForAttEdit(FName)) {
            target->SetValue(Value);
            edit->SetAttUpdate(true);
        }
    } catch (const std::exception& e) {
        // As the back ends' fields: the failure is kept and reported by Update.
        recordSet_->SetLastEditError(e.what());
    }
}

} // namespace qz::test
