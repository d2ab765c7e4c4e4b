// `gmhost oracle-store`: the sample parcels copied from a GeoPackage into a stand-in Oracle
// store through the registered data servers, then listed and printed through the MDSYS
// server; each printed geometry is checked against the sample's own text with GEOS.
#include "tests/e2e/support/HostProcess.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/ServerStandIn.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

// The WKT column of the sample's parcels, in their order.
std::vector<std::string> SampleWkt(const std::string& csv) {
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line); // header
    std::vector<std::string> wkt;
    while (std::getline(in, line))
        if (line.size() > 2 && line[0] == '"') wkt.push_back(line.substr(1, line.find('"', 1) - 1));
    return wkt;
}

// The geometries printed for one class, in record order.
std::vector<std::string> Printed(const std::string& output, const std::string& className) {
    std::istringstream in(output);
    std::string line;
    bool inside = false;
    std::vector<std::string> wkt;
    while (std::getline(in, line)) {
        if (line == className)
            inside = true;
        else if (inside && line.find("record(s)") != std::string::npos)
            break;
        else if (inside && line.rfind("  GEOM = ", 0) == 0)
            wkt.push_back(line.substr(9));
    }
    return wkt;
}

bool SameShape(const std::string& a, const std::string& b) {
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSWKTReader* r = GEOSWKTReader_create_r(c);
    GEOSGeometry* ga = GEOSWKTReader_read_r(c, r, a.c_str());
    GEOSGeometry* gb = GEOSWKTReader_read_r(c, r, b.c_str());
    const bool same = ga && gb && GEOSEquals_r(c, ga, gb) == 1;
    if (ga) GEOSGeom_destroy_r(c, ga);
    if (gb) GEOSGeom_destroy_r(c, gb);
    GEOSWKTReader_destroy_r(c, r);
    GEOS_finish_r(c);
    return same;
}

class OracleStoreCommand : public registry::test::TempRegistry {
protected:
    // The library registered, and the sample's parcels in a GeoPackage written by ogr2ogr.
    void SetUp() override {
        TempRegistry::SetUp();
        ASSERT_EQ(RegisterLibraries({QZGDO_LIBRARY}), "");
        const CommandResult ogr = RunCommand("ogr2ogr -f GPKG " + gpkg + " " + csv +
                                             " -nln parcels -nlt POLYGON -a_srs EPSG:31256 "
                                             "-oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO "
                                             "-lco GEOMETRY_NAME=geom");
        ASSERT_EQ(ogr.status, 0) << ogr.output;
    }

    // The geometries printed for PARCELS, each the same shape as the sample's in its place.
    void ExpectPrintsTheSample(const std::string& out) const {
        const std::vector<std::string> expected = SampleWkt(csv);
        const std::vector<std::string> printed = Printed(out, "PARCELS");
        ASSERT_EQ(printed.size(), expected.size()) << out;
        for (std::size_t i = 0; i < printed.size(); ++i)
            EXPECT_TRUE(SameShape(printed[i], expected[i])) << printed[i] << "\nis not\n" << expected[i];
    }

    ServerStandIn servers;
    const std::string csv = std::string(QZ_SOURCE_DIR) + "/samples/geopackage/parcels.csv";
    const std::string gpkg = servers.Root() + "/sample.gpkg";
};

TEST_F(OracleStoreCommand, CopiesTheSampleAndPrintsWhatTheMdsysServerReads) {
    int rc = 0;
    std::string out = RunHost("oracle-store " + gpkg + " sample-ora --srid 31256", rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("copied parcels: 3 record(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  PARCELS\n"), std::string::npos) << "listed by the MDSYS server:\n" << out;
    ASSERT_NO_FATAL_FAILURE(ExpectPrintsTheSample(out));

    // A second run leaves the store alone unless told to replace it.
    out = RunHost("oracle-store " + gpkg + " sample-ora", rc);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("--replace"), std::string::npos) << out;
    out = RunHost("oracle-store " + gpkg + " sample-ora --srid x", rc);
    EXPECT_EQ(rc, 2) << out;
}

TEST_F(OracleStoreCommand, BuildsARelationalStoreThatTheRelationalServerReads) {
    int rc = 0;
    std::string out = RunHost("oracle-store " + gpkg + " sample-rel --relational", rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("copied parcels: 3 record(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("as the relational data server lists it:\n  GAliasTable\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  PARCELS\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  GDO_GID = 3\n"), std::string::npos) << "keys numbered from 1:\n" << out;
    ASSERT_NO_FATAL_FAILURE(ExpectPrintsTheSample(out));
}

} // namespace
} // namespace qz::test
