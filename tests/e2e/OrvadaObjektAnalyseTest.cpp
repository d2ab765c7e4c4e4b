// The object-analysis command of GMOrvada: pools and protocols read from a SQL Server
// database on the server stand-in, the objects of GeoPackage feature classes handed to the
// outside object analysis one by one with GeoMedia's progress bar, or the analysis left to the
// outside application when the objects lie in the same connection. The libraries are loaded
// as the host loads them; the host is built in this process so that a test acts as the user.
#include "host/access/AccessDataServer.h"
#include "host/application/Application.h"
#include "host/application/HostClasses.h"
#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/e2e/GisUserDatabase.h"
#include "tests/e2e/GmHostRun.h"
#include "tests/e2e/OrvadaCommandHost.h"
#include "tests/e2e/OrvadaTranscripts.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassword = "ge/heim";

// Builds CSV for a point layer with columns WKT and nr, where row i holds POINT(i 1) and nr i*10.
// The row numbered nullAt gets an empty nr; the default 0 never matches because rows count from 1.
// For example, Points(5, 3) gives nr 10, 20, empty, 40, 50.
std::string Points(int count, int nullAt = 0) {
    std::string csv = "WKT,nr\n";
    for (int i = 1; i <= count; ++i)
        csv += "\"POINT(" + std::to_string(i) + " 1)\"," +
               (i == nullAt ? std::string() : std::to_string(i * 10)) + "\n";
    return csv;
}

using User = std::function<void(vcl::FormDriver&)>;

class ObjektAnalyseTest : public OrvadaCommandHost {
protected:
    // One file holds three point layers in EPSG:31256: 120 objects for the stepped progress, 49
    // for a progress that reports every position, and 5 whose third record has no nr.
    static void SetUpTestSuite() {
        files_ = std::make_unique<GPFolder>();
        gpkg_ = files_->Dir() + "objekte.gpkg";
        files_->AddLayer(gpkg_, "objekte120", Points(120), "EPSG:31256",
                         "-nlt POINT -oo AUTODETECT_TYPE=YES");
        files_->AddLayer(gpkg_, "objekte49", Points(49), "EPSG:31256", "-nlt POINT -oo AUTODETECT_TYPE=YES");
        files_->AddLayer(gpkg_, "lueckenhaft", Points(5, 3), "EPSG:31256",
                         "-nlt POINT -oo AUTODETECT_TYPE=YES");
    }
    // Releasing the folder here ends the shared file's life after the last test of the suite.
    static void TearDownTestSuite() { files_.reset(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OrvadaCommandHost::SetUp());
        auto admin = GisUserDatabase(servers_, "GIS", kPassword);
        // PARCELS is the feature class of the Kataster connection; the analysis there is given
        // PARCELS with key field ID.
        admin->ExecSQL(
            "CREATE TABLE dbo.PARCELS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(50), GEOM geometry)");
        admin->ExecSQL("INSERT INTO dbo.GEOMETRY_COLUMNS (F_TABLE_SCHEMA, F_TABLE_NAME, F_GEOMETRY_COLUMN, "
                       "GEOMETRY_TYPE, SRID, "
                       "QGIS_PKEY) VALUES ('dbo', 'PARCELS', 'GEOM', 'MULTIPOLYGON', 31256, 'ID')");
        // Pools are inserted as 7 then 2, protocols as 12 then 3. The tests expect protocols
        // listed as "03 A", "12 B", ordered by a two-digit ID. With the defaults, BeginAnalysis
        // receives pool 7 with type GEB and protocol 3.
        admin->ExecSQL(
            "CREATE TABLE dbo.ORVADA_POOL (ID INT, BESCHREIBUNG NVARCHAR(50), OBJEKTTYP NVARCHAR(20))");
        admin->ExecSQL("INSERT INTO dbo.ORVADA_POOL VALUES (7, 'Gebäude', 'GEB'), (2, 'Parzellen', 'GST')");
        admin->ExecSQL("CREATE TABLE dbo.ORVADA_PROT (ID INT, NAME NVARCHAR(50))");
        admin->ExecSQL("INSERT INTO dbo.ORVADA_PROT VALUES (12, 'B'), (3, 'A')");
        // The host is opened only after the tables exist; the two connections are added to its
        // document afterwards.
        OpenHost();
        doc_->AddConnection({"GP", "QZGDO.GeoPackage", gpkg_, {}, gmapi::kConnectionReadWrite, {}}, 1);
        // The location packs server, user, password, database and schema, separated by @.
        // SetConnection is expected to receive these as user, masked password, server, schema and
        // database.
        doc_->AddConnection({"Kataster",
                             "QZGDO.SQLServer",
                             "GIS",
                             "SRV\\INST@gis_user@" + std::string(kPassword) + "@GIS@dbo@@",
                             gmapi::kConnectionReadWrite,
                             {}},
                            1);
        doc_->QueryFolders().Add("Queries");
    }

    // Runs the command, the user acting in the dialog and then in each further dialog in turn;
    // the journal of the run, "failed: <message>" when Activate fails.
    std::vector<std::string> Run(host::OutsideScript outside, User user, std::vector<User> more = {}) {
        // The first user acts in the command's dialog and each user of more in the next dialog
        // shown, in list order.
        std::vector<User> users{std::move(user)};
        for (User& m : more) users.push_back(std::move(m));
        return ActivateCommand("GMOrvada.OVGM_ObjektAnalyse", std::move(outside), users, true);
    }

    // rfind with position 0 is a prefix test. The bare "progress" prefix also keeps the begin,
    // range, position and end lines, which carry the numbers 32, 33, 34 and 35.
    static std::vector<std::string> Outside(const std::vector<std::string>& journal) {
        std::vector<std::string> list;
        for (const auto& l : journal)
            if (l.rfind("outside: ", 0) == 0 || l.rfind("progress", 0) == 0) list.push_back(l);
        return list;
    }

    // Static inline members belong to the whole suite, so every test sees the same GeoPackage
    // path.
    static inline std::unique_ptr<GPFolder> files_;
    static inline std::string gpkg_;
    ServerStandIn servers_;
};

// The user picks the objects and the parameters, starts and closes the dialog.
User Analyse(std::string connection, std::string feature, std::string field,
             std::vector<std::string>* pools = nullptr, std::vector<std::string>* protocols = nullptr,
             bool loeschen = true) {
    // Capture by value copies the strings and the two pointers, so the vectors they point to must
    // outlive the run. The combo items are read after the SQL Server connection is picked, when
    // the pools and protocols have been filled from it.
    return [=](vcl::FormDriver& d) {
        d.Pick("cbConnection", connection);
        d.Pick("cbFeature", feature);
        d.Pick("cbField", field);
        d.Pick("cbOracleCon", "Kataster");
        if (pools) *pools = static_cast<vcl::TComboBox&>(*d.Form().FindControl("cbPool")).Items.Items();
        if (protocols)
            *protocols = static_cast<vcl::TComboBox&>(*d.Form().FindControl("cbProtokoll")).Items.Items();
        // With loeschen false no DeleteProtocol call is made; the analysis still begins.
        d.Check("cbLoeschen", loeschen);
        // With cbDoppelt checked and cbFehlende left alone, BeginAnalysis gets False, True as its
        // fifth and sixth arguments. The gmhost test, which checks cbFehlende and leaves cbDoppelt
        // alone, sees True, False.
        d.Check("cbDoppelt", true);
        d.Text("edStichtag", "01.01.2024");
        d.Focus("cbField");
        // btStart runs the whole analysis inside the click, and BitBtn2 then closes the dialog.
        d.Click("btStart");
        d.Click("BitBtn2");
    };
}

// objectCount 1 makes each AnalyseObject return 1, so 120 objects yield the 120 entries named in
// the message.
TEST_F(ObjektAnalyseTest, PoolsAndProtocolsFromTheDatabaseAndOneCallPerObjectWithProgress) {
    host::OutsideScript outside;
    outside.objectCount = 1;
    std::vector<std::string> pools, protocols;
    const auto journal = Run(outside, Analyse("GP", "objekte120", "nr", &pools, &protocols));
    EXPECT_THAT(pools, ElementsAre("Gebäude", "Parzellen"));
    EXPECT_THAT(protocols, ElementsAre("03 A", "12 B"));
    const auto calls = Outside(journal);
    // At least five calls must exist before the fixed indexes below are read.
    ASSERT_GE(calls.size(), 5u);
    // The password goes to the component and appears nowhere.
    EXPECT_EQ(calls[0],
              "outside: ObjektAnalyse.SetConnection(\"gis_user\", ***, \"SRV\\INST\", \"dbo\", \"GIS\")");
    // Protocol 3 is deleted because cbLoeschen is checked and 3 is the first protocol listed.
    EXPECT_EQ(calls[1], "outside: ObjektAnalyse.DeleteProtocol(3) -> True");
    EXPECT_EQ(calls[2],
              "outside: ObjektAnalyse.BeginAnalysis(\"objekte120\", \"01.01.2024\", 7, 3, False, True, "
              "\"GEB\") -> True");
    EXPECT_EQ(calls[3], "progress begin (32)");
    EXPECT_EQ(calls[4], "progress range 0..120 (33)");
    std::vector<std::string> objects, positions;
    for (const auto& c : calls) {
        if (c.rfind("outside: ObjektAnalyse.AnalyseObject(", 0) == 0) objects.push_back(c);
        if (c.rfind("progress ", 0) == 0 && c.find("(34)") != std::string::npos) positions.push_back(c);
    }
    // The nr values run 10 to 1200, one AnalyseObject call for each of the 120 records in file
    // order.
    ASSERT_EQ(objects.size(), 120u);
    EXPECT_EQ(objects[0], "outside: ObjektAnalyse.AnalyseObject(10) -> 1");
    EXPECT_EQ(objects[119], "outside: ObjektAnalyse.AnalyseObject(1200) -> 1");
    // Step 3: positions 3, 6, ..., 120.
    ASSERT_EQ(positions.size(), 40u);
    EXPECT_EQ(positions[0], "progress 3 (34)");
    EXPECT_EQ(positions[39], "progress 120 (34)");
    // EndAnalysis and the end of the progress come last, after the final position 120.
    EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
                ElementsAre("outside: ObjektAnalyse.EndAnalysis()", "progress end (35)"));
    EXPECT_THAT(Messages(), ElementsAre("120 neue Protokolleinträge erstellt! [Warning]"));
    // The whole journal is searched, not only the outside calls, so the password may not leak
    // anywhere.
    for (const auto& l : journal) EXPECT_THAT(l, Not(HasSubstr(kPassword)));
}

// A default script is used here; the count of new entries comes out 0 although positions appear
// for all 49 objects.
TEST_F(ObjektAnalyseTest, FortyNineObjectsReportEveryPosition) {
    const auto calls = Outside(Run({}, Analyse("GP", "objekte49", "nr")));
    std::vector<std::string> positions;
    for (const auto& c : calls)
        if (c.find("(34)") != std::string::npos) positions.push_back(c);
    ASSERT_EQ(positions.size(), 49u);
    EXPECT_EQ(positions[48], "progress 49 (34)");
    EXPECT_THAT(calls, Contains("progress range 0..49 (33)"));
    EXPECT_THAT(Messages(), ElementsAre("0 neue Protokolleinträge erstellt! [Warning]"));
}

// busyPasses 3 answers IsBusy with True three times before False, and GetEntryCount then returns
// entryCount. The exact list shows that no BeginAnalysis, AnalyseObject or progress line occurs
// when the objects lie in the database connection.
TEST_F(ObjektAnalyseTest, InTheDatabaseTheOutsideApplicationIsAskedUntilItIsDone) {
    host::OutsideScript outside;
    outside.busyPasses = 3;
    outside.entryCount = 17;
    const auto journal = Run(outside, Analyse("Kataster", "PARCELS", "ID"));
    EXPECT_THAT(
        Outside(journal),
        ElementsAre(HasSubstr("SetConnection"), "outside: ObjektAnalyse.DeleteProtocol(3) -> True",
                    "outside: ObjektAnalyse.AnalyseFeatureClass(\"PARCELS\", \"ID\", \"01.01.2024\", 7, 3, "
                    "False, True, \"GEB\")",
                    "outside: ObjektAnalyse.IsBusy() -> True", "outside: ObjektAnalyse.IsBusy() -> True",
                    "outside: ObjektAnalyse.IsBusy() -> True", "outside: ObjektAnalyse.IsBusy() -> False",
                    "outside: ObjektAnalyse.GetEntryCount() -> 17"));
    EXPECT_THAT(Messages(), ElementsAre("17 neue Protokolleinträge erstellt! [Warning]"));
}

// Record 3 of lueckenhaft has an empty nr, so only records 1 and 2 are handed over. EndAnalysis
// and progress end still close the run, and the single message names the record instead of an
// entry count.
TEST_F(ObjektAnalyseTest, AFailingRecordEndsTheAnalysisAndTheProgressAndNamesTheRecord) {
    const auto calls = Outside(Run({}, Analyse("GP", "lueckenhaft", "nr")));
    EXPECT_THAT(std::vector<std::string>(calls.end() - 2, calls.end()),
                ElementsAre("outside: ObjektAnalyse.EndAnalysis()", "progress end (35)"));
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const std::string& c) { return c.find("AnalyseObject(") != std::string::npos; }),
        2);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], HasSubstr("Datensatz 3"));
}

TEST_F(ObjektAnalyseTest, ProtocolDeletionRefusedOrNotAskedFor) {
    host::OutsideScript refused;
    // Each listed result is the answer given for one call of that name.
    refused.results["DeleteProtocol"] = {false};
    auto calls = Outside(Run(refused, Analyse("GP", "objekte49", "nr")));
    // A refused deletion is the last outside call: no analysis begins and no message box appears.
    EXPECT_EQ(calls.back(), "outside: ObjektAnalyse.DeleteProtocol(3) -> False");
    EXPECT_THAT(Messages(), ElementsAre());

    // The shared responder is reset before the second run in the same test.
    vcl::UIResponder::Instance().Reset();
    calls = Outside(Run({}, Analyse("GP", "objekte49", "nr", nullptr, nullptr, false)));
    for (const auto& c : calls) EXPECT_THAT(c, Not(HasSubstr("DeleteProtocol")));
    EXPECT_THAT(calls, Contains(HasSubstr("BeginAnalysis")));
}

// The outside application refusing to begin: no object is handed over, no progress shown,
// and the message reports no new entries.
TEST_F(ObjektAnalyseTest, AnAnalysisTheOutsideApplicationRefusesToBeginReportsNoEntries) {
    // objectCount 1 would count entries, but BeginAnalysis answering False leaves no object to
    // count, so the message reports 0.
    host::OutsideScript refused;
    refused.objectCount = 1;
    refused.results["BeginAnalysis"] = {false};
    const auto calls = Outside(Run(refused, Analyse("GP", "objekte49", "nr")));
    EXPECT_EQ(calls.back(),
              "outside: ObjektAnalyse.BeginAnalysis(\"objekte49\", \"01.01.2024\", 7, 3, False, True, "
              "\"GEB\") -> False");
    EXPECT_THAT(Messages(), ElementsAre("0 neue Protokolleinträge erstellt! [Warning]"));
}

TEST_F(ObjektAnalyseTest, ANewProtocolRefusedIsAskedForAgain) {
    host::OutsideScript outside;
    // The first NewProtocol call is refused and the second accepted, which takes one more dialog
    // for the second attempt.
    outside.results["NewProtocol"] = {false, true};
    const auto newProtocol = [](const char* id) {
        return [id](vcl::FormDriver& d) {
            d.Text("edID", id);
            d.Text("edName", "Neu");
            d.Click("btOK");
        };
    };
    // Without btStart no analysis runs; btNeu opens the new-protocol dialog, which the two further
    // users fill with IDs 3 and 4 in turn.
    const auto calls = Outside(Run(outside,
                                   [](vcl::FormDriver& d) {
                                       d.Pick("cbOracleCon", "Kataster");
                                       d.Click("btNeu");
                                       d.Click("BitBtn2");
                                   },
                                   {newProtocol("3"), newProtocol("4")}));
    EXPECT_THAT(calls, ElementsAre(HasSubstr("SetConnection"),
                                   "outside: ObjektAnalyse.NewProtocol(3, \"Neu\") -> False",
                                   "outside: ObjektAnalyse.NewProtocol(4, \"Neu\") -> True"));
}

// `gmhost run` as a process: the dialog filled in by the script's form block, the objects of a
// GeoPackage class handed over one by one, the box answered; the password nowhere in the output.
TEST_F(ObjektAnalyseTest, ThroughGmHostTheScriptFillsInTheDialogAndTheObjectsAreAnalysed) {
    // The dialog filled in up to the start, as the script gives the steps and the transcript
    // repeats them.
    const std::string steps = "  pick cbConnection GP\n"
                              "  pick cbFeature objekte49\n"
                              "  pick cbField nr\n"
                              "  pick cbOracleCon Kataster\n"
                              "  pick cbProtokoll \"12 B\"\n"
                              "  check cbLoeschen false\n"
                              "  check cbFehlende true\n"
                              "  text edStichtag 31.12.2023\n"
                              "  focus cbField\n"
                              "  click btStart\n";
    // The second script sets up the connections and answers every AnalyseObject with 1. The third
    // fills the form, clicks BitBtn2 and answers the final message box with OK.
    const CommandResult run = GmHostRun::Run(
        "GMOrvada.OVGM_ObjektAnalyse",
        "connection GP type=QZGDO.GeoPackage location=" + gpkg_ +
            "\n"
            "connection Kataster type=QZGDO.SQLServer location=GIS connect=\"SRV\\INST@gis_user@" +
            kPassword +
            "@GIS@dbo@@\"\n"
            "outside objects 1\n",
        "form Objekt-Analyse\n" + steps +
            "  click BitBtn2\nend\nanswer \"49 neue Protokolleinträge erstellt!\" OK\n");
    // The whole output is printed when the status is not 0, to show where the run stopped.
    EXPECT_EQ(run.status, 0) << run.output;
    std::string objects;
    // With 49 objects every object is followed directly by its own progress position, 1 to 49.
    for (int i = 1; i <= 49; ++i)
        objects += "outside: ObjektAnalyse.AnalyseObject(" + std::to_string(i * 10) + ") -> 1\nprogress " +
                   std::to_string(i) + " (34)\n";
    // The protocol "12 B" and the date 31.12.2023 from the script reach BeginAnalysis as 12 and
    // "31.12.2023". The analysis lines come before "click BitBtn2" because they run inside the
    // btStart click.
    EXPECT_EQ(run.output,
              Started("OVGM_ObjektAnalyse") + "form Objekt-Analyse:\n" + steps +
                  "outside: ObjektAnalyse.SetConnection(\"gis_user\", ***, \"SRV\\INST\", \"dbo\", \"GIS\")\n"
                  "status: analysiere: objekte49\n"
                  "idle (30)\n"
                  "outside: ObjektAnalyse.BeginAnalysis(\"objekte49\", \"31.12.2023\", 7, 12, True, False, "
                  "\"GEB\") -> True\n"
                  "progress begin (32)\n"
                  "progress range 0..49 (33)\n" +
                  objects +
                  "outside: ObjektAnalyse.EndAnalysis()\n"
                  "progress end (35)\n"
                  "  click BitBtn2\n"
                  "end work (31)\n"
                  "> Terminate\n"
                  "message 49 neue Protokolleinträge erstellt! [Warning] -> OK\n"
                  "form Objekt-Analyse -> Cancel\n"
                  "select set: 0\n"
                  "query folders:\n");
    EXPECT_THAT(run.output, Not(HasSubstr(kPassword)));
}

// A missing component fails Activate before any dialog is shown. The journal still records "end
// work (31)", no message box appears, and the responder is reset so later tests start without
// leftover state.
TEST_F(ObjektAnalyseTest, OutsideComponentNotInstalledFailsActivateNamingIt) {
    host::OutsideScript outside;
    outside.missing = true;
    bool shown = false;
    const auto journal = Run(outside, [&](vcl::FormDriver&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_THAT(journal,
                Contains(HasSubstr("Die Orvada-Komponente \"Objekt-Analyse\" ist nicht installiert")));
    EXPECT_THAT(journal, Contains("end work (31)"));
    EXPECT_THAT(Messages(), ElementsAre());
    vcl::UIResponder::Instance().Reset();
}

} // namespace
} // namespace qz::test
