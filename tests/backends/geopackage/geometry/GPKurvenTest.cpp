// The GeoPackage converter with values of every kind GDAL writes: read as stored (curves as
// arcs, multi-geometries of one member, collections of mixed members, whatever the column
// declares) and written as the column's declaration asks; the SQL functions the R-tree
// triggers call. GDAL's OGR makes the values and reads what is written.
#include "GPTestHilfe.h"

#include "backends/geopackage/GPSQLFunctions.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

namespace qz {
namespace {

namespace T = GDOGeometryType;

std::string GdalWkb(const std::string& wkt) {
    OGRGeometryH g = nullptr;
    char* text = const_cast<char*>(wkt.c_str());
    if (OGR_G_CreateFromWkt(&text, nullptr, &g) != OGRERR_NONE || !g) throw std::runtime_error("OGR: " + wkt);
    std::string out(static_cast<std::size_t>(OGR_G_WkbSizeEx(g)), '\0');
    OGR_G_ExportToIsoWkb(g, wkbNDR, reinterpret_cast<unsigned char*>(out.data()));
    OGR_G_DestroyGeometry(g);
    return out;
}

std::string GdalWkt(const std::string& wkb) {
    OGRGeometryH g = nullptr;
    if (OGR_G_CreateFromWkbEx(wkb.data(), nullptr, &g, wkb.size()) != OGRERR_NONE || !g)
        return "(GDAL reads no geometry)";
    char* text = nullptr;
    OGR_G_ExportToIsoWkt(g, &text);
    std::string out = text ? text : "";
    CPLFree(text);
    OGR_G_DestroyGeometry(g);
    return out;
}

// A stored value without an envelope, as some writers store it.
std::string Gespeichert(const std::string& wkt) {
    return std::string("GP\0\x01\xE6\x10\0\0", 8) + GdalWkb(wkt);
}

// The WKB after a stored value's header.
std::string WkbVon(const std::string& gp) {
    const int code = (uint8_t(gp.at(3)) >> 1) & 7;
    return gp.substr(8 + 8 * std::size_t(code == 0 ? 0 : code == 1 ? 4 : code == 4 ? 8 : 6));
}

TGPGeometry Konverter(int32_t geomType, const std::string& typName) {
    TGPGeometry g;
    g.Spalte.GeomType = geomType;
    g.Spalte.SRID = 4326;
    g.GeometryTypeName = typName;
    return g;
}

const std::string kArc = "CIRCULARSTRING (1000 2000,1005 2005,1010 2000)";
const std::string kCircle = "CURVEPOLYGON (CIRCULARSTRING (1000 2000,1010 2000,1000 2000))";

struct RundCase {
    const char* name;
    int32_t geomType;
    const char* typName;
    std::string wkt;
};

void PrintTo(const RundCase& c, std::ostream* os) {
    *os << c.name;
}

const RundCase kRund[] = {
    {"arc", T::AnySpatial, "GEOMETRY", kArc},
    {"arcs", T::AnySpatial, "CIRCULARSTRING",
     "CIRCULARSTRING (1000 2000,1005 2005,1010 2000,1015 1995,1020 2000)"},
    {"compound_curve", T::AnySpatial, "COMPOUNDCURVE",
     "COMPOUNDCURVE ((990 2000,1000 2000)," + kArc + ",(1010 2000,1020 2010))"},
    {"circle", T::AnySpatial, "CURVEPOLYGON", kCircle},
    {"curve_polygon_with_a_hole", T::AnySpatial, "CURVEPOLYGON",
     "CURVEPOLYGON (COMPOUNDCURVE ((1010 2000,1005 2005,1000 2000),CIRCULARSTRING (1000 2000,1005 1995,1010 "
     "2000)),(1004 2001,1005 2002,1006 2001,1004 2001))"},
    {"multi_curve", T::AnySpatial, "MULTICURVE", "MULTICURVE ((990 2000,1000 2010)," + kArc + ")"},
    {"multi_surface", T::AnySpatial, "MULTISURFACE",
     "MULTISURFACE (((990 1990,999 1990,999 1999,990 1990))," + kCircle + ")"},
    {"collection_mixed", T::AnySpatial, "GEOMETRYCOLLECTION",
     "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1),POLYGON ((0 0,10 0,10 10,0 0)))"},
    {"collection_nested", T::AnySpatial, "GEOMETRY",
     "GEOMETRYCOLLECTION (POLYGON ((0 0,10 0,10 10,0 0)),MULTIPOINT ((5 5),(6 6))," + kArc + ")"},
    {"multi_point_of_one", T::Point, "MULTIPOINT", "MULTIPOINT ((1 2))"},
    {"multi_line_of_one", T::Linear, "MULTILINESTRING", "MULTILINESTRING ((0 0,1 1,2 0))"},
    {"multi_polygon_of_one", T::Areal, "MULTIPOLYGON",
     "MULTIPOLYGON (((0 0,10 0,10 10,0 10,0 0),(2 2,2 4,4 4,4 2,2 2)))"},
    {"multi_polygon_of_one_in_any_column", T::AnySpatial, "GEOMETRY",
     "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))"},
    {"arc_with_heights", T::AnySpatial, "GEOMETRY", "CIRCULARSTRING Z (1000 2000 5,1005 2005 6,1010 2000 7)"},
};

class GPKurven : public ::testing::TestWithParam<RundCase> {};

// What GDAL stored, read into a blob and written back, GDAL reads as it stored it.
TEST_P(GPKurven, AValueReadAndWrittenBackKeepsKindMembersAndCoordinates) {
    const RundCase& c = GetParam();
    TGPGeometry g = Konverter(c.geomType, c.typName);
    g.Spalte.WriteZ = c.wkt.find(" Z ") != std::string::npos;
    const std::string blob = g.GPZuBlob(Gespeichert(c.wkt), nullptr);
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(GdalWkt(WkbVon(g.BlobZuGP(blob, nullptr))), c.wkt);
}

INSTANTIATE_TEST_SUITE_P(Werte, GPKurven, ::testing::ValuesIn(kRund),
                         [](const ::testing::TestParamInfo<RundCase>& p) {
                             return std::string(p.param.name);
                         });

// Read in a column of any kind, written into a column of the declaration given.
TEST(GPKurvenSpalte, AValueIsWrittenAsTheColumnsDeclarationAsks) {
    struct Fall {
        const char* name;
        std::string wkt;
        int32_t geomType;
        const char* typName;
        std::string geschrieben; // GDAL's text of what is written; its start for densified arcs
    };
    const Fall faelle[] = {
        {"area into MULTIPOLYGON", "POLYGON ((0 0,10 0,10 10,0 0))", T::Areal, "MULTIPOLYGON",
         "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))"},
        {"area into GEOMETRYCOLLECTION", "POLYGON ((0 0,10 0,10 10,0 0))", T::AnySpatial,
         "GEOMETRYCOLLECTION", "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))"},
        {"point into MULTIPOINT", "POINT (1 2)", T::Point, "MULTIPOINT", "MULTIPOINT ((1 2))"},
        {"multi-polygon of one into POLYGON", "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))", T::Areal, "POLYGON",
         "POLYGON ((0 0,10 0,10 10,0 0))"},
        {"multi-polygon of two into POLYGON, as it is",
         "MULTIPOLYGON (((0 0,10 0,10 10,0 0)),((20 0,30 0,30 10,20 0)))", T::Areal, "POLYGON",
         "MULTIPOLYGON (((0 0,10 0,10 10,0 0)),((20 0,30 0,30 10,20 0)))"},
        {"arc into LINESTRING", kArc, T::Linear, "LINESTRING", "LINESTRING (1000 2000,1000.0"},
        {"arc into MULTILINESTRING", kArc, T::Linear, "MULTILINESTRING",
         "MULTILINESTRING ((1000 2000,1000.0"},
        {"circle into MULTIPOLYGON", kCircle, T::Areal, "MULTIPOLYGON", "MULTIPOLYGON (((1000 2000,"},
        {"arc into GEOMETRYCOLLECTION", kArc, T::AnySpatial, "GEOMETRYCOLLECTION",
         "MULTICURVE (" + kArc + ")"},
        {"circle into GEOMETRYCOLLECTION", kCircle, T::AnySpatial, "GEOMETRYCOLLECTION",
         "MULTISURFACE (" + kCircle + ")"},
        {"arc into CURVE", kArc, T::AnySpatial, "CURVE", kArc},
        {"polygon into CURVEPOLYGON", "POLYGON ((0 0,10 0,10 10,0 0))", T::AnySpatial, "CURVEPOLYGON",
         "POLYGON ((0 0,10 0,10 10,0 0))"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TGPGeometry lesen = Konverter(T::AnySpatial, "GEOMETRY");
        const std::string blob = lesen.GPZuBlob(Gespeichert(f.wkt), nullptr);
        TGPGeometry schreiben = Konverter(f.geomType, f.typName);
        const std::string wkt = GdalWkt(WkbVon(schreiben.BlobZuGP(blob, nullptr)));
        EXPECT_EQ(wkt.substr(0, f.geschrieben.size()), f.geschrieben);
    }
}

// A point in an area column is a point, polygons in a point column are polygons, never an
// empty geometry or one of the column's kind made of the value's vertices.
TEST(GPKurvenSpalte, AValueIsReadAsStoredWhateverTheColumnDeclares) {
    struct Fall {
        const char* name;
        int32_t geomType;
        std::string wkt;
        BlobGeometryType blob;
        int32_t art;
    };
    const Fall faelle[] = {
        {"point in an area column", T::Areal, "POINT (5 5)", BlobGeometryType::Point, GliedArt::Point},
        {"area in a point column", T::Point, "POLYGON ((0 0,10 0,10 10,0 0))", BlobGeometryType::Polygon,
         GliedArt::Polygon},
        {"point in a line column", T::Linear, "POINT (1 2)", BlobGeometryType::Point, GliedArt::Point},
        {"line in an area column", T::Areal, "LINESTRING (0 0,1 1)", BlobGeometryType::Polyline,
         GliedArt::LineString},
        {"arc in an area column", T::Areal, kArc, BlobGeometryType::Arc, GliedArt::CircularString},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TGPGeometry g = Konverter(f.geomType, "");
        const std::string blob = g.GPZuBlob(Gespeichert(f.wkt), nullptr);
        ASSERT_FALSE(blob.empty());
        EXPECT_EQ(DecodeGeometryBlob(blob).Type(), f.blob);
        EXPECT_EQ(g.GeleseneArt(), f.art);
    }
}

// Where Z is optional, a value is written with Z when it has a height, and read with the
// dimensions it was stored with.
TEST(GPKurvenSpalte, OptionalZGoesWithEachValue) {
    TGPGeometry g = Konverter(T::AnySpatial, "GEOMETRY");
    g.ZOptional = true;
    struct Fall {
        std::string stored;
        bool z;
        uint8_t flags;
        const char* wkt;
    };
    const Fall faelle[] = {
        {"POINT Z (1 2 3)", true, 0x05, "POINT Z (1 2 3)"},
        {"POINT (1 2)", false, 0x03, "POINT (1 2)"},
        {"LINESTRING Z (0 0 0,1 1 2)", true, 0x05, "LINESTRING Z (0 0 0,1 1 2)"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.stored);
        const std::string blob = g.GPZuBlob(Gespeichert(f.stored), nullptr);
        EXPECT_EQ(g.GelesenMitZ(), f.z);
        const std::string gp = g.BlobZuGP(blob, nullptr);
        EXPECT_EQ(uint8_t(gp[3]), f.flags);
        EXPECT_EQ(GdalWkt(WkbVon(gp)), f.wkt);
    }
    g.GPZuBlob(Gespeichert("POINT M (1 2 3)"), nullptr);
    EXPECT_TRUE(g.GelesenMitM());
    EXPECT_FALSE(g.GelesenMitZ());
}

TEST(GPSpaltenTyp, DeclaredKindsAndTheirSubtypes) {
    using namespace GliedArt;
    EXPECT_EQ(GPSpaltenTyp::Basis("multipolygonZM"), "MULTIPOLYGON");
    EXPECT_EQ(GPSpaltenTyp::Basis("PointZ"), "POINT");
    EXPECT_EQ(GPSpaltenTyp::Basis("CIRCULARSTRING"), "CIRCULARSTRING");
    struct Fall {
        const char* basis;
        std::vector<int32_t> nimmt, nimmtNicht;
        bool kurven, multi, einzeln;
    };
    const Fall faelle[] = {
        {"GEOMETRY", {Point, MultiSurface, GeometryCollection}, {}, true, false, false},
        {"", {CircularString}, {}, true, false, false},
        {"POINT", {Point}, {MultiPoint, Polygon}, false, false, true},
        {"MULTIPOLYGON", {MultiPolygon}, {Polygon, MultiSurface}, false, true, false},
        {"GEOMETRYCOLLECTION",
         {GeometryCollection, MultiPoint, MultiCurve},
         {Point, Polygon, CircularString},
         true,
         true,
         false},
        {"CURVEPOLYGON", {CurvePolygon, Polygon}, {MultiSurface}, true, false, true},
        {"MULTICURVE", {MultiCurve, MultiLineString}, {CircularString}, true, true, false},
        {"CURVE", {LineString, CircularString, CompoundCurve}, {Polygon}, true, false, true},
        {"SURFACE", {Polygon, CurvePolygon}, {LineString}, true, false, true},
        {"TIN", {Polygon}, {}, true, false, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.basis);
        for (int32_t art : f.nimmt) EXPECT_TRUE(GPSpaltenTyp::NimmtArt(f.basis, art)) << art;
        for (int32_t art : f.nimmtNicht) EXPECT_FALSE(GPSpaltenTyp::NimmtArt(f.basis, art)) << art;
        EXPECT_EQ(GPSpaltenTyp::NimmtKurven(f.basis), f.kurven);
        EXPECT_EQ(GPSpaltenTyp::IstMulti(f.basis), f.multi);
        EXPECT_EQ(GPSpaltenTyp::IstEinzeln(f.basis), f.einzeln);
    }
}

// The R-tree triggers' functions: the envelope of a GeoPackage value from its coordinates,
// arcs included.
TEST(GPSQLFunctions, BoundsComeFromTheValueItselfArcsIncluded) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    ASSERT_EQ(sqlite3_load_extension(db, "mod_spatialite", nullptr, nullptr), SQLITE_OK);
    RegisterGPSQLFunctions(db);
    const auto frage = [db](const std::string& sql, const std::string& wert) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_bind_blob(stmt, 1, wert.data(), int(wert.size()), SQLITE_TRANSIENT);
        std::string out = "(no row)";
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            out = text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        sqlite3_finalize(stmt);
        return out;
    };
    const auto alle = [&](const std::string& wert) {
        return frage(
            "SELECT ST_MinX(?1) || ' ' || ST_MaxX(?1) || ' ' || ST_MinY(?1) || ' ' || ST_MaxY(?1) || ' ' "
            "|| ST_IsEmpty(?1)",
            wert);
    };
    TGPGeometry g = Konverter(T::AnySpatial, "GEOMETRY");
    const std::string mitHuelle = g.BlobZuGP(g.GPZuBlob(Gespeichert(kArc), nullptr), nullptr);
    EXPECT_EQ(alle(mitHuelle), "1000.0 1010.0 2000.0 2005.0 0");
    // Without an envelope: the circle's, read from its arcs.
    EXPECT_EQ(alle(Gespeichert(kCircle)), "1000.0 1010.0 1995.0 2005.0 0");
    EXPECT_EQ(frage("SELECT ST_IsEmpty(?1) || ' ' || coalesce(ST_MinX(?1), 'NULL')",
                    std::string("GP\0\x11\0\0\0\0", 8) + GdalWkb("POINT EMPTY")),
              "1 NULL");
    EXPECT_EQ(frage("SELECT coalesce(ST_MinX(?1), 'NULL')", std::string("GP\0\x0F\0\0\0\0", 8)), "NULL");
    sqlite3_close(db);
}

} // namespace
} // namespace qz
