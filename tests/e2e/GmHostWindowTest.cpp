// `gmhost read --bbox` as a user runs it, GDAL's `ogrinfo -spat` the oracle on the same
// files: windows without area (a click on an area, its edge or vertex; a line-shaped box
// across a line), a polygon collapsed to one point, a far box; and a file made to mislead
// (counts past the bytes, nesting past any bound, envelopes and an R-tree that lie), read
// with and without a window and a WHERE: never a crash, a bad value a clear error without a
// window and no match with one, the good values read. Each file with its R-tree and without.
#include "tests/backends/geopackage/GPMisleadingFile.h"
#include "tests/e2e/GmHostRun.h"

#include <gmock/gmock.h>

#include <sstream>
#include <string>

namespace qz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class GmHostWindowTest : public GmHostRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GmHostRun::SetUp();
        Register({QZGDO_LIBRARY});
    }
    bool WithRTree() const { return GetParam(); }
    std::string LayerOptions() const {
        return WithRTree() ? "-nlt GEOMETRY" : "-nlt GEOMETRY -lco SPATIAL_INDEX=NO";
    }

    // The names gmhost reads in the window (CSV, the name last), each followed by ","; the
    // run's exit status must be Status, and no sanitizer may speak.
    static std::string HostNames(const std::string& gpkg, const std::string& layer, const std::string& args,
                                 int status = 0) {
        const CommandResult r = RunGmHost("read " + ShellQuote(gpkg) + " " + layer + " --format csv " + args);
        EXPECT_EQ(r.status, status) << args << "\n" << r.output;
        EXPECT_THAT(r.output, Not(HasSubstr("Sanitizer"))) << args;
        if (r.status != 0) return r.output;
        std::istringstream lines(r.output);
        std::string line, names;
        std::getline(lines, line); // the header
        while (std::getline(lines, line)) names += line.substr(line.rfind(',') + 1) + ",";
        return names;
    }

    // The names GDAL's spatial filter keeps (GDAL's complaints about the values it cannot read
    // left out).
    static std::string GdalNames(const std::string& gpkg, const std::string& layer, const std::string& box) {
        const CommandResult r = RunCommand("ogrinfo -ro -q -spat " + box + " " + ShellQuote(gpkg) + " " +
                                           layer + " 2>/dev/null | grep -o 'name (String) = .*'");
        std::istringstream lines(r.output);
        std::string line, names;
        while (std::getline(lines, line)) names += line.substr(line.rfind(' ') + 1) + ",";
        return names;
    }

    GPFolder folder_;
};

// A window without area, or a geometry without: GDAL and gmhost keep the same features.
TEST_P(GmHostWindowTest, BboxKeepsWhatGDALsSpatialFilterKeeps) {
    const std::string gpkg = folder_.Dir() + "shapes.gpkg";
    folder_.AddLayer(gpkg, "shapes",
                     "WKT,name\n"
                     "\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",square\n"
                     "\"POLYGON((20 20,30 20,25 30,20 20))\",triangle\n"
                     "\"LINESTRING(40 0,50 10)\",diagonal\n"
                     "\"POLYGON((60 60,60 60,60 60,60 60))\",collapsed\n"
                     "\"POINT(70 70)\",point\n",
                     "EPSG:31256", LayerOptions());
    const struct {
        const char* name;
        const char* box;
        const char* expected;
    } cases[] = {
        {"point_inside_a_polygon", "5 5 5 5", "square,"},
        {"point_on_a_polygons_edge", "10 5 10 5", "square,"},
        {"point_on_a_polygons_vertex", "10 10 10 10", "square,"},
        {"point_on_a_sloping_edge", "22.5 25 22.5 25", "triangle,"},
        {"vertical_line_box_across_a_line", "45 0 45 20", "diagonal,"},
        {"horizontal_line_box_across_a_line", "41 5 49 5", "diagonal,"},
        {"line_box_short_of_a_line", "45 0 45 4.5", ""},
        {"collapsed_polygon_inside_a_box", "59 59 61 61", "collapsed,"},
        {"point_on_the_collapsed_polygon", "60 60 60 60", "collapsed,"},
        {"point_on_a_point", "70 70 70 70", "point,"},
        {"far_away_box", "100 100 200 200", ""},
        {"box_around_all", "-1 -1 71 71", "square,triangle,diagonal,collapsed,point,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gdal = GdalNames(gpkg, "shapes", c.box);
        EXPECT_EQ(gdal, c.expected) << "GDAL";
        EXPECT_EQ(HostNames(gpkg, "shapes", std::string("--bbox ") + c.box), gdal);
    }
}

// Values made to mislead: without a window a bad one reads as no geometry with its reason,
// under one it meets nothing; the good ones after them read, with and without a WHERE.
TEST_P(GmHostWindowTest, MisleadingValuesAreNamedWithoutAWindowAndMatchNothingWithOne) {
    const std::string gpkg = folder_.Dir() + "misleading.gpkg";
    WriteMisleadingFile(folder_, gpkg, WithRTree());
    const std::string before = ReadBytes(gpkg);
    const std::string good = GoodNames();
    for (const char* box : {"-1 -1 11 11", "0 0 10 10"}) {
        SCOPED_TRACE(box);
        EXPECT_EQ(GdalNames(gpkg, "parcels", box), good) << "GDAL";
        EXPECT_EQ(HostNames(gpkg, "parcels", std::string("--bbox ") + box), good);
        EXPECT_EQ(HostNames(gpkg, "parcels", std::string("--bbox ") + box + " --where \"name LIKE 'bad%'\""),
                  "");
        EXPECT_EQ(HostNames(gpkg, "parcels", std::string("--bbox ") + box + " --where \"name <> 'good_0'\""),
                  good.substr(std::string("good_0,").size()));
    }
    for (const MisleadingRow& row : MisleadingRows()) {
        const std::string where = " --where \"name = '" + row.name + "'\"";
        if (row.name.starts_with("bad_")) {
            SCOPED_TRACE(row.name);
            // The record reads without its geometry, the reason named beside record and field.
            const CommandResult r = RunGmHost("read " + ShellQuote(gpkg) + " parcels --format csv" + where);
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_THAT(r.output, HasSubstr("warning: record 1, field geom: "));
            EXPECT_THAT(r.output, HasSubstr("\n," + row.name + "\n"));
            EXPECT_THAT(r.output, Not(HasSubstr("Sanitizer")));
            EXPECT_EQ(HostNames(gpkg, "parcels", "--bbox -1e9 -1e9 1e9 1e9" + where), "");
        }
    }
    EXPECT_EQ(HostNames(gpkg, "parcels", "--where \"name NOT LIKE 'bad%'\""),
              good + "far_header_lies,far_rtree_lies,");
    EXPECT_TRUE(ReadBytes(gpkg) == before) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Files, GmHostWindowTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "with_rtree" : "without_rtree"); });

} // namespace
} // namespace qz::test
