// The M of GeoPackage values, which no blob carries: a value read with M and written again
// with exactly its shape, through a blob and another column, gets its M back; a value that
// differs in any coordinate or part does not. The memory stays within its bounds however
// many values are read. GDAL's OGR makes the values and reads what is written.
#include "GPGdalWerte.h"

#include "backends/geopackage/geometry/GPGeometry.h"
#include "backends/geopackage/geometry/GPMeasureMemory.h"
#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qz {
namespace {

namespace T = GDOGeometryType;
using test::GdalWkt;
using test::Gespeichert;
using test::WkbVon;

TGPGeometry Spalte(const std::string& typName, bool z, bool m) {
    TGPGeometry g;
    g.Spalte.GeomType = T::AnySpatial;
    g.Spalte.SRID = 4326;
    g.Spalte.WriteZ = z;
    g.Spalte.WriteM = m;
    g.GeometryTypeName = typName;
    return g;
}

// The value read in a column of its own, its blob written into a column of another
// declaration, as GDAL reads it there.
std::string Durch(const std::string& gelesen, TGPGeometry& ziel, const std::string& geschrieben) {
    TGPGeometry quelle = Spalte("GEOMETRY", true, true);
    quelle.ZOptional = true;
    const std::string blob = quelle.GPZuBlob(Gespeichert(gelesen), nullptr);
    TGPGeometry lesenOhneM = Spalte("GEOMETRY", false, false);
    const std::string anderer =
        geschrieben.empty() ? blob : lesenOhneM.GPZuBlob(Gespeichert(geschrieben), nullptr);
    return GdalWkt(WkbVon(ziel.BlobZuGP(anderer, nullptr)));
}

struct Fall {
    const char* name;
    const char* typName;
    bool z, m;
    std::string gelesen;
    std::string geschrieben; // another value written after the one read; empty: the one read
    std::string erwartet;
};

void PrintTo(const Fall& f, std::ostream* os) {
    *os << f.name;
}

// Coordinates that no other case uses: the memory is the process's.
const Fall kFaelle[] = {
    {"line_keeps_its_m", "LINESTRING", true, true, "LINESTRING ZM (1 1 5 10,2 1 6 11,3 2 7 12)", "",
     "LINESTRING ZM (1 1 5 10,2 1 6 11,3 2 7 12)"},
    {"point_keeps_its_m", "POINT", false, true, "POINT M (7 7 99)", "", "POINT M (7 7 99)"},
    {"polygon_with_a_hole_keeps_its_m", "POLYGON", false, true,
     "POLYGON M ((10 10 1,20 10 2,20 20 3,10 10 4),(12 11 5,12 17 6,18 17 7,12 11 8))", "",
     "POLYGON M ((10 10 1,20 10 2,20 20 3,10 10 4),(12 11 5,12 17 6,18 17 7,12 11 8))"},
    {"multi_line_into_a_multi_curve_column_keeps_its_m", "MULTICURVE", false, true,
     "MULTILINESTRING M ((30 30 1,31 31 2),(32 32 3,33 33 4))", "",
     "MULTICURVE M ((30 30 1,31 31 2),(32 32 3,33 33 4))"},
    {"arc_keeps_the_m_of_its_ends", "CIRCULARSTRING", false, true,
     "CIRCULARSTRING M (1000 3000 2,1005 3005 3,1010 3000 4)", "",
     "CIRCULARSTRING M (1000 3000 2,1005 3005 3,1010 3000 4)"},
    // The column has no M: none is written.
    {"column_without_m_writes_none", "LINESTRING", true, false, "LINESTRING ZM (40 40 1 2,41 41 1 3)", "",
     "LINESTRING Z (40 40 1,41 41 1)"},
    // Shapes that differ in one coordinate or one part take M 0, as any new value does.
    {"a_moved_vertex_takes_m_zero", "LINESTRING", true, true, "LINESTRING ZM (50 50 5 10,51 50 6 11)",
     "LINESTRING Z (50 50 5,51 50.000001 6)", "LINESTRING ZM (50 50 5 0,51.0 50.000001 6 0)"},
    {"another_height_takes_m_zero", "LINESTRING", true, true, "LINESTRING ZM (60 60 5 10,61 60 6 11)",
     "LINESTRING Z (60 60 5,61 60 7)", "LINESTRING ZM (60 60 5 0,61 60 7 0)"},
    {"a_vertex_more_takes_m_zero", "LINESTRING", true, true, "LINESTRING ZM (70 70 5 10,71 70 6 11)",
     "LINESTRING Z (70 70 5,71 70 6,72 70 6)", "LINESTRING ZM (70 70 5 0,71 70 6 0,72 70 6 0)"},
    {"the_same_vertices_split_take_m_zero", "MULTILINESTRING", false, true,
     "LINESTRING M (80 80 1,81 80 2,82 80 3,83 80 4)", "MULTILINESTRING ((80 80,81 80),(82 80,83 80))",
     "MULTILINESTRING M ((80 80 0,81 80 0),(82 80 0,83 80 0))"},
};

class GPMeasureMemoryGeometry : public ::testing::TestWithParam<Fall> {};

TEST_P(GPMeasureMemoryGeometry, AValueOfTheShapeReadGetsItsMBack) {
    const Fall& f = GetParam();
    TGPGeometry ziel = Spalte(f.typName, f.z, f.m);
    EXPECT_EQ(Durch(f.gelesen, ziel, f.geschrieben), f.erwartet);
}

INSTANTIATE_TEST_SUITE_P(Werte, GPMeasureMemoryGeometry, ::testing::ValuesIn(kFaelle),
                         [](const ::testing::TestParamInfo<Fall>& p) { return std::string(p.param.name); });

// Where M (Z) is optional, a value gets it when it is the shape of one read with it; a
// value of no shape read gets none. The header says Z and holds the Z range.
TEST(GPMeasureMemoryGeometry, OptionalMAndZGoWithTheShapeRead) {
    TGPGeometry ziel = Spalte("LINESTRING", false, false);
    ziel.ZOptional = ziel.MOptional = true;
    EXPECT_EQ(Durch("LINESTRING ZM (90 90 0 4,91 91 0 -2)", ziel, ""),
              "LINESTRING ZM (90 90 0 4,91 91 0 -2)");
    const std::string gp =
        ziel.BlobZuGP(Spalte("GEOMETRY", false, false)
                          .GPZuBlob(Gespeichert("LINESTRING ZM (90 90 0 4,91 91 0 -2)"), nullptr),
                      nullptr);
    ASSERT_EQ(uint8_t(gp[3]), 0x05); // XYZ envelope
    double z[2];
    std::memcpy(z, gp.data() + 8 + 4 * 8, sizeof z);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(z[1], 0);
    EXPECT_EQ(GdalWkt(WkbVon(gp)), "LINESTRING ZM (90 90 0 4,91 91 0 -2)");
    EXPECT_EQ(Durch("LINESTRING ZM (92 92 0 4,93 93 0 -2)", ziel, "LINESTRING (92 92,93 93.5)"),
              "LINESTRING (92 92,93.0 93.5)");
}

// ---- the memory itself

void Lies(TGeometrieSpeicher& s, const std::string& wkt) {
    s.Clear();
    TWKBLoaderStruktur l;
    l.Attach(s);
    l.SetCanLine(true);
    l.LoadPGeomBuffer(test::GdalWkb(wkt), 0, 1);
}

// A line whose first M is i, and the same line without M.
std::string Linie(int i) {
    const std::string x = std::to_string(i);
    return "LINESTRING M (" + x + " 0 " + x + ",1 1 2)";
}
std::string LinieOhneM(int i) {
    return "LINESTRING (" + std::to_string(i) + " 0,1 1)";
}

// However many values are read, the memory keeps the last MaxValues, within MaxBytes; the
// values given up give nothing back.
TEST(GPMeasureMemory, KeepsTheValuesReadLastWithinItsBounds) {
    TGPMeasureMemory memory(4, 1 << 20);
    TGeometrieSpeicher s;
    for (int i = 0; i < 1000; ++i) {
        Lies(s, Linie(i));
        memory.Remember(s, false);
    }
    EXPECT_EQ(memory.Values(), 4u);
    const std::size_t bytes = memory.Bytes();
    for (int i = 1000; i < 20000; ++i) {
        Lies(s, Linie(i));
        memory.Remember(s, false);
    }
    EXPECT_EQ(memory.Values(), 4u);
    EXPECT_EQ(memory.Bytes(), bytes) << "reading on grows the memory";
    bool z = true;
    for (int i : {19999, 19996}) {
        Lies(s, LinieOhneM(i));
        EXPECT_TRUE(memory.GiveBack(s, z)) << i;
        EXPECT_EQ(s.PunktArray.GetPunkt(1).M, i);
        EXPECT_FALSE(z);
    }
    Lies(s, LinieOhneM(19995));
    EXPECT_FALSE(memory.GiveBack(s, z));
}

// A value larger than the budget is not kept, and values are given up for one that fits.
TEST(GPMeasureMemory, KeepsNoMoreBytesThanItsBudget) {
    TGPMeasureMemory memory(64, 4096);
    TGeometrieSpeicher s;
    std::string lang = "LINESTRING M (0 0 0";
    for (int i = 1; i < 200; ++i) lang += "," + std::to_string(i) + " 0 " + std::to_string(i);
    Lies(s, lang + ")");
    memory.Remember(s, false);
    EXPECT_EQ(memory.Values(), 0u);
    for (int i = 0; i < 500; ++i) {
        Lies(s, Linie(i));
        memory.Remember(s, true);
        ASSERT_LE(memory.Bytes(), 4096u);
    }
    EXPECT_GT(memory.Values(), 1u);
    bool z = false;
    Lies(s, LinieOhneM(499));
    EXPECT_TRUE(memory.GiveBack(s, z));
    EXPECT_TRUE(z);
}

// The same shape read again takes the place it had, with the M read last.
TEST(GPMeasureMemory, TheSameShapeReadAgainTakesTheMReadLast) {
    TGPMeasureMemory memory(8, 1 << 20);
    TGeometrieSpeicher s;
    Lies(s, "POINT M (1 2 3)");
    memory.Remember(s, false);
    Lies(s, "POINT M (1 2 4)");
    memory.Remember(s, false);
    EXPECT_EQ(memory.Values(), 1u);
    Lies(s, "POINT (1 2)");
    bool z = false;
    ASSERT_TRUE(memory.GiveBack(s, z));
    EXPECT_EQ(s.PunktArray.GetPunkt(1).M, 4);
}

} // namespace
} // namespace qz
