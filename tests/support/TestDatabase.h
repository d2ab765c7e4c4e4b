#pragma once
// A small back end over a SQLite file, built for the tests only: it gives the database base
// what a real back end gives it (a connection, queries, the catalogue, keys, the
// modification log), so the base's own behaviour can be driven end to end. It is not shipped.
#include "core/GDatabaseQZ.h"
#include "platform/dac/SQLiteConnection.h"

#include <string>
#include <vector>

namespace qz::test {

class TTestDatabase : public TGDatabaseQZ {
public:
    TTestDatabase();
    ~TTestDatabase() override;
    const char* ClassName() const override { return "TTestDatabase"; }

    // Name: the SQLite file. ReadOnly: a Boolean Variant; opens the file read-only.
    void OpenDatabase(const std::string& Name, const VARIANT& Exclusive, const VARIANT& ReadOnly,
                      const VARIANT& ModTrack, const VARIANT& Connect) override;
    void ReadMDTableNames() override;
    void FillProp() override;
    void FillTableDefs() override;
    void InitModificationLog() override;
    void InsertModifiedTable() override {}
    std::unique_ptr<dac::Query> CreateQuery(bool FetchAll) override;
    std::string GetNativePrimKeyFieldName(const std::string& TableName) override;
    void PrepareTableDef(TGTableDefQZ& TableDef) override;
    int32_t GetTableRecordCount(const std::string& TableName) override;
    int32_t GetModifiedTableID(const std::string& TableName) override;
    void InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) override;
    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback() override;

    // Test controls and views.
    dac::SQLiteConnection& Connection() { return connection_; }
    std::vector<std::string> journal; // "begin", "commit", "rollback", "commit failed"
    bool failNextCommit = false;
    bool rollbackRaises = false; // Rollback reports through the error routine itself
    // Names the back end configures, and the session's own fields, as the tests set them.
    void SetSchemas(std::string schema, std::string defaultSchema) {
        FSchema = std::move(schema);
        FDefaultSchema = std::move(defaultSchema);
    }
    void SetIdentifierTable(std::string name) { FOrvadaKennungT = std::move(name); }
    void SetGCoordSysT(std::string name) { FGCoordSysT = std::move(name); }
    void EmptyGAliasOnFirstRead() { emptyGAliasOnce_ = true; }
    int readMDTableNamesCalls = 0;
    const std::string& GAliasT() const { return FGAliasT; }
    const std::string& GCoordSysTBase() const { return FGCoordSysTBase; }
    dac::MemoryTable* FieldLookupTable() const { return FVTFieldLookup.get(); }
    dac::MemoryTable* GFeaturesTable() const { return FVTGFeatures.get(); }
    bool InternalTransOpen() const { return FInternalTrans; }

private:
    std::vector<std::string> UserTables();
    dac::SQLiteConnection connection_;
    bool emptyGAliasOnce_ = false;
};

// A fresh SQLite file with the given statements run in it; removed with the object.
class TestFile {
public:
    explicit TestFile(const std::vector<std::string>& statements = {});
    ~TestFile();
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

} // namespace qz::test
