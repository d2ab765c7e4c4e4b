#pragma once
// A temporal product's store on the server stand-in, in either dialect, and a test-only
// database object over it that answers the temporal edit object's database work as the
// SQL Server and Oracle back ends do: date literals (CONVERT style 104 / TO_DATE), keys
// (identity columns / sequences) and the temporal product's procedures (modification log,
// edit context), scripted on the stand-in from tests/fixtures/orvada.
#include "core/database/GDatabaseQZ.h"
#include "platform/rtl/DateTime.h"
#include "platform/server/ServerConnection.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qz::dac {
class StoredProc;
}

namespace qz::test {

enum class OvDialect { SqlServer, Oracle };
std::string DialectName(OvDialect d);
// Every occurrence of `from` in s replaced by `to` (the fixtures' schema placeholders).
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to);

// What the edit-context procedure answers.
struct OvContext {
    rtl::TDateTime von = 0, geomVon = 0, bis = 0;
    std::string vonAZ = "AZ-7", bisAZ;
    std::string projekt = "12";
};

class OrvadaServer {
public:
    explicit OrvadaServer(OvDialect dialect);
    ~OrvadaServer();

    OvDialect Dialect() const { return dialect_; }
    server::ServerConnection& Conn() { return conn_; }
    // Data schema ("OV" / "ORVADA") and configuration schema ("OV_System" / "ORVADA").
    const std::string& S() const { return schema_; }
    const std::string& C() const { return configSchema_; }
    std::string T(const std::string& table) const { return schema_ + "." + table; }
    // The identifier record of a view of the fixture.
    std::string Kennung(const std::string& view);

    OvContext context;

    // The statement log since the last ClearLog, one statement per line and its
    // parameters indented below it (long values shortened); the transaction steps marked
    // with Mark stand between the statements where they happened.
    std::string LogText() const;
    void ClearLog();
    void Mark(const std::string& step);
    // Every row of the temporal tables and the modification log, in key order.
    std::string Rows();
    // Runs a statement of the test's own (not logged).
    void Quiet(const std::string& sql);
    int64_t Count(const std::string& sql);
    // The first column of the first row as text; "NULL" for none (not logged).
    std::string Text(const std::string& sql);

private:
    void Load(const std::string& file);
    void ScriptProcedures();
    void InsertLog(const std::string& baseTable, const std::string& modField, const std::string& type,
                   const std::string& key);

    OvDialect dialect_;
    std::string schema_, configSchema_;
    server::ServerConnection conn_;
    std::vector<std::pair<std::size_t, std::string>> marks_; // position in the log, step
};

// Connects as the back ends do: the names of the store's tables, then the base's sequence
// after a connection, which finds the identifier table (and so IsOrvada) itself.
class TOrvadaTestDatabase : public TGDatabaseQZ {
public:
    TOrvadaTestDatabase();
    ~TOrvadaTestDatabase() override;
    void Attach(OrvadaServer& server);
    const char* ClassName() const override { return "TOrvadaTestDatabase"; }

    void ReadMDTableNames() override;
    void FillProp() override {}
    void FillTableDefs() override;
    void InitModificationLog() override {}
    void InsertModifiedTable() override {}
    // The view's entry of the modified-tables table; -1 while it has none (only the
    // temporal product's log procedure makes entries).
    int32_t GetModifiedTableID(const std::string& TableName) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;
    // The store's transactions, marked in the statement log.
    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback() override;

    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::unique_ptr<dac::SqlCommand> CreateSQL() override;
    std::string DateToSQLStr(rtl::TDateTime Date) override;
    void ExecSQL(const std::string& SQL) override;
    void InsertModificationLogOV(const std::string& TableName, const std::string& FieldName,
                                 const std::string& Typ, const std::string& Key) override;
    void GetMetadata(rtl::TDateTime& Von_Datum, rtl::TDateTime& GeomVon_Datum, rtl::TDateTime& Bis_Datum,
                     std::string& Von_AZ, std::string& Bis_AZ, int32_t& Projekt) override;
    bool NextAutoIncr(const std::string& TableName, const std::string& FieldName,
                      int32_t& NextNumber) override;
    std::string SQLNextAutoIncr(const std::string& TableName, const std::string& FieldName) override;
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;

private:
    OrvadaServer* server_ = nullptr;
    std::unique_ptr<dac::StoredProc> insertModLogOV_, getMetadataOV_;
};

} // namespace qz::test
