#pragma once
// A small back end over a SQLite file, built for the tests only: it gives the database base
// what a real back end gives it (a connection, queries, the catalogue, keys, the
// modification log), so the base's own behaviour can be driven end to end. It is not shipped.
#include "core/database/GDatabaseQZ.h"
#include "core/fields/GFieldQZ.h"
#include "core/recordsets/GRecordSetQZ.h"
#include "platform/dac/sqlite/SQLiteConnection.h"

#include <memory>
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
    // The metadata tables from the base; any other name as a TTestRecordSet, opened.
    ole::ComPtr<gdo::GRecordset> OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                               const VARIANT& Options, const VARIANT& SpatialOp,
                                               const VARIANT& SpatialGeometryFilter,
                                               const VARIANT& GeometryFieldName) override;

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

// The recordset of the test back end, over a query on its SQLite file, as the back ends'
// recordsets over datasets work: the dataset's own 12-byte bookmarks; editing inside a
// transaction the data server opens itself when the client has none, each change logged
// through LogModification (an insert and an update after posting, a delete before it).
// BOF and EOF as the in-memory recordsets have them: MovePrevious from the first row sets
// BOF, MoveNext from the last sets EOF, and the opposite step comes back to that row.
class TTestRecordSet final : public TGRecordSetQZ {
public:
    TTestRecordSet(TTestDatabase* Database, const std::string& Name);
    const char* ClassName() const override { return "TTestRecordSet"; }

    bool Get_BOF() override;
    ole::Variant Get_Bookmark() override;
    int32_t Get_EditMode() override;
    bool Get_EOF() override;
    ole::Variant Get_LastModified() override;
    int32_t Get_RecordCount() override;
    void AddNew() override;
    void CancelUpdate() override;
    void Close() override;
    void Delete() override;
    void Edit() override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    void Set_Bookmark(const VARIANT& Bookmark) override;
    void Update() override;
    void Open(const VARIANT& Type_, const VARIANT& Options, const VARIANT& SpatialOp,
              const VARIANT& SpatialGeometryFilter, const VARIANT& GeometryFieldName) override;
    void Reopen() override;
    int64_t RowsAhead() override;

    dac::Query& Query();
    // Tests name the key column themselves, as a back end that knows it would.
    void SetKeyField(int32_t Index) { FKeyField = Index; }
    // Off: RowsAhead answers "unknown", as a recordset that streams its rows would.
    bool knowsRowsAhead = true;

private:
    void CheckWritable();
    std::unique_ptr<dac::Query> query_;
    bool beforeFirst_ = false;
    bool afterLast_ = false;
};

// A field of a TTestRecordSet: its column of the recordset's query, by position.
class TTestField final : public TGFieldQZ {
public:
    TTestField(TGDatabaseQZ* Database, TTestRecordSet* RecordSet, const TFieldBasicAtt& BasicAtt,
               std::size_t Column);
    ole::Variant GetValue() override;
    void SetValue(const VARIANT& Value) override;
    const char* ClassName() const override { return "TTestField"; }

private:
    OwnerRef<TTestRecordSet> recordSet_;
    std::size_t column_;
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
