// The exact window predicate of the stand-in, by GEOS: which rows SDO_RELATE returns against
// a (1,1003,3) window where SDO_FILTER's boxes say more, and the values GEOS is given.
#include "backends/oracle/OracleSpatialRelate.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "platform/dac/Query.h"
#include "platform/server/OracleConnection.h"

#include <geos_c.h>
#include <gtest/gtest.h>

namespace qz {
namespace {

class SpatialRelate : public ::testing::Test {
protected:
    // Installs the SDO_RELATE implementation before connecting, then fills T with six rows whose
    // IDs follow the array order (1 to 6), the order every expected list below relies on.
    void SetUp() override {
        InstallOracleSpatialRelate();
        db.Connect();
        db.ExecSQL("CREATE TABLE T (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(40), G MDSYS.SDO_GEOMETRY)");
        // Every geometry's bounding box overlaps the window's box (0,0)-(10,10), so SDO_FILTER
        // keeps all six; only the exact test tells them apart.
        const struct {
            const char* name;
            const char* value;
        } rows[] = {
            {"point inside", "SDO_GEOMETRY(2001, NULL, SDO_POINT_TYPE(5, 5, NULL), NULL, NULL)"},
            {"point on the edge", "SDO_GEOMETRY(2001, NULL, SDO_POINT_TYPE(10, 5, NULL), NULL, NULL)"},
            {"line past the corner", "SDO_GEOMETRY(2002, NULL, NULL, SDO_ELEM_INFO_ARRAY(1,2,1), "
                                     "SDO_ORDINATE_ARRAY(8,14, 14,8))"},
            {"ring around the window",
             "SDO_GEOMETRY(2003, NULL, NULL, SDO_ELEM_INFO_ARRAY(1,1003,3, 5,2003,3), "
             "SDO_ORDINATE_ARRAY(-10,-10, 20,20, -5,-5, 15,15))"},
            {"polygon inside", "SDO_GEOMETRY(2003, NULL, NULL, SDO_ELEM_INFO_ARRAY(1,1003,1), "
                               "SDO_ORDINATE_ARRAY(2,2, 4,2, 4,4, 2,4, 2,2))"},
            {"3D line crossing", "SDO_GEOMETRY(3002, NULL, NULL, SDO_ELEM_INFO_ARRAY(1,2,1), "
                                 "SDO_ORDINATE_ARRAY(-1,5,7, 11,5,7))"},
        };
        // Pre-incremented, so the first row gets ID 1.
        int id = 0;
        for (const auto& r : rows)
            db.ExecSQL("INSERT INTO T VALUES (" + std::to_string(++id) + ", '" + r.name + "', " + r.value +
                       ")");
    }
    // Runs the predicate against T and returns the NAME column in ID order, so the comparisons
    // also check order; no match gives an empty vector.
    std::vector<std::string> Names(const std::string& predicate) {
        dac::Query q(db);
        q.SQL().SetText("SELECT a.NAME FROM T a WHERE " + predicate + " ORDER BY a.ID");
        q.Open();
        std::vector<std::string> names;
        for (; !q.Eof(); q.Next()) names.push_back(q.Fields(0).AsString());
        return names;
    }
    // Element type 1003 with interpretation 3 is a rectangle given by two corners, here (0,0) and
    // (10,10).
    static constexpr const char* kWindow =
        "MDSYS.SDO_GEOMETRY(2003, NULL, NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,3), "
        "MDSYS.SDO_ORDINATE_ARRAY(0,0, 10,10))";
    // A fixture member, so each test gets its own connection and a freshly created T.
    server::OracleConnection db{":memory:", "GIS"};
};

TEST_F(SpatialRelate, RowsAreExactlyThoseGeosSays) {
    using V = std::vector<std::string>;
    // All six pass the box filter, including the two rows that the exact masks below drop.
    EXPECT_EQ(Names(std::string("SDO_FILTER(a.G, ") + kWindow + ") = 'TRUE'"),
              (V{"point inside", "point on the edge", "line past the corner", "ring around the window",
                 "polygon inside", "3D line crossing"}));
    // The line past the corner runs along x+y=22 and never reaches the corner's 20, and the window
    // lies wholly in the ring's hole (-5,-5)-(15,15), so both drop out; the edge point and the 3D
    // line still touch the window.
    EXPECT_EQ(Names(std::string("SDO_RELATE(a.G, ") + kWindow + ", 'mask=ANYINTERACT') = 'TRUE'"),
              (V{"point inside", "point on the edge", "polygon inside", "3D line crossing"}));
    // INSIDE further drops the point at x=10, which lies on the boundary, and the line that leaves
    // the window at both ends.
    EXPECT_EQ(Names(std::string("SDO_RELATE(a.G, ") + kWindow + ", 'mask=INSIDE') = 'TRUE'"),
              (V{"point inside", "polygon inside"}));
}

// What GEOS is given, compared with the geometry GEOS reads from the expected text: the same
// kind, the same vertices in the same order.
TEST(SdoWkb, StraightFormsReadAndCurvesAreRefused) {
    // Builds an SDO_GEOMETRY value with a null point field, so the shape comes only from element
    // info and ordinates.
    const auto geometry = [](int gtype, dac::ObjectValue::NumberArray info,
                             dac::ObjectValue::NumberArray ords) {
        dac::ObjectValue g(SDOName::Geometry);
        g.Set(SDOName::GType, dac::DbValue::Int(gtype));
        g.Set(SDOName::Point, dac::DbValue());
        g.SetArray(SDOName::ElemInfo, std::move(info));
        g.SetArray(SDOName::Ordinates, std::move(ords));
        return g;
    };
    const char* kKurve = kSDOKurveNichtGeprueft;
    // In orientedPoint the second triple (3,1,0) marks 0.3,0.2 as an orientation that is not a
    // vertex; in ownOrientationPassedOver the element at offset 1 with etype 0 is skipped and the
    // point starts at ordinate 4, giving (7 8).
    const struct {
        const char* what;
        dac::ObjectValue value;
        const char* wkt;     // empty: refused
        const char* refusal; // the message, where it matters
    } cases[] = {
        {"rectangle", geometry(2003, {1, 1003, 3}, {1, 1, 5, 7}), "POLYGON ((1 1, 5 1, 5 7, 1 7, 1 1))", ""},
        {"rectangleWithHole", geometry(2003, {1, 1003, 3, 5, 2003, 3}, {-10, -10, 20, 20, -5, -5, 15, 15}),
         "POLYGON ((-10 -10, 20 -10, 20 20, -10 20, -10 -10), (-5 -5, -5 15, 15 15, 15 -5, -5 -5))", ""},
        {"cluster", geometry(2005, {1, 1, 2}, {1, 2, 3, 4}), "MULTIPOINT ((1 2), (3 4))", ""},
        {"orientedPoint", geometry(2001, {1, 1, 1, 3, 1, 0}, {12, 14, 0.3, 0.2}), "POINT (12 14)", ""},
        {"ownOrientationPassedOver", geometry(3001, {1, 0, 6000, 4, 1, 1}, {1, 0, 0, 7, 8, 0}), "POINT (7 8)",
         ""},
        {"line3D", geometry(3002, {1, 2, 1}, {-1, 5, 7, 11, 5, 7}), "LINESTRING (-1 5, 11 5)", ""},
        {"arcString", geometry(2002, {1, 2, 2}, {0, 0, 1, 1, 2, 0}), "", kKurve},
        {"compoundOfLines", geometry(2002, {1, 4, 2, 1, 2, 1, 3, 2, 1}, {0, 0, 1, 0, 1, 1}), "", kKurve},
        {"circle", geometry(2003, {1, 1003, 4}, {8, 7, 10, 9, 8, 11}), "", ""},
        {"offsetOutside", geometry(2002, {1, 2, 1, 9, 2, 1}, {0, 0, 1, 1}), "", ""},
        {"nullOrdinate", geometry(2002, {1, 2, 1}, {0, 0, 1, std::nullopt}), "", ""},
    };
    // A reentrant GEOS context, with one reader of each kind shared by all cases and freed after
    // the loop.
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSWKBReader* wkbReader = GEOSWKBReader_create_r(ctx);
    GEOSWKTReader* wktReader = GEOSWKTReader_create_r(ctx);
    for (const auto& c : cases) {
        // An empty WKT means the conversion must throw ESDOGeometry; circle, an element offset 9
        // past four ordinates, and a null ordinate are refused with any message.
        if (!*c.wkt) {
            try {
                SdoGeometryToWkb(c.value);
                // Reached only if the conversion returned instead of throwing.
                ADD_FAILURE() << "read: " << c.what;
            } catch (const ESDOGeometry& e) {
                // An empty refusal text accepts any message; kKurve cases must match it exactly.
                if (*c.refusal) {
                    EXPECT_STREQ(e.what(), c.refusal) << c.what;
                }
            }
            continue;
        }
        const std::string wkb = SdoGeometryToWkb(c.value);
        // GEOS takes the WKB as unsigned bytes with an explicit length, so embedded zero bytes are
        // kept.
        GEOSGeometry* given = GEOSWKBReader_read_r(
            ctx, wkbReader, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
        GEOSGeometry* expected = GEOSWKTReader_read_r(ctx, wktReader, c.wkt);
        ASSERT_TRUE(given && expected) << c.what;
        // Dimension 2 even for the 3001 and 3002 cases: line3D's (-1,5,7) reaches GEOS as (-1 5).
        EXPECT_EQ(GEOSGeom_getCoordinateDimension_r(ctx, given), 2) << c.what;
        // Tolerance 0 with exact equality also compares vertex order: the rectangle {1,1,5,7} must
        // expand to 1 1, 5 1, 5 7, 1 7, 1 1, and the hole must run the other way round.
        EXPECT_EQ(GEOSEqualsExact_r(ctx, given, expected, 0), 1) << c.what;
        GEOSGeom_destroy_r(ctx, given);
        GEOSGeom_destroy_r(ctx, expected);
    }
    GEOSWKTReader_destroy_r(ctx, wktReader);
    GEOSWKBReader_destroy_r(ctx, wkbReader);
    GEOS_finish_r(ctx);
}

} // namespace
} // namespace qz
