/*
 * Binds the temporal edit operations to the database owner given at construction: each override
 * calls the FDatabase method of the same name. Two differ. CreateQuery always asks for a fetch-all
 * query, whatever its argument. InsertModificationLogOV supplies this object's name, key field and
 * current key value itself.
 */
#include "core/temporal/OrvadaEditGDO.h"

#include "core/base/DatabaseOwner.h"
#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"

namespace qz {

TOrvadaEditGDO::TOrvadaEditGDO(TDatabaseOwner* Database, TGRecordSetDAC* RecordSet, std::string aFeatureName,
                               dac::DataSet* SourceQuery, std::string KeyFieldName, std::string Kennung,
                               std::string Schema)
    : TOrvadaEdit(Database, RecordSet, std::move(aFeatureName), SourceQuery, std::move(KeyFieldName),
                  std::move(Kennung), std::move(Schema)) {
    // Called in the constructor body, so overrides reached from InitMerge resolve to this class's
    // versions and use FDatabase.
    InitMerge();
}

std::unique_ptr<dac::Query> TOrvadaEditGDO::CreateQuery(bool) {
    return FDatabase->CreateQuery(true);
}

std::unique_ptr<dac::SqlCommand> TOrvadaEditGDO::CreateSQL() {
    return FDatabase->CreateSQL();
}

std::string TOrvadaEditGDO::DateToSQLStr(rtl::TDateTime Date) {
    return FDatabase->DateToSQLStr(Date);
}

void TOrvadaEditGDO::ExecSQL(const std::string& SQL) {
    FDatabase->ExecSQL(SQL);
}

void TOrvadaEditGDO::InsertModificationLogOV(const std::string& Typ) {
    FDatabase->InsertModificationLogOV(Name(), FKeyFieldName, Typ, CurrentKeyValue());
}

void TOrvadaEditGDO::GetMetadata() {
    // These are zeroed first, so a value the database leaves unset reaches SetContext as zero or
    // empty rather than indeterminate.
    rtl::TDateTime von = 0, geomVon = 0, bis = 0;
    std::string vonAZ, bisAZ;
    int32_t projekt = 0;
    FDatabase->GetMetadata(von, geomVon, bis, vonAZ, bisAZ, projekt);
    // Unlike the client, the project read here is passed on too.
    SetContext(von, geomVon, bis, std::move(vonAZ), std::move(bisAZ), projekt);
}

bool TOrvadaEditGDO::NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                                  int32_t& NextNumber) {
    return FDatabase->NextAutoIncr(TableName, FieldName, NextNumber);
}

std::string TOrvadaEditGDO::SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) {
    return FDatabase->SQLNextAutoIncr(TableName, FieldName);
}

std::string TOrvadaEditGDO::GetOrvada_Kennung(const std::string& TableName) {
    return FDatabase->GetOrvada_Kennung(TableName);
}

std::string TOrvadaEditGDO::GetPrimKeyFieldName(const std::string& TableName) {
    return FDatabase->GetPrimKeyFieldName(TableName);
}

} // namespace qz
