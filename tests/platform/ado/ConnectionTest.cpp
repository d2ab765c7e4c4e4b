// The connection: opening, Execute, transactions, errors and the schema rowsets.
#include "TempDatabase.h"

#include "platform/ado/AdoError.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ole/values/Bstr.h"
#include "platform/ole/values/SafeArray.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace qz::ado {
namespace {

using qz::ole::Variant;
using test::TempDatabase;
using test::Text;

// Runs count(*) through Execute and reads the first field; the table name is pasted into the SQL
// text.
int64_t Count(TempDatabase& db, const std::string& table) {
    auto rs = db.connection->Execute("SELECT count(*) FROM " + table);
    return rs->Fields().Item(0).Value().lVal;
}

// Open refuses a connection that is already open; a quoted Windows-style path with other keywords
// opens; a closed connection refuses Execute; and each bad string, whether a missing file, a text
// file, no Data Source or an empty string, throws and leaves the state closed.
TEST(Connection, OpensOnlyAnExistingDatabase) {
    TempDatabase db;
    EXPECT_EQ(db.connection->State(), adStateOpen);
    EXPECT_THROW(db.connection->Open("Data Source=" + db.Path()), EAdoError);

    std::string windowsStyle = db.Path();
    for (char& c : windowsStyle)
        if (c == '/') c = '\\';
    auto second = Connection::Create();
    second->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + windowsStyle +
                 "\";Persist Security Info=False");
    EXPECT_EQ(second->State(), adStateOpen);
    second->Close();
    EXPECT_EQ(second->State(), adStateClosed);
    EXPECT_THROW(second->Execute("SELECT 1"), EAdoError);

    const std::string notADatabase = db.Dir() + "/text.mdb";
    std::ofstream(notADatabase) << "Standard Jet DB, or rather not";
    const std::string bad[] = {"Data Source=" + db.Dir() + "/missing.mdb", "Data Source=" + notADatabase,
                               "Provider=Microsoft.Jet.OLEDB.4.0", ""};
    for (const std::string& s : bad) {
        SCOPED_TRACE(s);
        auto c = Connection::Create();
        EXPECT_THROW(c->Open(s), EAdoError);
        EXPECT_EQ(c->State(), adStateClosed);
    }
    EXPECT_FALSE(std::ifstream(db.Dir() + "/missing.mdb").good()); // never created by the attempt
}

// affected starts at 99 so the 0 written for CREATE is seen; DDL returns no recordset even without
// adExecuteNoRecords, while a SELECT with no rows still returns one, at Eof, with its two fields.
TEST(Connection, ExecuteReportsRowsAndRefusesASecondStatement) {
    TempDatabase db;
    int32_t affected = 99;
    EXPECT_EQ(db.connection->Execute("CREATE TABLE GAliasTable (TableType TEXT(255), TableName TEXT(255))",
                                     &affected),
              nullptr);
    EXPECT_EQ(affected, 0);
    db.Exec("INSERT INTO GAliasTable VALUES ('INGRFeatures', 'GFeatures')");
    db.Exec("INSERT INTO GAliasTable VALUES ('GCoordSystemTable', 'GCoordSystem')");
    db.connection->Execute("UPDATE GAliasTable SET TableName = TableName || '_'", &affected,
                           adCmdText | adExecuteNoRecords);
    EXPECT_EQ(affected, 2);

    auto rs = db.connection->Execute("Select TableType, TableName from GAliasTable where 1=2", &affected);
    ASSERT_NE(rs, nullptr);
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(db.connection->Execute("SELECT * FROM GAliasTable", nullptr, adCmdText | adExecuteNoRecords),
              nullptr);
    // adCmdTable takes a bare table name; the first row read is the first inserted, with the
    // underscore added by the UPDATE.
    auto byName = db.connection->Execute("GAliasTable", nullptr, adCmdTable);
    EXPECT_EQ(Text(byName->Fields().Item("TableName").Value()), "GFeatures_");

    for (const char* sql : {"SELECT 1; DROP TABLE GAliasTable", "DELETE FROM GAliasTable; SELECT 1",
                            "SELECT 1;; DROP TABLE GAliasTable"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(db.connection->Execute(sql), EAdoError);
    }
    EXPECT_EQ(Count(db, "GAliasTable"), 2);
    EXPECT_NO_THROW(db.connection->Execute("SELECT 1 ; -- a trailing comment"));
}

// A provider failure throws E_FAIL with SQLite's message and leaves exactly one entry in Errors,
// which the next successful Execute clears; an error raised by the recordset itself, such as
// MoveNext at Eof, leaves Errors empty.
TEST(Connection, ProviderErrorsLandInTheErrorsCollection) {
    TempDatabase db;
    try {
        db.connection->Execute("SELECT * FROM NoSuchTable");
        FAIL() << "no error";
    } catch (const EAdoError& e) {
        EXPECT_EQ(e.ErrorCode(), E_FAIL);
        EXPECT_NE(std::string(e.what()).find("no such table: NoSuchTable"), std::string::npos) << e.what();
    }
    ASSERT_EQ(db.connection->Errors().size(), 1u);
    EXPECT_EQ(db.connection->Errors()[0].Number, E_FAIL);
    EXPECT_NE(db.connection->Errors()[0].Description.find("NoSuchTable"), std::string::npos);
    db.connection->Execute("SELECT 1");
    EXPECT_TRUE(db.connection->Errors().empty());

    // ADO's own complaints are not provider errors.
    auto rs = db.Open("SELECT 1 AS x WHERE 0");
    EXPECT_THROW(rs->MoveNext(), EAdoError);
    EXPECT_TRUE(db.connection->Errors().empty());
}

// Commit and rollback without an open transaction throw; BeginTrans returns the nesting level, and
// rolling back level 2 undoes only the row added inside it, so the count is 1 while level 1 is
// still open and its committed row stays.
TEST(Connection, TransactionsNestAndRollBack) {
    TempDatabase db;
    db.Exec("CREATE TABLE T (ID COUNTER PRIMARY KEY, Name TEXT(10))");
    EXPECT_THROW(db.connection->CommitTrans(), EAdoError);
    EXPECT_THROW(db.connection->RollbackTrans(), EAdoError);

    EXPECT_EQ(db.connection->BeginTrans(), 1);
    db.Exec("INSERT INTO T (Name) VALUES ('kept')");
    EXPECT_EQ(db.connection->BeginTrans(), 2);
    auto rs = db.Open("SELECT * FROM T");
    rs->AddNew();
    rs->Fields().Item("Name").SetValue(Variant::FromString("undone"));
    rs->Update();
    db.connection->RollbackTrans();
    EXPECT_EQ(Count(db, "T"), 1);
    db.connection->CommitTrans();

    db.connection->BeginTrans();
    db.Exec("DELETE FROM T");
    db.connection->RollbackTrans();
    EXPECT_EQ(Count(db, "T"), 1);

    // Closing with a transaction open rolls it back.
    db.connection->BeginTrans();
    db.Exec("DELETE FROM T");
    db.connection->Close();
    db.connection->Open("Data Source=" + db.Path());
    EXPECT_EQ(Count(db, "T"), 1);
}

// The second connection also passes a user "Admin", an empty password and options 0; a row added
// inside the first connection's transaction is invisible to it until CommitTrans.
TEST(Connection, TwoConnectionsShareAFile) {
    TempDatabase db;
    db.Exec(
        "CREATE TABLE FieldLookup (IndexID COUNTER PRIMARY KEY, FeatureName TEXT(255), FieldName TEXT(255))");
    auto reader = Connection::Create();
    reader->Open("Provider=Microsoft.Jet.OLEDB.4.0; Persist Security Info=False; Data Source=" + db.Path(),
                 "Admin", "", 0);

    db.connection->BeginTrans();
    auto rs = Recordset::Create();
    rs->Open("SELECT * FROM FieldLookup", db.connection, adOpenStatic, adLockOptimistic, adCmdText);
    rs->AddNew();
    rs->Fields().Item("FeatureName").SetValue(Variant::FromString("Parzellen"));
    rs->Fields().Item("FieldName").SetValue(Variant::FromString("Geometry"));
    rs->Update();
    const LONG id = rs->Fields().Item("IndexID").Value().lVal;
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(reader->Execute("SELECT * FROM FieldLookup")->Eof()); // not committed yet
    db.connection->CommitTrans();

    auto seen = reader->Execute("SELECT IndexID, FeatureName FROM FieldLookup");
    ASSERT_FALSE(seen->Eof());
    EXPECT_EQ(seen->Fields().Item("IndexID").Value().lVal, id);
    EXPECT_EQ(Text(seen->Fields().Item("FeatureName").Value()), "Parzellen");
}

// Restrictions run catalog, schema, table, column; "gfeatures" matches GFeatures regardless of
// case, and rows come in column order with TEXT as adWChar of 255, MEMO and LONGBINARY with length
// 0, and the primary key column not nullable.
TEST(Connection, ColumnsSchemaRowset) {
    TempDatabase db;
    db.Exec("CREATE TABLE GFeatures (FeatureName TEXT(255) NOT NULL PRIMARY KEY, GeometryType LONG, "
            "FeatureDescription MEMO, Amount DECIMAL(9,3), Blob LONGBINARY, Created DATETIME)");
    db.Exec("CREATE TABLE Other (X LONG)");
    auto rs = db.connection->OpenSchema(adSchemaColumns,
                                        {Variant::Null(), Variant::Null(), Variant::FromString("gfeatures")});
    struct Expected {
        const char* column;
        int ordinal;
        int dataType;
        int maxLength; // -1: Null
        bool nullable;
    };
    const Expected expected[] = {
        {"FeatureName", 1, adWChar, 255, false},
        {"GeometryType", 2, adInteger, -1, true},
        {"FeatureDescription", 3, adWChar, 0, true},
        {"Amount", 4, adNumeric, -1, true},
        {"Blob", 5, adBinary, 0, true},
        {"Created", 6, adDate, -1, true},
    };
    Fields& f = rs->Fields();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.column);
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(Text(f.Item("TABLE_NAME").Value()), "GFeatures");
        EXPECT_EQ(Text(f.Item("COLUMN_NAME").Value()), e.column);
        EXPECT_EQ(f.Item("ORDINAL_POSITION").Value().lVal, e.ordinal);
        EXPECT_EQ(f.Item("DATA_TYPE").Value().iVal, e.dataType);
        Variant length = f.Item("CHARACTER_MAXIMUM_LENGTH").Value();
        if (e.maxLength < 0)
            EXPECT_EQ(length.vt, VT_NULL);
        else
            EXPECT_EQ(length.lVal, e.maxLength);
        EXPECT_EQ(f.Item("IS_NULLABLE").Value().boolVal, e.nullable ? VARIANT_TRUE : VARIANT_FALSE);
        rs->MoveNext();
    }
    EXPECT_TRUE(rs->Eof());
    rs->MoveFirst();
    // From the first row, Move(3) lands on the fourth, Amount.
    rs->Move(3);
    EXPECT_EQ(f.Item("NUMERIC_PRECISION").Value().iVal, 9);
    EXPECT_EQ(f.Item("NUMERIC_SCALE").Value().iVal, 3);

    // The fourth restriction "x" matches column X; any catalog restriction yields no rows, and no
    // restrictions list all seven columns, six of GFeatures plus one of Other.
    auto one = db.connection->OpenSchema(
        adSchemaColumns, {Variant(), Variant(), Variant::FromString("Other"), Variant::FromString("x")});
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_EQ(db.connection->OpenSchema(adSchemaColumns, {Variant::FromString("catalog")})->RecordCount(), 0);
    EXPECT_EQ(db.connection->OpenSchema(adSchemaColumns)->RecordCount(), 7);
}

TEST(Connection, KeyAndTableSchemaRowsets) {
    TempDatabase db;
    db.Exec("CREATE TABLE FieldLookup (IndexID COUNTER PRIMARY KEY, FeatureName TEXT(255))");
    db.Exec("CREATE TABLE Pair (A LONG, B LONG, C LONG, CONSTRAINT PK PRIMARY KEY (B, A))");
    db.Exec("CREATE VIEW V AS SELECT * FROM Pair");

    // Only element 2, the table name, is set; elements 0 and 1 stay empty, and the test expects
    // just Pair's two key columns.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    Variant table = Variant::FromString("Pair");
    const LONG at = 2;
    SafeArrayPutElement(sa, &at, &table);
    Variant restrictions;
    restrictions.vt = VT_ARRAY | VT_VARIANT;
    restrictions.parray = sa;
    auto keys = db.connection->OpenSchema(adSchemaPrimaryKeys, &restrictions);
    ASSERT_EQ(keys->RecordCount(), 2);
    // Key columns come in the order of the constraint, so B is ordinal 1 although A is declared
    // first.
    EXPECT_EQ(Text(keys->Fields().Item(3).Value()), "B"); // the fourth column names the key column
    EXPECT_EQ(keys->Fields().Item("ORDINAL").Value().lVal, 1);
    keys->MoveNext();
    EXPECT_EQ(Text(keys->Fields().Item("COLUMN_NAME").Value()), "A");

    auto counter = db.connection->OpenSchema(adSchemaPrimaryKeys,
                                             {Variant(), Variant(), Variant::FromString("FieldLookup")});
    EXPECT_EQ(Text(counter->Fields().Item("COLUMN_NAME").Value()), "IndexID");
    const Variant missing = Variant::Missing();
    // Missing restrictions list all three key columns: two of Pair and the counter of FieldLookup.
    EXPECT_EQ(db.connection->OpenSchema(adSchemaPrimaryKeys, &missing)->RecordCount(), 3);

    auto tables = db.connection->OpenSchema(adSchemaTables);
    std::string seen;
    while (!tables->Eof()) {
        seen += Text(tables->Fields().Item("TABLE_NAME").Value()) + ":" +
                Text(tables->Fields().Item("TABLE_TYPE").Value()) + " ";
        tables->MoveNext();
    }
    EXPECT_EQ(seen, "FieldLookup:TABLE Pair:TABLE V:VIEW "); // SQLite's own tables stay hidden
    // An unsupported schema value throws, and schema rowsets refuse AddNew.
    EXPECT_THROW(db.connection->OpenSchema(static_cast<SchemaEnum>(12)), EAdoError);
    EXPECT_THROW(tables->AddNew(), EAdoError);
}

// malformed cases must throw errc::BadInitString; the others must yield dataSource, or an empty
// text when the keyword is absent.
struct ConnectionStringCase {
    const char* name;
    std::string text;
    std::string dataSource; // the value of Data Source
    bool malformed = false;
};

// gtest prints only the case name instead of the struct's bytes.
void PrintTo(const ConnectionStringCase& c, std::ostream* os) {
    *os << c.name;
}

// Blanks around keywords and unquoted values are dropped; either quote may enclose a value, with
// the same quote doubled standing for itself; the last Data Source wins; keywords ignore case;
// empty parts are skipped.
const ConnectionStringCase kConnectionStrings[] = {
    {"Plain", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\gis\\kataster.mdb", "C:\\gis\\kataster.mdb"},
    {"BlanksDropped", "  Data Source =  C:\\gis\\a b.mdb  ; User ID=Admin", "C:\\gis\\a b.mdb"},
    {"DoubleQuotedWithSemicolon", "Data Source=\"C:\\gis\\a;b.mdb\";Persist Security Info=False",
     "C:\\gis\\a;b.mdb"},
    {"SingleQuotedWithSemicolon", "Data Source='C:\\gis\\a;b.mdb'", "C:\\gis\\a;b.mdb"},
    {"QuotedKeepsBlanks", "Data Source=\" a.mdb \"", " a.mdb "},
    {"QuotedWithEquals", "Data Source=\"x=y.mdb\"", "x=y.mdb"},
    {"DoubledDoubleQuote", "Data Source=\"C:\\gis\\\"\"Alt\"\";b.mdb\"", "C:\\gis\\\"Alt\";b.mdb"},
    {"DoubledSingleQuote", "Data Source='C:\\gis\\O''Brien;2.mdb'", "C:\\gis\\O'Brien;2.mdb"},
    {"OtherQuoteInside", "Data Source='say \"hi\".mdb'", "say \"hi\".mdb"},
    {"BlanksAroundQuotedValue", "Data Source = \"a;b.mdb\"  ;Mode=Read", "a;b.mdb"},
    {"LastOneCounts", "Data Source=first.mdb;Data Source=second.mdb", "second.mdb"},
    {"KeywordLetterCase", "DATA SOURCE=upper.mdb", "upper.mdb"},
    {"DoubledEqualsInAKeyword", "a==b=1;Data Source=x.mdb", "x.mdb"},
    {"EmptyParts", ";;Data Source=x.mdb;;", "x.mdb"},
    {"None", "Provider=Microsoft.Jet.OLEDB.4.0", ""},
    {"UnterminatedQuote", "Data Source=\"a;b.mdb", "", true},
    {"TextAfterTheQuote", "Data Source=\"a\"b.mdb", "", true},
    {"PartWithoutEquals", "Provider=Microsoft.Jet.OLEDB.4.0;kataster.mdb", "", true},
};

class ConnectionStringTest : public ::testing::TestWithParam<ConnectionStringCase> {};

// ADD_FAILURE records the missing throw and lets the catch path be skipped; value_or turns an
// absent keyword into the empty text the None case expects.
TEST_P(ConnectionStringTest, QuotedValuesMayHoldSemicolons) {
    const ConnectionStringCase& c = GetParam();
    if (c.malformed) {
        try {
            ParseConnectionString(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const EAdoError& e) {
            EXPECT_EQ(e.ErrorCode(), errc::BadInitString);
        }
        return;
    }
    EXPECT_EQ(ConnectionStringValue(ParseConnectionString(c.text), "Data Source").value_or(""), c.dataSource);
}

// Each case name becomes the test name suffix, so names must stay unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectionStringTest, ::testing::ValuesIn(kConnectionStrings),
                         [](const auto& fall) { return std::string(fall.param.name); });

// The copy's name holds a semicolon, a blank and single quotes, yet opens when the Data Source is
// double-quoted; without the closing quote the same string is refused.
TEST(Connection, ADataSourceWithASemicolonOpens) {
    TempDatabase db;
    db.Exec("CREATE TABLE t (n INTEGER)");
    const std::string odd = db.Dir() + "/Gemeinde; Teil 'A'.mdb";
    std::filesystem::copy_file(db.Path(), odd);
    auto c = Connection::Create();
    c->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"" + odd + "\";Persist Security Info=False");
    EXPECT_EQ(c->State(), adStateOpen);
    auto rs = c->Execute("SELECT count(*) FROM t");
    EXPECT_EQ(rs->Fields().Item(0).Value().lVal, 0);
    EXPECT_THROW(Connection::Create()->Open("Data Source=\"" + odd), EAdoError);
}

} // namespace
} // namespace qz::ado
