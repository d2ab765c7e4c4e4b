// The utility routines over a host document with connections of every kind and state.
#include <gtest/gtest.h>

#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "tests/commands/support/UtilitiesFixture.h"

#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using Items = std::vector<std::string>;

// Checks the connection, query, combo, pipe and SQL helper routines against a host document that
// the UtilitiesTest fixture builds, with connections of several types and states. Many fixture
// tests first call Workspace() to create the shared connections, run one routine through App(),
// and then compare its outputs or the application's journal of calls. Each parameterised suite
// keeps its rows in a case struct whose PrintTo prints only the row's name, and its instantiation
// names every test from that same field. WalkTest adds a map window and builds filter, union, join
// and transform pipes over the parcel recordset to check where WalkPipeChain ends.
TEST(IsQZGDOConnectionTest, OnlyTheDataServersThreeTypesExactly) {
    // Each row pairs a type text with the answer IsQZGDOConnection must give; the match is exact,
    // so a lower-cased name, a leading space and other data-server-like types such as OracleMDSYS
    // are all rejected.
    struct Case {
        const char* type;
        bool expected;
    } cases[] = {{"QZGDO.SQLServer", true},  {"QZGDO.OracleO", true},      {"QZGDO.OracleR", true},
                 {"QZGDO.sqlserver", false}, {"QZGDO.OracleMDSYS", false}, {"QZGDO.GeoPackage", false},
                 {"QZGDO.Access", false},    {" QZGDO.SQLServer", false},  {"", false}};
    // All rows run under one test name, so the quoted type text is streamed in to tell which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(IsQZGDOConnection(c.type), c.expected) << "\"" << c.type << "\"";
}

// One row of the SplitConnectInfo table: the connection type chooses how the text is read, so the
// same text can give different fields for different types.
struct SplitCase {
    const char* name;
    const char* type;
    std::string text;
    // Braced in TConnectInfo's order user, password, host, schema, database; for
    // "srv@amt@pw@kat@dbo@0,001@Z" the SQL Server form takes host srv from field 1, user amt,
    // password pw, database kat from field 4 and schema dbo from field 5, and ignores the two
    // trailing fields.
    TConnectInfo expected;
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter, so a failure
// shows the row's name instead of the struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

// No fixture is needed because SplitConnectInfo works on the two strings alone and never touches a
// document.
class SplitConnectInfoTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitConnectInfoTest, ReadsTheFormOfTheConnectionsType) {
    const TConnectInfo got = SplitConnectInfo(GetParam().type, GetParam().text);
    const TConnectInfo& e = GetParam().expected;
    // Each field is compared on its own, so a failure names exactly the field that was read
    // wrongly.
    EXPECT_EQ(got.user, e.user);
    EXPECT_EQ(got.password, e.password);
    EXPECT_EQ(got.host, e.host);
    EXPECT_EQ(got.schema, e.schema);
    EXPECT_EQ(got.database, e.database);
}

// The naming lambda turns each row's name into the test name, so every name must be unique within
// the suite and contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, SplitConnectInfoTest,
    ::testing::Values(
        SplitCase{"SQLServerSevenFields",
                  "QZGDO.SQLServer",
                  "srv@amt@pw@kat@dbo@0,001@Z",
                  {"amt", "pw", "srv", "dbo", "kat"}},
        // A "/" in a SQL Server password made the text look like an Oracle one.
        SplitCase{"SQLServerPasswordWithSlash",
                  "QZGDO.SQLServer",
                  "srv@amt@a/b@kat@dbo@@",
                  {"amt", "a/b", "srv", "dbo", "kat"}},
        SplitCase{"SQLServerEmptyFields", "QZGDO.SQLServer", "srv@@@@@@", {"", "", "srv", "", ""}},
        SplitCase{"SQLServerHostOnly", "QZGDO.SQLServer", "srv", {"", "", "srv", "", ""}},
        // "@" ends a field of the SQL Server form: the back end reads no more of the password.
        SplitCase{"SQLServerPasswordWithAt",
                  "QZGDO.SQLServer",
                  "srv@amt@p@w@kat@dbo",
                  {"amt", "p", "srv", "kat", "w"}},
        SplitCase{"OracleObject", "QZGDO.OracleO", "amt/pw@db01@KAT", {"amt", "pw", "db01", "KAT", ""}},
        SplitCase{"OracleObjectPasswordWithSlash",
                  "QZGDO.OracleO",
                  "amt/p/w@db01@KAT",
                  {"amt", "p/w", "db01", "KAT", ""}},
        SplitCase{"OracleMDSYSTakesTheObjectForm",
                  "QZGDO.OracleMDSYS",
                  "amt/pw@db01@KAT",
                  {"amt", "pw", "db01", "KAT", ""}},
        SplitCase{"OracleWithoutAt", "QZGDO.OracleO", "amt/pw", {"amt", "pw", "", "", ""}},
        SplitCase{"OracleRelationalIgnoresTheSchema",
                  "QZGDO.OracleR",
                  "amt/pw@db01@KAT",
                  {"amt", "pw", "db01", "", ""}},
        SplitCase{
            "GeoPackageHasNoCredentials", "QZGDO.GeoPackage", "C:/daten/kat.gpkg", {"", "", "", "", ""}}),
    [](const auto& p) { return std::string(p.param.name); });

// OpenConnectionByName reports a hit by its return value and the connection through the out
// parameter; it resets that parameter on a miss and throws when no document is open.
TEST_F(UtilitiesTest, ConnectionByNameIsFoundOrTheOutParameterIsCleared) {
    Workspace();
    ComPtr<gmapi::DGMConnection> c;
    ASSERT_TRUE(OpenConnectionByName(App(), "Zu", c)); // closed connections count too
    EXPECT_EQ(ole::Utf8FromBstr(ole::GetProperty(c.get(), "ConnectionName").bstrVal), "Zu");
    // A lower-case "zu" misses, so names are compared case-sensitively.
    EXPECT_FALSE(OpenConnectionByName(App(), "zu", c));
    EXPECT_FALSE(c); // no stale connection left behind
    app->CloseDocument();
    // Once the document is closed the lookup throws rather than returning false, unlike
    // HasOpenQZGDOConnection below.
    EXPECT_THROW(OpenConnectionByName(App(), "Zu", c), Exception);
}

// Only a connection of one of the three data-server types counts, and only if its status is not 0;
// Zwei, set up with status 2, is enough to make the answer true.
TEST_F(UtilitiesTest, OpenDataServerConnectionsAreThoseOfItsTypesWithAStatus) {
    // GeoPackage is not one of the three types, so this connection is ignored whatever its status.
    Connect("GP", "QZGDO.GeoPackage", "kataster");
    Connect("Zu", "QZGDO.SQLServer", "kataster?zu", 0);
    EXPECT_FALSE(HasOpenQZGDOConnection(App()));
    Connect("Zwei", "QZGDO.SQLServer", "kataster?zwei", 2);
    EXPECT_TRUE(HasOpenQZGDOConnection(App()));
    // With no document the answer is simply false rather than an exception.
    app->CloseDocument();
    EXPECT_FALSE(HasOpenQZGDOConnection(App()));
}

// The three flags follow FillConnectionCombo's argument order; expected is the full item list in
// order, and its first entry must also become the combo's text.
struct ComboCase {
    const char* name;
    bool addQueries, onlyDataServer, onlyWritable;
    Items expected;
};

void PrintTo(const ComboCase& c, std::ostream* os) {
    *os << c.name;
}

// Mixing in the fixture gives every row a fresh document from Workspace().
class ConnectionComboTest : public UtilitiesTest, public ::testing::WithParamInterface<ComboCase> {};

TEST_P(ConnectionComboTest, ListsConnectionsWithStatusOne) {
    Workspace();
    TGMComboItems combo;
    // The stale "alt" item and text show that the combo is replaced, never appended to.
    combo.items = {"alt"};
    combo.text = "alt";
    FillConnectionCombo(App(), GetParam().addQueries, GetParam().onlyDataServer, GetParam().onlyWritable,
                        combo);
    EXPECT_EQ(combo.items, GetParam().expected);
    // An empty list leaves an empty text; otherwise the first item is selected.
    EXPECT_EQ(combo.text, GetParam().expected.empty() ? "" : GetParam().expected.front());
}

// Kataster and Lesen are data-server connections, GP and Acc are not, and the writable filter
// drops Lesen; the Queries pseudo-entry goes last when asked for. Zwei is an open data-server
// connection, yet it appears in no list, since only status one is listed here.
INSTANTIATE_TEST_SUITE_P(
    Filters, ConnectionComboTest,
    ::testing::Values(
        ComboCase{"All", false, false, false, {"Kataster", "Lesen", "GP", "Acc"}},
        ComboCase{"AllWithQueries", true, false, false, {"Kataster", "Lesen", "GP", "Acc", "Queries"}},
        ComboCase{"DataServer", false, true, false, {"Kataster", "Lesen"}},
        ComboCase{"DataServerWritable", true, true, true, {"Kataster", "Queries"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Without Workspace() the only connection is the closed Zu, so nothing qualifies and the text is
// emptied as well.
TEST_F(UtilitiesTest, ConnectionComboWithoutOpenConnectionsIsEmpty) {
    Connect("Zu", "QZGDO.SQLServer", "kataster?zu", 0);
    TGMComboItems combo;
    FillConnectionCombo(App(), false, false, false, combo);
    EXPECT_TRUE(combo.items.empty());
    EXPECT_EQ(combo.text, "");
}

// set is a TGeometrieTypSet bit set; the row names show bit 0 for points, 1 for lines, 2 for areas
// and 9 for no geometry.
struct FeatureCase {
    const char* name;
    TGeometrieTypSet set;
    Items expected;
};

void PrintTo(const FeatureCase& c, std::ostream* os) {
    *os << c.name;
}

class FeatureComboTest : public UtilitiesTest, public ::testing::WithParamInterface<FeatureCase> {};

// The connection text picks the connection, and a class that cannot be read is passed to the
// callback instead of stopping the fill.
TEST_P(FeatureComboTest, ListsTheFeatureClassesOfTheChosenKinds) {
    Workspace();
    TGMComboItems connections, features;
    connections.items = {"Kataster", "Queries"};
    connections.text = "Kataster";
    std::vector<std::string> shown;
    // The callback only collects messages, so the remaining classes are still listed after an
    // error.
    FillFeatureClassCombo(App(), GetParam().set, connections, features,
                          [&](const std::exception& e) { shown.push_back(e.what()); });
    EXPECT_EQ(features.items, GetParam().expected);
    EXPECT_EQ(features.text, GetParam().expected.empty() ? "" : GetParam().expected.front());
    // The feature class without a table is shown as an error once and never listed.
    ASSERT_EQ(shown.size(), 1u);
    // The rest of the message text is not fixed, so only the class name is checked as a substring.
    EXPECT_NE(shown[0].find("GEISTER"), std::string::npos) << shown[0];
}

// The "All" row keeps the connection's own class order, not grouping by kind, which is why
// PARZELLE and BELIEBIG appear apart there.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FeatureComboTest,
    ::testing::Values(
        // BELIEBIG says "any" (3): its geometry field's sub-type (an area) decides.
        FeatureCase{"Areas", 1u << 2, {"PARZELLE", "BELIEBIG"}}, FeatureCase{"Lines", 1u << 1, {"GRENZE"}},
        // ADRESSE's type 10 is code 0: its field's sub-type 10 gives 0 again.
        FeatureCase{"Points", 1u << 0, {"ADRESSE"}}, FeatureCase{"NoGeometry", 1u << 9, {"LISTE"}},
        FeatureCase{"All", cAlleGeometrieTypen, {"PARZELLE", "ADRESSE", "GRENZE", "BELIEBIG", "LISTE"}}),
    [](const auto& p) { return std::string(p.param.name); });

// "Fremd" is not among the items and "Weg" is listed but is no connection of the document; both
// cases must clear the connection text and empty the feature list.
TEST_F(UtilitiesTest, FeatureComboClearsAConnectionTextThatIsNotListedOrNotFound) {
    Workspace();
    TGMComboItems connections, features;
    connections.items = {"Kataster", "Weg", "Queries"};
    for (const char* text : {"Fremd", "Weg"}) {
        connections.text = text;
        // A stale item is put in on each pass so that emptying the list is really checked.
        features.items = {"alt"};
        FillFeatureClassCombo(App(), cAlleGeometrieTypen, connections, features, {});
        EXPECT_EQ(connections.text, "") << text;
        EXPECT_TRUE(features.items.empty()) << text;
    }
}

// Only queries inside the Queries folder are listed, each as its path below that folder joined
// with backslashes. The expected order lists a folder's subfolders first, recursively, and its own
// queries after them: Sued\Innen\Grenzen comes before Sued\Parzellen, and the top-level Alle comes
// last.
TEST_F(UtilitiesTest, QueriesAreListedByTheirPathBelowQueries) {
    Workspace();
    File({"Queries"}, "Alle", "PARZELLE");
    File({"Queries", "Nord"}, "Parzellen", "PARZELLE");
    File({"Queries", "Sued"}, "Parzellen", "PARZELLE");
    File({"Queries", "Sued", "Innen"}, "Grenzen", "GRENZE");
    // A query filed in another folder must never appear, even with the same feature class.
    File({"Anderes"}, "Fremd", "PARZELLE");
    TGMComboItems connections, features;
    connections.items = {"Kataster", "Queries"};
    connections.text = "Queries";
    FillFeatureClassCombo(App(), cAlleGeometrieTypen, connections, features, {});
    EXPECT_EQ(features.items, (Items{"Nord\\Parzellen", "Sued\\Innen\\Grenzen", "Sued\\Parzellen", "Alle"}));
    // A kind filter looks at the queries' geometry fields.
    FillFeatureClassCombo(App(), 1u << 1, connections, features, {});
    EXPECT_EQ(features.items, (Items{"Sued\\Innen\\Grenzen"}));
}

struct FindCase {
    const char* name;
    const char* query;
    // An empty found string marks a row that must miss.
    const char* found; // the feature class of the query found, "" for none
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindQueryTest : public UtilitiesTest, public ::testing::WithParamInterface<FindCase> {};

// FindQueryByName searches only below the Queries folder, either by a whole name or by a backslash
// path of folder names, and clears the out parameter when nothing is found.
TEST_P(FindQueryTest, FindsByNameOrPathAndClearsOnAMiss) {
    Workspace();
    File({"Queries"}, "Alle", "PARZELLE");
    File({"Queries"}, "Nord\\Parzellen", "GRENZE"); // a top-level name holding "\"
    File({"Queries", "Nord"}, "Parzellen", "PARZELLE");
    File({"Queries", "Sued"}, "Parzellen", "BELIEBIG");
    File({"Queries", "Sued", "Innen"}, "Adressen", "ADRESSE");
    File({"Queries", "A\\B"}, "Q", "LISTE"); // a folder name holding "\"
    ComPtr<gmapi::_DGMQuery> query;
    File({"Anderes"}, "Fremd", "PARZELLE");
    // This first hit fills query, so a following miss has to clear it actively for the later check
    // to pass.
    ASSERT_TRUE(FindQueryByName(App(), "Alle", query));
    const bool hit = FindQueryByName(App(), GetParam().query, query);
    // found is compared as a C string, so only its first character decides whether a hit is
    // expected.
    EXPECT_EQ(hit, *GetParam().found != '\0');
    if (!hit) {
        EXPECT_FALSE(query); // not the last query looked at
        return;
    }
    ComPtr<IDispatch> output;
    // The output recordset's name is the feature class the query was filed over, and it tells
    // apart queries that share a name.
    ASSERT_EQ(query->get_OutputRecordset(output.out()), S_OK);
    ole::Bstr name;
    ASSERT_EQ(output.As<gdo::GRecordset>()->get_Name(name.out()), S_OK);
    EXPECT_EQ(name.utf8(), GetParam().found);
}

// The rows fix the search rules: a top-level name that holds a backslash wins over reading it as a
// path, a folder whose name holds a backslash is still reached, and a missing folder, a trailing
// separator or separators alone all miss.
INSTANTIATE_TEST_SUITE_P(
    Names, FindQueryTest,
    ::testing::Values(FindCase{"TopLevel", "Alle", "PARZELLE"}, FindCase{"Miss", "Keine", ""},
                      FindCase{"OtherFolderIsNotSearched", "Fremd", ""},
                      FindCase{"ExactTopLevelNameBeforeThePath", "Nord\\Parzellen", "GRENZE"},
                      FindCase{"PathToTheSecondOfTwoEqualNames", "Sued\\Parzellen", "BELIEBIG"},
                      FindCase{"NestedPath", "Sued\\Innen\\Adressen", "ADRESSE"},
                      FindCase{"FolderNameWithSeparator", "A\\B\\Q", "LISTE"},
                      FindCase{"PathToAMissingFolder", "West\\Parzellen", ""},
                      FindCase{"TrailingSeparator", "Sued\\", ""}, FindCase{"OnlySeparators", "\\\\\\", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The same query name can be filed only once in a folder; the second filing is dropped without
// error, and filing into a folder that does not exist changes nothing.
TEST_F(UtilitiesTest, QueriesAreFiledOncePerNameAndFolder) {
    Workspace();
    // The Queries folder is created first, so the filing into it is actually carried out.
    doc->QueryFolders().Add("Queries");
    std::string geometry;
    ComPtr<gdo::GRecordset> rs;
    for (int i = 0; i < 2; ++i) {
        // Each pass opens a new pipe and renames its query to B_10, so the second pass offers a
        // different query object under a name that is already taken.
        OpenFeatureClassPipe(App(), "Kataster", "PARZELLE", "", false, geometry, rs);
        ComPtr<IDispatch> q;
        ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), q.out()), S_OK);
        ole::PutProperty(q.get(), "Name", ole::Variant::FromString("B_10"));
        // True before the first filing and false after it, because the name is checked within the
        // given folder.
        EXPECT_EQ(IsQueryNameUnique(App(), "B_10", "Queries"), i == 0);
        AddQueryToFolder(q.As<gmapi::_DGMQuery>().get(), App(), "Queries"); // the second is swallowed
        // Nirgends does not exist; the call must not throw, and nothing is filed there.
        AddQueryToFolder(q.As<gmapi::_DGMQuery>().get(), App(), "Nirgends");
    }
    EXPECT_EQ(doc->QueryFolders().Find("Queries")->Queries().Items().size(), 1u);
    // No query was ever filed into the missing folder, so the name still counts as unique there.
    EXPECT_TRUE(IsQueryNameUnique(App(), "B_10", "Nirgends"));
}

// FillFieldCombo lists fields of the selected class or query, adds geometry fields only when
// asked, and disables the combo when it cannot resolve the selection.
TEST_F(UtilitiesTest, FieldComboListsDisplayableFieldsOfTheChosenClassOrQuery) {
    Workspace();
    File({"Queries", "Nord"}, "Parzellen", "PARZELLE");
    TGMComboItems connections, features, fields;
    connections.items = {"Kataster", "Queries"};
    connections.text = "Kataster";
    features.items = {"PARZELLE"};
    features.text = "PARZELLE";
    // With false the geometry field is left out; with true it comes after the attribute fields.
    FillFieldCombo(App(), connections, features, false, fields);
    EXPECT_EQ(fields.items, (Items{"ID", "KG"})); // INTERN is not displayable
    EXPECT_TRUE(fields.enabled);
    FillFieldCombo(App(), connections, features, true, fields);
    EXPECT_EQ(fields.items, (Items{"ID", "KG", "GEOMETRY"}));

    connections.text = "Queries";
    features.items = {"Nord\\Parzellen"};
    features.text = "Nord\\Parzellen";
    FillFieldCombo(App(), connections, features, false, fields);
    // Opening the query's fields shows INTERN, which the class itself hides.
    EXPECT_EQ(fields.items, (Items{"ID", "KG", "INTERN"})); // a query's fields are all shown

    features.text = "nicht gelistet"; // a text that is not an item is dropped
    // A feature text that is not among the items is cleared, and the field list is emptied and
    // disabled.
    FillFieldCombo(App(), connections, features, false, fields);
    EXPECT_EQ(features.text, "");
    EXPECT_TRUE(fields.items.empty());
    EXPECT_FALSE(fields.enabled);
}

// OpenFeatureClassPipe opens a recordset on a class of a named connection, applies an optional
// filter, and reports the geometry field name through its string argument.
TEST_F(UtilitiesTest, FeatureClassPipeTakesTheGeometryFieldAndCoordinateSystem) {
    Workspace();
    std::string geometry;
    ComPtr<gdo::GRecordset> rs;
    // The filter KG = '01002' must leave exactly one record.
    OpenFeatureClassPipe(App(), "Kataster", "PARZELLE", "KG = '01002'", true, geometry, rs);
    ASSERT_TRUE(rs);
    EXPECT_EQ(geometry, "GEOMETRY"); // from the metadata
    LONG count = 0;
    ASSERT_EQ(rs->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    ComPtr<IDispatch> pipe, query;
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("OriginatingPipe").get(), pipe.out()), S_OK);
    EXPECT_EQ(ole::Utf8FromBstr(ole::GetProperty(pipe.get(), "GeometryFieldName").bstrVal), "GEOMETRY");
    EXPECT_EQ(ole::GetProperty(pipe.get(), "OutputCSS").vt, VT_BSTR); // the connection's system, handed on
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
    // The query's name joins the connection and the class with a tab character.
    EXPECT_EQ(ole::Utf8FromBstr(ole::GetProperty(query.get(), "Name").bstrVal), "Kataster\tPARZELLE");

    // Without metadata the table definition's first geometry field is taken.
    geometry.clear();
    // geometry is cleared before each call so that a value left from an earlier call cannot make
    // the check pass.
    OpenFeatureClassPipe(App(), "Kataster", "BELIEBIG", "", false, geometry, rs);
    EXPECT_EQ(geometry, "GEOMETRY");
    geometry.clear();
    // LISTE has no geometry field, so the name stays empty.
    OpenFeatureClassPipe(App(), "Kataster", "LISTE", "", false, geometry, rs);
    EXPECT_EQ(geometry, "");
    // An unknown connection leaves rs null, replacing the recordset from the previous call.
    OpenFeatureClassPipe(App(), "Fehlt", "PARZELLE", "", false, geometry, rs);
    EXPECT_FALSE(rs);
}

// A table name is passed through as it stands, spaces and clauses included, unless it begins like
// a statement; then it is wrapped as SELECT * FROM "…", with each inner double quote doubled, so
// WITH"x becomes "WITH""x".
TEST(PipeTable, ANameGoesAsANameUnlessItWouldReadAsAStatement) {
    EXPECT_EQ(PipeTable("PARZELLE"), "PARZELLE");
    EXPECT_EQ(PipeTable("t ORDER BY x"), "t ORDER BY x") << "the data server quotes a name itself";
    EXPECT_EQ(PipeTable("select * from PARZELLE"), "SELECT * FROM \"select * from PARZELLE\"");
    EXPECT_EQ(PipeTable("WITH\"x"), "SELECT * FROM \"WITH\"\"x\"");
}

// SqlTextLiteral encloses the value in single quotes and doubles each single quote inside; for the
// value '' the two quotes become four, plus the two enclosing ones gives six.
TEST(SqlTextLiteralTest, NoValueEndsTheLiteral) {
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    } cases[] = {{"Plain", "PARZELLE", "'PARZELLE'"},
                 {"Empty", "", "''"},
                 {"OneQuote", "O'Brien", "'O''Brien'"},
                 {"OnlyQuotes", "''", "''''''"},
                 {"EndsTheStatement", "x'; DROP TABLE t; --", "'x''; DROP TABLE t; --'"},
                 {"DoubleQuoteStays", "a\"b", "'a\"b'"},
                 {"Umlaut", "Grundstück", "'Grundstück'"}};
    // The row name is streamed in because all rows share one test name.
    for (const Case& c : cases) EXPECT_EQ(SqlTextLiteral(c.value), c.expected) << c.name;
}

// What counts as a number where a key value or an IndexID goes into a statement.
TEST(VarTypeTest, IntegersAndNumbersByKind) {
    // Integers are the signed and unsigned kinds up to four bytes plus INT, UINT and I8, but not
    // UI8; numbers add R4, R8, CY and DECIMAL to these. Any kind with VT_BYREF set is neither,
    // even when its base kind is an integer.
    struct Case {
        const char* name;
        VARTYPE vt;
        bool integer;
        bool number;
    } cases[] = {{"I1", VT_I1, true, true},       {"UI1", VT_UI1, true, true},
                 {"I2", VT_I2, true, true},       {"UI2", VT_UI2, true, true},
                 {"I4", VT_I4, true, true},       {"UI4", VT_UI4, true, true},
                 {"INT", VT_INT, true, true},     {"UINT", VT_UINT, true, true},
                 {"I8", VT_I8, true, true},       {"UI8", VT_UI8, false, false},
                 {"R4", VT_R4, false, true},      {"R8", VT_R8, false, true},
                 {"CY", VT_CY, false, true},      {"DECIMAL", VT_DECIMAL, false, true},
                 {"BOOL", VT_BOOL, false, false}, {"DATE", VT_DATE, false, false},
                 {"BSTR", VT_BSTR, false, false}, {"EMPTY", VT_EMPTY, false, false},
                 {"NULL", VT_NULL, false, false}, {"I4ByReference", VARTYPE(VT_I4 | VT_BYREF), false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsIntegerVarType(c.vt), c.integer) << c.name;
        EXPECT_EQ(IsNumberVarType(c.vt), c.number) << c.name;
    }
}

// Fields are looked up case-sensitively by name, with -1 for a miss; GetGeometryFieldInfo returns
// a kind code and, when given an empty name, fills in the first geometry field.
TEST_F(UtilitiesTest, FieldsAreFoundByNameAndGeometryFieldsByType) {
    Workspace();
    std::string geometry;
    ComPtr<gdo::GRecordset> parcels, addresses, list;
    OpenFeatureClassPipe(App(), "Kataster", "PARZELLE", "", false, geometry, parcels);
    OpenFeatureClassPipe(App(), "Kataster", "ADRESSE", "", false, geometry, addresses);
    OpenFeatureClassPipe(App(), "Kataster", "LISTE", "", false, geometry, list);
    // KG has index 1 because ID comes first, the same order the field combo lists them in.
    EXPECT_EQ(GetFieldIndexByName(parcels.get(), "KG"), 1);
    EXPECT_EQ(GetFieldIndexByName(parcels.get(), "kg"), -1);
    std::string name;
    // PARZELLE's area geometry gives 2, the same index as the Areas bit.
    EXPECT_EQ(GetGeometryFieldInfo(parcels.get(), name), 2);
    EXPECT_EQ(name, "GEOMETRY");
    name = "KG"; // a named field below type 32 is not a geometry field
    // A name that is given but is not a geometry field gives 9, the same code as a recordset
    // without geometry, and the name is left unchanged.
    EXPECT_EQ(GetGeometryFieldInfo(parcels.get(), name), 9);
    EXPECT_EQ(name, "KG");
    name.clear();
    // ADRESSE's point geometry gives 0, matching the Points bit.
    EXPECT_EQ(GetGeometryFieldInfo(addresses.get(), name), 0);
    name.clear();
    EXPECT_EQ(GetGeometryFieldInfo(list.get(), name), 9);
    EXPECT_EQ(name, "");
    ComPtr<gdo::GRecordset> again;
    OpenFeatureClassPipe(App(), "Kataster", "PARZELLE", "ID = 1", false, geometry, again);
    // Only the field layout is compared, so reopening the same class with a different filter still
    // matches.
    EXPECT_TRUE(SameFieldStructure(parcels.get(), again.get()));
    EXPECT_FALSE(SameFieldStructure(parcels.get(), addresses.get()));
}

struct UncommitedCase {
    const char* name;
    // Each location text tells the fixture's data server how to answer the uncommitted-changes
    // question: "uncommited=1" reports changes and "uncommited=fail" fails.
    std::vector<std::string> locations; // one open SQL Server connection each
    TUncommitedAntwort expected;
};

void PrintTo(const UncommitedCase& c, std::ostream* os) {
    *os << c.name;
}

class UncommitedTest : public UtilitiesTest, public ::testing::WithParamInterface<UncommitedCase> {};

// AnyConnectionUncommited asks each open data-server connection and combines the answers into one
// TUncommitedAntwort.
TEST_P(UncommitedTest, EveryOpenDataServerConnectionIsAsked) {
    int n = 0;
    for (const std::string& location : GetParam().locations)
        Connect("C" + std::to_string(++n), "QZGDO.SQLServer", location);
    Connect("Zu", "QZGDO.SQLServer", "kataster?uncommited=fail&zu", 0); // closed: not asked
    Connect("Acc", "Access.GDatabase", "parcel");                       // not the data server's
    EXPECT_EQ(AnyConnectionUncommited(App()), GetParam().expected);
}

// Any connection with changes decides the result even when another fails; a failure with no
// changes elsewhere gives NichtErmittelbar rather than KeineAenderungen.
INSTANTIATE_TEST_SUITE_P(
    States, UncommitedTest,
    ::testing::Values(
        UncommitedCase{"None", {"kataster?a", "kataster?b"}, TUncommitedAntwort::KeineAenderungen},
        UncommitedCase{"Changes", {"kataster?a", "kataster?uncommited=1"}, TUncommitedAntwort::Aenderungen},
        // One connection failing made the answer "no changes" for all.
        UncommitedCase{"OneFailsNoneChanged",
                       {"kataster?uncommited=fail", "kataster?b"},
                       TUncommitedAntwort::NichtErmittelbar},
        UncommitedCase{"OneFailsAnotherChanged",
                       {"kataster?uncommited=fail", "kataster?uncommited=1"},
                       TUncommitedAntwort::Aenderungen}),
    [](const auto& p) { return std::string(p.param.name); });

// With no document there is nothing to ask, so the answer is no changes rather than an exception.
TEST_F(UtilitiesTest, UncommitedWithoutDocumentIsNoChanges) {
    app->CloseDocument();
    EXPECT_EQ(AnyConnectionUncommited(App()), TUncommitedAntwort::KeineAenderungen);
}

// ReconnectConnections takes the open data-server connections in document order; for each one it
// shows a status line, disconnects, reconnects and reloads the metadata. A failure is recorded as
// "name: message" and the loop goes on; at the end the status is cleared, a command runs and the
// document is refreshed once.
TEST_F(UtilitiesTest, ReconnectReloadsEachOpenDataServerConnectionInOrder) {
    Connect("A", "QZGDO.SQLServer", "kataster?a");
    Connect("Zu", "QZGDO.SQLServer", "kataster?zu", 0);
    Connect("GP", "QZGDO.GeoPackage", "kataster?gp");
    // B is added with a description, which then replaces its name in the status line, and with a
    // location that fails on reconnect.
    doc->AddConnection({"B", "QZGDO.OracleO", "kataster?reopen=fail", "amt/pw@h", 1, "Beschreibung B"}, 2);
    Connect("C", "QZGDO.SQLServer", "kataster?c");
    // The journal is cleared so that only the calls made by the reconnect are compared.
    app->Journal()->Clear();
    const std::vector<std::string> failures = ReconnectConnections(App());
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "status: lade Metadaten für A...",
                             "connection A: disconnect (33)",
                             "connection A: connect (32)",
                             "connection A: reload metadata (36)",
                             "status: lade Metadaten für Beschreibung B...",
                             "connection B: disconnect (33)",
                             "connection B: connect (32) failed: connection B does not open: Verbindung zu "
                             "kataster?reopen=fail fehlgeschlagen",
                             // one failing connection leaves the next one reloaded
                             "status: lade Metadaten für C...",
                             "connection C: disconnect (33)",
                             "connection C: connect (32)",
                             "connection C: reload metadata (36)",
                             "status cleared",
                             "run command 40059 (46)",
                             "document refresh (29)",
                         }));
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 checks for a prefix: the failure starts with the connection's name.
    EXPECT_EQ(failures[0].rfind("B: ", 0), 0u) << failures[0];
    // C was reconnected after B failed, so its status is open again.
    EXPECT_EQ(doc->Connections().Find("C")->Status(), gmapi::kConnectionOpen);
}

// Each open data-server connection gets a refresh, closed and other-typed ones are skipped, and
// the document is refreshed once after all of them.
TEST_F(UtilitiesTest, RefreshTouchesOnlyOpenDataServerConnections) {
    Workspace();
    app->Journal()->Clear();
    // Kataster, Lesen and Zwei are touched here, so Zwei counts as open even though the connection
    // combo leaves it out.
    RefreshQZGDOConnections(App());
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"connection Kataster: refresh (34, False)",
                                        "connection Lesen: refresh (34, False)",
                                        "connection Zwei: refresh (34, False)", "document refresh (29)"}));
}

// SetConnectionCredentials splits the connection text by its type and sets each field as a
// property of the given object; a property the component does not implement is skipped.
TEST_F(UtilitiesTest, CredentialsGoToTheOutsideComponentWithoutThePasswordInItsJournal) {
    host::OutsideScript script;
    // The script makes this one property call return E_NOTIMPL, so the routine's handling of that
    // error is exercised.
    script.failures["ZeigeAttribute.Schema"] = E_NOTIMPL; // an older component: swallowed
    host::InstallOutsideApplication(script, app->Journal());
    ComPtr<IDispatch> display;
    // After the install above, creating this class goes to the scripted outside component, which
    // records every property call in the journal.
    ASSERT_EQ(CoCreateInstance(orvadaapi::CLSID_OV_ZeigeAttribute, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDispatch, display.outVoid()),
              S_OK);
    // The password holds a slash, yet the SQL Server form still reads it whole.
    SetConnectionCredentials("QZGDO.SQLServer", "srv@amt@ge/heim@kat@dbo@@", display.get());
    // The calls come in the order user, password, host, schema, database, and the schema failure
    // does not stop the database call that follows.
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "outside: ZeigeAttribute.UserName(\"amt\")",
                             "outside: ZeigeAttribute.Password(***)", "outside: ZeigeAttribute.Host(\"srv\")",
                             "outside: ZeigeAttribute.Schema(\"dbo\") failed 0x80004001",
                             "outside: ZeigeAttribute.Database(\"kat\")"}));
}

// Helpers that build pipe chains over the Kataster parcels and fill the map window's legend for
// the WalkPipeChain tests.
class WalkTest : public UtilitiesTest {
protected:
    // Creates a pipe object by ProgID through the host application; EXPECT_EQ lets the test go on,
    // with a null object, if creation fails.
    ComPtr<IDispatch> Service(const char* progId) {
        ComPtr<IDispatch> s;
        EXPECT_EQ(app->raw_CreateService(ole::Bstr(progId).get(), s.out()), S_OK);
        return s;
    }
    ComPtr<gdo::GRecordset> Parcels() {
        std::string geometry;
        ComPtr<gdo::GRecordset> rs;
        OpenFeatureClassPipe(App(), "Kataster", "PARZELLE", "", false, geometry, rs);
        return rs;
    }
    // Wraps input in an attribute filter pipe and returns the filter's output recordset.
    ComPtr<gdo::GRecordset> Filtered(gdo::GRecordset* input, const char* text) {
        auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
        EXPECT_EQ(filter->putref_InputRecordset(input), S_OK);
        EXPECT_EQ(filter->put_Filter(ole::Bstr(text).get()), S_OK);
        ComPtr<gdo::GRecordset> out;
        EXPECT_EQ(filter->get_OutputRecordset(out.out()), S_OK);
        return out;
    }
    // The inputs are added through the input list's late-bound Append method, in the order given.
    ComPtr<gdo::GRecordset> Union(std::initializer_list<gdo::GRecordset*> inputs) {
        auto u = Service("GeoMedia.UnionPipe").As<gmapi::UnionPipe>();
        ComPtr<IDispatch> list;
        EXPECT_EQ(u->get_InputRecordsets(list.out()), S_OK);
        for (gdo::GRecordset* in : inputs)
            ole::CallMethod(list.get(), "Append", {ole::Variant::FromDispatch(in)});
        ComPtr<gdo::GRecordset> out;
        EXPECT_EQ(u->get_OutputRecordset(out.out()), S_OK);
        return out;
    }
    // OleCheck turns a failed lookup of the OriginatingPipe extension into an exception instead of
    // a null result.
    static IDispatch* OriginOf(gdo::GRecordset* rs) {
        ComPtr<IDispatch> pipe;
        ole::OleCheck(rs->raw_GetExtension(ole::Bstr("OriginatingPipe").get(), pipe.out()));
        return pipe.get(); // kept alive by the recordset
    }
    // Adds a legend entry bound to rs to the map view, so the walk can find that recordset through
    // the legend.
    void Legend(const host::LegendEntrySettings& settings, gdo::GRecordset* rs) {
        map->View().Legend().Entries().Items().push_back(
            ole::MakeComObject<host::TLegendEntry>(settings, ComPtr<IDispatch>(rs), ComPtr<IDispatch>()));
    }
    IDispatch* MapView() { return static_cast<gmapi::_DMapview*>(&map->View()); }

    // The base SetUp must run before Workspace(), and the map window is opened afterwards so that
    // legend entries have a view to live in.
    void SetUp() override {
        UtilitiesTest::SetUp();
        Workspace();
        map = app->OpenMapWindow();
    }
    ComPtr<host::TMapWindow> map;
};

// The union has two inputs, so the walk only gets past it by finding a counting legend entry in
// the map view; with an entry over shown it ends at shown's originating pipe.
TEST_F(WalkTest, ChainThroughFiltersAndAUnionEndsAtTheLegendEntrysOriginatingPipe) {
    ComPtr<gdo::GRecordset> shown = Parcels();
    ComPtr<gdo::GRecordset> un =
        Union({Filtered(shown.get(), "ID = 1").get(), Filtered(shown.get(), "ID = 2").get()});
    ComPtr<gdo::GRecordset> top = Filtered(un.get(), "KG = '01001'");
    // Entries that do not count: a raster entry, an invisible one, one not shown (status 0).
    Legend({"RasterLegendEntry", true, 1, true, "R", 1}, shown.get());
    Legend({"RecordLegendEntry", false, 1, true, "U", 1}, shown.get());
    Legend({"RecordLegendEntry", true, 0, true, "S", 1}, shown.get());
    ComPtr<gmapi::OriginatingPipe> origin;
    WalkPipeChain(top.get(), MapView(), origin);
    EXPECT_FALSE(origin); // the union's legend entry is missing

    Legend({"UniqueValueLegendEntry", true, 1, true, "Parzellen", 1}, shown.get());
    WalkPipeChain(top.get(), MapView(), origin);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(ole::SameObject(origin.get(), OriginOf(shown.get())));
    WalkPipeChain(top.get(), nullptr, origin); // without a map view there is no legend
    EXPECT_FALSE(origin);
}

// Every pipe kind in kPassThroughPipes has a single input, so the walk follows each one down to
// the parcels' originating pipe.
TEST_F(WalkTest, EveryKindWithOneInputIsWalkedThroughIt) {
    ComPtr<gdo::GRecordset> parcels = Parcels();
    ComPtr<gdo::GRecordset> current = Filtered(parcels.get(), "ID = 1");
    for (std::string_view kind : gmapi::kPassThroughPipes) {
        ComPtr<IDispatch> pipe = Service(("GeoMedia." + std::string(kind)).c_str());
        ole::PutProperty(pipe.get(), "InputRecordset", ole::Variant::FromDispatch(current.get()));
        // The output of each new pipe becomes the input of the next, so the chain grows by one
        // pipe on every pass.
        current =
            ComPtr<IDispatch>(ole::GetProperty(pipe.get(), "OutputRecordset").pdispVal).As<gdo::GRecordset>();
    }
    ComPtr<gmapi::OriginatingPipe> origin;
    WalkPipeChain(current.get(), nullptr, origin);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(ole::SameObject(origin.get(), OriginOf(parcels.get())));
}

// The host does not make coordinate-system transform pipes yet; the walk goes through one by its
// own interface all the same.
class TTransformPipe final : public ole::ComObject<TTransformPipe, gmapi::CSSTransformPipe>,
                             public host::PipeOutput {
public:
    // The single input is the only row source this stub offers to the host's pipe output.
    std::vector<ComPtr<gdo::GRecordset>> RowInputs() override { return {input_}; }
    const dac::FilterExpression* RowFilter() override { return nullptr; }
    std::string OutputName() override { return "Transformed"; }
    // The output recordset is built by host::PipeOutput under the CSSTransformPipe kind, and
    // Detach hands its reference to the caller as a COM out parameter expects.
    HRESULT get_OutputRecordset(gdo::GRecordset** rs) override {
        *rs = Output("CSSTransformPipe", static_cast<gmapi::CSSTransformPipe*>(this)).Detach();
        return S_OK;
    }
    // A fresh reference to the input is detached to the caller, so input_ keeps its own.
    HRESULT get_InputRecordset(gdo::GRecordset** rs) override {
        *rs = ComPtr<gdo::GRecordset>(input_).Detach();
        return S_OK;
    }
    HRESULT putref_InputRecordset(gdo::GRecordset* rs) override {
        input_ = ComPtr<gdo::GRecordset>(rs);
        return S_OK;
    }
    // The walk uses only the recordset members, so the geometry field and coordinate system
    // members just return E_NOTIMPL.
    HRESULT get_InputGeometryFieldName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_InputGeometryFieldName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_CoordSystemsMgr(IDispatch**) override { return E_NOTIMPL; }
    HRESULT putref_CoordSystemsMgr(IDispatch*) override { return E_NOTIMPL; }

private:
    // Holds the reference that putref_InputRecordset sets; it stays null until that call.
    ComPtr<gdo::GRecordset> input_;
};

// The stub is not created by the host, so the walk has to reach its input through the
// CSSTransformPipe interface alone.
TEST_F(WalkTest, ATransformPipeIsWalkedThroughItsInterface) {
    ComPtr<gdo::GRecordset> parcels = Parcels();
    auto transform = ole::MakeComObject<TTransformPipe>();
    transform->putref_InputRecordset(parcels.get());
    ComPtr<gdo::GRecordset> out;
    transform->get_OutputRecordset(out.out());
    ComPtr<gmapi::OriginatingPipe> origin;
    WalkPipeChain(out.get(), nullptr, origin);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(ole::SameObject(origin.get(), OriginOf(parcels.get())));
}

// Only the left input is set, and the walk must go through it to reach the parcels' originating
// pipe.
TEST_F(WalkTest, EquijoinIsWalkedThroughItsLeftInput) {
    ComPtr<gdo::GRecordset> left = Parcels();
    auto join = Service("GeoMedia.EquijoinPipe").As<gmapi::EquijoinPipe>();
    ASSERT_EQ(join->putref_LeftRecordSet(left.get()), S_OK);
    ComPtr<gdo::GRecordset> out;
    ASSERT_EQ(join->get_OutputRecordset(out.out()), S_OK);
    ComPtr<gmapi::OriginatingPipe> origin;
    WalkPipeChain(out.get(), nullptr, origin);
    EXPECT_TRUE(origin && ole::SameObject(origin.get(), OriginOf(left.get())));
}

// A recordset opened straight from the database has no originating pipe, and a filter fed with its
// own output forms a loop; in both cases the walk must end with a null origin.
TEST_F(WalkTest, ARecordsetWithoutPipeOrInACircleHasNoOrigin) {
    auto db = doc->Connections().Find("Kataster")->Database();
    ComPtr<gdo::GRecordset> plain;
    const ole::Variant missing = ole::Variant::Missing();
    ASSERT_EQ(db->raw_OpenRecordset(ole::Bstr("PARZELLE").get(), missing, missing, missing, missing, missing,
                                    plain.out()),
              S_OK);
    ComPtr<gmapi::OriginatingPipe> origin;
    // The map view is given, but a legend cannot supply an origin for a recordset that no pipe
    // produced.
    WalkPipeChain(plain.get(), MapView(), origin);
    EXPECT_FALSE(origin);

    auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
    ComPtr<gdo::GRecordset> out;
    ASSERT_EQ(filter->get_OutputRecordset(out.out()), S_OK);
    // Feeding the filter its own output makes the chain circular, so the walk must stop rather
    // than loop forever.
    ASSERT_EQ(filter->putref_InputRecordset(out.get()), S_OK); // its own input
    WalkPipeChain(out.get(), MapView(), origin);
    EXPECT_FALSE(origin);
    // Clearing the input drops the reference the filter held to its own output.
    ASSERT_EQ(filter->putref_InputRecordset(nullptr), S_OK);
}

} // namespace
} // namespace qz
