// The parcel search run as a user runs it, through `gmhost run` over the GeoPackage that ogr2ogr
// writes: the script's steps reach the search window while Activate waits in the window's loop,
// and closing the window ends Activate. The transcript is compared whole; what it says was
// highlighted, zoomed to and copied is also compared with what GDAL reports for the same data.
#include "tests/commands/map/verodove/ParcelSearchFixture.h"
#include "tests/e2e/GmHostRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

// Reads a number written with a decimal comma or point, e.g. "150,5" gives 150.5; text that is no
// number gives 0.
double Num(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return std::strtod(text.c_str(), nullptr);
}

// Splits text at newlines; a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Keeps its own GeoPackage for the suite, separate from ParcelSearchTest's.
class ParcelSearchRunTest : public GmHostRun {
protected:
    static void SetUpTestSuite() { data_ = std::make_unique<ParcelSearchData>(); }
    static void TearDownTestSuite() { data_.reset(); }

    void SetUp() override {
        GmHostRun::SetUp();
        // Both libraries must be registered for gmhost to find the data server and the command;
        // ASSERT stops SetUp if either fails.
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, QZVERODOVE_LIBRARY}));
    }

    // A run over the fixture's GeoPackage: the transcript (standard output) and the exit code.
    CommandResult Run(const std::string& script, const std::string& options = "") {
        // The workspace sets the EPSG folder setting, defines the connection "Kataster" to the
        // GeoPackage with its path in quotes, and opens a map window.
        const std::string workspace = files_.Dir() + "workspace.txt",
                          scriptFile = files_.Dir() + "script.txt";
        std::ofstream(workspace) << "setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n"
                                    "connection Kataster type=QZGDO.GeoPackage location=\""
                                 << data_->Path() << "\"\nmapwindow\n";
        std::ofstream(scriptFile) << script;
        // Runs from the temporary folder so the relative workspace and script names resolve;
        // standard error is dropped so that only the transcript is returned.
        return RunCommand("cd " + ShellQuote(files_.Dir()) + " && " + QZ_GMHOST +
                          " run QZVEROdove.GMVEROdove --workspace workspace.txt --script script.txt " +
                          options + " 2>/dev/null");
    }

    static std::unique_ptr<ParcelSearchData> data_;
    GPFolder files_;
};

std::unique_ptr<ParcelSearchData> ParcelSearchRunTest::data_;

// Picking Altdorf after 1002 leaves the search in 1001, as the transcript's parcels show. 12% then
// finds 12/1, 12/2 and 120, and the zoning of 12/1 is searched and copied. The settings form is
// opened and closed, and the window is closed before a second activation closes it again.
constexpr const char* kSearch = "on Grundstückssuche pick cbKGNummern 1002\n"
                                "on Grundstückssuche pick cbKGNamen Altdorf\n"
                                "on Grundstückssuche text edQueryGST 12%\n"
                                "on Grundstückssuche click btSucheGST\n"
                                "on Grundstückssuche text edQueryGST 12/1\n"
                                "on Grundstückssuche click btSucheWi\n"
                                "on Grundstückssuche click Button1\n"
                                "on Grundstückssuche click btOptionen\n"
                                "form Einstellungen\n"
                                "  click PgEinst Adresse\n"
                                "  click btClose\n"
                                "end\n"
                                "on Grundstückssuche click btClose\n"
                                // Once more: the same window, where the user left it.
                                "activate\n"
                                "on Grundstückssuche click btClose\n";

TEST_F(ParcelSearchRunTest, TheScriptSearchesInTheWindowAndClosingItEndsActivate) {
    const CommandResult r = Run(kSearch);
    EXPECT_EQ(r.status, 0) << r.output;
    // The zoom area is the union of the three parcels: x from 0 (parcel 120) to 130 (12/2), y from
    // 90 (12/2) to 215 (120). The clipboard sums the Bauland pieces of 12/1 to 150,5 with a
    // decimal comma. The first close removes the three drawings; the second activation closes
    // without a removal line.
    const std::string expected = "run QZVEROdove.GMVEROdove\n"
                                 "> Initialize\n"
                                 "> Activate\n"
                                 "begin work (29)\n"
                                 "on Grundstückssuche: pick cbKGNummern 1002\n"
                                 "on Grundstückssuche: pick cbKGNamen Altdorf\n"
                                 "on Grundstückssuche: text edQueryGST 12%\n"
                                 "on Grundstückssuche: click btSucheGST\n"
                                 "drawing removed (0)\n"
                                 "draw POLYGON ((100 100,110 100,110 110,100 110,100 100)) style\n"
                                 "draw POLYGON ((120 90,130 90,130 120,120 120,120 90)) style\n"
                                 "draw POLYGON ((0 200,10 200,10 215,0 215,0 200)) style\n"
                                 "map view: zoom area (0 90 0, 130 215 0)\n"
                                 "map view: refresh\n"
                                 "on Grundstückssuche: text edQueryGST 12/1\n"
                                 "on Grundstückssuche: click btSucheWi\n"
                                 "on Grundstückssuche: click Button1\n"
                                 "clipboard cleared\n"
                                 "clipboard: KG\\tGStNr\\tWidmungsart\\tFläche\\tseit\\r\\n"
                                 "1001\\t12/1\\tBauland\\t150,5\\t01.01.2020\\r\\n"
                                 "1001\\t12/1\\tGrünland\\t30,25\\t15.05.2019\\r\\n\n"
                                 "on Grundstückssuche: click btOptionen\n"
                                 "form Einstellungen:\n"
                                 "  click PgEinst Adresse\n"
                                 "  click btClose\n"
                                 "on Grundstückssuche: click btClose\n"
                                 "drawing removed (3)\n"
                                 "end work (31)\n"
                                 "> Activate\n"
                                 "begin work (29)\n"
                                 "on Grundstückssuche: click btClose\n"
                                 "end work (31)\n"
                                 "> Terminate\n"
                                 "form Einstellungen -> OK\n"
                                 "select set: 0\n"
                                 "query folders:\n";
    EXPECT_EQ(r.output, expected);

    // What was drawn and zoomed to, against GDAL's extents of the same parcels.
    const auto ogr = data_->Sql("SELECT COUNT(*) AS n, MIN(ST_MinX(geom)) AS x0, MIN(ST_MinY(geom)) AS y0, "
                                "MAX(ST_MaxX(geom)) AS x1, MAX(ST_MaxY(geom)) AS y1 FROM DKM_GST "
                                "WHERE KG = 1001 AND NUMMER LIKE '12%'");
    ASSERT_EQ(ogr.size(), 1u);
    ASSERT_EQ(ogr[0].size(), 5u);
    std::size_t drawn = 0;
    std::string zoom;
    // Counts the draw lines and keeps the text after the 21-character "map view: zoom area ("
    // prefix of the zoom line.
    for (const std::string& line : Lines(r.output)) {
        if (line.rfind("draw ", 0) == 0) ++drawn;
        if (line.rfind("map view: zoom area (", 0) == 0) zoom = line.substr(21);
    }
    EXPECT_EQ(drawn, static_cast<std::size_t>(Num(ogr[0][0].second)));
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    // The text reads like "0 90 0, 130 215 0)"; the trailing parenthesis is left unread and the z
    // values are not compared.
    ASSERT_EQ(std::sscanf(zoom.c_str(), "%lf %lf %lf, %lf %lf %lf", &x0, &y0, &z0, &x1, &y1, &z1), 6) << zoom;
    EXPECT_DOUBLE_EQ(x0, Num(ogr[0][1].second));
    EXPECT_DOUBLE_EQ(y0, Num(ogr[0][2].second));
    EXPECT_DOUBLE_EQ(x1, Num(ogr[0][3].second));
    EXPECT_DOUBLE_EQ(y1, Num(ogr[0][4].second));

    // The copied zoning rows are ogrinfo's rows grouped the same way.
    const auto zoning =
        data_->Sql("SELECT KG, NUMMER, BEZ_LANG, Sum(FLAECHE) AS F, WI_VON_DATUM FROM WIDMUNG "
                   "WHERE KG = 1001 AND NUMMER LIKE '12/1' "
                   "GROUP BY KG, NUMMER, BEZ_LANG, WI_VON_DATUM ORDER BY BEZ_LANG");
    std::string rows;
    for (const auto& row : zoning) {
        ASSERT_EQ(row.size(), 5u);
        rows += row[0].second + "\\t" + row[1].second + "\\t" + row[2].second + "\\t";
        std::string area = row[3].second;
        for (char& c : area)
            if (c == '.') c = ',';
        rows += area + "\\t" + row[4].second + "\\r\\n";
    }
    // The rows must follow the header that ends in seit and close the clipboard entry at the
    // newline.
    EXPECT_NE(r.output.find("seit\\r\\n" + rows + "\n"), std::string::npos) << rows;
}

TEST_F(ParcelSearchRunTest, AStepForAWindowThatNeverShowsIsReportedAfterTheUserGaveUp) {
    // The second step names a window that never shows. With a wait limit of 0.2 s the shown window
    // is closed and Activate ends; only then is the step reported with its script line, giving
    // exit code 1.
    const CommandResult r = Run("on Grundstückssuche text edQueryGST 13\n"
                                "on Grundsuche click btClose\n",
                                "--wait-limit 0.2");
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string expected =
        "run QZVEROdove.GMVEROdove\n"
        "> Initialize\n"
        "> Activate\n"
        "begin work (29)\n"
        "on Grundstückssuche: text edQueryGST 13\n"
        "the script has no step for the window(s) that show: Grundstückssuche; closed "
        "after the wait limit of 0.2 s\n"
        "end work (31)\n"
        "script.txt:2: no window \"Grundsuche\" shows\n"
        "> Terminate\n"
        "select set: 0\n"
        "query folders:\n";
    EXPECT_EQ(r.output, expected);
}

// The README's run of the bundled sample: its workspace (the GeoPackage where this build wrote it)
// and its script, which ends by closing the window.
TEST_F(ParcelSearchRunTest, TheBundledSampleRunsToItsEndAsTheReadmeShows) {
    // The sample's workspace names the GeoPackage by a build-relative path; it is replaced with
    // the path this build wrote, in quotes, and the copy is run with the sample's own script.
    std::ifstream in(QZ_SAMPLES_DIR "/parcelsearch/workspace.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string workspace = text.str();
    const std::string location = "location=build/samples/parcelsearch/parcelsearch.gpkg";
    const std::size_t at = workspace.find(location);
    // Without the expected location text the replacement cannot happen, so the test stops here.
    ASSERT_NE(at, std::string::npos) << workspace;
    workspace.replace(at, location.size(), "location=\"" QZ_PARCELSEARCH_SAMPLE "\"");
    std::ofstream(files_.Dir() + "sample.txt") << workspace;
    const CommandResult r = RunCommand(std::string(QZ_GMHOST) + " run QZVEROdove.GMVEROdove --workspace " +
                                       ShellQuote(files_.Dir() + "sample.txt") +
                                       " --script " QZ_SAMPLES_DIR "/parcelsearch/script.txt");
    EXPECT_EQ(r.status, 0) << r.output;
    std::size_t drawn = 0;
    for (const std::string& line : Lines(r.output)) drawn += line.rfind("draw ", 0) == 0 ? 1u : 0u;
    EXPECT_EQ(drawn, 3u) << r.output; // 12/1, 12/2 and 120 of Altdorf
    EXPECT_NE(r.output.find("clipboard: KG\\tGStNr"), std::string::npos) << r.output;
    // The final close must remove the three highlights before Terminate.
    EXPECT_NE(r.output.find(
                  "on Grundstückssuche: click btClose\ndrawing removed (3)\nend work (31)\n> Terminate\n"),
              std::string::npos)
        << r.output;
}

} // namespace
} // namespace qz::test
