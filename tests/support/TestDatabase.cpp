#include "tests/support/TestDatabase.h"

#include "core/base/SQLNames.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "core/fields/GIndexQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "core/metadata/MetadataTableLayouts.h"
#include "core/metadata/PropertyCaches.h"
#include "core/settings/ServerSettings.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GRecordset.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/AnsiStrings.h"
#include "tests/support/QueryFields.h"

#include <filesystem>
#include <stdlib.h>
#include <utility>

namespace qz::test {

namespace {

// Only a nonzero VT_BOOL or VT_I4 counts as true; an empty Variant or any other type is false, so
// an unset ReadOnly opens the file writable.
bool Truthy(const VARIANT& v) {
    return (v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE) || (v.vt == VT_I4 && v.lVal != 0);
}

struct ColumnInfo {
    std::string name;
    std::string type;
    bool key = false;
};

// Matches substrings of the upper-cased declared type, and the first match wins: "BIGINT" gives
// Long, "DOUBLE PRECISION" gives Double, and an empty or unknown type gives Text.
int32_t GdoTypeOf(const std::string& declared) {
    const std::string t = rtl::UpperCase(declared);
    if (t.find("INT") != std::string::npos) return gdo::GdoType::Long;
    if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
        t.find("DOUB") != std::string::npos)
        return gdo::GdoType::Double;
    if (t.find("BLOB") != std::string::npos) return gdo::GdoType::LongBinary;
    return gdo::GdoType::Text;
}

} // namespace

TTestDatabase::TTestDatabase() {
    FTypeName = "QZGDO.TestDatabase";
}

TTestDatabase::~TTestDatabase() = default;

void TTestDatabase::OpenDatabase(const std::string& Name, const VARIANT&, const VARIANT& ReadOnly,
                                 const VARIANT&, const VARIANT& Connect) {
    // ReadOnly is read first because the updatable flags and the connection's open mode all follow
    // it.
    FReadOnly = Truthy(ReadOnly);
    FUpdateable = !FReadOnly;
    FSchemaUpdatable = !FReadOnly;
    FName = Name;
    FConnect = Connect.vt == VT_BSTR ? ole::Utf8FromBstr(Connect.bstrVal) : std::string();
    connection_.SetDatabase(Name);
    connection_.SetOpenReadOnly(FReadOnly);
    connection_.Connect();
    // Test files need no protection against power loss; without syncing the tests run fast.
    if (!FReadOnly) connection_.ExecSQL("PRAGMA synchronous = OFF");
    // Defaulted only when empty, so a name a test set through SetIdentifierTable before opening is
    // kept.
    if (FOrvadaKennungT.empty()) FOrvadaKennungT = "Orvada_Kennung";
    // Runs last, once the connection is open and the names above are set.
    InitAfterConnect();
}

void TTestDatabase::ReadMDTableNames() {
    ++readMDTableNamesCalls;
    // One-shot: the first read after EmptyGAliasOnFirstRead clears the alias name and returns
    // before any other name is set.
    if (emptyGAliasOnce_) {
        emptyGAliasOnce_ = false;
        FGAliasT.clear();
        return;
    }
    FGFeaturesT = "GFeatures";
    FFieldLookUpT = "FieldLookup";
    FAttPropT = "AttributeProperties";
    FGeomPropT = "GeometryProperties";
    // Only defaulted, so a name set through SetGCoordSysT survives every read.
    if (FGCoordSysT.empty()) FGCoordSysT = "GCoordSystem";
    FModLogT = "ModificationLog";
    FModTablesT = "ModifiedTables";
    // The in-memory metadata tables are built only when DoDummyCS is off, as the fixture sets it.
    if (!ServerSettings().DoDummyCS) {
        FVTGAlias = ErzeugeGAliasTableVT();
        FVTGFeatures = ErzeugeGFeaturesVT();
        FVTFieldLookup = ErzeugeFieldLookupVT();
        FVTGeomProp = ErzeugeGeometryPropertiesVT();
        FVTAttProp = ErzeugeAttributePropertiesVT();
        FVTGCoordSystem = ErzeugeGCoordSystemVT();
    }
}

// Tables sorted by name, leaving out SQLite's own tables, the metadata tables and the identifier
// table.
std::vector<std::string> TTestDatabase::UserTables() {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                     "ORDER BY name");
    q->Open();
    std::vector<std::string> tables;
    for (; !q->Eof(); q->Next()) {
        const std::string name = q->Fields(0).AsString();
        if (!IsMetadataTable(name) && name != FOrvadaKennungT) tables.push_back(name);
    }
    return tables;
}

namespace {

// pk is the column's place in the primary key, with 0 for none, so each column of a composite key
// is marked as key.
std::vector<ColumnInfo> Columns(TTestDatabase& db, const std::string& table) {
    std::unique_ptr<dac::Query> q = db.CreateQuery(true);
    q->SQL().SetText("SELECT name, type, pk FROM pragma_table_info(:t)");
    q->ParamByName("t").SetAsString(table);
    q->Open();
    std::vector<ColumnInfo> columns;
    for (; !q->Eof(); q->Next())
        columns.push_back({q->Fields(0).AsString(), q->Fields(1).AsString(), q->Fields(2).AsInteger() > 0});
    return columns;
}

} // namespace

// For each user table this adds its alias and features rows, then a field-lookup and attribute row
// per column. Each column is also mirrored into the property cache under the upper-cased ID:
// column id of table roads becomes "ROADS/ID".
void TTestDatabase::FillProp() {
    for (const std::string& table : UserTables()) {
        Insert_GAliasTable("INGRFeatures", table);
        Insert_GFeaturesTable(table, 0, "", "");
        for (const ColumnInfo& c : Columns(*this, table)) {
            const int32_t id = Insert_FieldLookupTable(table, c.name);
            Insert_AttPropTable(id, c.key, "", "", GdoTypeOf(c.type), true, 0);
            TAttProp prop;
            prop.ID = rtl::UpperCase(table) + "/" + rtl::UpperCase(c.name);
            prop.IsKey = c.key ? 1 : 0;
            prop.Typ = GdoTypeOf(c.type);
            prop.Attributes = gdo::GdoAttribute::FixedField | gdo::GdoAttribute::UpdatableField;
            FPropCaches->InsertAttProp(prop);
        }
    }
}

void TTestDatabase::FillTableDefs() {
    FillMDTableDefs();
    // Metadata definitions come first; each user table is then described as "<name> Table".
    for (const std::string& table : UserTables())
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, table, table + " Table"));
}

void TTestDatabase::InitModificationLog() {
    // IF NOT EXISTS keeps the log of a reopened file. TableName is UNIQUE, so a second insert of
    // the same name fails rather than adding a duplicate.
    connection_.ExecSQL("CREATE TABLE IF NOT EXISTS ModifiedTables (ModifiedTableID INTEGER PRIMARY KEY "
                        "AUTOINCREMENT, TableName TEXT NOT NULL UNIQUE)");
    connection_.ExecSQL(
        "CREATE TABLE IF NOT EXISTS ModificationLog (ModificationNumber INTEGER PRIMARY KEY "
        "AUTOINCREMENT, Type INTEGER, ModifiedTableID INTEGER, KeyValue1 TEXT, SessionID INTEGER)");
}

std::unique_ptr<dac::Query> TTestDatabase::CreateQuery(bool) {
    return std::make_unique<dac::Query>(connection_);
}

std::string TTestDatabase::GetNativePrimKeyFieldName(const std::string& TableName) {
    // The key column that comes first in the table's column order; empty when the table has no
    // key.
    for (const ColumnInfo& c : Columns(*this, TableName))
        if (c.key) return c.name;
    return {};
}

void TTestDatabase::PrepareTableDef(TGTableDefQZ& TableDef) {
    for (const ColumnInfo& c : Columns(*this, TableDef.Name())) {
        TFieldBasicAtt att;
        att.Name = c.name;
        att.SourceDatabase = FName;
        att.SourceTable = TableDef.Name();
        att.SourceField = c.name;
        att.FieldType = GdoTypeOf(c.type);
        att.FieldAttributes = gdo::GdoAttribute::FixedField | gdo::GdoAttribute::UpdatableField;
        att.FieldDataUpdatable = true;
        TableDef.Fields()->Append(ole::MakeComObject<TGFieldQZ>(this, nullptr, &TableDef, att));
        // Each key column adds its own primary-key index, so a two-column key yields two.
        if (c.key) TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, att));
    }
}

int32_t TTestDatabase::GetTableRecordCount(const std::string& TableName) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    // The name is quoted, so table names that need quoting still count.
    q->SQL().SetText("SELECT count(*) FROM " + QuoteTableName(TableName));
    q->Open();
    return q->Fields(0).AsInteger();
}

// Looks the table up and registers it on first use. In an empty ModifiedTables the first call for
// "roads" inserts it and returns 1; later calls find that row and return 1 again.
int32_t TTestDatabase::GetModifiedTableID(const std::string& TableName) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText("SELECT ModifiedTableID FROM ModifiedTables WHERE TableName = :t");
    q->ParamByName("t").SetAsString(TableName);
    q->Open();
    if (!q->Eof()) return q->Fields(0).AsInteger();
    dac::ParamList params;
    params.CreateParam("t").SetAsString(TableName);
    connection_.ExecSQL("INSERT INTO ModifiedTables (TableName) VALUES (:t)", params);
    return static_cast<int32_t>(connection_.LastInsertId());
}

void TTestDatabase::InsertModificationLog(int32_t Typ, int32_t TableID, const std::string& KeyValue) {
    dac::ParamList params;
    params.CreateParam("typ").SetAsInteger(Typ);
    params.CreateParam("id").SetAsInteger(TableID);
    params.CreateParam("key").SetAsString(KeyValue);
    // Each entry carries the current session's ID.
    params.CreateParam("session").SetAsInteger(FSessionID);
    connection_.ExecSQL("INSERT INTO ModificationLog (Type, ModifiedTableID, KeyValue1, SessionID) "
                        "VALUES (:typ, :id, :key, :session)",
                        params);
}

void TTestDatabase::BeginTrans() {
    // The base state is opened before the SQLite transaction; the journal lets tests check the
    // order of calls.
    TGDatabaseQZ::BeginTrans();
    connection_.StartTransaction();
    journal.push_back("begin");
}

void TTestDatabase::CommitTrans() {
    // One-shot failure: it throws before the connection or the base is touched, so the transaction
    // stays open for a later Rollback.
    if (failNextCommit) {
        failNextCommit = false;
        journal.push_back("commit failed");
        throw Exception("Commit fehlgeschlagen");
    }
    connection_.Commit();
    TGDatabaseQZ::CommitTrans();
    journal.push_back("commit");
}

void TTestDatabase::Rollback() {
    // Journalled first, so the attempt is recorded even when rollbackRaises makes it report an
    // error.
    journal.push_back("rollback");
    if (rollbackRaises) RaiseError(-1, "Rollback fehlgeschlagen", ClassName(), true);
    connection_.Rollback();
    TGDatabaseQZ::Rollback();
}

ole::ComPtr<gdo::GRecordset> TTestDatabase::OpenRecordset(const std::string& Name, const VARIANT& Type_,
                                                          const VARIANT& Options, const VARIANT& SpatialOp,
                                                          const VARIANT& SpatialGeometryFilter,
                                                          const VARIANT& GeometryFieldName) {
    ole::ComPtr<gdo::GRecordset> result = TGDatabaseQZ::OpenRecordset(
        Name, Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
    // A null result means the base does not serve this name, so a test recordset over the table is
    // opened instead.
    if (result) return result;
    ole::ComPtr<TTestRecordSet> recordset = ole::MakeComObject<TTestRecordSet>(this, Name);
    recordset->Open(Type_, Options, SpatialOp, SpatialGeometryFilter, GeometryFieldName);
    return ole::ComPtr<gdo::GRecordset>(recordset.get());
}

// ---- TTestRecordSet

TTestRecordSet::TTestRecordSet(TTestDatabase* Database, const std::string& Name)
    : TGRecordSetQZ(Database, Name) {}

dac::Query& TTestRecordSet::Query() {
    // Raises when Open has not run or has failed.
    if (!query_) RaiseError("RecordSet nicht geöffnet");
    return *query_;
}

void TTestRecordSet::Open(const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&) {
    TGDatabaseQZ& db = Db();
    try {
        query_ = db.CreateQuery(true);
        query_->SQL().SetText(FSQL);
        query_->SetReadOnly(db.ReadOnly());
        query_->Open();
    } catch (const std::exception& e) {
        query_.reset();
        RaiseError(e.what());
    }
    // One TTestField per result column, bound to the column by position.
    AppendQueryFields(*query_, FSourceTable, *FFields, [&](const TFieldBasicAtt& att, std::size_t column) {
        return ole::MakeComObject<TTestField>(&db, this, att, column);
    });
}

bool TTestRecordSet::Get_BOF() {
    // An empty query is at BOF and at EOF at once.
    return beforeFirst_ || Query().IsEmpty();
}
bool TTestRecordSet::Get_EOF() {
    return afterLast_ || Query().IsEmpty();
}
int32_t TTestRecordSet::Get_RecordCount() {
    return static_cast<int32_t>(Query().RecordCount());
}
int32_t TTestRecordSet::Get_EditMode() {
    switch (Query().State()) {
    case dac::DataSetState::Edit: return gdo::gdbEditInProgress;
    case dac::DataSetState::Insert: return gdo::gdbEditAdd;
    default: return gdo::gdbEditNone;
    }
}

void TTestRecordSet::MoveFirst() {
    beforeFirst_ = afterLast_ = false;
    Query().First();
}
void TTestRecordSet::MoveLast() {
    beforeFirst_ = afterLast_ = false;
    Query().Last();
}
void TTestRecordSet::MoveNext() {
    // Coming back from before-first only clears the flag: the query never left the first row.
    if (std::exchange(beforeFirst_, false)) return;
    // Next from the last row sets the query's Eof and leaves it on that row: no count needed.
    dac::Query& q = Query();
    if (q.IsEmpty()) {
        afterLast_ = true;
        return;
    }
    q.Next();
    if (q.Eof()) afterLast_ = true;
}
void TTestRecordSet::MovePrevious() {
    // Coming back from after-last only clears the flag, since the query stayed on the last row.
    // RecNo is 1-based, so a value of 1 or less means the first row.
    if (std::exchange(afterLast_, false)) return;
    if (Query().IsEmpty() || Query().RecNo() <= 1)
        beforeFirst_ = true;
    else
        Query().Prior();
}

// Counts the current row as ahead, and -1 means unknown. With 5 rows on row 2 it gives 5-2+1=4;
// before the first row it gives 5; after the last it gives 0.
int64_t TTestRecordSet::RowsAhead() {
    if (!knowsRowsAhead) return -1;
    const dac::DataSet& rows = Query();
    if (afterLast_ || rows.IsEmpty()) return 0;
    return beforeFirst_ ? rows.RecordCount() : rows.RecordCount() - rows.RecNo() + 1;
}

ole::Variant TTestRecordSet::Get_Bookmark() {
    const std::string bookmark = Query().GetBookmark();
    return bookmark.empty() ? ole::Variant() : BookmarkVariant(bookmark);
}

void TTestRecordSet::Set_Bookmark(const VARIANT& Bookmark) {
    const std::optional<std::string> bytes = BookmarkBytes(Bookmark);
    if (!bytes) return;
    // A Variant without bytes is ignored. Bytes that are not 12 long or that the query rejects
    // raise cFehlerBookmark before any move.
    if (bytes->size() != 12 || !Query().BookmarkValid(*bytes)) RaiseError(cFehlerBookmark);
    Query().GotoBookmark(*bytes);
    beforeFirst_ = afterLast_ = false;
}

// Holds the bookmark Update took of the row it last posted.
ole::Variant TTestRecordSet::Get_LastModified() {
    return FLastModified.empty() ? ole::Variant() : BookmarkVariant(FLastModified);
}

void TTestRecordSet::CheckWritable() {
    if (Db().ReadOnly()) RaiseError(cDatenbankReadOnly);
}

void TTestRecordSet::Edit() {
    CheckWritable();
    try {
        // The base's Edit runs only after the query has entered edit state.
        Query().Edit();
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
    TGRecordSetQZ::Edit();
}

void TTestRecordSet::AddNew() {
    CheckWritable();
    try {
        // The internal transaction opened here is closed by Update's commit or by CancelUpdate's
        // rollback.
        Db().InternalBeginTrans();
        Query().Append();
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
}

void TTestRecordSet::Update() {
    CheckWritable();
    // The state is taken before Post, which leaves insert or edit state; it picks the log type.
    const dac::DataSetState state = Query().State();
    if (state != dac::DataSetState::Insert && state != dac::DataSetState::Edit) return;
    try {
        Db().InternalBeginTrans();
        Query().Post();
        // Logged after Post, so an inserted row and its key already exist.
        LogModification(state == dac::DataSetState::Insert ? cModLogInsert : cModLogUpdate);
        FLastModified = Query().GetBookmark();
        Db().InternalCommitTrans();
    } catch (const std::exception& e) {
        // On failure the pending edit is cancelled before the error is raised.
        Query().Cancel();
        RaiseError(e.what());
    }
    beforeFirst_ = afterLast_ = false;
}

void TTestRecordSet::Delete() {
    CheckWritable();
    try {
        Db().InternalBeginTrans();
        LogModification(cModLogDelete); // while the row, and so its key, is still there
        Query().Delete();
        Db().InternalCommitTrans();
    } catch (const std::exception& e) {
        RaiseError(e.what());
    }
    // After a delete the query's current row is valid again, so both flags are cleared.
    beforeFirst_ = afterLast_ = false;
}

void TTestRecordSet::CancelUpdate() {
    Query().Cancel();
    Db().InternalRollback();
}

void TTestRecordSet::Close() {
    // Only marks the recordset closed; the query is kept, so Reopen can open it again.
    FClosed = true;
}

void TTestRecordSet::Reopen() {
    Query().Open();
}

// ---- TTestField

TTestField::TTestField(TGDatabaseQZ* Database, TTestRecordSet* RecordSet, const TFieldBasicAtt& BasicAtt,
                       std::size_t Column)
    : TGFieldQZ(Database, RecordSet, nullptr, BasicAtt), recordSet_(RecordSet), column_(Column) {}

ole::Variant TTestField::GetValue() {
    // Reads and writes the column on the query's current row.
    return recordSet_->Query().Fields(column_).Value();
}

void TTestField::SetValue(const VARIANT& Value) {
    recordSet_->Query().Fields(column_).SetValue(Value);
}

TestFile::TestFile(const std::vector<std::string>& statements) {
    // temp_directory_path follows TMPDIR on POSIX. mkdtemp replaces the XXXXXX in place, so the
    // pattern then names the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "qz_testdb_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw Exception("mkdtemp");
    dir_ = pattern;
    path_ = dir_ + "/store.sqlite";
    dac::SQLiteConnection c(path_);
    c.Connect();
    c.ExecSQL("PRAGMA synchronous = OFF");
    // All statements run in one transaction, so a failing one throws before Commit.
    c.StartTransaction();
    for (const std::string& s : statements) c.ExecSQL(s);
    c.Commit();
    c.Disconnect();
}

TestFile::~TestFile() {
    // The error_code form keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

} // namespace qz::test
