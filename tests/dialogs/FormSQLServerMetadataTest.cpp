// The SQL Server metadata form, opened from a page as the connection page opens it and
// driven as the user, on the server stand-in: what each button sends (names quoted, values
// bound), the schema "DEFAULT" and "ALL", hostile names, the values derived from samples,
// VERSION, extents, spatial indexes, the procedure, button states and the password.
#include "tests/dialogs/MetadataFixture.h"

#include <gmock/gmock.h>

#include <cctype>
#include <map>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// ---- opening: the schema, the log tables, the metadata table

struct ShowCase {
    // Used both by PrintTo and by the name generator of the instantiation, so it has to be a valid
    // test-name part: letters and digits, no spaces.
    const char* name;
    // The schema the page hands to the form; "DEFAULT" and the empty string both make the form ask
    // the server for the login's default schema.
    std::string schema;
    // What WorkSchema() must return once the form is open; "ALL" stays "ALL" even though the log
    // tables are then looked for in dbo.
    std::string workSchema;
    // Every statement in the order sent, as SentWithParams renders it: the SQL, then " | " and
    // each bound name=value. ElementsAreArray compares them in order, so an extra or reordered
    // query fails the case.
    std::vector<std::string> sent;
};
// gtest prints a parameter with this when a case fails; printing only the name keeps the output
// short.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

class Show : public MetadataTest, public ::testing::WithParamInterface<ShowCase> {};

// Only the metadata table is prepared and the log tables are left absent, so each case follows the
// opening from the log-table probe through the version query to the metadata select.
TEST_P(Show, ResolvesTheSchemaBeforeLookingForTheLogTables) {
    const ShowCase& c = GetParam();
    GeometryColumns();
    std::vector<std::string> sent;
    std::string caption;
    // The callback runs while the form is still open, so the log and the caption are read before
    // the form goes away.
    TfrmSQLServerMetadata& form = Run(c.schema, [&](TfrmSQLServerMetadata& f, vcl::FormDriver&) {
        // No ClearLog comes before this, so the list begins with the first statement the form sent
        // after connecting.
        sent = SentWithParams(f.MSCon);
        caption = f.btCreateModLog.Caption;
    });
    EXPECT_THAT(sent, ElementsAreArray(c.sent));
    EXPECT_EQ(form.WorkSchema(), c.workSchema);
    // The caption is checked against LogSchema() rather than a literal, so the button text and the
    // schema the form uses must agree for every case.
    EXPECT_EQ(caption, "create " + form.LogSchema() + ".GM_ModificationLog");
}

// In every case the version query comes between the log probe and the metadata select. "DEFAULT"
// and "" first run "Select User" and then look up the default schema with name=gis_user bound.
// "ALL" probes [dbo] and reads GEOMETRY_COLUMNS with no schema filter. For the hostile name, the ]
// is doubled inside the brackets ("[a]]b' OR 1=1--]"), while the filter binds the raw string as
// F_TABLE_SCHEMA.
INSTANTIATE_TEST_SUITE_P(
    MetadataForm, Show,
    ::testing::Values(
        ShowCase{"namedSchema",
                 "gis",
                 "gis",
                 {"Select * from [gis].GM_ModificationLog where 1=2",
                  "SELECT SERVERPROPERTY('ProductVersion')",
                  "Select * from dbo.GEOMETRY_COLUMNS where F_TABLE_SCHEMA = :F_TABLE_SCHEMA | "
                  "F_TABLE_SCHEMA=gis"}},
        ShowCase{
            "defaultIsTheLoginsDefaultSchema",
            "DEFAULT",
            "gis",
            {"Select User",
             "SELECT default_schema_name from sys.database_principals where name = :name | name=gis_user",
             "Select * from [gis].GM_ModificationLog where 1=2", "SELECT SERVERPROPERTY('ProductVersion')",
             "Select * from dbo.GEOMETRY_COLUMNS where F_TABLE_SCHEMA = :F_TABLE_SCHEMA | "
             "F_TABLE_SCHEMA=gis"}},
        ShowCase{
            "emptyIsDefault",
            "",
            "gis",
            {"Select User",
             "SELECT default_schema_name from sys.database_principals where name = :name | name=gis_user",
             "Select * from [gis].GM_ModificationLog where 1=2", "SELECT SERVERPROPERTY('ProductVersion')",
             "Select * from dbo.GEOMETRY_COLUMNS where F_TABLE_SCHEMA = :F_TABLE_SCHEMA | "
             "F_TABLE_SCHEMA=gis"}},
        ShowCase{"allLooksInDbo",
                 "ALL",
                 "ALL",
                 {"Select * from [dbo].GM_ModificationLog where 1=2",
                  "SELECT SERVERPROPERTY('ProductVersion')", "Select * from dbo.GEOMETRY_COLUMNS"}},
        ShowCase{"hostileSchemaIsQuotedAndBound",
                 "a]b' OR 1=1--",
                 "a]b' OR 1=1--",
                 {"Select * from [a]]b' OR 1=1--].GM_ModificationLog where 1=2",
                  "SELECT SERVERPROPERTY('ProductVersion')",
                  "Select * from dbo.GEOMETRY_COLUMNS where F_TABLE_SCHEMA = :F_TABLE_SCHEMA | "
                  "F_TABLE_SCHEMA=a]b' "
                  "OR 1=1--"}}),
    [](const auto& c) { return std::string(c.param.name); });

// With no principal row, the default-schema query finds nothing and the form falls back to dbo.
TEST_F(MetadataTest, ALoginWithoutDefaultSchemaWorksInDbo) {
    admin->ExecSQL("DELETE FROM qz_fixture_principal");
    GeometryColumns();
    EXPECT_EQ(Run("DEFAULT").WorkSchema(), "dbo");
}

// ---- button states and the form's messages

struct States {
    // The field order is the order of the positional States{...} literals in the tests, so
    // reordering these fields changes what every expectation means.
    bool createGeom, fillGeom, defaultBounds, createModLog, installModLog, updateSRID, spatialIndex;
    // The defaulted comparison lets EXPECT_EQ compare whole snapshots.
    friend bool operator==(const States&, const States&) = default;
};

TEST_F(MetadataTest, AnEmptyDatabaseOffersToCreateTheTables) {
    // Takes a snapshot of all seven buttons, in the field order of States.
    auto states = [](TfrmSQLServerMetadata& f) {
        return States{f.btCreateGeom.Enabled(),   f.btFillGeom.Enabled(),      f.btDefaultBounds.Enabled(),
                      f.btCreateModLog.Enabled(), f.btInstallModLog.Enabled(), f.btUpdateSRID.Enabled(),
                      f.btSpatialIndex.Enabled()};
    };
    std::vector<States> seen;
    std::vector<vcl::UIRecord> messages;
    // No tables are prepared, so opening fails on both the log tables and the metadata table.
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
        // Read right after opening, so only the messages raised while the form opened are
        // captured.
        messages = responder.Messages();
        seen.push_back(states(f));
        // Creating the metadata table turns off only its own button; the next snapshot differs
        // from the first in createGeom alone.
        user.Click("btCreateGeom");
        seen.push_back(states(f));
        // With the log tables created, their create button goes off and the install button comes
        // on.
        user.Click("btCreateModLog");
        seen.push_back(states(f));
    });
    // The log tables are checked before the metadata table, so their message comes first; the \r
    // breaks each text in the message box.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "Cannot open gis.MODIFICATIONLOG or gis.MODIFIEDTABLES!\rYou cannot open database in "
              "read/write mode!");
    EXPECT_EQ(messages[1].text,
              "Cannot open dbo.GEOMETRY_COLUMNS!\rYou cannot modify Feature Class Definitions!");
    EXPECT_EQ(messages[1].caption, "GeoMedia");
    // The version query opened the dataset, so filling is offered at once.
    EXPECT_EQ(seen[0], (States{true, true, false, true, false, false, true}));
    // After btCreateGeom, only createGeom has changed.
    EXPECT_EQ(seen[1], (States{false, true, false, true, false, false, true}));
    // After btCreateModLog, createModLog has flipped off and installModLog on; the rest are
    // unchanged.
    EXPECT_EQ(seen[2], (States{false, true, false, false, true, false, true}));
}

TEST_F(MetadataTest, WithEverythingThereOnlyTheProcedureIsOffered) {
    GeometryColumns();
    LogTables("gis");
    Row("gis", "roads", "SHAPE", 31256);
    // Each flag starts opposite to its expected value, so if the callback never ran, every check
    // below fails.
    bool createGeom = true, createModLog = true, installModLog = false, bounds = false, srid = false;
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
        createGeom = f.btCreateGeom.Enabled();
        createModLog = f.btCreateModLog.Enabled();
        installModLog = f.btInstallModLog.Enabled();
        // Grid rows are counted from 1, as the loops over GeomT.RecordCount() elsewhere also show.
        user.GridSelect("GridGeom", 1);
        bounds = f.btDefaultBounds.Enabled() && f.btUpdateSRID.Enabled();
        user.TitleClick("GridGeom", "SRID"); // reads the rows again: the selection goes
        // True if either button is still enabled after the re-read has dropped the selection.
        srid = f.btDefaultBounds.Enabled() || f.btUpdateSRID.Enabled();
    });
    EXPECT_FALSE(createGeom);
    EXPECT_FALSE(createModLog);
    EXPECT_TRUE(installModLog);
    EXPECT_TRUE(bounds) << "a selected row enables both";
    EXPECT_FALSE(srid);
    // With every table present, opening raises no message at all.
    EXPECT_THAT(responder.Messages(), IsEmpty());
}

// ---- what the create buttons send

struct CreateCase {
    // Shown by PrintTo and used as the test name.
    const char* name;
    // Passed to the form; "DEFAULT" resolves to gis for the fixture's login and "ALL" to dbo, as
    // logSchema in the test derives.
    std::string schema;
    std::string quoted;  // the log schema as the statements name it
    std::string literal; // the log schema inside the procedure body
};
void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.name;
}

class CreateButtons : public MetadataTest, public ::testing::WithParamInterface<CreateCase> {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        // The hostile schema names of the quoteInSchema and bracketInSchema cases go to the stand
        // for server SRV\GIS and database Kataster, one call each; the base SetUp has to run
        // first.
        for (const char* s : {"x'y", "a]b"}) stand.CreateDatabase("SRV\\GIS", "Kataster", {s});
    }
};

// The procedure as the form writes it, line by line: the log's own text, compared to the byte.
std::vector<std::string> ProcedureLines(const std::string& q, const std::string& literal) {
    // q names the procedure and the log tables; literal is the string compared with View_Schema.
    // For schema x'y, the first line is "CREATE PROCEDURE [x'y].InsertModificationLog" and the
    // filter line is "where View_Schema = 'x''y' and". Each line is in the form Lines() gives it:
    // trimmed, with inner blanks collapsed.
    return {"CREATE PROCEDURE " + q + ".InsertModificationLog",
            "@BaseTable sysname,",
            "@ModField nvarchar(255),",
            "@Type int,",
            "@Key nvarchar(255)",
            "AS",
            "BEGIN",
            "Declare @ModTable sysname",
            "declare @ModTableID int",
            "Declare @curModTable cursor",
            "SET @curModTable = CURSOR FAST_FORWARD FOR",
            "select View_Name from OV_System.Orvada_Kennung",
            "where View_Schema = " + literal + " and",
            "(CHARINDEX('/'+@BaseTable+'/', Orvada_Kennung) > 0)",
            "Open @curModTable",
            "FETCH NEXT FROM @curModTable into @ModTable;",
            "WHILE @@FETCH_STATUS = 0",
            "BEGIN",
            "Set @ModTableID = (Select ModifiedTableID from " + q + ".GM_ModifiedTables",
            "where TableName = @ModTable)",
            "If @ModTableID is NULL",
            "BEGIN",
            "insert into " + q + ".GM_ModifiedTables(TableName, KeyField1)",
            "values(@ModTable, @ModField)",
            "Set @ModTableID = (Select ModifiedTableID from " + q + ".GM_ModifiedTables",
            "where TableName = @ModTable)",
            "END",
            "insert into " + q + ".GM_ModificationLog(Type,ModifiedTableID,SESSIONID,ModifiedDate,KeyValue1)",
            "Values(@Type,@ModTableID,@@SPID,SysdateTime(),@Key)",
            "FETCH NEXT FROM @curModTable into @ModTable",
            "END;",
            "CLOSE @curModTable",
            "DEALLOCATE @curModTable",
            "END"};
}

// How often `part` stands in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    // The search resumes after each match, so matches do not overlap: "aaaa" holds "aa" twice, not
    // three times.
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The type a procedure declares for a parameter or variable, in capitals: "@Key
// nvarchar(255)," gives "NVARCHAR(255)".
std::string DeclaredType(const std::vector<std::string>& lines, const std::string& name) {
    // Each line is copied so the prefix can be cut without touching the vector.
    for (std::string line : lines) {
        // Both spellings of "declare" are 8 characters long. Cutting them makes a variable line
        // such as "Declare @ModTable sysname" begin with its name, just as a parameter line does.
        if (line.rfind("Declare ", 0) == 0 || line.rfind("declare ", 0) == 0) line = line.substr(8);
        // rfind(x, 0) == 0 tests for a prefix. The space after the name stops "@ModTable" from
        // matching "declare @ModTableID int", so "@ModTable" yields "SYSNAME".
        if (line.rfind(name + " ", 0) != 0) continue;
        std::string type = line.substr(name.size() + 1);
        // Parameter lines end in a comma ("@ModField nvarchar(255),"); it is dropped before the
        // type is compared with the column definitions.
        if (!type.empty() && type.back() == ',') type.pop_back();
        // The cast to unsigned char keeps std::toupper defined for bytes above 127.
        for (char& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return type;
    }
    // This text matches no column type, so the HasSubstr check that uses it fails and shows the
    // name was not found.
    return "(not declared)";
}

// The lines of a statement, each trimmed, white space inside collapsed.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> r;
    std::size_t start = 0;
    // The <= makes a text that ends in CRLF yield a final empty line, and an empty text yield one
    // empty line. So "a\r\n" gives {"a", ""}.
    while (start <= text.size()) {
        // Only CRLF separates lines. A lone LF stays inside a line, which is why the test counts
        // the LFs on their own.
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line;
        for (char ch : text.substr(start, end - start)) {
            const bool blank = ch == ' ' || ch == '\t';
            // Leading blanks and every blank after another are skipped, and a tab becomes a space:
            // "  Declare\t @x  int" gives "Declare @x int".
            if (blank && (line.empty() || line.back() == ' ')) continue;
            line += blank ? ' ' : ch;
        }
        // Runs are already collapsed, so at most one trailing space can be left to remove.
        if (!line.empty() && line.back() == ' ') line.pop_back();
        r.push_back(line);
        // Steps over the two CRLF bytes; after the last line, end is size(), so start becomes
        // size()+2 and the loop ends.
        start = end + 2;
    }
    return r;
}

TEST_P(CreateButtons, SendTheTablesAndTheProcedure) {
    const CreateCase& c = GetParam();
    // One log per click, with the install button clicked twice so the second install can be
    // compared with the first.
    std::vector<std::string> createGeom, createLog, install, reinstall;
    Run(c.schema, [&](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
        // Each click is preceded by ClearLog, so every vector holds only the statements that one
        // click sent.
        f.MSCon.ClearLog();
        user.Click("btCreateGeom");
        createGeom = Sent(f.MSCon);
        f.MSCon.ClearLog();
        user.Click("btCreateModLog");
        createLog = Sent(f.MSCon);
        f.MSCon.ClearLog();
        user.Click("btInstallModLog");
        // The raw sql of each entry is kept, so the procedure can be compared byte for byte, CRLFs
        // included.
        for (const auto& s : f.MSCon.Log()) install.push_back(s.sql);
        f.MSCon.ClearLog();
        user.Click("btInstallModLog");
        for (const auto& s : f.MSCon.Log()) reinstall.push_back(s.sql);
    });
    // Only messages that came from exceptions fail the case; other messages are allowed.
    EXPECT_THAT(responder.Messages(),
                Not(testing::Contains(testing::Field(&vcl::UIRecord::fromException, true))));

    ASSERT_GE(createGeom.size(), 1u);
    EXPECT_EQ(
        createGeom[0],
        "CREATE TABLE dbo.GEOMETRY_COLUMNS (F_TABLE_CATALOG NVARCHAR(255), F_TABLE_SCHEMA SYSNAME not null, "
        "F_TABLE_NAME SYSNAME not null, F_GEOMETRY_COLUMN SYSNAME not null, GEOMETRY_TYPE NVARCHAR(30) not "
        "null, SRID INT not null default 0, QGIS_XMIN float, QGIS_YMIN float, QGIS_XMAX float, QGIS_YMAX "
        "float, QGIS_PKEY NVARCHAR(255), TOLERANCE float, VERSION INT, GEOM_AREA NVARCHAR(255), GEOM_LENGTH "
        "NVARCHAR(255), GEOM_XMIN NVARCHAR(255), GEOM_YMIN NVARCHAR(255), GEOM_XMAX NVARCHAR(255), GEOM_YMAX "
        "NVARCHAR(255), GDO_ORIENTATION NVARCHAR(255), GDO_TEXT NVARCHAR(255), GDO_ROTATION NVARCHAR(255), "
        "GDO_TEXT_FORMAT NVARCHAR(255), GDO_RASTER NVARCHAR(255), GDO_RASTER_FILE NVARCHAR(255), "
        "G_TABLE_CATALOG NVARCHAR(255), G_TABLE_SCHEMA NVARCHAR(255), G_TABLE_NAME NVARCHAR(255), "
        "STORAGE_TYPE INT, MAX_PPR INT, COORD_DIMENSION INT, CONSTRAINT PK_GEOMETRY_COLUMNS PRIMARY "
        "KEY(F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN) )");
    // A count of 0 from the new table shows the CREATE took effect on the server.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dbo.GEOMETRY_COLUMNS"), 0) << "the table is there";

    // Builds the sixteen key columns, ", KeyField1 NVARCHAR(255)" through ", KeyField16
    // NVARCHAR(255)", and the matching KeyValue list.
    std::string keys, values;
    for (int i = 1; i <= 16; ++i) {
        keys += ", KeyField" + std::to_string(i) + " NVARCHAR(255)";
        values += ", KeyValue" + std::to_string(i) + " NVARCHAR(255)";
    }
    // Exactly two statements: the modified-tables table first, then the log that refers to it by
    // ModifiedTableId.
    EXPECT_THAT(
        createLog,
        ElementsAre(
            "CREATE TABLE " + c.quoted +
                ".GM_ModifiedTables (ModifiedTableID INT IDENTITY (1, 1) PRIMARY KEY, TableName SYSNAME" +
                keys + ")",
            "CREATE TABLE " + c.quoted +
                ".GM_ModificationLog (ModificationNumber INT IDENTITY (1, 1) PRIMARY KEY, Type "
                "tinyint, ModifiedTableId int, SESSIONID int, ModifiedDate date" +
                values + ")"));

    // Exactly two statements: the DROP, then the CREATE PROCEDURE.
    ASSERT_EQ(install.size(), 2u);
    // Only the DROP is normalised; the procedure text that follows is checked raw.
    EXPECT_EQ(dac::NormaliseStatement(install[0]), "DROP PROCEDURE " + c.quoted + ".InsertModificationLog");
    // The procedure as written; and, whatever its text, one batch of CRLF lines, its parameters
    // as wide as the log columns they fill, every log table named in the schema's own, the views
    // matched literally rather than by pattern, and the schema nowhere unquoted.
    const std::string& procedure = install[1];
    const std::vector<std::string> lines = Lines(procedure);
    EXPECT_THAT(lines, ElementsAreArray(ProcedureLines(c.quoted, c.literal)));
    // Every LF belongs to a CRLF, so the body has no bare line feeds.
    EXPECT_EQ(Occurrences(procedure, "\n"), Occurrences(procedure, "\r\n"));
    ASSERT_EQ(createLog.size(), 2u);
    // DeclaredType turns "@BaseTable sysname," into "SYSNAME", so the check needs "TableName
    // SYSNAME" in the CREATE. If either side were widened alone, this would fail.
    EXPECT_THAT(createLog[0], HasSubstr("TableName " + DeclaredType(lines, "@BaseTable")));
    EXPECT_THAT(createLog[0], HasSubstr("TableName " + DeclaredType(lines, "@ModTable")));
    // "@ModField nvarchar(255)," gives "NVARCHAR(255)", which must match the width of KeyField1,
    // the column it is inserted into; @Key must likewise match KeyValue1.
    EXPECT_THAT(createLog[0], HasSubstr("KeyField1 " + DeclaredType(lines, "@ModField")));
    EXPECT_THAT(createLog[1], HasSubstr("KeyValue1 " + DeclaredType(lines, "@Key")));
    // Each log table has to appear, and every appearance must carry the quoted schema; the two
    // counts are equal only when no bare or differently qualified mention is left.
    for (const char* table : {".GM_ModifiedTables", ".GM_ModificationLog"}) {
        EXPECT_GT(Occurrences(procedure, table), 0u) << table;
        EXPECT_EQ(Occurrences(procedure, c.quoted + table), Occurrences(procedure, table)) << table;
    }
    EXPECT_THAT(lines, testing::Contains("where View_Schema = " + c.literal + " and"));
    EXPECT_THAT(lines, testing::Contains("(CHARINDEX('/'+@BaseTable+'/', Orvada_Kennung) > 0)"));
    // The regex is case-blind by hand, so LIKE is absent in any letter case.
    EXPECT_THAT(procedure, Not(testing::ContainsRegex("[Ll][Ii][Kk][Ee]")));
    // Every quoted and literal form of the schema is erased. Whatever is left of the schema name
    // afterwards would be an unquoted use.
    std::string unquoted = procedure;
    for (const std::string& named : {c.quoted, c.literal})
        for (std::size_t at = unquoted.find(named); at != std::string::npos; at = unquoted.find(named))
            unquoted.erase(at, named.size());
    // The schema the log lives in: "ALL" uses dbo and "DEFAULT" resolves to gis for this login.
    // For x'y, erasing "[x'y]" and "'x''y'" must leave no "x'y".
    const std::string logSchema = c.schema == "ALL" ? "dbo" : c.schema == "DEFAULT" ? "gis" : c.schema;
    EXPECT_THAT(unquoted, Not(HasSubstr(logSchema)));
    // The second click sends the same DROP and CREATE again, so reinstalling replaces the
    // procedure rather than failing on it.
    EXPECT_EQ(reinstall, install) << "installed again: the old one is dropped first";
    // The server holds exactly the text that was sent; ProcedureText takes the quoted name, e.g.
    // "[a]]b].InsertModificationLog".
    EXPECT_EQ(admin->ProcedureText(dac::QuoteIdentifier(logSchema) + ".InsertModificationLog"), install[1]);
}

// quoted doubles a ] inside brackets and literal doubles a ' inside quotes: "a]b" gives "[a]]b]"
// and "'a]b'", while "x'y" gives "[x'y]" and "'x''y'".
INSTANTIATE_TEST_SUITE_P(MetadataForm, CreateButtons,
                         ::testing::Values(CreateCase{"namedSchema", "gis", "[gis]", "'gis'"},
                                           CreateCase{"defaultSchema", "DEFAULT", "[gis]", "'gis'"},
                                           CreateCase{"allGoesToDbo", "ALL", "[dbo]", "'dbo'"},
                                           CreateCase{"quoteInSchema", "x'y", "[x'y]", "'x''y'"},
                                           CreateCase{"bracketInSchema", "a]b", "[a]]b]", "'a]b'"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(MetadataTest, AProcedureThatCannotBeCreatedKeepsTheOldOne) {
    GeometryColumns();
    LogTables("gis");
    // The first run installs the procedure, so there is an old text to keep.
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) { user.Click("btInstallModLog"); });
    const std::string old = admin->ProcedureText("gis.InsertModificationLog");
    ASSERT_FALSE(old.empty());
    // From now on the server rejects this exact CREATE text with the given error, so the second
    // install fails after its DROP.
    admin->StoreScriptError(old, "Incorrect syntax near 'CHARINDEX'.");
    // Clears the messages of the first run, so only the failed install is counted below.
    responder.Reset();
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) { user.Click("btInstallModLog"); });
    EXPECT_EQ(admin->ProcedureText("gis.InsertModificationLog"), old) << "the DROP was rolled back with it";
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "Incorrect syntax near 'CHARINDEX'.");
    // The message must come from the exception the server raised, not from a text the form wrote
    // itself.
    EXPECT_TRUE(responder.Messages()[0].fromException);
}

TEST_F(MetadataTest, TheViewFilterMatchesTheTableNameLiterally) {
    // "_" and "%" are no wildcards in the match: a view of parcels_2 is no view of parcels%2.
    GeometryColumns();
    LogTables("gis");
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) { user.Click("btInstallModLog"); });
    const std::string text = admin->ProcedureText("gis.InsertModificationLog");
    // CHARINDEX looks for '/'+name+'/' as plain text, so no character in the table name acts as a
    // pattern.
    EXPECT_THAT(text, HasSubstr("CHARINDEX('/'+@BaseTable+'/', Orvada_Kennung) > 0"));
    EXPECT_THAT(text, Not(HasSubstr(" like ")));
    // The declared types are the ones ProcedureLines lists; no nvarchar(60) may appear in the
    // installed body.
    EXPECT_THAT(text, Not(HasSubstr("nvarchar(60)")));
}

// ---- fill: hostile names, derived values, no duplicates

TEST_F(MetadataTest, HostileNamesReachTheServerQuotedAndTouchNothingElse) {
    GeometryColumns();
    LogTables("gis");
    // Table t is what the hostile name "G; DROP TABLE t--" names; its one row is counted at the
    // end.
    admin->ExecSQL("CREATE TABLE gis.t (x INT)");
    admin->ExecSQL("INSERT INTO gis.t VALUES (1)");
    // Names with a bracket, a quote, a statement separator and comment, non-ASCII letters, and a
    // space.
    const std::vector<std::string> names = {"a]b", "x'y", "G; DROP TABLE t--", "Straßen Ä", "mit Leer"};
    for (const std::string& n : names)
        Table("gis", n, "id INTEGER PRIMARY KEY, \"Sh]ape\" geometry", {}, "Sh]ape");
    for (const std::string& n : names) {
        dac::ParamList p;
        // The sample is bound as bytes and the table name is quoted, so the setup itself runs no
        // statement built from the hostile names.
        p.CreateParam("g").SetAsBytes(geo::Area(31256));
        admin->ExecSQL("INSERT INTO gis." + dac::QuoteIdentifier(n) + " (\"Sh]ape\") VALUES (:g)", p);
    }
    std::vector<std::string> sent;
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
        f.MSCon.ClearLog();
        // Only the fill statements are captured, since the log was cleared just before the click.
        user.Click("btFillGeom");
        sent = Sent(f.MSCon);
    });
    EXPECT_THAT(responder.Messages(), IsEmpty());
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        std::string bracket;
        // Doubles every ], the way the form must write the name inside brackets: "a]b" becomes
        // "a]]b".
        for (char ch : n) bracket += ch == ']' ? std::string("]]") : std::string(1, ch);
        // One sample query per table, at most ten rows, skipping NULL geometries.
        EXPECT_THAT(sent, testing::Contains("SELECT TOP 10 * FROM [gis].[" + bracket +
                                            "] WHERE [Sh]]ape] IS NOT NULL"));
        const auto row = Stored(n, "Sh]ape");
        ASSERT_FALSE(row.empty());
        // Only this table's area sample can give MULTIPOLYGON, so a query aimed at another table
        // would show up here.
        EXPECT_EQ(row.at("GEOMETRY_TYPE"), "MULTIPOLYGON") << "the sample came from this very table";
        EXPECT_EQ(row.at("QGIS_PKEY"), "id");
        EXPECT_EQ(row.at("G_TABLE_NAME"), n);
        // Every hostile table still holds its one row.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM gis." + dac::QuoteIdentifier(n)), 1);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM gis.t"), 1) << "table t is still there, with its row";
}

struct DeriveCase {
    // Shown by PrintTo and used as the test name.
    const char* name;
    std::string columns; // beside id and SHAPE
    // The SHAPE values of the rows in insertion order; "" and geo::kNoBytes give rows whose
    // geometry carries no usable bytes, as firstSampleWithBytesCounts relies on.
    std::vector<std::string> shapes;
    std::map<std::string, std::string> expected; // columns of the row; the others are NULL
};
void PrintTo(const DeriveCase& c, std::ostream* os) {
    *os << c.name;
}

class Derive : public MetadataTest, public ::testing::WithParamInterface<DeriveCase> {};

TEST_P(Derive, ValuesComeFromTheFirstSampleWithBytes) {
    const DeriveCase& c = GetParam();
    GeometryColumns();
    LogTables("gis");
    // One table named feature in gis, with the case's columns and samples.
    Table("gis", "feature", c.columns, c.shapes);
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) { user.Click("btFillGeom"); });
    EXPECT_THAT(responder.Messages(), IsEmpty());
    auto row = Stored("feature");
    ASSERT_FALSE(row.empty());
    // The columns every filled row carries, whatever the samples hold.
    std::map<std::string, std::string> expected = {{"F_TABLE_SCHEMA", "gis"},
                                                   {"F_TABLE_NAME", "feature"},
                                                   {"F_GEOMETRY_COLUMN", "SHAPE"},
                                                   {"G_TABLE_SCHEMA", "gis"},
                                                   {"G_TABLE_NAME", "feature"}};
    // Case values are added to the base set and take precedence on a shared key.
    for (const auto& [k, v] : c.expected) expected[k] = v;
    // Every column outside the expected set must read "NULL", so a side column mapped by mistake
    // fails the case.
    for (const auto& [k, v] : row)
        if (!expected.count(k)) {
            EXPECT_EQ(v, "NULL") << k;
        }
    // row[k] inserts an empty string for a missing key, so an absent column shows up as "" against
    // the expected value.
    for (const auto& [k, v] : expected) EXPECT_EQ(row[k], v) << k;
}

// The extent the form writes for SRID 31256; DefaultBoundsForTheSelectedRows expects the same four
// numbers for its 31256 row.
const std::map<std::string, std::string> kBounds31256 = {
    {"QGIS_XMIN", "-120000.5"}, {"QGIS_YMIN", "180000"}, {"QGIS_XMAX", "120000"}, {"QGIS_YMAX", "420000.25"}};

// std::map::insert keeps keys that already exist, so on a clash the first map wins:
// With({{"SRID","1"}}, {{"SRID","2"}}) keeps "1".
std::map<std::string, std::string> With(std::map<std::string, std::string> a,
                                        const std::map<std::string, std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Present whenever a sample had bytes. VERSION 6 is what the version rule tested below gives for a
// major version of 15.
const std::map<std::string, std::string> kDerived = {{"TOLERANCE", "0.005"}, {"VERSION", "6"}};

// Only side columns that fit the geometry kind are mapped: SHAPE_L stays NULL for points and
// areas, and SHAPE_A and SHAPE_OR stay NULL for lines. In firstSampleWithBytesCounts the first two
// rows are passed over and the 4326 line decides type and SRID; its extent is the ±999999999
// fallback, as it is for 3857. Without a usable sample there is only GEOMETRY and SRID 0, with no
// key, tolerance or version. GDO_GID beats a one-column primary key; two key columns or none leave
// QGIS_PKEY NULL.
INSTANTIATE_TEST_SUITE_P(
    MetadataForm, Derive,
    ::testing::Values(
        DeriveCase{"points",
                   "id INTEGER PRIMARY KEY, SHAPE geometry, SHAPE_OR FLOAT, SHAPE_TE TEXT, SHAPE_RO FLOAT, "
                   "SHAPE_TF INT, "
                   "SHAPE_L FLOAT",
                   {geo::Points(31256)},
                   With(With(kBounds31256, kDerived), {{"GEOMETRY_TYPE", "MULTIPOINT"},
                                                       {"SRID", "31256"},
                                                       {"QGIS_PKEY", "id"},
                                                       {"GDO_ORIENTATION", "SHAPE_OR"},
                                                       {"GDO_TEXT", "SHAPE_TE"},
                                                       {"GDO_ROTATION", "SHAPE_RO"},
                                                       {"GDO_TEXT_FORMAT", "SHAPE_TF"}})},
        DeriveCase{"lines",
                   "id INTEGER PRIMARY KEY, SHAPE geometry, SHAPE_L FLOAT, SHAPE_A FLOAT, SHAPE_OR FLOAT",
                   {geo::Line(31256)},
                   With(With(kBounds31256, kDerived), {{"GEOMETRY_TYPE", "MULTILINESTRING"},
                                                       {"SRID", "31256"},
                                                       {"QGIS_PKEY", "id"},
                                                       {"GEOM_LENGTH", "SHAPE_L"}})},
        DeriveCase{"areasWithSideColumns",
                   "id INTEGER PRIMARY KEY, SHAPE geometry, SHAPE_A FLOAT, SHAPE_RA BLOB, SHAPE_RA_F TEXT, "
                   "SHAPE_XMIN "
                   "FLOAT, SHAPE_YMIN FLOAT, SHAPE_XMAX FLOAT, SHAPE_YMAX FLOAT, SHAPE_L FLOAT",
                   {geo::Area(31256)},
                   With(With(kBounds31256, kDerived), {{"GEOMETRY_TYPE", "MULTIPOLYGON"},
                                                       {"SRID", "31256"},
                                                       {"QGIS_PKEY", "id"},
                                                       {"GEOM_AREA", "SHAPE_A"},
                                                       {"GDO_RASTER", "SHAPE_RA"},
                                                       {"GDO_RASTER_FILE", "SHAPE_RA_F"},
                                                       {"GEOM_XMIN", "SHAPE_XMIN"},
                                                       {"GEOM_YMIN", "SHAPE_YMIN"},
                                                       {"GEOM_XMAX", "SHAPE_XMAX"},
                                                       {"GEOM_YMAX", "SHAPE_YMAX"}})},
        DeriveCase{"areasZ",
                   "id INTEGER PRIMARY KEY, SHAPE geometry",
                   {geo::Area(31256, true)},
                   With(With(kBounds31256, kDerived),
                        {{"GEOMETRY_TYPE", "MULTIPOLYGONZ"}, {"SRID", "31256"}, {"QGIS_PKEY", "id"}})},
        DeriveCase{"areasM",
                   "id INTEGER PRIMARY KEY, SHAPE geometry",
                   {geo::Area(31256, false, true)},
                   With(With(kBounds31256, kDerived),
                        {{"GEOMETRY_TYPE", "MULTIPOLYGONM"}, {"SRID", "31256"}, {"QGIS_PKEY", "id"}})},
        DeriveCase{"areasZM",
                   "id INTEGER PRIMARY KEY, SHAPE geometry",
                   {geo::Area(31256, true, true)},
                   With(With(kBounds31256, kDerived),
                        {{"GEOMETRY_TYPE", "MULTIPOLYGONZM"}, {"SRID", "31256"}, {"QGIS_PKEY", "id"}})},
        DeriveCase{"pointsAndLinesMixed",
                   "id INTEGER PRIMARY KEY, SHAPE geometry, SHAPE_L FLOAT, SHAPE_OR FLOAT",
                   {geo::Mix(31256)},
                   With(With(kBounds31256, kDerived),
                        {{"GEOMETRY_TYPE", "GEOMETRYCOLLECTION"}, {"SRID", "31256"}, {"QGIS_PKEY", "id"}})},
        DeriveCase{"firstSampleWithBytesCounts",
                   "id INTEGER PRIMARY KEY, SHAPE geometry",
                   {"", geo::kNoBytes, geo::Line(4326), geo::Area(31256)},
                   With(kDerived, {{"GEOMETRY_TYPE", "MULTILINESTRING"},
                                   {"SRID", "4326"},
                                   {"QGIS_PKEY", "id"},
                                   {"QGIS_XMIN", "-999999999"},
                                   {"QGIS_YMIN", "-999999999"},
                                   {"QGIS_XMAX", "999999999"},
                                   {"QGIS_YMAX", "999999999"}})},
        DeriveCase{"emptySamplesDeriveNothing",
                   "id INTEGER PRIMARY KEY, SHAPE geometry, SHAPE_A FLOAT",
                   {"", ""},
                   {{"GEOMETRY_TYPE", "GEOMETRY"}, {"SRID", "0"}}},
        DeriveCase{
            "sridTheCatalogueLacks",
            "id INTEGER PRIMARY KEY, SHAPE geometry",
            {geo::Area(3857)},
            With(kDerived, {{"GEOMETRY_TYPE", "MULTIPOLYGON"}, {"SRID", "3857"}, {"QGIS_PKEY", "id"}})},
        DeriveCase{
            "keyGdoGidWins",
            "OBJECTID INTEGER PRIMARY KEY, GDO_GID INT, SHAPE geometry",
            {geo::Area(0)},
            With(kDerived, {{"GEOMETRY_TYPE", "MULTIPOLYGON"}, {"SRID", "0"}, {"QGIS_PKEY", "GDO_GID"}})},
        DeriveCase{"keyOneColumnPrimaryKey",
                   "FID INT PRIMARY KEY, SHAPE geometry",
                   {geo::Area(0)},
                   With(kDerived, {{"GEOMETRY_TYPE", "MULTIPOLYGON"}, {"SRID", "0"}, {"QGIS_PKEY", "FID"}})},
        DeriveCase{"keyOfTwoColumnsIsNone",
                   "a INT, b INT, SHAPE geometry, PRIMARY KEY (a, b)",
                   {geo::Area(0)},
                   With(kDerived, {{"GEOMETRY_TYPE", "MULTIPOLYGON"}, {"SRID", "0"}})},
        DeriveCase{"noKeyIsNone",
                   "a INT, SHAPE geometry",
                   {geo::Area(0)},
                   With(kDerived, {{"GEOMETRY_TYPE", "MULTIPOLYGON"}, {"SRID", "0"}})}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(MetadataTest, ASecondFillAddsNothing) {
    GeometryColumns();
    LogTables("gis");
    // roads has two geometry columns, so it gives two metadata rows.
    Table("gis", "roads", "id INTEGER PRIMARY KEY, SHAPE geometry, shape2 geometry", {geo::Line(31256)});
    Table("gis", "Parcels", "id INTEGER PRIMARY KEY, SHAPE geometry", {geo::Area(31256)});
    // Parcels.SHAPE already has a row, named in other letters; the fill must treat it as present,
    // which is what keeps the total at 3.
    Row("gis", "PARCELS", "shape", 0); // the same column in other letter case
    // Two fills in one run and a third in a new run; none may add a row.
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) {
        user.Click("btFillGeom");
        user.Click("btFillGeom");
    });
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) { user.Click("btFillGeom"); });
    EXPECT_THAT(responder.Messages(), IsEmpty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dbo.GEOMETRY_COLUMNS"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'roads'"), 2);
}

TEST_F(MetadataTest, FillWithAllTakesEverySchema) {
    GeometryColumns();
    // With "ALL", the log tables are looked for in dbo, so they are created there.
    LogTables("dbo");
    Table("gis", "roads", "id INTEGER PRIMARY KEY, SHAPE geometry", {geo::Line(31256)});
    Table("dbo", "roads", "id INTEGER PRIMARY KEY, SHAPE geometry", {geo::Line(31256)});
    // "ALL" fills from every schema, so both roads tables get a row.
    Run("ALL", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) { user.Click("btFillGeom"); });
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dbo.GEOMETRY_COLUMNS WHERE F_TABLE_NAME = 'roads'"), 2);
}

// ---- VERSION

TEST_F(MetadataTest, AMetadataTableWithoutVersionGetsIt) {
    // The metadata table is created without the VERSION column this time.
    GeometryColumns(false);
    LogTables("gis");
    Row("gis", "roads", "SHAPE", 31256);
    Row("gis", "parcels", "SHAPE", 31256);
    // A row of another schema, to see how far the update reaches.
    Row("other", "parcels", "SHAPE", 31256);
    std::vector<std::string> sent;
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver&) {
        // The whole opening log is captured, so the ALTER and the UPDATE sent during opening are
        // included.
        sent = SentWithParams(f.MSCon);
        // After the ALTER, the dataset is opened again and has the new field.
        EXPECT_NE(f.GeomT.FindField("VERSION"), nullptr) << "opened again with the column";
    });
    EXPECT_THAT(sent, testing::IsSupersetOf(
                          {std::string("ALTER TABLE dbo.GEOMETRY_COLUMNS ADD VERSION INT"),
                           std::string("update dbo.GEOMETRY_COLUMNS SET VERSION = :VERSION | VERSION=6")}));
    // The update has no WHERE clause, so the row of schema other gets VERSION 6 as well.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM dbo.GEOMETRY_COLUMNS WHERE VERSION = 6"), 3);
}

TEST_F(MetadataTest, VersionIsTheMajorVersionMinusNine) {
    GeometryColumns();
    LogTables("gis");
    const struct {
        const char* answer;
        // Version() is the major number minus nine: "10.50…" gives 1, "11.0…" gives 2 and "16.0…"
        // gives 7. An answer that cannot be parsed, or no row at all, gives 1.
        int version;
    } cases[] = {{"SELECT '10.50.1600.1'", 1},
                 {"SELECT '11.0.2100.60'", 2},
                 {"SELECT '16.0.1000.6'", 7},
                 {"SELECT 'unknown'", 1},
                 {"SELECT 'x' WHERE 0", 1}};
    for (const auto& c : cases) {
        // Replaces the server's answer to the version query before each fresh run of the form.
        admin->StoreScript("SELECT SERVERPROPERTY('ProductVersion')", c.answer);
        EXPECT_EQ(Run("gis").Version(), c.version) << c.answer;
    }
}

// ---- extents, SRID, spatial indexes

TEST_F(MetadataTest, DefaultBoundsForTheSelectedRows) {
    GeometryColumns();
    LogTables("gis");
    Row("gis", "a", "SHAPE", 31256);
    Row("gis", "b", "SHAPE", 4326);
    Row("gis", "c", "SHAPE", 3857);
    Row("gis", "d", "SHAPE", 0);
    // Row e has its own extent and stays unselected, so it shows that only selected rows are
    // touched.
    Row("gis", "e", "SHAPE", 31256, "1, 2, 3, 4");
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) {
        // The true argument extends the selection, so rows 1 to 4 end up selected together and e,
        // the fifth row, does not.
        for (int row = 1; row <= 4; ++row) user.GridSelect("GridGeom", row, true);
        user.Click("btDefaultBounds");
    });
    EXPECT_THAT(responder.Messages(), IsEmpty());
    // The four extent values joined by spaces; NULLs read as "NULL".
    auto bounds = [&](const char* table) {
        const auto r = Stored(table);
        return r.at("QGIS_XMIN") + " " + r.at("QGIS_YMIN") + " " + r.at("QGIS_XMAX") + " " +
               r.at("QGIS_YMAX");
    };
    EXPECT_EQ(bounds("a"), "-120000.5 180000 120000 420000.25") << "from the side file";
    EXPECT_EQ(bounds("b"), "-999999999 -999999999 999999999 999999999") << "a system without side file";
    EXPECT_EQ(bounds("c"), "-999999999 -999999999 999999999 999999999") << "an SRID the catalogue lacks";
    EXPECT_EQ(bounds("d"), "NULL NULL NULL NULL") << "SRID 0 is passed over";
    EXPECT_EQ(bounds("e"), "1 2 3 4") << "not selected";
}

TEST_F(MetadataTest, UpdateSridBindsTheSrid) {
    GeometryColumns();
    LogTables("gis");
    Row("gis", "x'y]", "SHAPE", 31256);
    Row("gis", "b", "SHAPE", 0);
    // The stand answers this exact UPDATE with a query that returns no row.
    admin->StoreScript("UPDATE [gis].[x'y]]] SET [SHAPE].STSrid = :SRID WHERE [SHAPE].STSrid <> :SRID",
                       "SELECT :SRID WHERE 0");
    std::vector<std::string> sent;
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
        // Row 1 is selected first and row 2 is added to the selection.
        user.GridSelect("GridGeom", 1);
        user.GridSelect("GridGeom", 2, true);
        f.MSCon.ClearLog();
        user.Click("btUpdateSRID");
        sent = SentWithParams(f.MSCon);
    });
    EXPECT_THAT(responder.Messages(), IsEmpty());
    // Only one UPDATE is sent, for the 31256 row; the SRID 0 row sends none. The same :SRID
    // appears twice but is bound once.
    EXPECT_THAT(sent,
                ElementsAre("UPDATE [gis].[x'y]]] SET [SHAPE].STSrid = :SRID WHERE [SHAPE].STSrid <> :SRID | "
                            "SRID=31256"));
}

class SpatialIndex : public MetadataTest {
protected:
    void SetUp() override {
        MetadataTest::SetUp();
        GeometryColumns();
        LogTables("gis");
        // The stand keeps the spatial indexes in this table, name to bounding box; a and b start
        // out with 'old'.
        admin->ExecSQL("CREATE TABLE qz_fixture_index (name TEXT, bounds TEXT)");
        admin->ExecSQL(
            "INSERT INTO qz_fixture_index VALUES ('SINDX_a_SHAPE', 'old'), ('SINDX_b_SHAPE', 'old')");
        // Each DROP INDEX for tables a, b and c is scripted to delete its row, so a dropped index
        // disappears from Indexes().
        for (const char* t : {"a", "b", "c"})
            admin->StoreScript(std::string("DROP INDEX [SINDX_") + t + "_SHAPE] ON [gis].[" + t + "]",
                               std::string("DELETE FROM qz_fixture_index WHERE name = 'SINDX_") + t +
                                   "_SHAPE'");
    }
    // Scripts the exact CREATE SPATIAL INDEX for a table, so the stored bounds show the bounding
    // box the form wrote.
    void Creates(const std::string& table, const std::string& bounds) {
        admin->StoreScript("CREATE SPATIAL INDEX [SINDX_" + table + "_SHAPE] ON [gis].[" + table +
                               "]([SHAPE]) WITH (BOUNDING_BOX = (" + bounds + "))",
                           "INSERT INTO qz_fixture_index VALUES ('SINDX_" + table + "_SHAPE', '" + bounds +
                               "')");
    }
    // Reads the index table as name to bounds.
    std::map<std::string, std::string> Indexes() {
        dac::Query q(*admin);
        q.SQL().Add("SELECT name, bounds FROM qz_fixture_index");
        q.Open();
        std::map<std::string, std::string> r;
        for (q.First(); !q.Eof(); q.Next()) r[q.Fields(0).AsString()] = q.Fields(1).AsString();
        return r;
    }
    void RunOnAllRows() {
        Run("gis", [](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
            // Selects every row, extending the selection each time, then clicks the index button
            // once.
            for (int row = 1; row <= f.GeomT.RecordCount(); ++row) user.GridSelect("GridGeom", row, true);
            user.Click("btSpatialIndex");
        });
    }
};

TEST_F(SpatialIndex, BoundsAreWrittenWithAPointUnderGermanSettings) {
    // The extent holds a fraction and an exponent; the index must get -120000.5 and 420000,
    // written with a point.
    Row("gis", "a", "SHAPE", 31256, "-120000.5, 180000, 120000.25, 4.2e5");
    // The ±999999999 fallback extent has to pass through unchanged as well.
    Row("gis", "b", "SHAPE", 31256, "-999999999, -999999999, 999999999, 999999999");
    Creates("a", "xmin=-120000.5,ymin=180000,xmax=120000.25,ymax=420000");
    Creates("b", "xmin=-999999999,ymin=-999999999,xmax=999999999,ymax=999999999");
    RunOnAllRows();
    EXPECT_THAT(responder.Messages(), IsEmpty());
    EXPECT_EQ(Indexes(),
              (std::map<std::string, std::string>{
                  {"SINDX_a_SHAPE", "xmin=-120000.5,ymin=180000,xmax=120000.25,ymax=420000"},
                  {"SINDX_b_SHAPE", "xmin=-999999999,ymin=-999999999,xmax=999999999,ymax=999999999"}}));
}

TEST_F(SpatialIndex, RowsWithoutAWholeExtentAreReportedBeforeAnythingIsDropped) {
    // Row a has a NULL xmax, so it has no whole extent.
    Row("gis", "a", "SHAPE", 31256, "1, 2, NULL, 4");
    Row("gis", "b", "SHAPE", 31256, "1, 2, 3, 4");
    Creates("b", "xmin=1,ymin=2,xmax=3,ymax=4");
    RunOnAllRows();
    // One message lists every row without a whole extent, as schema.table.column.
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text,
              "No spatial index without QGIS_XMIN, QGIS_YMIN, QGIS_XMAX and QGIS_YMAX:\rgis.a.SHAPE");
    // a keeps its 'old' index; b, which has a whole extent, is rebuilt with new bounds.
    EXPECT_EQ(Indexes(), (std::map<std::string, std::string>{
                             {"SINDX_a_SHAPE", "old"}, {"SINDX_b_SHAPE", "xmin=1,ymin=2,xmax=3,ymax=4"}}));
}

TEST_F(SpatialIndex, AFailingRowKeepsItsIndex) {
    Row("gis", "a", "SHAPE", 31256, "1, 2, 3, 4");
    Row("gis", "b", "SHAPE", 31256, "5, 6, 7, 8");
    Row("gis", "c", "SHAPE", 31256, "1, 2, 3, 4");
    Creates("a", "xmin=1,ymin=2,xmax=3,ymax=4");
    // The server rejects b's CREATE with this error text.
    admin->StoreScriptError("CREATE SPATIAL INDEX [SINDX_b_SHAPE] ON [gis].[b]([SHAPE]) WITH (BOUNDING_BOX = "
                            "(xmin=5,ymin=6,xmax=7,ymax=8))",
                            "The index cannot be created.");
    // c's CREATE is scripted, yet the expected state below shows it is never reached.
    Creates("c", "xmin=1,ymin=2,xmax=3,ymax=4");
    RunOnAllRows();
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].text, "The index cannot be created.");
    EXPECT_EQ(Indexes(), (std::map<std::string, std::string>{{"SINDX_a_SHAPE", "xmin=1,ymin=2,xmax=3,ymax=4"},
                                                             {"SINDX_b_SHAPE", "old"}}))
        << "b keeps its index; the handler ends there, so c is not built";
}

// ---- the grid: sorting and cell edits

TEST_F(MetadataTest, TitleClicksReadTheRowsAgainInMarkingOrder) {
    GeometryColumns();
    LogTables("gis");
    // Two rows share SRID 2, so the second sort key decides the order between b and a.
    Row("gis", "b", "SHAPE", 2);
    Row("gis", "a", "SHAPE", 2);
    Row("gis", "c", "SHAPE", 1);
    std::vector<std::string> sent;
    std::string first;
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver& user) {
        // Clicking the SRID title twice leaves it sorted DESC, as the expected ORDER BY shows.
        user.TitleClick("GridGeom", "SRID");
        user.TitleClick("GridGeom", "SRID");
        f.MSCon.ClearLog();
        // The true argument adds F_TABLE_NAME as a second key rather than replacing SRID.
        user.TitleClick("GridGeom", "F_TABLE_NAME", true);
        sent = SentWithParams(f.MSCon);
        f.GeomT.First();
        first = f.GeomT.FieldByName("F_TABLE_NAME").AsString();
    });
    EXPECT_THAT(sent,
                testing::Contains("Select * from dbo.GEOMETRY_COLUMNS where F_TABLE_SCHEMA = :F_TABLE_SCHEMA "
                                  "ORDER BY [SRID] DESC,[F_TABLE_NAME] ASC | F_TABLE_SCHEMA=gis"));
    // SRID 2 sorts first and, within it, a comes before b.
    EXPECT_EQ(first, "a");
}

TEST_F(MetadataTest, CellEditsArePostedToTheMetadataTable) {
    GeometryColumns();
    LogTables("gis");
    Row("gis", "a", "SHAPE", 31256);
    Run("gis", [](TfrmSQLServerMetadata&, vcl::FormDriver& user) {
        user.CellClick("GridGeom", 1, "GEOMETRY_TYPE");
        user.Pick("GridGeom", "MULTIPOLYGONZ");
        user.CellClick("GridGeom", 1, "TOLERANCE");
        // Typed with a decimal comma, the value is stored as 0.25.
        user.Text("GridGeom", "0,25");
    });
    EXPECT_THAT(responder.Messages(), IsEmpty());
    EXPECT_EQ(Stored("a").at("GEOMETRY_TYPE"), "MULTIPOLYGONZ");
    EXPECT_EQ(Stored("a").at("TOLERANCE"), "0.25");
}

// ---- the connection and the password

TEST_F(MetadataTest, ConnectsWithTheGivenOptionsAndNeverShowsThePassword) {
    GeometryColumns();
    LogTables("gis");
    std::vector<std::string> sent;
    // Every statement sent while opening is captured, to check that none of them carries the
    // password.
    Run("gis", [&](TfrmSQLServerMetadata& f, vcl::FormDriver&) { sent = SentWithParams(f.MSCon); });
    auto records = admin->ConnectRecords();
    ASSERT_EQ(records.size(), 1u);
    // A login name and password select server authentication.
    EXPECT_EQ(records[0].authentication, server::ServerAuthentication::Server);
    EXPECT_EQ(records[0].login, "gis_user");
    // The options the stand recorded for this connect must match the data server's default
    // settings given here.
    EXPECT_EQ(records[0].options, (server::ServerOptions{false, true, 0}))
        << "the data server's default settings";
    for (const std::string& s : sent) EXPECT_THAT(s, Not(HasSubstr("Geheim")));

    // Another password makes the server refuse the login.
    loginPassword = "Geheim!24";
    Run("gis");
    ASSERT_EQ(responder.Messages().size(), 1u) << "the page shows the failed connect";
    EXPECT_EQ(responder.Messages()[0].text, "Login failed for user 'gis_user'.");
    // Neither the messages nor any other record shown to the user may contain the password.
    for (const vcl::UIRecord& r : responder.Records()) EXPECT_THAT(r.text, Not(HasSubstr("Geheim")));

    // With name and password cleared, the connect falls back to Windows authentication.
    loginName.clear();
    loginPassword.clear();
    responder.Reset();
    Run("gis");
    records = admin->ConnectRecords();
    // Only two connects are recorded over three runs; the refused login left no record.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].authentication, server::ServerAuthentication::Windows);
    EXPECT_EQ(records[1].login, server::ServerConnection::WindowsLogin());
}

TEST_F(MetadataTest, AnUnknownServerIsNamedInTheErrorBox) {
    // A server the stand does not know.
    server = "SRV\\NONE";
    Run("gis");
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_THAT(responder.Messages()[0].text, HasSubstr("SQL Server \"SRV\\NONE\" does not exist"));
    // After the failed connect, the last form the page opened is not visible.
    EXPECT_FALSE(page->last->Visible());
}

} // namespace
} // namespace qz
