#pragma once
// TOrvadaEditGDO: the temporal edit object of a recordset; its database work is the
// database object's operations of the same names.
#include "core/temporal/OrvadaEdit.h"

namespace qz {

class TOrvadaEditGDO : public TOrvadaEdit {
public:
    TOrvadaEditGDO(TDatabaseOwner* Database, TGRecordSetDAC* RecordSet, std::string aFeatureName,
                   dac::DataSet* SourceQuery, std::string KeyFieldName, std::string Kennung,
                   std::string Schema);

    // Fetch-all whatever FetchAll says: the rows are read whole.
    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    // The database's entry for the main table, this object's key field and the current row's key.
    void InsertModificationLogOV(const std::string& Typ) override;
    void GetMetadata() override;
    bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                      int32_t& NextNumber) override;
    std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) override;
    std::string GetOrvada_Kennung(const std::string& TableName) override;
    std::string GetPrimKeyFieldName(const std::string& TableName) override;
};

} // namespace qz
