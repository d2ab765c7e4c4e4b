// The bundled build-lines sample through the command-line host (gmhost run, its script filling
// in the forms) over a GeoPackage that ogr2ogr writes from the sample's text; the result read
// back with GDAL and compared with GEOS's noding of the same input (through SpatiaLite).
#include "tests/backends/geopackage/GPTestFiles.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

std::string Real(const char* path) {
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? resolved : path;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GmHostTopologyTest : public registry::test::TempRegistry {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        for (const char* library : {QZGDO_LIBRARY, QZ_TOPOLOGY_LIBRARY}) {
            const CommandResult r =
                RunCommand(std::string(QZ_GMHOST) + " register " + ShellQuote(Real(library)));
            ASSERT_EQ(r.status, 0) << r.output;
        }
        gpkg = files.Dir() + "buildlines.gpkg";
        const std::string samples = std::string(QZ_SAMPLES_DIR) + "/buildlines/";
        files.AddLayer(gpkg, "flaechen", ReadText(samples + "flaechen.csv"), "EPSG:31256", "-nlt POLYGON");
        files.AddLayer(gpkg, "wege", ReadText(samples + "wege.csv"), "EPSG:31256", "-nlt LINESTRING");
        std::string ws = ReadText(samples + "workspace.txt");
        const std::string location = "location=build/buildlines.gpkg";
        ASSERT_NE(ws.find(location), std::string::npos);
        ws.replace(ws.find(location), location.size(), "location=" + gpkg);
        std::ofstream(files.Dir() + "ws.txt") << ws;
    }

    CommandResult Run(const char* command, const char* script) {
        return RunCommand(std::string(QZ_GMHOST) + " run " + command + " --workspace " +
                          ShellQuote(files.Dir() + "ws.txt") + " --script " +
                          ShellQuote(std::string(QZ_SAMPLES_DIR) + "/buildlines/" + script));
    }

    std::string Sql(const std::string& statement) {
        return RunCommand("ogrinfo -ro -q -dialect SQLite -sql " + ShellQuote(statement) + " " +
                          ShellQuote(gpkg))
            .output;
    }

    GPFolder files;
    std::string gpkg;
};

TEST_F(GmHostTopologyTest, BuildLinesSampleGivesTheLinesGeosNodesOutOfTheSameInput) {
    const std::string geos =
        Sql("SELECT ST_NumGeometries(m) AS n, printf('%.9f', ST_Length(m)) AS l FROM (SELECT "
            "ST_LineMerge(ST_Node(ST_Collect(g))) AS m FROM (SELECT ST_Boundary(geom) AS g FROM flaechen "
            "UNION ALL SELECT geom FROM wege))");
    const CommandResult r = Run("QZGMVevaDevev.QZGMBuildLines", "script.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Linien erzeugen V 5.2"));
    const std::string ours =
        Sql("SELECT COUNT(*) AS n, printf('%.9f', SUM(ST_Length(GEOMETRY))) AS l FROM linien");
    const auto value = [](const std::string& text, const char* key) {
        const std::size_t at = text.find(key);
        return at == std::string::npos ? std::string("<none>") : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(value(ours, "n ("), value(geos, "n (")) << ours << geos;
    EXPECT_EQ(value(ours, "l ("), value(geos, "l (")) << ours << geos;
    const CommandResult info = RunCommand("ogrinfo -ro -so " + ShellQuote(gpkg) + " linien");
    EXPECT_THAT(info.output, HasSubstr("FID Column = ID"));
    EXPECT_THAT(info.output, HasSubstr("Geometry Column = GEOMETRY"));
    EXPECT_THAT(info.output, HasSubstr("Multi Line String"));
    EXPECT_THAT(info.output, HasSubstr("VERBINDUNG: String"));
    EXPECT_THAT(info.output, HasSubstr("OBJEKTKLASSE: String"));
}

TEST_F(GmHostTopologyTest, ReducePointsSampleRemovesTheInnerVerticesOfTheStraightPath) {
    const CommandResult r = Run("QZGMVevaDevev.QZGMReducePoints", "reduce.txt");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Es wurden 3 Punkte entfernt!"));
    EXPECT_THAT(Sql("SELECT group_concat(ST_NPoints(geom), ' ') AS n FROM (SELECT * FROM wege ORDER BY fid)"),
                HasSubstr("n (String) = 2 2"));
}

} // namespace
} // namespace qz::test
