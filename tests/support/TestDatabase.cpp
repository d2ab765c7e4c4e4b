#include "tests/support/TestDatabase.h"

#include "core/GFieldQZ.h"
#include "core/GIndexQZ.h"
#include "core/GTableDefQZ.h"
#include "core/GTableDefsQZ.h"
#include "core/MetadataTableLayouts.h"
#include "core/PropertyCaches.h"
#include "core/SQLNames.h"
#include "core/ServerSettings.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GdoTypes.h"
#include "platform/rtl/AnsiStrings.h"

#include <filesystem>
#include <stdlib.h>

namespace qz::test {

namespace {

bool Truthy(const VARIANT& v) {
    return (v.vt == VT_BOOL && v.boolVal != VARIANT_FALSE) || (v.vt == VT_I4 && v.lVal != 0);
}

struct ColumnInfo {
    std::string name;
    std::string type;
    bool key = false;
};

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
    if (FOrvadaKennungT.empty()) FOrvadaKennungT = "Orvada_Kennung";
    InitAfterConnect();
}

void TTestDatabase::ReadMDTableNames() {
    ++readMDTableNamesCalls;
    if (emptyGAliasOnce_) {
        emptyGAliasOnce_ = false;
        FGAliasT.clear();
        return;
    }
    FGFeaturesT = "GFeatures";
    FFieldLookUpT = "FieldLookup";
    FAttPropT = "AttributeProperties";
    FGeomPropT = "GeometryProperties";
    if (FGCoordSysT.empty()) FGCoordSysT = "GCoordSystem";
    FModLogT = "ModificationLog";
    FModTablesT = "ModifiedTables";
    if (!ServerSettings().DoDummyCS) {
        FVTGAlias = ErzeugeGAliasTableVT();
        FVTGFeatures = ErzeugeGFeaturesVT();
        FVTFieldLookup = ErzeugeFieldLookupVT();
        FVTGeomProp = ErzeugeGeometryPropertiesVT();
        FVTAttProp = ErzeugeAttributePropertiesVT();
        FVTGCoordSystem = ErzeugeGCoordSystemVT();
    }
}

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
    for (const std::string& table : UserTables())
        FTableDefs->Append(ole::MakeComObject<TGTableDefQZ>(this, table, table + " Table"));
}

void TTestDatabase::InitModificationLog() {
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
        if (c.key) TableDef.Indexes()->Append(ole::MakeComObject<TGIndexPrimKey>(this, att));
    }
}

int32_t TTestDatabase::GetTableRecordCount(const std::string& TableName) {
    std::unique_ptr<dac::Query> q = CreateQuery(true);
    q->SQL().SetText("SELECT count(*) FROM " + QuoteTableName(TableName));
    q->Open();
    return q->Fields(0).AsInteger();
}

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
    params.CreateParam("session").SetAsInteger(FSessionID);
    connection_.ExecSQL("INSERT INTO ModificationLog (Type, ModifiedTableID, KeyValue1, SessionID) "
                        "VALUES (:typ, :id, :key, :session)",
                        params);
}

void TTestDatabase::BeginTrans() {
    TGDatabaseQZ::BeginTrans();
    connection_.StartTransaction();
    journal.push_back("begin");
}

void TTestDatabase::CommitTrans() {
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
    journal.push_back("rollback");
    if (rollbackRaises) RaiseError(-1, "Rollback fehlgeschlagen", ClassName(), true);
    connection_.Rollback();
    TGDatabaseQZ::Rollback();
}

TestFile::TestFile(const std::vector<std::string>& statements) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz_testdb_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw Exception("mkdtemp");
    dir_ = pattern;
    path_ = dir_ + "/store.sqlite";
    dac::SQLiteConnection c(path_);
    c.Connect();
    c.ExecSQL("PRAGMA synchronous = OFF");
    c.StartTransaction();
    for (const std::string& s : statements) c.ExecSQL(s);
    c.Commit();
    c.Disconnect();
}

TestFile::~TestFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

} // namespace qz::test
