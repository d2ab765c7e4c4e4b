// The edit object's rules beyond the golden cases: the project item, the configuration
// read, field access, the queries' positioning, the secondary edit object, names and dates.
#include "core/temporal/OrvadaEdit.h"
#include "core/temporal/OrvadaEditClient.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/core/orvadaedit/OrvadaEnv.h"
#include "tests/core/units/CaseName.h"

#include <gtest/gtest.h>

namespace qz::test {
namespace {

// item3 fills the slash-separated item at index 3, counting from zero, of the identifier record.
struct ProjectCase {
    std::string name;
    std::string item3;
    int32_t projekt; // -1: none
    std::string error;
};
void PrintTo(const ProjectCase& c, std::ostream* os) {
    *os << c.name;
}

class ProjectItem : public ::testing::TestWithParam<ProjectCase> {};

// The outcome is compared as a message, and ProjektView is read only when Browse succeeded.
TEST_P(ProjectItem, SetsTheProjectOrRefusesTheEdit) {
    const ProjectCase& c = GetParam();
    OrvadaEnv env(OvDialect::SqlServer);
    const std::string kennung =
        "Orvada_EditView/OV.GEBAEUDE//" + c.item3 + "///OV.GEBAEUDE_GEOM.GEOMETRIE///'V'//";
    // A separate edit object on the shared database and source lets each case supply its own
    // identifier record.
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_GEBAEUDE", env.source.get(), "GDO_GID", kennung,
                        "OV_System");
    env.At(10);
    std::string error;
    try {
        // Browse(-1, -1) follows the source row, as the browse test below shows.
        edit.Browse(-1, -1);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(c.error, error);
    if (c.error.empty()) {
        EXPECT_EQ(c.projekt, edit.ProjektView());
    }
}

// Blanks around a single number are accepted, and an empty item or "()" means no project (-1).
// Negative numbers and lists are refused with the item echoed verbatim, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectItem,
    ::testing::Values(ProjectCase{"Twelve", "(12)", 12, ""}, ProjectCase{"Blanks", " ( 12 ) ", 12, ""},
                      ProjectCase{"Empty", "", -1, ""}, ProjectCase{"EmptyParentheses", "()", -1, ""},
                      ProjectCase{"MinusOne", "(-1)", -1, "Projekt: (-1) ist nicht editierbar!"},
                      ProjectCase{"MinusTwo", "(-2)", -1, "Projekt: (-2) ist nicht editierbar!"},
                      ProjectCase{"TwoProjects", "(12,13)", -1, "Projekt: (12,13) ist nicht editierbar!"},
                      ProjectCase{"MinusOneWithBlank", "( -1)", -1, "Projekt: ( -1) ist nicht editierbar!"}),
    CaseName<ProjectCase>);

// A project that is no number throws EConvertError, not the "nicht editierbar" Exception.
TEST(OrvadaEditRules, AProjectThatIsNoNumberFailsAsAConversion) {
    OrvadaEnv env(OvDialect::SqlServer);
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_GEBAEUDE", env.source.get(), "GDO_GID",
                        "Orvada_EditView/OV.GEBAEUDE//(zwölf)///OV.GEBAEUDE_GEOM.GEOMETRIE", "OV_System");
    env.At(10);
    EXPECT_THROW(edit.Browse(-1, -1), EConvertError);
}

// The configuration row is looked up by the table name, and the geometry tables are split into the
// primary and the secondary one.
TEST(OrvadaEditRules, ConfigurationIsReadWithTheNameBoundAndSplitsTheGeometryTables) {
    OrvadaEnv env(OvDialect::SqlServer);
    env.At(10);
    env.edit->Browse(-1, -1);
    EXPECT_EQ("OV.GEBAEUDE_ATT", env.edit->Name_Att());
    EXPECT_EQ("OV.GEBAEUDE_GEOM", env.edit->Name_Geom());
    EXPECT_EQ("OV.GEBAEUDE_GEOM2", env.edit->Name_GeomZusatz());
    EXPECT_EQ("GEBAEUDE", env.edit->Name_HauptID());
    EXPECT_FALSE(env.edit->IsZusatzGeom());
    // The configuration query must be the first statement sent, with the name passed as the bound
    // :Name value rather than written into the text.
    const auto& log = env.server.Conn().Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("Select * from OV_System.Orvada_Tabelle\nwhere Name = :Name", log[0].sql);
    ASSERT_EQ(1u, log[0].params.size());
    EXPECT_EQ("OV.GEBAEUDE", log[0].params[0].second);

    // On the secondary geometry view the roles swap: GEOM2 becomes the geometry table and there is
    // no secondary one.
    OrvadaEnv second(OvDialect::SqlServer, "V_GEBAEUDE2");
    second.At(10);
    second.edit->Browse(-1, -1);
    EXPECT_TRUE(second.edit->IsZusatzGeom());
    EXPECT_EQ("OV.GEBAEUDE_GEOM2", second.edit->Name_Geom());
    EXPECT_EQ("", second.edit->Name_GeomZusatz());
}

// With every configuration row deleted, Edit must throw before anything reaches the modification
// log.
TEST(OrvadaEditRules, AMissingConfigurationRowStopsTheEdit) {
    OrvadaEnv env(OvDialect::SqlServer);
    env.server.Quiet("DELETE FROM OV_System.Orvada_Tabelle");
    env.At(10);
    try {
        env.edit->Edit();
        FAIL() << "edited without history";
    } catch (const Exception& e) {
        EXPECT_EQ("Keine Konfiguration für OV.GEBAEUDE in OV_System.Orvada_Tabelle!", std::string(e.what()));
    }
    EXPECT_EQ(0, env.server.Count("SELECT count(*) FROM OV.GM_MODIFICATIONLOG"));
}

// The source query has no GDO_GID column. Construction still succeeds, and the failure comes at
// the first Browse with cOVKeinGDO_GID.
TEST(OrvadaEditRules, AViewWithoutGeometryKeyFailsWhenFirstPrepared) {
    OrvadaEnv env(OvDialect::SqlServer);
    dac::Query noGid(env.server.Conn());
    noGid.SQL().Add("SELECT ID, GEBAEUDE FROM OV.GEBAEUDE_ATT");
    noGid.Open();
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_GEBAEUDE", &noGid, "ID",
                        env.server.Kennung("V_GEBAEUDE"), "OV_System");
    try {
        edit.Browse(-1, -1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(cOVKeinGDO_GID), e.what());
    }
}

TEST(OrvadaEditRules, FieldAccessFollowsTheQueriesAndKeepsManagedColumnsAway) {
    OrvadaEnv env(OvDialect::SqlServer);
    env.At(10);
    env.edit->Browse(-1, -1);
    // GDO_GID must resolve to the geometry query's field object itself, so the pointers are
    // compared.
    dac::Field* gid = env.edit->FieldByName("GDO_GID");
    ASSERT_NE(nullptr, gid);
    EXPECT_EQ(&env.edit->QueryGeom()->FieldByName("GDO_GID"), gid); // never the attribute row's
    // Lookup ignores case: "name" finds NAME.
    ASSERT_NE(nullptr, env.edit->FieldByName("name"));
    EXPECT_EQ("Rathaus", env.edit->FieldByName("name")->AsString());
    // Managed columns stay hidden from attribute editing in any spelling of their case, while an
    // ordinary column such as HOEHE is returned.
    for (const char* managed :
         {"KENNUNG", "kennung", "Von_Datum", "SYSBIS_DATUM", "ID", "GDO_GID", "PROJEKT"})
        EXPECT_EQ(nullptr, env.edit->FieldByNameForAttEdit(managed)) << managed;
    EXPECT_NE(nullptr, env.edit->FieldByNameForAttEdit("HOEHE"));
}

TEST(OrvadaEditRules, BrowseFollowsTheSourceRowOrStaysOnTheKeysGiven) {
    OrvadaEnv env(OvDialect::SqlServer);
    env.At(20);
    env.edit->Browse(-1, -1);
    EXPECT_EQ(20, env.edit->QueryAtt()->FieldByName("ID").AsInteger());
    env.At(10); // the queries follow the source row
    EXPECT_EQ(10, env.edit->QueryAtt()->FieldByName("ID").AsInteger());
    // SetInactive keeps the last keys: geometry 100 and attribute 10.
    env.edit->SetInactive();
    EXPECT_EQ(100, env.edit->LastGeomID());
    EXPECT_EQ(10, env.edit->LastAttID());
    // Browse with explicit keys pins both queries to them, so moving the source row afterwards
    // does not move them.
    env.edit->Browse(101, 20);
    env.At(10); // fixed on the keys: the source row does not move them
    EXPECT_EQ(20, env.edit->QueryAtt()->FieldByName("ID").AsInteger());
    EXPECT_EQ(101, env.edit->QueryGeom()->FieldByName("GDO_GID").AsInteger());
    EXPECT_EQ(1, env.edit->State());
}

// The identifier's index-11 item names a second view, which gives a secondary edit object whose
// Master points back to this one.
TEST(OrvadaEditRules, AMergedTableGetsASecondaryEditObjectAndACycleIsRefused) {
    OrvadaEnv env(OvDialect::SqlServer);
    env.server.Quiet("INSERT INTO OV_System.Orvada_Kennung VALUES ('OV', 'V_MERGE', "
                     "'Orvada_EditView/OV.GEBAEUDE//(12)///OV.GEBAEUDE_GEOM.GEOMETRIE/////OV.V_GEBAEUDE2')");
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_MERGE", env.source.get(), "GDO_GID",
                        env.server.Kennung("V_MERGE"), "OV_System");
    ASSERT_NE(nullptr, edit.Merge());
    EXPECT_EQ("OV.V_GEBAEUDE2", edit.Merge()->FeatureName());
    EXPECT_EQ(&edit, edit.Merge()->Master());
    EXPECT_EQ("ID", edit.Merge()->GetPrimKeyFieldName("OV.V_GEBAEUDE2"));

    // The client takes over the master's dates and file numbers.
    env.server.context.vonAZ = "AZ-M";
    // The client's GetMetadata takes the master's file number and dates, here "AZ-M" and
    // 2024-03-01.
    edit.Merge()->GetMetadata();
    EXPECT_EQ("AZ-M", edit.Merge()->Von_AZ());
    EXPECT_EQ(Day(2024, 3, 1), edit.Merge()->GeomVon_Datum());

    // A view that names itself as its own merge view is refused already in the constructor.
    env.server.Quiet("INSERT INTO OV_System.Orvada_Kennung VALUES ('OV', 'V_LOOP', "
                     "'Orvada_EditView/OV.GEBAEUDE//////////OV.V_LOOP')");
    EXPECT_THROW(TOrvadaEditGDO(env.db.get(), nullptr, "OV.V_LOOP", env.source.get(), "GDO_GID",
                                env.server.Kennung("V_LOOP"), "OV_System"),
                 Exception);
}

// A plain "EditView" identifier edits geometry row 100 in place through the view query. No row is
// added, so the count stays at two, and no statement contains GetMetadata.
TEST(OrvadaEditRules, AnEditViewIsEditedInPlaceThroughItsViewQueryWithoutContext) {
    OrvadaEnv env(OvDialect::SqlServer);
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_PLAIN", env.source.get(), "GDO_GID",
                        "EditView/OV.GEBAEUDE/////OV.GEBAEUDE_GEOM.GEOMETRIE", "OV_System");
    env.At(10);
    edit.Edit();
    dac::Field* f = edit.FieldByNameForAttEdit("KENNUNG"); // the view query answers every name
    ASSERT_NE(nullptr, f);
    f->SetAsString("X");
    edit.Post();
    // State 0 after Post means the edit ended.
    EXPECT_EQ(0u, edit.State());
    EXPECT_EQ(
        1, env.server.Count("SELECT count(*) FROM OV.GEBAEUDE_GEOM WHERE GDO_GID = 100 AND KENNUNG = 'X'"));
    EXPECT_EQ(2, env.server.Count("SELECT count(*) FROM OV.GEBAEUDE_GEOM"));
    for (const auto& st : env.server.Conn().Log()) EXPECT_EQ(std::string::npos, st.sql.find("GetMetadata"));
}

struct NameCase {
    std::string name;
    std::string text;
    bool valid;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}
class SQLNames : public ::testing::TestWithParam<NameCase> {};
// Dotted identifiers, umlauts, $ and # pass. Empty names, blanks, semicolons, quotes, a leading
// digit, a trailing or doubled dot, comment marks and brackets are refused.
TEST_P(SQLNames, OnlyPlainDottedIdentifiersPass) {
    if (GetParam().valid)
        EXPECT_NO_THROW(OVCheckSQLName(GetParam().text));
    else
        EXPECT_THROW(OVCheckSQLName(GetParam().text), Exception);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SQLNames,
    ::testing::Values(NameCase{"Plain", "GEBAEUDE", true}, NameCase{"Dotted", "OV.GEBAEUDE", true},
                      NameCase{"Sequence", "ORVADA.SEQ_X_ID.NEXTVAL", true},
                      NameCase{"Umlaut", "OV.FLÄCHE", true}, NameCase{"Dollar", "A$B#C", true},
                      NameCase{"Empty", "", false}, NameCase{"Blank", "OV.GE BAEUDE", false},
                      NameCase{"Semicolon", "OV.T;DROP", false}, NameCase{"Quote", "OV.T'", false},
                      NameCase{"LeadingDigit", "1T", false}, NameCase{"TrailingDot", "OV.", false},
                      NameCase{"DoubleDot", "OV..T", false}, NameCase{"Comment", "T--", false},
                      NameCase{"Bracket", "[T]", false}),
    CaseName<NameCase>);

// The configuration row is inserted after construction, so the refusal comes from the name check,
// not from missing configuration. Both GEBAEUDE rows must survive.
TEST(OrvadaEditRules, AHostileNameInTheIdentifierRecordIsRefusedBeforeAnyStatement) {
    OrvadaEnv env(OvDialect::SqlServer);
    TOrvadaEditGDO edit(env.db.get(), nullptr, "OV.V_X", env.source.get(), "GDO_GID",
                        "Orvada_EditView/OV.GEBAEUDE where 1=1; DELETE FROM OV.GEBAEUDE --", "OV_System");
    env.server.Quiet("INSERT INTO OV_System.Orvada_Tabelle (Name) VALUES "
                     "('OV.GEBAEUDE where 1=1; DELETE FROM OV.GEBAEUDE --')");
    env.At(10);
    EXPECT_THROW(edit.Browse(-1, -1), Exception);
    EXPECT_EQ(2, env.server.Count("SELECT count(*) FROM OV.GEBAEUDE"));
}

// Under a month-first locale with slashes, the text stays in day.month.year form. The range runs
// from 01.01.0001 to 31.12.9999, and the leap day of 1600 is accepted.
TEST(OrvadaEditDates, LiteralsKeepOneFormatWhateverTheLocale) {
    const rtl::TFormatSettings saved = rtl::FormatSettings();
    rtl::FormatSettings().ShortDateFormat = "M/d/yyyy";
    rtl::FormatSettings().DateSeparator = '/';
    EXPECT_EQ("05.02.2024", OVDateText(Day(2024, 2, 5)));
    EXPECT_EQ("01.01.0001", OVDateText(Day(1, 1, 1)));
    EXPECT_EQ("31.12.9999", OVDateText(Day(9999, 12, 31)));
    EXPECT_EQ("29.02.1600", OVDateText(Day(1600, 2, 29)));
    // The settings are restored right after the format checks; the range checks below do not
    // depend on them.
    rtl::FormatSettings() = saved;
    EXPECT_THROW(OVDateText(Day(9999, 12, 31) + 1), Exception);
    EXPECT_THROW(OVDateText(Day(1, 1, 1) - 1), Exception);
}

// Two successor inserts, on March 4 and March 9, must each write their own day into both VON_DATUM
// and SYSVON_DATUM of the link row.
TEST(OrvadaEditDates, ThePredecessorStatementTakesEachInsertsOwnDates) {
    for (OvDialect d : {OvDialect::SqlServer, OvDialect::Oracle}) {
        OrvadaEnv env(d);
        env.At(10);
        for (int day : {4, 9}) {
            env.SetContext(Day(2024, 3, day), Day(2024, 3, day));
            env.edit->Append();
            env.SetAtt("NAME", "Zubau");
            env.edit->FieldByNameForAttEdit("GEBAEUDE")->SetAsInteger(1);
            env.edit->Post();
        }
        const std::string eig = env.server.T("GEBAEUDE_EIG");
        EXPECT_EQ(1, env.server.Count(
                         "SELECT count(*) FROM " + eig +
                         " WHERE OBJEKT = 1 AND VON_DATUM = '2024-03-04' AND SYSVON_DATUM = '2024-03-04'"))
            << DialectName(d);
        EXPECT_EQ(1, env.server.Count(
                         "SELECT count(*) FROM " + eig +
                         " WHERE OBJEKT = 1 AND VON_DATUM = '2024-03-09' AND SYSVON_DATUM = '2024-03-09'"))
            << DialectName(d);
        // rfind(prefix, 0) == 0 tests whether a statement starts with the prefix. Exactly two such
        // INSERTs, one per Post, are expected.
        int inserts = 0;
        for (const auto& st : env.server.Conn().Log())
            if (st.sql.rfind("INSERT INTO " + eig + "(GEBAEUDE,VON_DATUM", 0) == 0) ++inserts;
        EXPECT_EQ(2, inserts) << DialectName(d);
    }
}

TEST(OrvadaEditDates, AContextDateNoServerHoldsIsRefusedBeforeAnythingIsWritten) {
    OrvadaEnv env(OvDialect::SqlServer);
    env.At(10);
    // A start day after 9999-12-31 is refused when Edit starts.
    env.SetContext(Day(9999, 12, 31) + 1, Day(2024, 3, 1));
    EXPECT_THROW(env.edit->Edit(), Exception);
    // A context whose second day is 0001-01-01 is refused at Delete. Afterwards both objects are
    // still open and the modification log is empty.
    env.SetContext(Day(2024, 3, 1), Day(1, 1, 1)); // the day before it is no date
    EXPECT_THROW(env.edit->Delete(), Exception);
    EXPECT_EQ(2, env.server.Count("SELECT count(*) FROM OV.GEBAEUDE WHERE BIS_DATUM = '9999-12-31'"));
    EXPECT_EQ(0, env.server.Count("SELECT count(*) FROM OV.GM_MODIFICATIONLOG"));
}

} // namespace
} // namespace qz::test
