// The geometry-difference display run as a user runs it, through `gmhost run` over a GeoPackage
// that ogr2ogr writes: the script selects a feature, clicks btG1 in the tool window, selects
// another, clicks btG2, sets the tolerance and clicks btZeige. The points the transcript says
// were drawn must be the vertices ogrinfo reports for one feature and not, within the
// tolerance, for the other (brute force).
#include "tests/e2e/GmHostRun.h"
#include "tests/e2e/ZeigeDifferenzFeatures.h"
#include "tests/foundation/io/GeometrieForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

constexpr const char* kWindow = "\"zeige Differenz\"";
// The style of the points: clStyle1 fuchsia, clStyle2 aqua, the size as the window shows it.
constexpr const char* kColour1 = "color=0x00FF00FF width=300 units=3";
constexpr const char* kColour2 = "color=0x00FFFF00 width=300 units=3";

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

class GmHostZeigeDifferenzRunTest : public GmHostRun {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Register({QZGDO_LIBRARY, GMORVADA_LIBRARY}));
        gpkg_ = files_.Dir() + "versionen.gpkg";
        AddFeatureLayers(files_, gpkg_);
    }

    CommandResult Run(const std::string& script) {
        return GmHostRun::Run("GMOrvada.OVGM_ZeigeDifferenz",
                              "setting SOFTWARE\\Brendholt\\QZGDO EPSGFolder " QZ_CATALOG_DIR "/\n"
                              "connection GP type=QZGDO.GeoPackage location=" +
                                  Quoted(gpkg_) +
                                  "\n"
                                  "mapwindow\n"
                                  "legend GP flaechen\n"
                                  "legend GP \"flur 1.alt\"\n"
                                  "legend GP punkte\n",
                              script);
    }

    GPFolder files_;
    std::string gpkg_;
};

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
    const std::vector<Drawn> expected =
        Expected(OgrVertices(gpkg_, c.g1), OgrVertices(gpkg_, c.g2), Tolerance(c), kColour1, kColour2);
    const std::vector<Drawn> drawn = DrawnPoints(r.output);
    EXPECT_EQ(drawn, expected) << Text(drawn) << "\n" << Text(expected) << "\n" << r.output;
    EXPECT_EQ(r.output.find("message "), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Features, GmHostZeigeDifferenzPairRunTest, ::testing::ValuesIn(kFeaturePairs),
                         [](const ::testing::TestParamInfo<PairCase>& i) {
                             return std::string(i.param.name);
                         });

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
