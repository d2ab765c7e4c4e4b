// The temporal edits end to end against the server stand-in, in both dialects: each case's
// statement log and the stand-in's rows afterwards are compared with a golden text under
// tests/fixtures/orvada/golden (QZ_UPDATE_GOLDEN=1 writes them anew; read the difference
// before committing it). Invariants every case must keep are checked on top.
#include "core/temporal/OrvadaEdit.h"
#include "tests/core/orvadaedit/OrvadaEnv.h"
#include "tests/core/orvadaedit/OrvadaInvariants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace qz::test {
namespace {

struct GoldenCase {
    std::string name;
    std::string view; // the edited view
    std::function<void(OrvadaEnv&)> run;
    std::string error; // the message the case fails with, empty when it succeeds
    std::function<void(OrvadaServer&)> check;
};

// Printing only the case name keeps gtest from dumping the bytes of the std::function members when
// it reports a failing parameter.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

// A golden file that does not exist yet reads as an empty string, so the comparison fails and
// prints the whole actual text instead of crashing.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the first column of the first row, or "NULL" when there is no row or the value is null,
// so these two cases look the same to a check. Logging is switched off for the probe and then put
// back to its earlier state, so the probe stays out of the statement log.
std::string Text(OrvadaServer& s, const std::string& sql) {
    dac::Query q(s.Conn());
    const bool was = s.Conn().Logging();
    s.Conn().SetLogging(false);
    q.SQL().Add(sql);
    q.Open();
    std::string r = q.IsEmpty() || q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
    s.Conn().SetLogging(was);
    return r;
}

// The cases are built once, on the first call, and both dialect instantiations share them.
const std::vector<GoldenCase>& Cases() {
    static const std::vector<GoldenCase> cases = {
        {"EditOnVonDatum", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(20);
             // The context day is the day version 20 began, so the check expects the row to be
             // changed in place, with no history row.
             e.SetContext(Day(2024, 3, 1), Day(2024, 3, 1));
             e.edit->Edit();
             e.SetAtt("NAME", "Schule Neu");
             e.edit->Post();
         },
         "",
         [](OrvadaServer& s) {
             // Changed in place: no history row, version columns as they were.
             EXPECT_EQ(1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_ATT") + " WHERE GEBAEUDE = 2"));
             // KENNUNG and VON_AZ keep their old values, which proves the version columns were not
             // rewritten.
             EXPECT_EQ("N", Text(s, "SELECT KENNUNG FROM " + s.T("GEBAEUDE_ATT") + " WHERE ID = 20"));
             EXPECT_EQ("AZ-2", Text(s, "SELECT VON_AZ FROM " + s.T("GEBAEUDE_ATT") + " WHERE ID = 20"));
         }},
        {"EditADayLater", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             // This context day is one day after version 10 began on 2024-01-15, so the old values
             // must move to a closed history row.
             e.SetContext(Day(2024, 1, 16), Day(2024, 1, 16));
             e.edit->Edit();
             e.SetAtt("NAME", "Rathaus Neu");
             e.edit->Post();
         },
         "",
         [](OrvadaServer& s) {
             const std::string att = s.T("GEBAEUDE_ATT");
             EXPECT_EQ("Rathaus Neu", Text(s, "SELECT NAME FROM " + att + " WHERE ID = 10"));
             EXPECT_EQ("2024-01-16", Text(s, "SELECT VON_DATUM FROM " + att + " WHERE ID = 10"));
             EXPECT_EQ("A", Text(s, "SELECT KENNUNG FROM " + att + " WHERE ID = 10"));
             // The history row has a new ID and keeps the old name. It starts and ends on
             // 2024-01-15, in both BIS_DATUM and SYSBIS_DATUM, so it covers exactly the single day
             // before the edit.
             EXPECT_EQ(
                 1, s.Count("SELECT count(*) FROM " + att +
                            " WHERE ID <> 10 AND NAME = 'Rathaus' AND BIS_DATUM = '2024-01-15' AND "
                            "SYSBIS_DATUM = '2024-01-15' AND BIS_AZ = 'AZ-7' AND VON_DATUM = '2024-01-15'"));
             // The geometry was not touched.
             EXPECT_EQ(1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_GEOM") + " WHERE GEBAEUDE = 1"));
         }},
        {"EditEarlierThanVonDatum", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             // The context day 2024-01-14 lies before the version's start, so Post is expected to
             // fail with cOVJuengeresVon.
             e.SetContext(Day(2024, 1, 14), Day(2024, 1, 14));
             e.edit->Edit();
             e.SetAtt("NAME", "Rathaus Alt");
             // Cancel takes the edit out of its pending state. The rethrow then lets the test body
             // record the message as the case's error.
             try {
                 e.edit->Post();
             } catch (...) {
                 e.edit->Cancel();
                 throw;
             }
         },
         cOVJuengeresVon,
         [](OrvadaServer& s) {
             // The refused edit left the name unchanged.
             EXPECT_EQ("Rathaus", Text(s, "SELECT NAME FROM " + s.T("GEBAEUDE_ATT") + " WHERE ID = 10"));
         }},
        {"EditClosedVersion", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             // Closing version 10 on 2025-12-31 before the edit starts makes Post fail with
             // cOVJuengeresBis. No check is given, so the golden text alone carries the rows.
             e.server.Quiet("UPDATE " + e.server.T("GEBAEUDE_ATT") +
                            " SET BIS_DATUM = '2025-12-31', SYSBIS_DATUM = '2025-12-31' WHERE ID = 10");
             e.At(10);
             e.edit->Edit();
             e.SetAtt("NAME", "Rathaus Neu");
             try {
                 e.edit->Post();
             } catch (...) {
                 e.edit->Cancel();
                 throw;
             }
         },
         cOVJuengeresBis, nullptr},
        {"EditGeometryOnly", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             e.edit->Edit();
             // Only the geometry field is changed, and SetGeomUpdate(true) marks it as changed; no
             // attribute is set.
             e.edit->QueryGeom()->FieldByName("GEOMETRIE").SetAsBytes(std::string("\x07\x08", 2));
             e.edit->SetGeomUpdate(true);
             e.edit->Post();
         },
         "",
         [](OrvadaServer& s) {
             // The check expects a second geometry row for object 1 while the attribute rows stay
             // at one.
             EXPECT_EQ(2, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_GEOM") + " WHERE GEBAEUDE = 1"));
             EXPECT_EQ(1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_ATT") + " WHERE GEBAEUDE = 1"));
         }},
        {"DeleteOnCreationDay", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(20);
             // The check expects every row of object 2 to be gone from all five tables.
             e.edit->Delete();
         },
         "",
         [](OrvadaServer& s) {
             // The main table is keyed by ID and the others by GEBAEUDE. Streaming t names the
             // table in a failure.
             for (const char* t :
                  {"GEBAEUDE", "GEBAEUDE_ATT", "GEBAEUDE_GEOM", "GEBAEUDE_EIG", "GEBAEUDE_ADR"})
                 EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T(t) + " WHERE " +
                                      (std::string(t) == "GEBAEUDE" ? "ID" : "GEBAEUDE") + " = 2"))
                     << t;
         }},
        {"DeleteOlderObject", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             e.edit->Delete();
         },
         "",
         [](OrvadaServer& s) {
             // Object 1 is closed on 2024-02-29 rather than removed, and no dependent row may
             // reach beyond that day.
             EXPECT_EQ("2024-02-29", Text(s, "SELECT BIS_DATUM FROM " + s.T("GEBAEUDE") + " WHERE ID = 1"));
             for (const char* t :
                  {"GEBAEUDE_EIG", "GEBAEUDE_ADR", "GEBAEUDE_GEOM2", "GEBAEUDE_ATT", "GEBAEUDE_GEOM"})
                 EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T(t) +
                                      " WHERE GEBAEUDE = 1 AND BIS_DATUM > '2024-02-29'"))
                     << t;
             // Attribute row 10 itself is expected to be gone.
             EXPECT_EQ(0, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_ATT") + " WHERE ID = 10"));
         }},
        {"InsertNewObject", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             e.edit->Append();
             e.SetAtt("NAME", "Neubau");
             e.edit->QueryGeom()->FieldByName("GEOMETRIE").SetAsBytes(std::string("\x09", 1));
             // There is no check for this case; the golden text alone carries the new object's
             // rows.
             e.edit->Post();
         },
         "", nullptr},
        {"InsertSuccessor", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             e.edit->Append();
             e.SetAtt("NAME", "Rathaus Zubau");
             // Putting 1 into GEBAEUDE of the appended attribute row makes the insert a successor
             // of object 1.
             e.edit->FieldByNameForAttEdit("GEBAEUDE")->SetAsInteger(1);
             e.edit->Post();
         },
         "",
         [](OrvadaServer& s) {
             // The new object is taken to be the one with the highest ID.
             const std::string newId = Text(s, "SELECT max(ID) FROM " + s.T("GEBAEUDE"));
             EXPECT_EQ("1", Text(s, "SELECT VORGAENGER FROM " + s.T("GEBAEUDE") + " WHERE ID = " + newId));
             // The predecessor's attribute row copied and closed the day before; the new one open.
             EXPECT_EQ(1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_ATT") + " WHERE GEBAEUDE = " +
                                  newId + " AND NAME = 'Rathaus' AND BIS_DATUM = '2024-02-29'"));
             EXPECT_EQ(1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_ATT") + " WHERE GEBAEUDE = " +
                                  newId + " AND NAME = 'Rathaus Zubau' AND BIS_DATUM = '9999-12-31'"));
             // A link row to object 1 is expected, with TABELLE 'GEBAEUDE', EIG_TYP 'V' and
             // PROJEKT 12.
             EXPECT_EQ(
                 1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_EIG") + " WHERE GEBAEUDE = " + newId +
                            " AND TABELLE = 'GEBAEUDE' AND OBJEKT = 1 AND EIG_TYP = 'V' AND PROJEKT = 12"));
             // The predecessor's address row and secondary geometry row are copied once each to
             // the new object.
             EXPECT_EQ(1,
                       s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_ADR") + " WHERE GEBAEUDE = " + newId));
             EXPECT_EQ(
                 1, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE_GEOM2") + " WHERE GEBAEUDE = " + newId));
         }},
        {"InsertOnSecondaryGeometryRefused", "V_GEBAEUDE2",
         [](OrvadaEnv& e) {
             e.At(10);
             // On the secondary geometry view, Append is refused with cOVKeinInsertZusatz, and the
             // next case refuses Delete in the same way.
             e.edit->Append();
         },
         cOVKeinInsertZusatz, nullptr},
        {"DeleteOnSecondaryGeometryRefused", "V_GEBAEUDE2",
         [](OrvadaEnv& e) {
             e.At(10);
             e.edit->Delete();
         },
         cOVKeinDeleteZusatz, nullptr},
        {"AppendCancelOwnTransaction", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             // Cancel is followed by a Rollback here, and the check still expects exactly two
             // objects.
             e.server.Conn().StartTransaction(); // the recordset's internal transaction
             e.edit->Append();
             e.SetAtt("NAME", "verworfen");
             e.edit->Cancel();
             e.server.Conn().Rollback();
         },
         "", [](OrvadaServer& s) { EXPECT_EQ(2, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE"))); }},
        {"AppendCancelClientTransaction", "V_GEBAEUDE",
         [](OrvadaEnv& e) {
             e.At(10);
             // Cancel must leave this transaction open, so the Commit that follows succeeds. The
             // object count still stays at two.
             e.server.Conn().StartTransaction(); // the client's: the recordset does not roll it back
             e.edit->Append();
             e.SetAtt("NAME", "verworfen");
             e.edit->Cancel();
             e.server.Conn().Commit();
         },
         "", [](OrvadaServer& s) { EXPECT_EQ(2, s.Count("SELECT count(*) FROM " + s.T("GEBAEUDE"))); }},
    };
    return cases;
}

// Names the test after its dialect and case, for example "<dialect>_EditADayLater".
std::string GoldenName(const ::testing::TestParamInfo<std::tuple<OvDialect, GoldenCase>>& i) {
    return DialectName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
}

class OrvadaEditGolden : public ::testing::TestWithParam<std::tuple<OvDialect, GoldenCase>> {};

TEST_P(OrvadaEditGolden, StatementsAndRowsMatchTheGoldenText) {
    const auto& [dialect, c] = GetParam();
    // A fresh environment for every case means the statement log and the rows start from the same
    // fixture each time.
    OrvadaEnv env(dialect, c.view);
    std::string error;
    try {
        // Only std::exception is caught; anything else escapes and fails the test.
        c.run(env);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Both strings are empty when the case succeeds.
    EXPECT_EQ(c.error, error);
    // The actual text is the statement section followed by the rows section; the golden files hold
    // exactly this layout.
    const std::string actual = "-- statements\n" + env.server.LogText() + "-- rows\n" + env.server.Rows();
    const auto file = std::filesystem::path(QZ_SOURCE_DIR) / "tests/fixtures/orvada/golden" /
                      DialectName(dialect) / (c.name + ".txt");
    // If the variable is set at all, even to an empty value, the file is written first, so the
    // comparison that follows passes. The directories are created for a dialect folder that does
    // not exist yet.
    if (std::getenv("QZ_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is read back.
        std::ofstream(file) << actual;
    }
    EXPECT_EQ(ReadFile(file), actual) << "golden text " << file;
    // The invariants are checked on every case, including the refused ones.
    CheckInvariants(env.server);
    if (c.check) c.check(env.server);
}

// Each of the 13 cases runs in both dialects, which gives 26 tests.
INSTANTIATE_TEST_SUITE_P(Cases, OrvadaEditGolden,
                         ::testing::Combine(::testing::Values(OvDialect::SqlServer, OvDialect::Oracle),
                                            ::testing::ValuesIn(Cases())),
                         GoldenName);

} // namespace
} // namespace qz::test
