// The database base driven through a small back end over a real SQLite file: the step that
// follows a connection, the metadata-table rewrites, transactions and the error routine, keys
// and identifiers, names that try to change statements, and the COM face.
#include "core/database/GErrorsQZ.h"
#include "core/fields/GTableDefQZ.h"
#include "core/fields/GTableDefsQZ.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestDatabaseFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

// Each test file is built from these statements: parcels with two rows and "odd table" with blanks
// in its table and key names. Their 3 + 2 columns give the 5 FieldLookup rows checked below. The
// identifier table's second row has a view name holding a doubled quote and a statement, stored
// only as data.
const std::vector<std::string> kStore = {
    "CREATE TABLE parcels (id INTEGER PRIMARY KEY, name TEXT, area REAL)",
    "INSERT INTO parcels VALUES (1, 'a', 10.5), (2, 'b', 20)",
    "CREATE TABLE \"odd table\" (\"Key Col\" INTEGER PRIMARY KEY, v TEXT)",
    "CREATE TABLE Orvada_Kennung (View_Schema TEXT, View_Name TEXT, Orvada_Kennung TEXT)",
    "INSERT INTO Orvada_Kennung VALUES ('main', 'parcels', 'Orvada_EditView/parcels.id/x')",
    "INSERT INTO Orvada_Kennung VALUES ('s', 'v''; DROP TABLE parcels; --', 'Orvada_View/evil')"};

class DatabaseTest : public TestDatabaseFixture {
protected:
    // Runs the statement through a fresh query and returns the first field of its first row as a
    // 64-bit integer; the tests use it only for single count(*) results.
    int64_t Count(TTestDatabase& db, const std::string& sql) {
        std::unique_ptr<dac::Query> q = db.CreateQuery(true);
        q->SQL().SetText(sql);
        q->Open();
        return q->Fields(0).AsLargeInt();
    }
};

// ---- The step that follows a connection.

struct GAliasCase {
    const char* name;
    const char* schema;
    const char* defaultSchema;
    // Makes the test back end return an empty GAlias name on its first read of the metadata names.
    bool emptyFirst;
    const char* gAlias;
    const char* schemaAfter;
    // Expected number of calls to the back end's metadata-name read.
    int reads;
};
void PrintTo(const GAliasCase& c, std::ostream* os) {
    *os << c.name;
}

class GAliasName : public DatabaseTest, public ::testing::WithParamInterface<GAliasCase> {};

// The schema is set before the connection opens, because the name is derived while opening. A
// different schema qualifies the name, and GDOSYS in any case turns into GDOSYS.GAliasTable while
// the schema goes back to the default. An empty first answer triggers a second read, giving 2
// calls, and ends on GDOSYS.GAliasTable.
TEST_P(GAliasName, FollowsTheSchemaOfTheConnection) {
    const GAliasCase& c = GetParam();
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = ole::MakeComObject<TTestDatabase>();
    db->SetSchemas(c.schema, c.defaultSchema);
    if (c.emptyFirst) db->EmptyGAliasOnFirstRead();
    db->OpenDatabase(file.Path(), Variant(), Variant(), Variant(), Variant());
    EXPECT_EQ(db->GAliasT(), c.gAlias);
    EXPECT_EQ(db->Schema(), c.schemaAfter);
    EXPECT_EQ(db->readMDTableNamesCalls, c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GAliasName,
    ::testing::Values(GAliasCase{"SameSchema", "main", "main", false, "GAliasTable", "main", 1},
                      GAliasCase{"OtherSchema", "gis", "main", false, "gis.GAliasTable", "gis", 1},
                      GAliasCase{"GdosysAnyCase", "GdoSys", "main", false, "GDOSYS.GAliasTable", "main", 1},
                      GAliasCase{"BackEndEmptiesIt", "main", "main", true, "GDOSYS.GAliasTable", "main", 2}),
    [](const auto& fall) { return std::string(fall.param.name); });

// The order checked is not creation order: "odd table" is created after parcels but listed before
// it. The identifier table is not among the definitions. The second definition's description has
// two blanks before Table, and the comparison is exact.
TEST_F(DatabaseTest, MetadataRowsAndDefinitionsAfterConnecting) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    // FieldLookup ids run from 1 over every column of every user table.
    dac::MemoryTable& lookup = *db->FieldLookupTable();
    EXPECT_EQ(lookup.RecordCount(), 5);
    lookup.Last();
    EXPECT_EQ(lookup.FieldByName("IndexID").AsInteger(), 5);
    // The metadata definitions first, in their order, then the user tables.
    TGTableDefsQZ& defs = db->TableDefs();
    const std::vector<std::string> expected = {
        "GAliasTable",  "GFeatures",       "FieldLookup",    "AttributeProperties", "GeometryProperties",
        "GCoordSystem", "ModificationLog", "ModifiedTables", "odd table",           "parcels"};
    ASSERT_EQ(defs.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(defs.At(i)->Name(), expected[i]) << i;
    EXPECT_EQ(defs.At(1)->Description(), "GFeatures  Table");
    EXPECT_TRUE(db->IsOrvada());
}

// The client posts id 6 and the row with the first id is deleted. The next id handed out is still
// 7, one above the highest ever seen, and the loop counts rows carrying 7 to show it appears once.
TEST_F(DatabaseTest, FieldLookupIdsStayUniqueAfterARowIsDeletedOrAddedByAClient) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    dac::MemoryTable& lookup = *db->FieldLookupTable();
    // A client's row through a recordset takes the next id itself.
    lookup.Append();
    lookup.FieldByName("IndexID").SetAsInteger(6);
    lookup.FieldByName("FeatureName").SetAsString("parcels");
    lookup.FieldByName("FieldName").SetAsString("client");
    lookup.Post();
    lookup.First();
    lookup.Delete();
    const int32_t id = db->Insert_FieldLookupTable("parcels", "extra");
    EXPECT_EQ(id, 7);
    int seen = 0;
    for (lookup.First(); !lookup.Eof(); lookup.Next())
        seen += lookup.FieldByName("IndexID").AsInteger() == id;
    EXPECT_EQ(seen, 1);
}

// Deleting the newest row does not free its id, and even an emptied table continues from the last
// id handed out. The counter therefore does not come from the rows present.
TEST_F(DatabaseTest, AnIdIsNotGivenAgainWhenTheLastRowWasDeleted) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    dac::MemoryTable& lookup = *db->FieldLookupTable();
    const int32_t first = db->Insert_FieldLookupTable("parcels", "first");
    lookup.Last();
    ASSERT_EQ(lookup.FieldByName("IndexID").AsInteger(), first);
    lookup.Delete();
    const int32_t second = db->Insert_FieldLookupTable("parcels", "second");
    EXPECT_EQ(second, first + 1);
    // The table emptied, the ids go on from the last one handed out.
    lookup.EmptyTable();
    EXPECT_EQ(db->Insert_FieldLookupTable("parcels", "third"), second + 1);
}

// The second argument opens the store read-only. sqlite_master shows whether the log table was
// created in the file, and a writable open of the same file does create it.
TEST_F(DatabaseTest, AReadOnlyStoreGetsNoModificationLog) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file, true);
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM sqlite_master WHERE name = 'ModificationLog'"), 0);
    ComPtr<TTestDatabase> writable = OpenStore(file);
    EXPECT_EQ(Count(*writable, "SELECT count(*) FROM sqlite_master WHERE name = 'ModificationLog'"), 1);
}

// ---- Metadata-table rewrites.

struct RewriteCase {
    const char* name;
    const char* request;
    bool recognised;
    const char* rewritten;
};
void PrintTo(const RewriteCase& c, std::ostream* os) {
    *os << c.name;
}

class CoordSystemRewrite : public DatabaseTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(CoordSystemRewrite, MatchesWholeNamesOnly) {
    const RewriteCase& c = GetParam();
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = ole::MakeComObject<TTestDatabase>();
    db->SetSchemas("main", "main");
    // Configured before opening, so the base name without schema is derived during the open.
    db->SetGCoordSysT("gis.GCoordSystem");
    db->OpenDatabase(file.Path(), Variant(), Variant(), Variant(), Variant());
    EXPECT_EQ(db->GCoordSysTBase(), "GCoordSystem");
    std::string out;
    // Recognition needs the exact configured name as a whole word outside literals and in the same
    // case. A match is rewritten to the base name, and anything else is returned unchanged with
    // false.
    EXPECT_EQ(db->CheckGCoordSystemSelect(c.request, out), c.recognised);
    EXPECT_EQ(out, c.rewritten);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoordSystemRewrite,
    ::testing::Values(
        RewriteCase{"FullName", "SELECT * FROM gis.GCoordSystem", true, "SELECT * FROM GCoordSystem"},
        RewriteCase{"PlainNameKeepsItsText", "GCoordSystem", true, "GCoordSystem"},
        RewriteCase{"LongerNameIsAnotherTable", "SELECT * FROM gis.GCoordSystem_alt", false,
                    "SELECT * FROM gis.GCoordSystem_alt"},
        RewriteCase{"NameInALiteral", "SELECT * FROM t WHERE n = 'gis.GCoordSystem'", false,
                    "SELECT * FROM t WHERE n = 'gis.GCoordSystem'"},
        RewriteCase{"OtherCase", "select * from gis.gcoordsystem", false, "select * from gis.gcoordsystem"}),
    [](const auto& fall) { return std::string(fall.param.name); });

// The database is never opened, so every configured metadata name is empty and not even an empty
// text matches.
TEST_F(DatabaseTest, AnEmptyConfiguredNameMatchesNothing) {
    ComPtr<TTestDatabase> db = ole::MakeComObject<TTestDatabase>();
    std::string out;
    EXPECT_FALSE(db->CheckGAliasSelect("SELECT * FROM anything", out));
    EXPECT_FALSE(db->CheckModLogSelect(""));
}

// Metadata names are looked up without regard to case, and a user table has no metadata key field.
TEST_F(DatabaseTest, MetadataKeyFieldsAndNames) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    EXPECT_EQ(db->GetMDKeyFieldName("gfeatures"), "FeatureName");
    EXPECT_EQ(db->GetMDKeyFieldName("FIELDLOOKUP"), "IndexID");
    EXPECT_EQ(db->GetMDKeyFieldName("ModificationLog"), "ModificationNumber");
    EXPECT_EQ(db->GetMDKeyFieldName("GCoordSystem"), "CSGUID");
    EXPECT_EQ(db->GetMDKeyFieldName("parcels"), "");
    EXPECT_TRUE(db->IsMetadataTable("modifiedtables"));
    EXPECT_FALSE(db->IsMetadataTable("parcels"));
}

// ---- Transactions and the error routine.

struct TransactionCase {
    const char* name;
    bool clientTransaction;
    bool raise;
    bool raiseRollsBack;
    bool commitFails;
    std::vector<std::string> journal;
    int64_t rowsAfter;         // rows of parcels once everything settled
    bool transactionOpenAfter; // the connection still holds a transaction
};
void PrintTo(const TransactionCase& c, std::ostream* os) {
    *os << c.name;
}

class Transactions : public DatabaseTest, public ::testing::WithParamInterface<TransactionCase> {};

// An edit as a recordset makes one: the data server's own transaction when the client has
// none, the row, then commit or the error routine.
TEST_P(Transactions, OnlyTheDataServersOwnTransactionIsEndedByIt) {
    const TransactionCase& c = GetParam();
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    if (c.clientTransaction) db->BeginTrans();
    db->journal.clear();
    db->failNextCommit = c.commitFails;
    try {
        db->InternalBeginTrans();
        db->Connection().ExecSQL("INSERT INTO parcels VALUES (3, 'c', 1)");
        if (c.raise) db->RaiseError(-1, "Zeile abgelehnt", "TTestRecordSet", c.raiseRollsBack);
        db->InternalCommitTrans();
    } catch (const Exception& e) {
        // The recordsets' failure road: report with roll-back.
        if (std::string(e.what()) != "Zeile abgelehnt") {
            try {
                db->RaiseError(-1, e.what(), "TTestRecordSet", true);
            } catch (const Exception&) {
            }
        }
    }
    EXPECT_EQ(db->journal, c.journal);
    EXPECT_EQ(db->Connection().InTransaction(), c.transactionOpenAfter);
    // What is still open ends here without keeping the row.
    db->InternalRollback();
    if (c.clientTransaction) db->Rollback();
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM parcels"), c.rowsAfter);
    EXPECT_FALSE(db->InternalTransOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Transactions,
    ::testing::Values(
        TransactionCase{"OwnCommitted", false, false, false, false, {"begin", "commit"}, 3, false},
        TransactionCase{"OwnRolledBackByTheError", false, true, true, false, {"begin", "rollback"}, 2, false},
        TransactionCase{"ErrorWithoutRollBackLeavesItOpen", false, true, false, false, {"begin"}, 2, true},
        TransactionCase{"ClientsTransactionUntouched", true, false, false, false, {}, 2, true},
        TransactionCase{"ClientsTransactionSurvivesTheError", true, true, true, false, {}, 2, true},
        TransactionCase{"FailedCommitRolledBack",
                        false,
                        false,
                        false,
                        true,
                        {"begin", "commit failed", "rollback"},
                        2,
                        false}),
    [](const auto& fall) { return std::string(fall.param.name); });

// Each call throws. Only the second error stays in GErrors, with number -1 and help context -1,
// and the next BeginTrans clears the collection.
TEST_F(DatabaseTest, TheErrorRoutineLeavesExactlyTheLastErrorInGErrors) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    EXPECT_THROW(db->RaiseError(-1, "erster", "A", false), Exception);
    EXPECT_THROW(db->RaiseError(-1, "zweiter", "B", false), Exception);
    ComPtr<gdo::GErrors> errors = db->GErrors();
    LONG count = 0;
    ASSERT_EQ(errors->get_Count(&count), S_OK);
    ASSERT_EQ(count, 1);
    ComPtr<gdo::GError> error;
    ASSERT_EQ(errors->get_Item(Variant::FromI4(0), error.out()), S_OK);
    ole::Bstr text, source;
    LONG number = 0, helpContext = 0;
    error->get_Description(text.out());
    error->get_Source(source.out());
    error->get_Number(&number);
    error->get_HelpContext(&helpContext);
    EXPECT_EQ(text.utf8(), "zweiter");
    EXPECT_EQ(source.utf8(), "B");
    EXPECT_EQ(number, -1);
    EXPECT_EQ(helpContext, -1);
    db->BeginTrans(); // empties the collection
    ASSERT_EQ(errors->get_Count(&count), S_OK);
    EXPECT_EQ(count, 0);
    db->Rollback();
}

TEST_F(DatabaseTest, ARollbackThatReportsItsOwnFailureDoesNotComeBackIntoItself) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    // Makes the rollback inside RaiseError raise in turn. The journal then shows a single rollback
    // and the internal transaction is closed, so the failure is not fed back through the error
    // routine.
    db->rollbackRaises = true;
    db->InternalBeginTrans();
    EXPECT_THROW(db->RaiseError(-1, "Zeile abgelehnt", "X", true), Exception);
    EXPECT_EQ(db->journal, (std::vector<std::string>{"begin", "rollback"}));
    EXPECT_FALSE(db->InternalTransOpen());
    db->rollbackRaises = false;
    // With the flag cleared, this ends the connection's transaction directly.
    db->Connection().Rollback();
}

// ---- Keys and identifiers.

TEST_F(DatabaseTest, PrimaryKeysComeFromTheCachesThenTheCatalogueInOneSpelling) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    // From the attribute properties (key columns upper-cased there), then the cache.
    EXPECT_EQ(db->GetPrimKeyFieldName("PARCELS"), "ID");
    EXPECT_EQ(db->GetPrimKeyFieldName("parcels"), "ID");
    // A metadata table's key, upper-cased like every cached key.
    EXPECT_EQ(db->GetPrimKeyFieldName("GFeatures"), "FEATURENAME");
    // No key anywhere.
    db->Connection().ExecSQL("CREATE TABLE nokey (a TEXT)");
    try {
        db->GetPrimKeyFieldName("nokey");
        ADD_FAILURE() << "no key expected";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Kein Primärschlüssel!");
    }
}

struct KennungCase {
    const char* name;
    const char* table;
    const char* expected;
};
void PrintTo(const KennungCase& c, std::ostream* os) {
    *os << c.name;
}

class Kennung : public DatabaseTest, public ::testing::WithParamInterface<KennungCase> {};

// The schema and view are passed as values and not spliced into SQL. An unqualified name matches
// the row stored under main, and the row whose view name holds a quote and a statement is found as
// plain data. An always-true condition finds nothing, and the count after each case shows parcels
// survived.
TEST_P(Kennung, SchemaAndViewGoInAsValues) {
    const KennungCase& c = GetParam();
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    EXPECT_EQ(db->GetOrvada_Kennung(c.table), c.expected);
    // Whatever the name held, the table is still there.
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM parcels"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Kennung,
    ::testing::Values(KennungCase{"Unqualified", "parcels", "Orvada_EditView/parcels.id/x"},
                      KennungCase{"Qualified", "main.parcels", "Orvada_EditView/parcels.id/x"},
                      KennungCase{"QuoteAndStatementInTheName", "s.v'; DROP TABLE parcels; --",
                                  "Orvada_View/evil"},
                      KennungCase{"AlwaysTrueCondition", "x' OR '1'='1", ""},
                      KennungCase{"Unknown", "nix", ""}),
    [](const auto& fall) { return std::string(fall.param.name); });

// The table exists under the right name but lacks the expected columns, so IsOrvada holds while
// reading it throws.
TEST_F(DatabaseTest, AnIdentifierTableThatCannotBeReadIsAnError) {
    TestFile file({"CREATE TABLE Orvada_Kennung (wrong TEXT)", "CREATE TABLE t (id INTEGER PRIMARY KEY)"});
    ComPtr<TTestDatabase> db = OpenStore(file);
    ASSERT_TRUE(db->IsOrvada());
    // Taken for a plain table, its edits would silently skip the history.
    EXPECT_THROW(db->GetOrvada_Kennung("t"), std::exception);
}

TEST_F(DatabaseTest, WithoutIdentifierTableEveryTableIsPlain) {
    TestFile file({"CREATE TABLE t (id INTEGER PRIMARY KEY)"});
    ComPtr<TTestDatabase> db = OpenStore(file);
    EXPECT_FALSE(db->IsOrvada());
    EXPECT_EQ(db->GetOrvada_Kennung("t"), "");
    EXPECT_FALSE(db->IsOrvadaFeature("t"));
}

// ---- Names that try to change statements.

struct NameCase {
    const char* name;
    std::string table;
    // nullptr skips the CheckTableName check, as for the 10000-character name.
    const char* checked; // CheckTableName with schema "gis" against default "main"
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileName : public DatabaseTest, public ::testing::WithParamInterface<NameCase> {};

// No name may be found, touch parcels or be created. After switching to schema gis against default
// main, CheckTableName qualifies the name with gis and quotes it with inner quotes doubled. The
// VARIANT is detached to hand over a raw value, so it must be freed with VariantClear afterwards.
TEST_P(HostileName, IsQuotedOrRefusedAndChangesNoStatement) {
    const NameCase& c = GetParam();
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    EXPECT_FALSE(db->TableExists(c.table));
    EXPECT_EQ(Count(*db, "SELECT count(*) FROM parcels"), 2);
    db->SetSchemas("gis", "main");
    if (c.checked) {
        EXPECT_EQ(db->CheckTableName(c.table), c.checked);
    }
    EXPECT_FALSE(db->TableDefExists(c.table));
    std::string rewritten;
    EXPECT_FALSE(db->CheckGFeaturesSelect(c.table, rewritten));
    VARIANT name = Variant::FromString(c.table).Detach();
    EXPECT_THROW(db->CreateTableDef(name), Exception);
    VariantClear(&name);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileName,
                         ::testing::Values(NameCase{"Semicolon", "parcels; DROP TABLE parcels",
                                                    "gis.\"parcels; DROP TABLE parcels\""},
                                           NameCase{"Quote", "x\"; DELETE FROM parcels; --",
                                                    "gis.\"x\"\"; DELETE FROM parcels; --\""},
                                           NameCase{"Bracket", "a]b", "gis.\"a]b\""},
                                           NameCase{"Blank", "no such", "gis.\"no such\""},
                                           NameCase{"VeryLong", std::string(10000, 'n'), nullptr}),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST_F(DatabaseTest, ExistingNamesAreFoundWhateverTheyHold) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    EXPECT_TRUE(db->TableExists("parcels"));
    EXPECT_TRUE(db->TableExists("odd table"));
    EXPECT_TRUE(db->TableExists("main.parcels"));
    EXPECT_FALSE(db->TableExists(""));
    // The name is trimmed before quoting, and SQLFieldList quotes only the column that needs it.
    EXPECT_EQ(db->CheckTableName(" odd table "), "\"odd table\"");
    EXPECT_EQ(db->SQLFieldList("odd table"), "\"Key Col\",v");
    EXPECT_EQ(db->GetTableRecordCount("odd table"), 0);
}

struct FormatCase {
    const char* name;
    const char* sql;
    bool addSelect;
    const char* formatted;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatSQL : public DatabaseTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatSQL, TouchesKeywordsAndSemicolonsOutsideQuotesOnly) {
    const FormatCase& c = GetParam();
    ComPtr<TTestDatabase> db = ole::MakeComObject<TTestDatabase>();
    // A bare name gets "SELECT * FROM " only when addSelect is set, and is quoted part by part
    // like a table name. In a statement, only the first top-level SELECT, FROM and WHERE outside
    // literals, quotes, parentheses and comments are capitalised, and a final semicolon is
    // dropped. Line breaks and tabs stay, and a leading WITH is left as written.
    EXPECT_EQ(db->FormatSQL(c.sql, c.addSelect), c.formatted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatSQL,
    ::testing::Values(
        FormatCase{"PlainName", " parcels ", true, "SELECT * FROM parcels"},
        FormatCase{"NoSelectAdded", "parcels", false, "parcels"},
        FormatCase{"Keywords", "select a from t where b=1;", true, "SELECT a FROM t WHERE b=1"},
        FormatCase{"LiteralKept", "select a from t where n = 'x; from y where'", true,
                   "SELECT a FROM t WHERE n = 'x; from y where'"},
        FormatCase{"QuotedNameKept", "select \"a;b\" from \"select from\"", false,
                   "SELECT \"a;b\" FROM \"select from\""},
        FormatCase{"OnlyTheFirst", "select a from (select b from c) where x", false,
                   "SELECT a FROM (select b from c) WHERE x"},
        FormatCase{"TopLevelKeywordsOnly", "select (select 1 from u) from t", false,
                   "SELECT (select 1 from u) FROM t"},
        FormatCase{"KeywordsAmongLineBreaks", "select\na\nfrom\tt", false, "SELECT\na\nFROM\tt"},
        FormatCase{"SemicolonInAComment", "select a -- x;\nfrom t;", false, "SELECT a -- x;\nFROM t"},
        // A name is a name whatever it holds: quoted, never read as SQL.
        FormatCase{"NameWithABlank", " odd table ", true, "SELECT * FROM \"odd table\""},
        FormatCase{"NameWithClauses", "t ORDER BY x", true, "SELECT * FROM \"t ORDER BY x\""},
        FormatCase{"NameWithAStatement", "x\"; DROP TABLE y; --", true,
                   "SELECT * FROM \"x\"\"; DROP TABLE y; --\""},
        FormatCase{"QualifiedName", "gis.parcels", true, "SELECT * FROM gis.parcels"},
        FormatCase{"QualifiedNameWithABlank", "gis.odd table", true, "SELECT * FROM gis.\"odd table\""},
        FormatCase{"QuotedName", "[select * from t]", true, "SELECT * FROM [select * from t]"},
        FormatCase{"StatementStaysAStatement", "select * from OWNERS where 1=1", true,
                   "SELECT * FROM OWNERS WHERE 1=1"},
        FormatCase{"CommonTableExpression", "with x as (select 1) select * from x", true,
                   "with x as (select 1) SELECT * FROM x"}),
    [](const auto& fall) { return std::string(fall.param.name); });

// ---- The COM face.

TEST_F(DatabaseTest, MembersAreReachableByNameAndFailuresCarryTheirSource) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    // The dispatch interface reaches members by name; the properties checked report fixed values.
    IDispatch* disp = static_cast<IGDatabaseQZ*>(db.get());
    EXPECT_EQ(ole::Utf8FromBstr(
                  ole::CallMethod(disp, "GetPrimKeyFieldName", {Variant::FromString("parcels")}).bstrVal),
              "ID");
    EXPECT_EQ(ole::GetProperty(disp, "SQLConformance").lVal, 3);
    EXPECT_EQ(ole::GetProperty(disp, "CollatingOrder").lVal, 1033);
    EXPECT_EQ(ole::GetProperty(disp, "Transactions").boolVal, VARIANT_TRUE);

    ole::Bstr value;
    ole::ErrorText stale;
    // Taking the text once first clears any error info left by earlier calls, so the next check
    // sees only this call's.
    ole::TakeErrorText(stale);
    // The raw entry point turns the thrown error into E_UNEXPECTED and leaves its description and
    // source for TakeErrorText.
    EXPECT_EQ(db->raw_GetPrimKeyFieldName(ole::Bstr(std::string_view("nokey_table")).get(), value.out()),
              E_UNEXPECTED);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Kein Primärschlüssel!");
    EXPECT_EQ(error.source, "QZGDO.TestDatabase");

    EXPECT_EQ(db->raw_Zeitbezug(), E_UNEXPECTED);
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, "Dieser Dataserver unterstütz TransactionEdit nicht!");
}

// Names must match exactly, including case; a wrong name gives E_NOTIMPL and a null result. Asking
// twice for NativeSpatialQuery gives back the same object.
TEST_F(DatabaseTest, ExtensionsByExactName) {
    TestFile file(kStore);
    ComPtr<TTestDatabase> db = OpenStore(file);
    ComPtr<IDispatch> eps, nsq, again, none;
    EXPECT_EQ(db->GetExtension("ExtendedPropertySet", eps.out()), S_OK);
    EXPECT_TRUE(eps);
    EXPECT_EQ(db->GetExtension("NativeSpatialQuery", nsq.out()), S_OK);
    EXPECT_EQ(db->GetExtension("NativeSpatialQuery", again.out()), S_OK);
    EXPECT_TRUE(ole::SameObject(nsq.get(), again.get()));
    EXPECT_EQ(db->GetExtension("extendedpropertyset", none.out()), E_NOTIMPL);
    EXPECT_FALSE(none);
}

// The inner scope releases the test's own reference to the database while the two collections are
// kept.
TEST_F(DatabaseTest, ChildrenOutlivingTheDatabaseFailCleanly) {
    TestFile file(kStore);
    ComPtr<gdo::GTableDefs> defs;
    ComPtr<gdo::GErrors> errors;
    {
        ComPtr<TTestDatabase> db = OpenStore(file);
        defs = db->GTableDefs();
        errors = db->GErrors();
    }
    LONG count = 0;
    EXPECT_EQ(errors->get_Count(&count), S_OK); // errors need no database
    // The collection still holds its definitions; filling one needs the database.
    ComPtr<gdo::GTableDef> def;
    ASSERT_EQ(defs->get_Item(Variant::FromString("parcels"), def.out()), S_OK);
    ComPtr<gdo::GFields> fields;
    // Reading a definition's fields needs the released database, so it fails with E_UNEXPECTED and
    // the owner-released text.
    EXPECT_EQ(def->get_GFields(fields.out()), E_UNEXPECTED);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_EQ(error.description, cBesitzerFreigegeben);
}

} // namespace
} // namespace qz::test
