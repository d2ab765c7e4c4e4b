// The server stand-in in the Oracle role: sessions by host, the session functions,
// sequences, the catalogue over what a client creates, the spatial metadata and index,
// the MDSYS objects with their window predicates, and Oracle's limit on names.
#include "platform/server/OracleConnection.h"
#include "platform/dac/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/server/OracleCatalog.h"
#include "platform/server/ServerDirectory.h"
#include "tests/platform/dac/TempFolder.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz::server {

using dac::Connection;
using dac::Query;
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Rows = std::vector<std::vector<std::string>>;

// Every row of a statement, each value as text ("NULL" for null).
Rows Select(Connection& c, const std::string& sql, const ParamList& params = {}) {
    // Each parameter in params is matched by name to a parameter of the statement, and its stored
    // value is copied across before Open.
    Query q(c);
    q.SQL().SetText(sql);
    for (std::size_t i = 0; i < params.Count(); ++i)
        q.ParamByName(params.Items(i).Name()).SetStored(params.Items(i).Stored());
    q.Open();
    Rows rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < q.FieldCount(); ++i)
            row.push_back(q.Fields(i).IsNull() ? "NULL" : q.Fields(i).AsString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Returns what() of an Exception thrown by f, or "no error" if f returns. Other exception types
// pass through.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no error";
}

// Each test gets a new database file and a session for user "gis". PARCELS has four columns and a
// named primary key, and ClearLog runs afterwards so that Log() holds only the test's own
// statements.
class OracleSession : public ::testing::Test {
protected:
    void SetUp() override {
        db.Connect();
        db.ExecSQL("CREATE TABLE PARCELS (ID NUMBER(10) NOT NULL, NAME VARCHAR2(40), AREA NUMBER, "
                   "GEOMETRY MDSYS.SDO_GEOMETRY, CONSTRAINT PK_PARCELS PRIMARY KEY (ID))");
        db.ClearLog();
    }
    dac::test::TempFolder dir;
    // dir is declared before db, so the folder exists when db is built and is destroyed after it.
    OracleConnection db{dir.File("ORACLE.sqlite"), "gis"};
};

TEST_F(OracleSession, UserSessionAndDatesAnswerFromDual) {
    // The session's user comes back upper-cased: "gis" was given and "GIS" is returned.
    EXPECT_EQ(Select(db, "Select USER from DUAL"), (Rows{{"GIS"}}));
    EXPECT_EQ(Select(db, "Select UserEnv('SessionID') from dual"), (Rows{{std::to_string(db.SessionId())}}));
    // Both pattern spellings give the same day, read back as ISO text at midnight.
    EXPECT_EQ(
        Select(db,
               "SELECT TO_DATE('2024-09-19','YYYY-MM-DD'), TO_DATE('19.09.2024', 'dd.MM.yyyy') FROM DUAL"),
        (Rows{{"2024-09-19T00:00:00.000Z", "2024-09-19T00:00:00.000Z"}}));
    // The word inside a literal or as a column's part is no call.
    EXPECT_EQ(Select(db, "SELECT 'USER' FROM DUAL"), (Rows{{"USER"}}));
    // An impossible day is refused with ORA-01861, and an unsupported USERENV parameter with
    // ORA-02003.
    EXPECT_THAT(ErrorOf([&] { Select(db, "SELECT TO_DATE('2024-02-30','YYYY-MM-DD') FROM DUAL"); }),
                HasSubstr("ORA-01861"));
    EXPECT_THAT(ErrorOf([&] { Select(db, "SELECT USERENV('LANGUAGE') FROM DUAL"); }), HasSubstr("ORA-02003"));
    // The client's text is what the log keeps.
    EXPECT_EQ(db.Log().front().sql, "Select USER from DUAL");
}

TEST_F(OracleSession, SequencesCountFromTheirStartByTheirStepAndFailWhenUnknown) {
    // Beyond START WITH and INCREMENT BY, the remaining options are accepted.
    db.ExecSQL(
        "CREATE SEQUENCE SEQ_PARCELS_ID\nSTART WITH 10\nINCREMENT BY 5\nNOMAXVALUE\nMINVALUE 1\nNOCYCLE\n"
        "CACHE 10\nORDER");
    // The first NEXTVAL gives the start, 10, and the next adds the step, 15, also through the
    // owner-qualified name.
    EXPECT_EQ(Select(db, "SELECT SEQ_PARCELS_ID.NEXTVAL FROM DUAL"), (Rows{{"10"}}));
    EXPECT_EQ(Select(db, "SELECT GIS.SEQ_PARCELS_ID.NEXTVAL FROM DUAL"), (Rows{{"15"}}));
    EXPECT_EQ(Select(db, "SELECT TABLE_NAME FROM CAT WHERE TABLE_TYPE = 'SEQUENCE'"),
              (Rows{{"SEQ_PARCELS_ID"}}));
    // The lower-case name folds to the existing SEQ_PARCELS_ID, so the create collides.
    EXPECT_THAT(ErrorOf([&] { db.ExecSQL("CREATE SEQUENCE seq_parcels_id"); }), HasSubstr("ORA-00955"));

    db.ExecSQL("DROP SEQUENCE SEQ_PARCELS_ID");
    const struct {
        const char* what;
        const char* sql;
    } unknown[] = {{"dropped", "SELECT SEQ_PARCELS_ID.NEXTVAL FROM DUAL"},
                   {"another owner's", "SELECT OTHER.SEQ_X.NEXTVAL FROM DUAL"}};
    // A dropped sequence and one of another owner both give ORA-02289, as does a second DROP.
    for (const auto& c : unknown)
        EXPECT_THAT(ErrorOf([&] { Select(db, c.sql); }), HasSubstr("ORA-02289")) << c.what;
    EXPECT_THAT(ErrorOf([&] { db.ExecSQL("DROP SEQUENCE SEQ_PARCELS_ID"); }), HasSubstr("ORA-02289"));
}

TEST_F(OracleSession, CatalogueShowsTablesColumnsKeysViewsAndSynonymsTheClientMade) {
    db.ExecSQL("CREATE TABLE ROADS (ROAD_NO VARCHAR2(10) NOT NULL, KIND NUMBER(2,0), LEN FLOAT, BUILT DATE)");
    db.ExecSQL("CREATE UNIQUE INDEX ROADS_NO ON ROADS (ROAD_NO)");
    db.ExecSQL("CREATE VIEW V_PARCELS AS\nSELECT ID, NAME FROM PARCELS");
    db.ExecSQL("CREATE SYNONYM S_ROADS FOR OTHER.ROADS");

    // Names containing '$' are filtered out. The rows are sorted by name, and the synonym and view
    // carry their own types.
    EXPECT_EQ(
        Select(db, "SELECT TABLE_NAME, TABLE_TYPE FROM CAT WHERE TABLE_NAME NOT LIKE '%$%' ORDER BY 1"),
        (Rows{{"PARCELS", "TABLE"}, {"ROADS", "TABLE"}, {"S_ROADS", "SYNONYM"}, {"V_PARCELS", "VIEW"}}));
    // NUMBER columns report a length of 22. Precision and scale appear only when declared, so
    // NUMBER(10) gives 10 and 0. The object type shows without its owner, which goes to
    // DATA_TYPE_OWNER, and NOT NULL shows as N.
    EXPECT_EQ(
        Select(db,
               "SELECT COLUMN_NAME, DATA_TYPE, DATA_TYPE_OWNER, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
               "NULLABLE, COLUMN_ID FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'PARCELS' ORDER BY COLUMN_ID"),
        (Rows{{"ID", "NUMBER", "NULL", "22", "10", "0", "N", "1"},
              {"NAME", "VARCHAR2", "NULL", "40", "NULL", "NULL", "Y", "2"},
              {"AREA", "NUMBER", "NULL", "22", "NULL", "NULL", "Y", "3"},
              {"GEOMETRY", "SDO_GEOMETRY", "MDSYS", "NULL", "NULL", "NULL", "Y", "4"}}));

    // The two key lookups of the database base, values bound.
    ParamList key;
    key.CreateParam("o").SetAsString("GIS");
    key.CreateParam("t").SetAsString("PARCELS");
    // :o appears twice and both places take the one bound value.
    const std::string byConstraint =
        "Select b.column_name from all_constraints a, all_cons_columns b where a.owner = :o and b.owner = :o "
        "and "
        "a.constraint_name = b.constraint_name and a.constraint_type = 'P' and a.table_name = :t";
    EXPECT_EQ(Select(db, byConstraint, key), (Rows{{"ID"}}));
    EXPECT_EQ(Select(db, "SELECT CONSTRAINT_NAME FROM ALL_CONSTRAINTS WHERE TABLE_NAME = 'PARCELS'"),
              (Rows{{"PK_PARCELS"}}));
    // ROADS has no primary key constraint, so the constraint lookup is empty while the
    // unique-index lookup finds ROAD_NO.
    key.ParamByName("t").SetAsString("ROADS");
    EXPECT_EQ(Select(db, byConstraint, key), Rows{});
    EXPECT_EQ(Select(db,
                     "Select b.column_name from all_indexes a, all_ind_columns b where a.owner = :o and "
                     "b.index_owner = :o and a.index_name = b.index_name and a.uniqueness = 'UNIQUE' and "
                     "a.table_name = :t",
                     key),
              (Rows{{"ROAD_NO"}}));

    // The stored text begins after "AS" and its newline. The synonym records the target owner and
    // table.
    EXPECT_EQ(Select(db, "Select Text from User_Views where View_Name = 'V_PARCELS'"),
              (Rows{{"SELECT ID, NAME FROM PARCELS"}}));
    EXPECT_EQ(Select(db, "Select Table_Owner, Table_Name from All_Synonyms where Synonym_Name = 'S_ROADS'"),
              (Rows{{"OTHER", "ROADS"}}));
}

TEST_F(OracleSession, DeclaredTypesReadAsTheOraclePackMapsThem) {
    // NUMBER(9) maps to Integer, and NUMBER(10,0) to LargeInt. Scaled NUMBER, plain NUMBER and
    // FLOAT map to Float, and DATE to DateTime.
    db.ExecSQL("CREATE TABLE T (A NUMBER(9), B NUMBER(10,0), C NUMBER(10,2), D NUMBER, E FLOAT, F DATE, "
               "G VARCHAR2(12), H MDSYS.SDO_GEOMETRY)");
    Query q(db);
    // WHERE 1 = 2 opens with no rows, yet the field definitions are still there.
    q.SQL().SetText("SELECT * FROM T WHERE 1 = 2");
    q.Open();
    const struct {
        const char* column;
        FieldKind kind;
    } cases[] = {{"A", FieldKind::Integer}, {"B", FieldKind::LargeInt}, {"C", FieldKind::Float},
                 {"D", FieldKind::Float},   {"E", FieldKind::Float},    {"F", FieldKind::DateTime},
                 {"G", FieldKind::String},  {"H", FieldKind::Object}};
    for (const auto& c : cases) EXPECT_EQ(q.FieldByName(c.column).DataType(), c.kind) << c.column;
    // The field size is the declared VARCHAR2 length.
    EXPECT_EQ(q.FieldByName("G").Size(), 12);
}

// The statements that register a geometry column, in Oracle's own forms.
constexpr const char* kRegister =
    "insert into USER_SDO_GEOM_METADATA(TABLE_NAME, COLUMN_NAME, DIMINFO, SRID)\nVALUES\n(\n'PARCELS',\n"
    "'GEOMETRY',\nMDSYS.SDO_DIM_ARRAY(\nSDO_DIM_ELEMENT('X', -999999999, 999999999, 0.000005)\n"
    ",SDO_DIM_ELEMENT('Y', '-999999999','999999999','0.000005')\n,SDO_DIM_ELEMENT('M', 0, 1000, "
    "0.5)\n),\n31256\n)";

TEST_F(OracleSession, SpatialMetadataIsWritableThroughTheUsersViewAndKeptPerOwner) {
    // The Y element passes its bounds and tolerance as quoted text, and they still read back as
    // numbers. The row lands in the MDSYS table with GIS as owner.
    db.ExecSQL(kRegister);
    EXPECT_EQ(Select(db, "SELECT SDO_OWNER, SDO_TABLE_NAME, SDO_COLUMN_NAME, SDO_SRID FROM "
                         "MDSYS.SDO_GEOM_METADATA_TABLE"),
              (Rows{{"GIS", "PARCELS", "GEOMETRY", "31256"}}));

    Query q(db);
    q.SQL().SetText("SELECT SRID, DIMINFO FROM USER_SDO_GEOM_METADATA\nwhere TABLE_NAME = :Table_Name and "
                    "COLUMN_NAME = :ColumnName");
    q.ParamByName("Table_Name").SetAsString("PARCELS");
    q.ParamByName("ColumnName").SetAsString("GEOMETRY");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("SRID").AsInteger(), 31256);
    // DIMINFO is an object array read back in its written order, X, Y, M.
    const auto dims = ObjectArrayItems(*q.FieldByName("DIMINFO").AsObject());
    std::vector<std::string> names;
    for (const auto& d : dims) names.push_back(d->Get("SDO_DIMNAME")->AsText());
    EXPECT_THAT(names, ElementsAre("X", "Y", "M"));
    EXPECT_DOUBLE_EQ(dims[1]->Get("SDO_TOLERANCE")->AsDouble(), 0.000005);
    EXPECT_DOUBLE_EQ(dims[2]->Get("SDO_UB")->AsDouble(), 1000.0);

    // Another user sees none of GIS's rows in his own view.
    OracleConnection other{dir.File("ORACLE.sqlite"), "OTHER"};
    // A second session on the same file as OTHER. The user view shows only rows whose owner is the
    // session's user.
    other.Connect();
    EXPECT_EQ(Select(other, "SELECT COUNT(*) FROM USER_SDO_GEOM_METADATA"), (Rows{{"0"}}));

    // UPDATE and DELETE through the user view reach the MDSYS table, as the count of 0 shows.
    db.ExecSQL("UPDATE USER_SDO_GEOM_METADATA SET SRID = NULL WHERE TABLE_NAME = 'PARCELS'");
    EXPECT_EQ(Select(db, "SELECT SRID FROM USER_SDO_GEOM_METADATA"), (Rows{{"NULL"}}));
    db.ExecSQL(
        "delete from USER_SDO_GEOM_METADATA where TABLE_NAME = 'PARCELS' AND COLUMN_NAME = 'GEOMETRY'");
    EXPECT_EQ(Select(db, "SELECT COUNT(*) FROM MDSYS.SDO_GEOM_METADATA_TABLE"), (Rows{{"0"}}));
}

TEST_F(OracleSession, SpatialIndexNeedsItsMetadataShowsInTheCatalogueAndGoesWithColumnOrTable) {
    const char* create = "Create Index GIDX_PARCELS\non PARCELS(GEOMETRY)\nIndexType is MDSYS.SPATIAL_INDEX";
    // Without a metadata row for the column, the spatial index is refused with ORA-13203.
    EXPECT_THAT(ErrorOf([&] { db.ExecSQL(create); }), HasSubstr("ORA-13203"));
    db.ExecSQL(kRegister);
    db.ExecSQL(create);
    EXPECT_THAT(ErrorOf([&] {
                    // The same name in other letter cases collides with ORA-00955.
                    db.ExecSQL("CREATE INDEX GIDX_PARCELS ON PARCELS(GEOMETRY) INDEXTYPE IS "
                               "MDSYS.SPATIAL_INDEX");
                }),
                HasSubstr("ORA-00955"));
    const std::string onColumn =
        "SELECT a.INDEX_NAME, a.INDEX_TYPE, a.ITYP_NAME FROM ALL_INDEXES a, ALL_IND_COLUMNS b WHERE "
        "a.INDEX_NAME = b.INDEX_NAME AND b.TABLE_NAME = 'PARCELS' AND b.COLUMN_NAME = 'GEOMETRY'";
    // A spatial index lists as DOMAIN with its type name and no MDSYS prefix.
    EXPECT_EQ(Select(db, onColumn), (Rows{{"GIDX_PARCELS", "DOMAIN", "SPATIAL_INDEX"}}));

    db.ExecSQL("drop Index GIDX_PARCELS");
    EXPECT_EQ(Select(db, onColumn), Rows{});
    // Dropping an absent index gives ORA-01418.
    EXPECT_THAT(ErrorOf([&] { db.ExecSQL("drop Index GIDX_PARCELS"); }), HasSubstr("ORA-01418"));

    db.ExecSQL(create);
    // Dropping the column also drops its index.
    db.ExecSQL("ALTER TABLE PARCELS DROP COLUMN GEOMETRY");
    EXPECT_EQ(Select(db, onColumn), Rows{});
    db.ExecSQL("ALTER TABLE PARCELS ADD (GEOMETRY MDSYS.SDO_GEOMETRY)");
    // The index can be created again after the column is re-added, so the metadata row outlived
    // the dropped column.
    db.ExecSQL(create);
    db.ExecSQL("DROP TABLE PARCELS");
    // Dropping the table removes its domain index, and a second drop gives ORA-00942.
    EXPECT_EQ(Select(db, "SELECT COUNT(*) FROM ALL_INDEXES WHERE INDEX_TYPE = 'DOMAIN'"), (Rows{{"0"}}));
    EXPECT_THAT(ErrorOf([&] { db.ExecSQL("DROP TABLE PARCELS"); }), HasSubstr("ORA-00942"));
}

TEST_F(OracleSession, AlterTableAddsEveryColumnOrNone) {
    // Several columns in parentheses across lines are added in order after the four existing ones.
    db.ExecSQL("ALTER TABLE PARCELS ADD\n(\nGEOMETRY_A NUMBER,\nGEOMETRY_L NUMBER\n)");
    EXPECT_EQ(
        Select(db, "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'PARCELS' AND COLUMN_ID > 4"),
        (Rows{{"GEOMETRY_A"}, {"GEOMETRY_L"}}));
    // NAME already exists, so the statement fails, and its text appears in the error.
    EXPECT_THAT(
        ErrorOf([&] { db.ExecSQL("ALTER TABLE PARCELS ADD (TEXT_X VARCHAR2(10), NAME VARCHAR2(5))"); }),
        HasSubstr("ALTER TABLE PARCELS ADD (TEXT_X"));
    // TEXT_X was not added either: the ADD is all or nothing.
    EXPECT_EQ(Select(db, "SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE COLUMN_NAME = 'TEXT_X'"),
              (Rows{{"0"}}));
}

// A DATE holds a time of day in Oracle: however a client writes a date (a dataset's date
// and time, a date parameter, TO_DATE), values compare in time order.
TEST_F(OracleSession, DatesCompareInTimeOrderHoweverTheyWereWritten) {
    db.ExecSQL("CREATE TABLE VERSIONS (ID NUMBER(10) PRIMARY KEY, VON DATE)");
    {
        Query q(db);
        q.SQL().SetText("SELECT ID, VON FROM VERSIONS");
        q.Open();
        q.Append();
        q.FieldByName("ID").SetAsInteger(1);
        // 45352 is the day after 2024-02-29 (45351), with no time part.
        q.FieldByName("VON").SetAsDateTime(45352.0); // 01.03.2024
        q.Post();
    }
    ParamList date;
    // The same day, bound as a Date parameter.
    date.CreateParam("d", FieldKind::Date).SetAsDate(45352.0);
    db.ExecSQL("INSERT INTO VERSIONS VALUES (2, :d)", date);
    db.ExecSQL("INSERT INTO VERSIONS VALUES (3, TO_DATE('01.03.2024', 'dd.MM.yyyy'))");
    const struct {
        const char* what;
        const char* sql;
        Rows rows;
    } cases[] = {
        {"same day", "SELECT ID FROM VERSIONS WHERE VON = TO_DATE('2024-03-01','YYYY-MM-DD') ORDER BY ID",
         Rows{{"1"}, {"2"}, {"3"}}},
        {"not later", "SELECT ID FROM VERSIONS WHERE VON > TO_DATE('2024-03-01','YYYY-MM-DD')", Rows{}},
        {"after the day before",
         "SELECT COUNT(*) FROM VERSIONS WHERE VON > TO_DATE('29.02.2024', 'dd.MM.yyyy')", Rows{{"3"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Select(db, c.sql), c.rows) << c.what;
    // A date parameter of the same day: neither earlier nor later.
    for (const char* op : {"<", ">"}) {
        Query q(db);
        q.SQL().SetText(std::string("SELECT COUNT(*) FROM VERSIONS WHERE VON ") + op + " :d");
        q.ParamByName("d").SetAsDate(45352.0);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 0) << op;
    }
}

// Oracle keeps a quoted name as written and folds an unquoted one to upper case; the
// catalogue shows what Oracle would store, so a lookup by the stored spelling finds the
// object and one by the other spelling does not.
struct CatalogueCase {
    const char* what;
    const char* sql;
    ParamList params;
    Rows rows;
};
// gtest finds this overload by argument-dependent lookup and prints only the case's label in
// failure messages.
void PrintTo(const CatalogueCase& c, std::ostream* os) {
    *os << c.what;
}

// Builds string parameters from name and value pairs in the given order.
ParamList Names(std::initializer_list<std::pair<const char*, const char*>> values) {
    ParamList p;
    for (const auto& [name, value] : values) p.CreateParam(name).SetAsString(value);
    return p;
}

// Quoted and unquoted names are mixed: a quoted table with quoted and unquoted columns, two of
// them added by ALTER, a quoted unique index and a quoted view with a quoted and an unquoted
// alias.
class QuotedNames : public ::testing::TestWithParam<CatalogueCase> {
protected:
    void SetUp() override {
        db.Connect();
        db.ExecSQL("CREATE TABLE roads (road_no NUMBER(10) PRIMARY KEY, Kind VARCHAR2(10))");
        db.ExecSQL("CREATE TABLE \"ModificationLog\" (\"ModificationNumber\" NUMBER(10) PRIMARY KEY, "
                   "\"Type\" NUMBER(5), SESSIONID NUMBER, ModifiedDate DATE)");
        db.ExecSQL(
            "ALTER TABLE \"ModificationLog\" ADD (\"KeyValue1\" VARCHAR2(255), keyvalue2 VARCHAR2(255))");
        db.ExecSQL("CREATE UNIQUE INDEX \"LogKey\" ON \"ModificationLog\" (\"KeyValue1\")");
        db.ExecSQL("CREATE VIEW \"LogView\" AS SELECT \"ModificationNumber\" AS \"Nr\", keyvalue2 AS k2 FROM "
                   "\"ModificationLog\"");
    }
    dac::test::TempFolder dir;
    OracleConnection db{dir.File("ORACLE.sqlite"), "gis"};
};

TEST_P(QuotedNames, CatalogueShowsTheNameAsOracleStoresIt) {
    EXPECT_EQ(Select(db, GetParam().sql, GetParam().params), GetParam().rows);
}

const char* const kKeyByConstraint =
    "Select b.column_name from all_constraints a, all_cons_columns b where a.owner = 'GIS' and b.owner = "
    "'GIS' and a.constraint_name = b.constraint_name and a.constraint_type = 'P' and a.table_name = :t";
// Excludes the primary key column named by :pk, so only the other unique column remains.
const char* const kKeyByIndex =
    "Select b.column_name from all_indexes a, all_ind_columns b where a.owner = 'GIS' and b.index_owner = "
    "'GIS' and a.index_name = b.index_name and a.uniqueness = 'UNIQUE' and a.table_name = :t "
    "and b.column_name <> :pk";

// Each case's label becomes the test name, so labels must stay unique and made only of letters,
// digits and underscores. In CAT, ORDER BY 1 sorts "LogView" before "ModificationLog" before
// "ROADS".
INSTANTIATE_TEST_SUITE_P(
    Catalogue, QuotedNames,
    ::testing::Values(
        CatalogueCase{"TablesAndViewsInCat",
                      "SELECT TABLE_NAME, TABLE_TYPE FROM CAT ORDER BY 1",
                      {},
                      {{"LogView", "VIEW"}, {"ModificationLog", "TABLE"}, {"ROADS", "TABLE"}}},
        CatalogueCase{
            "UnquotedColumnsUpperCase",
            "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'ROADS' ORDER BY COLUMN_ID",
            {},
            {{"ROAD_NO"}, {"KIND"}}},
        CatalogueCase{"QuotedColumnsKeptAlsoWhenAdded",
                      "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'ModificationLog' "
                      "ORDER BY COLUMN_ID",
                      {},
                      {{"ModificationNumber"},
                       {"Type"},
                       {"SESSIONID"},
                       {"MODIFIEDDATE"},
                       {"KeyValue1"},
                       {"KEYVALUE2"}}},
        CatalogueCase{
            "ViewColumnsByTheirAliases",
            "SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'LogView' ORDER BY COLUMN_ID",
            {},
            {{"Nr"}, {"K2"}}},
        CatalogueCase{"ViewByItsQuotedName",
                      "SELECT COUNT(*) FROM USER_VIEWS WHERE VIEW_NAME = 'LogView'",
                      {},
                      {{"1"}}},
        CatalogueCase{"QuotedTableKeyByItsOwnSpelling",
                      kKeyByConstraint,
                      Names({{"t", "ModificationLog"}}),
                      {{"ModificationNumber"}}},
        CatalogueCase{
            "QuotedTableNotByTheUpperCaseSpelling", kKeyByConstraint, Names({{"t", "MODIFICATIONLOG"}}), {}},
        CatalogueCase{"UnquotedTableKeyByTheUpperCaseSpelling",
                      kKeyByConstraint,
                      Names({{"t", "ROADS"}}),
                      {{"ROAD_NO"}}},
        CatalogueCase{
            "UnquotedTableNotByTheLowerCaseSpelling", kKeyByConstraint, Names({{"t", "roads"}}), {}},
        CatalogueCase{"UniqueIndexColumnsKeepTheirCase",
                      kKeyByIndex,
                      Names({{"t", "ModificationLog"}, {"pk", "ModificationNumber"}}),
                      {{"KeyValue1"}}}),
    [](const ::testing::TestParamInfo<CatalogueCase>& i) { return std::string(i.param.what); });

struct NameCase {
    const char* what;
    const char* sql;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.what;
}

class OverlongNames : public ::testing::TestWithParam<NameCase> {};

// Each case gets its own database. The 31-character name is refused with ORA-00972, and CAT stays
// empty, so nothing ran. The quoted case shows that quoted names count too.
TEST_P(OverlongNames, AreRefusedBeforeAnythingRuns) {
    dac::test::TempFolder dir;
    OracleConnection db{dir.File("ORACLE.sqlite"), "GIS"};
    db.Connect();
    EXPECT_THAT(ErrorOf([&] { db.ExecSQL(GetParam().sql); }), HasSubstr("ORA-00972"));
    EXPECT_EQ(Select(db, "SELECT COUNT(*) FROM CAT"), (Rows{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Oracle, OverlongNames,
    ::testing::Values(NameCase{"table", "CREATE TABLE A_TABLE_NAME_OF_THIRTY_ONE_CHARS (ID NUMBER)"},
                      NameCase{"column", "CREATE TABLE T (A_COLUMN_NAME_OF_THIRTY_ONE_CHAR NUMBER)"},
                      NameCase{"quotedTable",
                               "CREATE TABLE \"a quoted name of thirty-one chars\" (ID NUMBER)"},
                      NameCase{"sequence", "CREATE SEQUENCE SEQ_A_SEQUENCE_NAME_OF_31_CHARS"}),
    [](const auto& c) { return std::string(c.param.what); });

// OverlongName returns "" when no name exceeds the limit. Text inside string literals and comments
// is not counted, and neither are the digits of a number literal.
TEST(OracleNames, ThirtyCharactersAndLiteralsOfAnyLengthPass) {
    EXPECT_EQ(OverlongName("CREATE TABLE A_TABLE_NAME_OF_THIRTY_CHARS_ (ID NUMBER)"), "");
    EXPECT_EQ(OverlongName("SELECT 'a literal far longer than thirty characters' FROM DUAL -- "
                           "a_comment_word_longer_than_thirty_characters"),
              "");
    EXPECT_EQ(OverlongName("SELECT 1.000000000000000000000000000000001e10 FROM DUAL"), "");
}

// A window (1,1003,3) and four values: a point inside, one outside, a line whose box
// touches the window while the line does not, and NULL.
class OracleWindow : public OracleSession {
protected:
    // Window box [0,10]×[0,10]. Row 1 (5,5) lies inside, and row 2 (50,50) lies outside. Row 3's
    // box, 8 to 14 on both axes, overlaps the window, but the line lies on x+y=22 while the window
    // reaches only 20. Row 4 is NULL.
    void SetUp() override {
        OracleSession::SetUp();
        db.ExecSQL("INSERT INTO PARCELS (ID, GEOMETRY) VALUES (1, MDSYS.SDO_GEOMETRY(2001, 31256, "
                   "MDSYS.SDO_POINT_TYPE(5, 5, NULL), NULL, NULL))");
        db.ExecSQL("INSERT INTO PARCELS (ID, GEOMETRY) VALUES (2, MDSYS.SDO_GEOMETRY(2001, 31256, "
                   "MDSYS.SDO_POINT_TYPE(50, 50, NULL), NULL, NULL))");
        db.ExecSQL("INSERT INTO PARCELS (ID, GEOMETRY) VALUES (3, SDO_GEOMETRY(2002, 31256, NULL, "
                   "SDO_ELEM_INFO_ARRAY(1, 2, 1), SDO_ORDINATE_ARRAY(8, 14, 14, 8)))");
        db.ExecSQL("INSERT INTO PARCELS (ID, GEOMETRY) VALUES (4, NULL)");
    }
    // Clears the hook set in a test, so the next test starts without an engine.
    void TearDown() override { SetSdoRelateHook(nullptr); }
    static constexpr const char* kWindow =
        "MDSYS.SDO_GEOMETRY(2003, 31256, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1, 1003, 3), "
        "MDSYS.SDO_ORDINATE_ARRAY(0, 0, 10, 10))";
    // a is the alias every predicate must use for PARCELS.
    Rows Ids(const std::string& predicate) {
        return Select(db, "SELECT a.ID FROM PARCELS a WHERE " + predicate + " ORDER BY a.ID");
    }
};

TEST_F(OracleWindow, ObjectsReadBackWithTheirParts) {
    Query q(db);
    // Reading an attribute such as a.GEOMETRY.SDO_GTYPE goes through the table alias.
    q.SQL().SetText("SELECT GEOMETRY, a.GEOMETRY.SDO_GTYPE AS GT FROM PARCELS a WHERE ID = 3");
    q.Open();
    const auto g = q.FieldByName("GEOMETRY").AsObject();
    ASSERT_TRUE(g);
    // The type name reads back with MDSYS, though row 3 was inserted as plain SDO_GEOMETRY.
    EXPECT_EQ(g->TypeName(), "MDSYS.SDO_GEOMETRY");
    EXPECT_EQ(g->Get("SDO_GTYPE")->AsInt64(), 2002);
    EXPECT_EQ(g->Get("SDO_SRID")->AsInt64(), 31256);
    EXPECT_TRUE(g->Get("SDO_POINT")->IsNull());
    EXPECT_EQ(*g->GetArray("SDO_ELEM_INFO"), (ObjectValue::NumberArray{1.0, 2.0, 1.0}));
    EXPECT_EQ(*g->GetArray("SDO_ORDINATES"), (ObjectValue::NumberArray{8.0, 14.0, 14.0, 8.0}));
    EXPECT_EQ(q.FieldByName("GT").AsInteger(), 2002);
    // NULL sorts before the numbers.
    EXPECT_EQ(Select(db, "SELECT DISTINCT(a.GEOMETRY.SDO_GTYPE) from PARCELS a ORDER BY 1"),
              (Rows{{"NULL"}, {"2001"}, {"2002"}}));
}

TEST_F(OracleWindow, FilterComparesBoxesAndRelateAsksTheEngine) {
    // SDO_FILTER compares boxes only: row 3 passes through its box, and NULL row 4 never matches.
    // The querytype option does not change the result.
    EXPECT_EQ(Ids(std::string("SDO_FILTER(a.GEOMETRY, ") + kWindow + ") = 'TRUE'"), (Rows{{"1"}, {"3"}}));
    EXPECT_EQ(Ids(std::string("SDO_FILTER(a.GEOMETRY, ") + kWindow + ", 'querytype=WINDOW') = 'TRUE'"),
              (Rows{{"1"}, {"3"}}));

    // With no hook set, SDO_RELATE fails with an error about the geometry engine.
    EXPECT_THAT(ErrorOf([&] {
                    Ids(std::string("SDO_RELATE(a.GEOMETRY, ") + kWindow + ", 'mask=ANYINTERACT') = 'TRUE'");
                }),
                HasSubstr("geometry engine"));
    // A stand-in engine: only points count, by whether they lie in the window's box.
    std::vector<std::string> asked;
    // The hook gets each geometry, the window and one mask, and here accepts only a point whose
    // box lies within the window's box. asked is captured by reference, and the hook is cleared in
    // TearDown.
    SetSdoRelateHook([&](const ObjectValue& g, const ObjectValue& w, std::string_view mask) {
        asked.emplace_back(mask);
        SdoEnvelope gb, wb;
        return g.Get("SDO_GTYPE")->AsInt64() == 2001 && SdoGeometryEnvelope(g, gb) &&
               SdoGeometryEnvelope(w, wb) && gb.minX >= wb.minX && gb.maxX <= wb.maxX && gb.minY >= wb.minY &&
               gb.maxY <= wb.maxY;
    });
    // Only row 1 passes: row 3 has gtype 2002 and row 2 lies outside.
    EXPECT_EQ(Ids(std::string("SDO_RELATE(a.GEOMETRY, ") + kWindow +
                  ", 'mask=ANYINTERACT querytype=WINDOW') = 'TRUE'"),
              (Rows{{"1"}}));
    EXPECT_THAT(asked, Not(::testing::Contains("INSIDE")));
    asked.clear();
    // A compound mask is split at '+', so the hook is also asked for INSIDE.
    Ids(std::string("SDO_RELATE(a.GEOMETRY, ") + kWindow + ", 'mask=INSIDE+ANYINTERACT') = 'TRUE'");
    EXPECT_THAT(asked, ::testing::Contains("INSIDE"));
    // An unsupported mask fails, and the error names it.
    EXPECT_THAT(
        ErrorOf([&] { Ids(std::string("SDO_RELATE(a.GEOMETRY, ") + kWindow + ", 'mask=TOUCH') = 'TRUE'"); }),
        HasSubstr("TOUCH"));
}

TEST_F(OracleWindow, ObjectsWrittenThroughADataSetAreStoredWhole) {
    Query q(db);
    q.SQL().SetText("SELECT ID, GEOMETRY FROM PARCELS WHERE ID = 1");
    q.Open();
    q.Edit();
    // ObjectForEdit gives a writable object of the named type, whose attributes and arrays Set and
    // SetArray replace.
    ObjectValue& g = *q.FieldByName("GEOMETRY").ObjectForEdit("MDSYS.SDO_GEOMETRY");
    g.Set("SDO_GTYPE", DbValue::Int(2002));
    g.Set("SDO_POINT", DbValue());
    g.SetArray("SDO_ELEM_INFO", {1.0, 2.0, 1.0});
    // std::nullopt marks a null ordinate.
    g.SetArray("SDO_ORDINATES", {20.0, 20.0, 30.0, std::nullopt});
    q.Post();
    // Row 1 now lies at 20 and beyond, outside the window's box, so only row 3 passes.
    EXPECT_EQ(Ids(std::string("SDO_FILTER(a.GEOMETRY, ") + kWindow + ") = 'TRUE'"), (Rows{{"3"}}));
    EXPECT_EQ(Select(db, "SELECT a.GEOMETRY.SDO_GTYPE FROM PARCELS a WHERE ID = 1"), (Rows{{"2002"}}));
}

// Sessions by host name: accounts, Direct mode, what is recorded, and the password kept out.
TEST(OracleLogin, ChecksTheAccountRecordsDirectModeAndNeverShowsThePassword) {
    qz::test::ServerStandIn servers;
    {
        // The SYSTEM session stores the account GIS and is closed at the end of the block, before
        // the logins are tried.
        OracleConnection admin{ServerDirectory().CreateDatabase("ora-host", kOracleDatabase), "SYSTEM"};
        admin.Connect();
        admin.StoreUser("GIS", "s3cret/pw");
    }
    // The host and user name match regardless of case. A wrong password and an unknown user give
    // the same message naming the user, and an unknown host is named in its error.
    const struct {
        const char* what;
        OracleLogin login;
        const char* error; // empty: accepted
    } cases[] = {
        {"client", {"ORA-HOST", "gis", "s3cret/pw"}, ""},
        {"wrongPassword", {"ora-host", "gis", "wrong"}, "Login failed for user 'gis'."},
        {"unknownUser", {"ora-host", "nobody", "s3cret/pw"}, "Login failed for user 'nobody'."},
        {"unknownServer", {"nowhere", "gis", "s3cret/pw"}, "nowhere"},
    };
    for (const auto& c : cases) {
        OracleConnection s{c.login};
        const std::string error = ErrorOf([&] { s.Connect(); });
        if (*c.error == 0) {
            EXPECT_EQ(error, "no error") << c.what;
            EXPECT_EQ(Select(s, "Select USER from DUAL"), (Rows{{"GIS"}})) << c.what;
        } else {
            EXPECT_THAT(error, HasSubstr(c.error)) << c.what;
        }
        // No error text, accepted or not, may contain the password.
        EXPECT_THAT(error, Not(HasSubstr(c.login.password))) << c.what;
    }

    // A host of the form host:port:SID is a server folder too, and asks for Direct mode.
    {
        OracleConnection admin{ServerDirectory().CreateDatabase("ora-host:1521:ORCL", kOracleDatabase),
                               "SYSTEM"};
        admin.Connect();
        admin.StoreUser("GIS", "pw");
    }
    OracleConnection direct{OracleLogin{"ora-host:1521:ORCL", "GIS", "pw"}};
    // Direct() is known from the host form before Connect.
    EXPECT_TRUE(direct.Direct());
    direct.Connect();
    // Connecting leaves one record, holding the login and the provider option.
    const auto records = direct.ConnectRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].login, "GIS");
    EXPECT_EQ(records[0].options.provider, 4);
    // A plain host does not ask for Direct mode.
    EXPECT_FALSE(OracleConnection(OracleLogin{"ora-host", "GIS", "pw"}).Direct());
}

TEST(OracleCatalogText, ViewTextAndKeyNames) {
    // The header is stripped, including the owner-qualified quoted name and the column list.
    EXPECT_EQ(ViewText("CREATE VIEW \"GIS\".V (A, B) AS SELECT a AS b FROM t"), "SELECT a AS b FROM t");
    // A named key constraint reads back upper-cased.
    EXPECT_EQ(PrimaryKeyName("CREATE TABLE T (ID NUMBER, CONSTRAINT pk_t PRIMARY KEY (ID))", "T"), "PK_T");
    // An unnamed inline key is named "SYS_PK_" plus the upper-cased table name, so "t" gives
    // SYS_PK_T.
    EXPECT_EQ(PrimaryKeyName("CREATE TABLE T (ID NUMBER PRIMARY KEY)", "t"), "SYS_PK_T");
}

} // namespace
} // namespace qz::server
