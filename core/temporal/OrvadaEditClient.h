#pragma once
// TOrvadaEditClient: a secondary edit object (a table merged into a temporal view); its
// database work goes through its master, and it takes over the master's edit context.
#include "core/temporal/OrvadaEdit.h"

namespace qz {

class TOrvadaEditClient : public TOrvadaEdit {
public:
    TOrvadaEditClient(TDatabaseOwner* Database, TGRecordSetDAC* RecordSet, std::string aFeatureName,
                      dac::DataSet* SourceQuery, std::string KeyFieldName, std::string Kennung,
                      std::string Schema, TOrvadaEdit* Master);

    TOrvadaEdit* Master() const { return FMaster; }

    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    void InsertModificationLogOV(const std::string& Typ) override;
    // The master's, then its dates and file numbers (not its project).
    void GetMetadata() override;
    bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                      int32_t& NextNumber) override;
    std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) override;
    std::string GetOrvada_Kennung(const std::string& TableName) override;
    std::string GetPrimKeyFieldName(const std::string& TableName) override;

protected:
    const TOrvadaEdit* MasterEdit() const override { return FMaster; }

private:
    TOrvadaEdit* FMaster; // not owned
};

} // namespace qz
