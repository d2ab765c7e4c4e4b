// The GeoPackage converter with values of every kind GDAL writes: read as stored (curves as
// arcs, multi-geometries of one member, collections of mixed members, whatever the column
// declares) and written as the column's declaration asks; the SQL functions the R-tree
// triggers call. GDAL's OGR makes the values and reads what is written.
#include "GPGdalWerte.h"
#include "GPTestHilfe.h"

#include "backends/geopackage/GPSQLFunctions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace qz {
namespace {

namespace T = GDOGeometryType;

using test::GdalWkb;
using test::GdalWkt;
using test::Gespeichert;
using test::WkbVon;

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

// ---- Every declared kind of a column against every kind of value.

// The values, each read in a column of any kind: rings counter-clockwise, as they are written.
struct Wert {
    const char* name;
    std::string wkt;
};

const Wert kWerte[] = {
    {"point", "POINT (1 2)"},
    {"line", "LINESTRING (0 0,10 0)"},
    {"line_of_three_on_a_line", "LINESTRING (0 0,5 0,10 0)"},
    {"polygon", "POLYGON ((0 0,10 0,10 10,0 0))"},
    {"multi_point_of_one", "MULTIPOINT ((1 2))"},
    {"multi_point_of_two", "MULTIPOINT ((1 2),(3 4))"},
    {"multi_line_of_one", "MULTILINESTRING ((0 0,10 0))"},
    {"multi_line_of_two", "MULTILINESTRING ((0 0,10 0),(0 5,10 5))"},
    {"multi_polygon_of_one", "MULTIPOLYGON (((0 0,10 0,10 10,0 0)))"},
    {"multi_polygon_of_two", "MULTIPOLYGON (((0 0,10 0,10 10,0 0)),((20 0,30 0,30 10,20 0)))"},
    {"collection", "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,10 0))"},
    {"circular_string", kArc},
    {"compound_curve", "COMPOUNDCURVE ((990 2000,1000 2000)," + kArc + ")"},
    {"curve_polygon", kCircle},
    {"multi_curve", "MULTICURVE ((990 2000,1000 2010)," + kArc + ")"},
    {"multi_surface", "MULTISURFACE (((990 1990,999 1990,999 1999,990 1990))," + kCircle + ")"},
};

// A declared kind, the GDO type the data server gives the column, and for each value (in the
// order of kWerte) the kind GDAL reads back: "-" where the column's GDO type refuses the value.
struct Deklaration {
    const char* typName;
    int32_t geomType;
    std::vector<const char*> geschrieben;
};

void PrintTo(const Deklaration& d, std::ostream* os) {
    *os << d.typName;
}

// Coordinates as GDAL writes them, the kinds' names and parentheses left out: a value written
// as another kind keeps every coordinate.
std::string Koordinaten(const std::string& wkt) {
    std::string out;
    for (char c : wkt)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ' ' || c == ',')
            out += c;
    std::string knapp;
    for (char c : out)
        if (!(c == ' ' && (knapp.empty() || knapp.back() == ' ' || knapp.back() == ','))) knapp += c;
    return knapp;
}

// Kinds whose vertices the writer densifies from arcs: their coordinates are not the value's.
bool Verdichtet(const std::string& wert, const std::string& geschrieben) {
    const bool kurve = wert.find("CIRCULAR") != std::string::npos || wert.find("CURVE") != std::string::npos;
    return kurve && geschrieben.find("CIRCULAR") == std::string::npos &&
           geschrieben.find("CURVE") == std::string::npos && geschrieben.find("SURFACE") == std::string::npos;
}

const Deklaration kDeklarationen[] = {
    {"GEOMETRY",
     T::AnySpatial,
     {"POINT", "LINESTRING", "LINESTRING", "POLYGON", "MULTIPOINT", "MULTIPOINT", "MULTILINESTRING",
      "MULTILINESTRING", "MULTIPOLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING",
      "COMPOUNDCURVE", "CURVEPOLYGON", "MULTICURVE", "MULTISURFACE"}},
    {"POINT",
     T::Point,
     {"POINT", "-", "-", "-", "POINT", "MULTIPOINT", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}},
    {"LINESTRING",
     T::Linear,
     {"-", "LINESTRING", "LINESTRING", "-", "-", "-", "LINESTRING", "MULTILINESTRING", "-", "-", "-",
      "LINESTRING", "LINESTRING", "-", "MULTILINESTRING", "-"}},
    {"POLYGON",
     T::Areal,
     {"-", "-", "-", "POLYGON", "-", "-", "-", "-", "POLYGON", "MULTIPOLYGON", "-", "-", "-", "POLYGON", "-",
      "MULTIPOLYGON"}},
    {"MULTIPOINT",
     T::Point,
     {"MULTIPOINT", "-", "-", "-", "MULTIPOINT", "MULTIPOINT", "-", "-", "-", "-", "-", "-", "-", "-", "-",
      "-"}},
    {"MULTILINESTRING",
     T::Linear,
     {"-", "MULTILINESTRING", "MULTILINESTRING", "-", "-", "-", "MULTILINESTRING", "MULTILINESTRING", "-",
      "-", "-", "MULTILINESTRING", "MULTILINESTRING", "-", "MULTILINESTRING", "-"}},
    {"MULTIPOLYGON",
     T::Areal,
     {"-", "-", "-", "MULTIPOLYGON", "-", "-", "-", "-", "MULTIPOLYGON", "MULTIPOLYGON", "-", "-", "-",
      "MULTIPOLYGON", "-", "MULTIPOLYGON"}},
    {"GEOMETRYCOLLECTION",
     T::AnySpatial,
     {"MULTIPOINT", "MULTILINESTRING", "MULTILINESTRING", "MULTIPOLYGON", "MULTIPOINT", "MULTIPOINT",
      "MULTILINESTRING", "MULTILINESTRING", "MULTIPOLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION",
      "MULTICURVE", "MULTICURVE", "MULTISURFACE", "MULTICURVE", "MULTISURFACE"}},
    // A circular string holds a line only where its points make one; a bend stays a line.
    {"CIRCULARSTRING",
     T::AnySpatial,
     {"POINT", "LINESTRING", "CIRCULARSTRING", "POLYGON", "POINT", "MULTIPOINT", "LINESTRING",
      "MULTILINESTRING", "POLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING", "COMPOUNDCURVE",
      "CURVEPOLYGON", "MULTICURVE", "MULTISURFACE"}},
    {"COMPOUNDCURVE",
     T::AnySpatial,
     {"POINT", "COMPOUNDCURVE", "COMPOUNDCURVE", "POLYGON", "POINT", "MULTIPOINT", "COMPOUNDCURVE",
      "MULTILINESTRING", "POLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "COMPOUNDCURVE", "COMPOUNDCURVE",
      "CURVEPOLYGON", "MULTICURVE", "MULTISURFACE"}},
    {"CURVEPOLYGON",
     T::AnySpatial,
     {"POINT", "LINESTRING", "LINESTRING", "CURVEPOLYGON", "POINT", "MULTIPOINT", "LINESTRING",
      "MULTILINESTRING", "CURVEPOLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING",
      "COMPOUNDCURVE", "CURVEPOLYGON", "MULTICURVE", "MULTISURFACE"}},
    // A multi column wraps only what its own multi kind holds; anything else is written as it is.
    {"MULTICURVE",
     T::AnySpatial,
     {"POINT", "MULTICURVE", "MULTICURVE", "POLYGON", "MULTIPOINT", "MULTIPOINT", "MULTICURVE", "MULTICURVE",
      "MULTIPOLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "MULTICURVE", "MULTICURVE", "CURVEPOLYGON",
      "MULTICURVE", "MULTISURFACE"}},
    {"MULTISURFACE",
     T::AnySpatial,
     {"POINT", "LINESTRING", "LINESTRING", "MULTISURFACE", "MULTIPOINT", "MULTIPOINT", "MULTILINESTRING",
      "MULTILINESTRING", "MULTISURFACE", "MULTISURFACE", "GEOMETRYCOLLECTION", "CIRCULARSTRING",
      "COMPOUNDCURVE", "MULTISURFACE", "MULTICURVE", "MULTISURFACE"}},
    {"CURVE",
     T::AnySpatial,
     {"POINT", "LINESTRING", "LINESTRING", "POLYGON", "POINT", "MULTIPOINT", "LINESTRING", "MULTILINESTRING",
      "POLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING", "COMPOUNDCURVE", "CURVEPOLYGON",
      "MULTICURVE", "MULTISURFACE"}},
    {"SURFACE",
     T::AnySpatial,
     {"POINT", "LINESTRING", "LINESTRING", "POLYGON", "POINT", "MULTIPOINT", "LINESTRING", "MULTILINESTRING",
      "POLYGON", "MULTIPOLYGON", "GEOMETRYCOLLECTION", "CIRCULARSTRING", "COMPOUNDCURVE", "CURVEPOLYGON",
      "MULTICURVE", "MULTISURFACE"}},
};

class GPSpaltenArtTest : public ::testing::TestWithParam<Deklaration> {};

// Each value read in a column of any kind and written into a column of the declared kind:
// the kind GDAL reads back, every coordinate as it was (but where arcs had to be densified),
// and the kind the writer reports for the column's extensions.
TEST_P(GPSpaltenArtTest, EachValueIsWrittenAsTheDeclaredKindWhereThatHoldsIt) {
    const Deklaration& d = GetParam();
    ASSERT_EQ(d.geschrieben.size(), std::size(kWerte));
    for (std::size_t i = 0; i < std::size(kWerte); ++i) {
        const Wert& w = kWerte[i];
        SCOPED_TRACE(std::string(w.name) + " into " + d.typName);
        TGPGeometry lesen = Konverter(T::AnySpatial, "GEOMETRY");
        const std::string blob = lesen.GPZuBlob(Gespeichert(w.wkt), nullptr);
        ASSERT_FALSE(blob.empty());
        TGPGeometry schreiben = Konverter(d.geomType, d.typName);
        const std::string erwartet = d.geschrieben[i];
        if (erwartet == "-") {
            EXPECT_THROW(schreiben.BlobZuGP(blob, nullptr), Exception);
            continue;
        }
        std::string wkt;
        try {
            wkt = GdalWkt(WkbVon(schreiben.BlobZuGP(blob, nullptr)));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(wkt.substr(0, wkt.find(' ')), erwartet) << wkt;
        EXPECT_EQ(GPSpaltenTyp::ArtName(schreiben.GeschriebeneArt()), erwartet);
        if (!Verdichtet(w.wkt, wkt)) {
            EXPECT_EQ(Koordinaten(wkt), Koordinaten(w.wkt)) << wkt;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Spalten, GPSpaltenArtTest, ::testing::ValuesIn(kDeklarationen),
                         [](const ::testing::TestParamInfo<Deklaration>& p) {
                             return std::string(p.param.typName);
                         });

// The kind a value is written as: the column's where it holds the value, the value's own
// (as GDAL's writer keeps it) where none does.
TEST(GPSpaltenArtRegel, TheColumnsKindWhereItHoldsTheValue) {
    using namespace GliedArt;
    struct Fall {
        int32_t spalte, art, ziel;
    };
    const Fall faelle[] = {
        {LineString, MultiLineString, MultiLineString},
        {CompoundCurve, LineString, CompoundCurve},
        {CompoundCurve, CircularString, CompoundCurve},
        {CompoundCurve, Polygon, Polygon},
        {CircularString, LineString, CircularString},
        {CurvePolygon, Polygon, CurvePolygon},
        {CurvePolygon, MultiPolygon, MultiPolygon},
        {MultiCurve, LineString, MultiCurve},
        {MultiCurve, MultiLineString, MultiCurve},
        {MultiCurve, CompoundCurve, MultiCurve},
        {MultiSurface, Polygon, MultiSurface},
        {MultiSurface, MultiPolygon, MultiSurface},
        {MultiPoint, Point, MultiPoint},
        {MultiPoint, MultiLineString, MultiLineString},
        {GeometryCollection, CircularString, MultiCurve},
        {GeometryCollection, MultiSurface, MultiSurface},
        {GPSpaltenArt::Curve, CompoundCurve, CompoundCurve},
        {GPSpaltenArt::Geometry, MultiCurve, MultiCurve},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(GPZielArt(f.spalte, f.art), f.ziel) << GPSpaltenTyp::ArtName(f.art) << " in " << f.spalte;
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
        bool kurven;
        int32_t art;
    };
    const Fall faelle[] = {
        {"GEOMETRY", {Point, MultiSurface, GeometryCollection}, {}, true, GPSpaltenArt::Geometry},
        {"", {CircularString}, {}, true, GPSpaltenArt::Geometry},
        {"POINT", {Point}, {MultiPoint, Polygon}, false, Point},
        {"MULTIPOLYGON", {MultiPolygon}, {Polygon, MultiSurface}, false, MultiPolygon},
        {"GEOMETRYCOLLECTION",
         {GeometryCollection, MultiPoint, MultiCurve},
         {Point, Polygon, CircularString},
         true,
         GeometryCollection},
        {"CURVEPOLYGON", {CurvePolygon, Polygon}, {MultiSurface}, true, CurvePolygon},
        {"MULTICURVE", {MultiCurve, MultiLineString}, {CircularString}, true, MultiCurve},
        {"CURVE", {LineString, CircularString, CompoundCurve}, {Polygon}, true, GPSpaltenArt::Curve},
        {"SURFACE", {Polygon, CurvePolygon}, {LineString}, true, GPSpaltenArt::Surface},
        {"TIN", {Polygon}, {}, true, GPSpaltenArt::Geometry},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.basis);
        for (int32_t art : f.nimmt) EXPECT_TRUE(GPSpaltenTyp::NimmtArt(f.basis, art)) << art;
        for (int32_t art : f.nimmtNicht) EXPECT_FALSE(GPSpaltenTyp::NimmtArt(f.basis, art)) << art;
        EXPECT_EQ(GPSpaltenTyp::NimmtKurven(f.basis), f.kurven);
        EXPECT_EQ(GPSpaltenTyp::Art(f.basis), f.art);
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
