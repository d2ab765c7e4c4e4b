// The geometry-difference display run as a user runs it, through `gmhost run` over a GeoPackage
// that ogr2ogr writes: the script selects a feature, clicks btG1 in the tool window, selects
// another, clicks btG2, sets the tolerance and clicks btZeige. The points the transcript says
// were drawn must be the vertices ogrinfo reports for one feature and not, within the
// tolerance, for the other (brute force).
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/foundation/io/GeometrieForm.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace qz::test {
namespace {

std::string Real(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

// A point drawn: x, y and the colour and size of its style.
using Drawn = std::tuple<double, double, std::string>;

// Every geometry keeps its own vertices at least 1 apart; the tolerances used stay below that.
constexpr const char* kFlaechen =
    "WKT,nr\n"
    "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",1\n"
    "\"POLYGON ((0 0,10 0,10 10,0 10,0 0))\",2\n"
    "\"POLYGON ((0 0,5 -1,10 0,10 10,0 10,0 0))\",3\n"
    "\"POLYGON ((0 0,10.04 0,10 10,0 10,0 0))\",4\n"
    "\"POLYGON ((0 0,10.3 0,10 10,0 10,0 0))\",5\n"
    "\"POLYGON ((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,2 2))\",6\n"
    "\"MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0)),((20 0,30 0,30 10,20 0)))\",7\n"
    "\"MULTIPOLYGON (((20 0,30 0,30 10,20 0)),((0 0,10 0,10 12,0 0)))\",8\n"
    "\"POLYGON EMPTY\",9\n";
constexpr const char* kLinien = "WKT,nr\n\"LINESTRING (0 0,10 0,10 10,0 10)\",1\n";
constexpr const char* kPunkte = "WKT,nr\n\"POINT (5 5)\",1\n\"POINT (5 5)\",2\n";
constexpr const char* kWindow = "\"zeige Differenz\"";
// The style of the points: clStyle1 fuchsia, clStyle2 aqua, the size as the window shows it.
constexpr const char* kColour1 = "color=0x00FF00FF width=300 units=3";
constexpr const char* kColour2 = "color=0x00FFFF00 width=300 units=3";

struct Pick {
    const char* layer;
    int nr;
};

struct PairCase {
    const char* name;
    Pick g1, g2;
    const char* tolerance; // as typed, with the decimal comma
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

class GmHostZeigeDifferenzRunTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        for (const char* library : {QZGDO_LIBRARY, GMORVADA_LIBRARY}) {
            const CommandResult r =
                RunCommand(std::string(QZ_GMHOST) + " register " + ShellQuote(Real(library)) + " 2>&1");
            ASSERT_EQ(r.status, 0) << r.output;
        }
        gpkg_ = files_.Dir() + "versionen.gpkg";
        files_.AddLayer(gpkg_, "flaechen", kFlaechen, "EPSG:31256", "-nlt GEOMETRY");
        files_.AddLayer(gpkg_, "flur 1.alt", kLinien, "EPSG:31256", "-nlt LINESTRING");
        files_.AddLayer(gpkg_, "punkte", kPunkte, "EPSG:31256", "-nlt POINT");
    }

    CommandResult Run(const std::string& script) {
        const std::string ws = files_.Dir() + "ws.txt", sc = files_.Dir() + "script.txt";
        WriteFile(ws, "setting SOFTWARE\\Brendholt\\QZGDO DoDummyCS False\n"
                      "setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n"
                      "connection GP type=QZGDO.GeoPackage location=" +
                          Quoted(gpkg_) +
                          "\n"
                          "mapwindow\n"
                          "legend GP flaechen\n"
                          "legend GP \"flur 1.alt\"\n"
                          "legend GP punkte\n");
        WriteFile(sc, script);
        return RunCommand(std::string(QZ_GMHOST) + " run GMOrvada.OVGM_ZeigeDifferenz --workspace " +
                          ShellQuote(ws) + " --script " + ShellQuote(sc) + " 2>&1");
    }

    // The vertices of a feature as ogrinfo reads them.
    std::vector<std::pair<double, double>> OgrVertices(const Pick& p) {
        const CommandResult r = RunCommand(
            "ogrinfo -ro -q " + ShellQuote(gpkg_) + " -sql " +
            ShellQuote("SELECT * FROM \"" + std::string(p.layer) + "\" WHERE nr = " + std::to_string(p.nr)) +
            " 2>&1");
        EXPECT_EQ(r.status, 0) << r.output;
        std::istringstream lines(r.output);
        std::string line;
        std::vector<std::pair<double, double>> out;
        while (std::getline(lines, line)) {
            const std::size_t at = line.find_first_not_of(' ');
            if (at == std::string::npos) continue;
            const std::string text = line.substr(at);
            for (const char* kind : {"POINT", "LINESTRING", "POLYGON", "MULTIPOLYGON"})
                if (text.starts_with(std::string(kind) + " (")) {
                    const GeometrieForm f = AusWkt(text);
                    for (const Tupel& t : f.Punkte) out.emplace_back(t[0], t[1]);
                    for (const Folge& l : f.Linien)
                        for (const Tupel& t : l) out.emplace_back(t[0], t[1]);
                    for (const Folge& l : f.Ringe)
                        for (const Tupel& t : l) out.emplace_back(t[0], t[1]);
                }
        }
        return out;
    }

    GPFolder files_;
    std::string gpkg_;
};

// Each vertex of one feature with no vertex of the other within the tolerance, once, in the
// colour of its feature.
std::vector<Drawn> Expected(const std::vector<std::pair<double, double>>& v1,
                            const std::vector<std::pair<double, double>>& v2, double tol) {
    std::vector<Drawn> out;
    auto add = [&](const auto& own, const auto& other, const char* style) {
        for (const auto& [x, y] : own) {
            const bool shared = std::any_of(other.begin(), other.end(), [&](const auto& o) {
                return std::fabs(x - o.first) <= tol && std::fabs(y - o.second) <= tol;
            });
            if (!shared && std::find(out.begin(), out.end(), Drawn{x, y, style}) == out.end())
                out.emplace_back(x, y, style);
        }
    };
    add(v1, v2, kColour1);
    add(v2, v1, kColour2);
    std::sort(out.begin(), out.end());
    return out;
}

// The points the transcript says were drawn ("draw POINT (x y) <style> pattern=..").
std::vector<Drawn> DrawnPoints(const std::string& transcript) {
    std::vector<Drawn> out;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.starts_with("draw ")) continue;
        const std::size_t close = line.find(')');
        EXPECT_TRUE(line.starts_with("draw POINT (") && close != std::string::npos) << line;
        if (close == std::string::npos) continue;
        const GeometrieForm f = AusWkt(line.substr(5, close - 4));
        if (f.Punkte.size() != 1) continue;
        std::string style = line.substr(close + 2);
        style = style.substr(0, style.find(" pattern="));
        out.emplace_back(f.Punkte[0][0], f.Punkte[0][1], style);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string Text(const std::vector<Drawn>& d) {
    std::string s;
    for (const auto& [x, y, c] : d) s += "(" + std::to_string(x) + " " + std::to_string(y) + " " + c + ")";
    return s;
}

std::string Select(const Pick& p) {
    return "select GP " + Quoted(p.layer) + " key=nr " + std::to_string(p.nr) + "\n";
}
std::string OnWindow(const std::string& step) {
    return "on " + std::string(kWindow) + " " + step + "\n";
}

class GmHostZeigeDifferenzPairRunTest : public GmHostZeigeDifferenzRunTest,
                                        public ::testing::WithParamInterface<PairCase> {};

TEST_P(GmHostZeigeDifferenzPairRunTest, TheTranscriptDrawsWhatOgrinfoSaysOnlyOneFeatureHas) {
    const PairCase& c = GetParam();
    const CommandResult r =
        Run(Select(c.g1) + OnWindow("click btG1") + Select(c.g2) + OnWindow("click btG2") +
            OnWindow(std::string("text edToleranz ") + c.tolerance) + OnWindow("click btZeige"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("on zeige Differenz: click btZeige\n"), std::string::npos) << r.output;
    std::string tol = c.tolerance;
    std::replace(tol.begin(), tol.end(), ',', '.');
    const std::vector<Drawn> expected = Expected(OgrVertices(c.g1), OgrVertices(c.g2), std::stod(tol));
    const std::vector<Drawn> drawn = DrawnPoints(r.output);
    EXPECT_EQ(drawn, expected) << Text(drawn) << "\n" << Text(expected) << "\n" << r.output;
    EXPECT_EQ(r.output.find("message "), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Features, GmHostZeigeDifferenzPairRunTest,
    ::testing::Values(
        PairCase{"IdenticalPolygons", {"flaechen", 1}, {"flaechen", 2}, "0,001"},
        PairCase{"OneExtraVertex", {"flaechen", 1}, {"flaechen", 3}, "0,001"},
        PairCase{"MovedLessThanTheTolerance", {"flaechen", 1}, {"flaechen", 4}, "0,1"},
        PairCase{"MovedMoreThanTheTolerance", {"flaechen", 1}, {"flaechen", 5}, "0,1"},
        PairCase{"Geometry1WithAHole", {"flaechen", 6}, {"flaechen", 1}, "0,001"},
        PairCase{"PolygonAgainstPolylineThroughItsVertices", {"flaechen", 1}, {"flur 1.alt", 1}, "0,001"},
        PairCase{"Multipolygons", {"flaechen", 7}, {"flaechen", 8}, "0,001"},
        PairCase{"TwoEqualPoints", {"punkte", 1}, {"punkte", 2}, "0,001"}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

TEST_F(GmHostZeigeDifferenzRunTest, NoSelectionOrAnEmptyGeometryIsNoValidObjectAndZeigeStaysDisabled) {
    const std::string invalid = "Kein gültiges Objekt ausgewählt!";
    const CommandResult r =
        Run(OnWindow("click btG1") + "answer " + Quoted(invalid) + " OK\n" + Select({"flaechen", 9}) +
            OnWindow("click btG1") + "answer " + Quoted(invalid) + " OK\n" + OnWindow("click btZeige"));
    EXPECT_EQ(r.status, 1) << r.output; // the last click is refused: btZeige is disabled
    EXPECT_NE(r.output.find("on zeige Differenz: click btZeige\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("/script.txt:6: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("message " + invalid), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("dialog without answer"), std::string::npos) << r.output;
    EXPECT_TRUE(DrawnPoints(r.output).empty()) << r.output;
}

TEST_F(GmHostZeigeDifferenzRunTest, ANonNumericToleranceIsRefusedAndNothingIsDrawn) {
    // The validating edit says so as the focus leaves it for the button, and the click ends there.
    const std::string error = "Ungültige Zahl!";
    const CommandResult r = Run(Select({"flaechen", 1}) + OnWindow("click btG1") + Select({"flaechen", 5}) +
                                OnWindow("click btG2") + OnWindow("paste edToleranz abc") +
                                OnWindow("click btZeige") + "answer " + Quoted(error) + " OK\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("message " + error), std::string::npos) << r.output;
    EXPECT_TRUE(DrawnPoints(r.output).empty()) << r.output;
}

TEST_F(GmHostZeigeDifferenzRunTest, HiddenAndShownAgainTheWindowHasNoGeometriesAndZeigeIsDisabled) {
    const std::string script = Select({"flaechen", 1}) + OnWindow("click btG1") + Select({"flur 1.alt", 1}) +
                               OnWindow("click btG2") + OnWindow("click BitBtn1") + "activate\n";
    // Before hiding, the difference can be shown; after showing again, it cannot.
    CommandResult r = Run(script + OnWindow("click btZeige"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("on zeige Differenz: click BitBtn1\n> CanEnable: True\n> Activate\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("/script.txt:7: "), std::string::npos) << r.output;
    EXPECT_TRUE(DrawnPoints(r.output).empty()) << r.output;
    // Taking both geometries again enables it once more.
    r = Run(script + Select({"flaechen", 5}) + OnWindow("click btG1") + Select({"flur 1.alt", 1}) +
            OnWindow("click btG2") + OnWindow("click btZeige"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(DrawnPoints(r.output).empty()) << r.output;
}

} // namespace
} // namespace qz::test
