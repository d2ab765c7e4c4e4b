/*
 * Builds one GeoPackage per test suite from the CSV texts below. Each test then gets a host with a
 * document, a connection "Kataster" to that GeoPackage, a map window and a freshly initialised
 * parcel search command. SetUp saves the command's static Pause hook and TearDown restores it.
 * Activate replaces the hook for one call, so the test's user action runs on the first pause and
 * any later pause with the window still visible records a failure. Sql checks results against
 * ogrinfo on the same file, and JournalLines filters the application's journal by prefix.
 */
#include "tests/commands/map/verodove/ParcelSearchFixture.h"

#include "platform/vcl/forms/Application.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"

#include <sstream>

namespace qz::test {

namespace {

// Municipalities: 1001 Altdorf, 1002 Neustadt.
constexpr const char* kKatGem =
    "WKT,KG,NAME,KURZNAME\n"
    "\"POLYGON ((0 0,1000 0,1000 1000,0 1000,0 0))\",1001,Altdorf,ALT\n"
    "\"POLYGON ((4000 4000,6000 4000,6000 6000,4000 6000,4000 4000))\",1002,Neustadt,NEU\n";
// Parcels: "12%" in 1001 finds 12/1, 12/2 and 120 (one of them at easting 0), not 13 and not
// 12/1 of 1002; a parcel number that reads like a condition is found as written.
constexpr const char* kGst =
    "WKT,KG,NUMMER,GB,EZ\n"
    "\"POLYGON ((100 100,110 100,110 110,100 110,100 100))\",1001,12/1,10,5\n"
    "\"POLYGON ((120 90,130 90,130 120,120 120,120 90))\",1001,12/2,10,6\n"
    "\"POLYGON ((0 200,10 200,10 215,0 215,0 200))\",1001,120,10,7\n"
    "\"POLYGON ((300 300,310 300,310 310,300 310,300 300))\",1001,13,10,8\n"
    "\"POLYGON ((5000 5000,5010 5000,5010 5010,5000 5010,5000 5000))\",1002,12/1,20,1\n"
    "\"POLYGON ((400 400,420 400,420 420,400 420,400 400))\",1001,1' OR '1'='1,10,9\n";
// Three pieces of 12/1 lie in 1001. The two Bauland pieces share a date, so grouping by KG,
// NUMMER, BEZ_LANG and WI_VON_DATUM sums them to 100.5 + 50 = 150.5, while Grünland stays a row of
// its own at 30.25; 1002's 12/1 must not appear in a search in 1001.
constexpr const char* kWidmung =
    "WKT,KG,NUMMER,BEZ_LANG,FLAECHE,WI_VON_DATUM\n"
    "\"POLYGON ((100 100,105 100,105 110,100 110,100 100))\",1001,12/1,Bauland,100.5,01.01.2020\n"
    "\"POLYGON ((105 100,110 100,110 105,105 105,105 100))\",1001,12/1,Bauland,50,01.01.2020\n"
    "\"POLYGON ((105 105,110 105,110 110,105 110,105 105))\",1001,12/1,Grünland,30.25,15.05.2019\n"
    "\"POLYGON ((120 90,130 90,130 120,120 120,120 90))\",1001,12/2,Bauland,300,01.01.2020\n"
    "\"POLYGON ((5000 5000,5010 5000,5010 5010,5000 5010,5000 5000))\",1002,12/1,Verkehr,7,01.02.2001\n";
// Addresses: "Hauptstraße 1" twice, a street without name, an address without geometry.
constexpr const char* kAdressen = "WKT,SNAME,HNR\n"
                                  "\"POINT (105 105)\",Hauptstraße,1\n"
                                  "\"POINT (107 109)\",Hauptstraße,1\n"
                                  "\"POINT (125 100)\",Hauptstraße,3a\n"
                                  "\"POINT (305 305)\",Kirchgasse,2\n"
                                  "\"POINT (1 1)\",,9\n"
                                  ",Leerweg,1\n";
// Metadata without geometry; the empty first field of the AZ-3 row becomes NULL under
// EMPTY_STRING_AS_NULL, and the ÖROP and DKM rows carry different dates so that ordering by date
// is visible.
constexpr const char* kAZ = "STICHTAG_RECHTSKRAFT,TYP,SUBTYP,PLANGRUNDLAGE,AZ\n"
                            "2021-03-01,ÖROP,FWP,DKM 2020,AZ-1\n"
                            "2022-06-01,ÖROP Änderung,BBP,DKM 2021,AZ-2\n"
                            ",ÖROP,Entwurf,DKM 2022,AZ-3\n"
                            "2023-01-01,DKM,Stichtag,,AZ-9\n"
                            "2020-01-01,DKM,Stichtag,,AZ-8\n"
                            "2019-01-01,Sonstiges,,,AZ-0\n";

// Open options for the CSV input: column types are detected instead of every column being read as
// text, and empty fields are read as NULL.
constexpr const char* kTypes = "-oo AUTODETECT_TYPE=YES -oo EMPTY_STRING_AS_NULL=YES";

} // namespace

// Shared by all tests of the suite; built in SetUpTestSuite and released in TearDownTestSuite.
std::unique_ptr<ParcelSearchData> ParcelSearchTest::data_;

// gpkg_ can use folder_ in its initialiser only because folder_ is declared first and so is
// constructed first.
ParcelSearchData::ParcelSearchData() : gpkg_(folder_.Dir() + "kataster.gpkg") {
    // All layers go into the same file; the geometry layers get their type from -nlt, while AZ
    // below has no geometry and an empty SRS.
    folder_.AddLayer(gpkg_, "DKM_KAT_GEM", kKatGem, "EPSG:31256", std::string("-nlt POLYGON ") + kTypes);
    folder_.AddLayer(gpkg_, "DKM_GST", kGst, "EPSG:31256", std::string("-nlt POLYGON ") + kTypes);
    folder_.AddLayer(gpkg_, "WIDMUNG", kWidmung, "EPSG:31256", std::string("-nlt POLYGON ") + kTypes);
    folder_.AddLayer(gpkg_, "GWR_ADRESSEN", kAdressen, "EPSG:31256", std::string("-nlt POINT ") + kTypes);
    folder_.AddLayer(gpkg_, "AZ", kAZ, "", kTypes);
}

std::vector<std::vector<std::pair<std::string, std::string>>>
ParcelSearchData::Sql(const std::string& sql) const {
    // Runs ogrinfo read-only and quiet; a non-zero exit throws with ogrinfo's output, so a bad
    // statement fails the test instead of yielding no rows.
    const CommandResult r = RunCommand("ogrinfo -ro -q " + ShellQuote(gpkg_) + " -sql " + ShellQuote(sql));
    if (r.status != 0) throw std::runtime_error("ogrinfo: " + r.output);
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Each feature header opens a new row. Field lines look like "  n (Integer) = 3" and give
        // the pair ("n", "3"), cut between the two leading spaces and " (" and after ") = ". Lines
        // before the first header, unindented lines and geometry lines without ") = " are skipped.
        if (line.rfind("OGRFeature", 0) == 0) {
            rows.emplace_back();
            continue;
        }
        const std::size_t open = line.find(" ("), eq = line.find(") = ");
        if (rows.empty() || line.rfind("  ", 0) != 0 || open == std::string::npos || eq == std::string::npos)
            continue;
        rows.back().emplace_back(line.substr(2, open - 2), line.substr(eq + 4));
    }
    return rows;
}

void ParcelSearchTest::SetUpTestSuite() {
    data_ = std::make_unique<ParcelSearchData>();
}

void ParcelSearchTest::TearDownTestSuite() {
    data_.reset();
}

void ParcelSearchTest::SetUp() {
    // ASSERT only leaves this SetUp, so a failed base SetUp stops here before the host is used.
    ASSERT_NO_FATAL_FAILURE(HostOverRegisteredDataServer::SetUp());
    // The responder and application singletons are reset so that forms and state of an earlier
    // test do not carry over.
    vcl::UIResponder::Instance().Reset();
    vcl::Application().Reset();
    savedPause_ = TGMVEROdove::Pause();

    app_ = ole::MakeComObject<host::TGMApplication>();
    host::TGMDocument& doc = app_->OpenDocument();
    // GeoPackage() is virtual, so a derived suite can point the connection at another store.
    doc.AddConnection({"Kataster", "QZGDO.GeoPackage", GeoPackage(), "", 1, {}}, 1);
    app_->OpenMapWindow();
    NewCommand();
}

void ParcelSearchTest::NewCommand() {
    // The old command is terminated before it is replaced; Initialize must return S_OK or the test
    // fails here.
    if (command_) command_->Terminate();
    command_ = ole::MakeComObject<TGMVEROdove>();
    ASSERT_EQ(command_->Initialize(static_cast<gmapi::DGMApplication*>(app_.get()), nullptr), S_OK);
}

void ParcelSearchTest::TearDown() {
    // The command is terminated while the application it was initialised with is still alive, and
    // the Pause hook is restored before the base fixture tears down.
    if (command_) command_->Terminate();
    command_.Reset();
    app_.Reset();
    TGMVEROdove::Pause() = savedPause_;
    vcl::UIResponder::Instance().Reset();
    HostOverRegisteredDataServer::TearDown();
}

HRESULT ParcelSearchTest::Activate(const UserAction& user) {
    int passes = 0;
    // passes is captured by reference, which holds because the hook is put back before this call
    // returns. The first pause hands the window to the user action through a FormDriver. A later
    // pause with the window still visible means the action did not close it, so a failure is
    // recorded and the window is hidden to let Activate end.
    TGMVEROdove::Pause() = [&](std::chrono::milliseconds) {
        TfrmVEROdove* form = command_->Form();
        if (passes++ == 0) {
            vcl::FormDriver driver(*form);
            user(*form, driver);
        } else if (form && form->Visible()) {
            ADD_FAILURE() << "the search window was left open";
            form->Hide();
        }
    };
    const HRESULT hr = command_->Activate();
    TGMVEROdove::Pause() = savedPause_;
    return hr;
}

// Keeps the lines that start with prefix, in journal order; an empty prefix keeps every line.
std::vector<std::string> ParcelSearchTest::JournalLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Journal())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

} // namespace qz::test
