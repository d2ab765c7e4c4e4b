/*
 * Wraps a master edit object and forwards each database operation of the temporal edit to it. A
 * merged table therefore uses the master's queries, SQL execution, date formatting, numbering and
 * logging. Only GetMetadata adds work: it lets the master refresh first and then copies the
 * master's context into this object. The master is held by a plain pointer and is not owned, so it
 * must outlive the client.
 */
#include "core/temporal/OrvadaEditClient.h"

#include "platform/dac/Query.h"
#include "platform/dac/SqlCommand.h"

namespace qz {

TOrvadaEditClient::TOrvadaEditClient(TDatabaseOwner* Database, TGRecordSetDAC* RecordSet,
                                     std::string aFeatureName, dac::DataSet* SourceQuery,
                                     std::string KeyFieldName, std::string Kennung, std::string Schema,
                                     TOrvadaEdit* Master)
    : TOrvadaEdit(Database, RecordSet, std::move(aFeatureName), SourceQuery, std::move(KeyFieldName),
                  std::move(Kennung), std::move(Schema)),
      FMaster(Master) {
    // Runs in the constructor body, after FMaster is initialised, so any override called from here
    // already reaches the master.
    InitMerge();
}

std::unique_ptr<dac::Query> TOrvadaEditClient::CreateQuery(bool FetchAll) {
    return FMaster->CreateQuery(FetchAll);
}

std::unique_ptr<dac::SqlCommand> TOrvadaEditClient::CreateSQL() {
    return FMaster->CreateSQL();
}

std::string TOrvadaEditClient::DateToSQLStr(rtl::TDateTime Date) {
    return FMaster->DateToSQLStr(Date);
}

void TOrvadaEditClient::ExecSQL(const std::string& SQL) {
    FMaster->ExecSQL(SQL);
}

void TOrvadaEditClient::InsertModificationLogOV(const std::string& Typ) {
    FMaster->InsertModificationLogOV(Typ);
}

void TOrvadaEditClient::GetMetadata() {
    // The master reads first so that the dates and file numbers copied next are current; the
    // project passed on stays this object's own.
    FMaster->GetMetadata();
    SetContext(FMaster->Von_Datum(), FMaster->GeomVon_Datum(), FMaster->Bis_Datum(), FMaster->Von_AZ(),
               FMaster->Bis_AZ(), Projekt());
}

bool TOrvadaEditClient::NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                                     int32_t& NextNumber) {
    return FMaster->NextAutoIncr(TableName, FieldName, NextNumber);
}

std::string TOrvadaEditClient::SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) {
    return FMaster->SQLNextAutoIncr(TableName, FieldName);
}

std::string TOrvadaEditClient::GetOrvada_Kennung(const std::string& TableName) {
    return FMaster->GetOrvada_Kennung(TableName);
}

std::string TOrvadaEditClient::GetPrimKeyFieldName(const std::string& TableName) {
    return FMaster->GetPrimKeyFieldName(TableName);
}

} // namespace qz
