// GeoMedia blobs written as SQL Server geometry values: the published layouts byte by
// byte, round trips through the reader for every blob type the writer takes, the valid
// bit, the side columns, rasters and their files, and values the writer refuses.
#include "backends/sqlserver/geometry/BlobWriterSQL.h"
#include "backends/sqlserver/geometry/SQLGeometryToGMVariant.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/StrukturHeader.h"
#include "platform/dac/MemoryTable.h"
#include "platform/ole/values/Variant.h"
#include "platform/rtl/Paths.h"
#include "tests/backends/sqlserver/geometry/SqlWert.h"
#include "tests/support/Seitenspalten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qz {
namespace {

namespace T = test;
using test::FromHex;
using test::Hex;

// One row with a geometry column and every side column.
class Zeile {
public:
    Zeile() {
        // The row has one blob for the geometry, float and text side columns, and a raster blob
        // with its file name, all under the names the writer is given.
        auto& d = tabelle.FieldDefs();
        d.Add("GEOMETRY", dac::FieldKind::Blob);
        for (const char* n : {"AREA", "LEN", "XMIN", "YMIN", "XMAX", "YMAX", "ORIENT", "ROT"})
            d.Add(n, dac::FieldKind::Float);
        d.Add("TXT", dac::FieldKind::Memo);
        d.Add("FMT", dac::FieldKind::Integer);
        d.Add("RASTER", dac::FieldKind::Blob);
        d.Add("RFILE", dac::FieldKind::Memo);
        d.Add("REGISTRIERT", dac::FieldKind::Integer);
        tabelle.CreateDataSet();
        // The single row that every write in a test fills.
        tabelle.Append();
    }
    dac::Field& F(const char* name) { return tabelle.FieldByName(name); }
    dac::MemoryTable tabelle;
};

// A writer for a column of GeomType with every side column named.
TBlobWriterSQL Writer(int32_t geomType, int32_t version = 1, bool z = false, bool m = false,
                      int32_t srid = 0) {
    TBlobWriterSQL w;
    w.Spalte.GeomType = geomType;
    w.Spalte.Version = version;
    w.Spalte.WriteZ = z;
    w.Spalte.WriteM = m;
    w.Spalte.SRID = srid;
    // Names the writer's side columns so that they match the fields of Zeile. The tests read
    // ORIENT, AREA, XMIN and the others back by those names.
    test::BenenneSeitenspalten(w.Spalte);
    return w;
}

ole::Variant Var(const BlobGeometry& g) {
    // The blob is encoded and wrapped as a byte variant, the form Write accepts. An integer
    // variant is refused with cKeinByteArray.
    const std::string b = EncodeGeometryBlob(g);
    return ole::Variant::FromBytes(b.data(), b.size());
}

// The SQL Server bytes of one blob written through w.
std::string Schreibe(TBlobWriterSQL& w, Zeile& zeile, const BlobGeometry& g) {
    // Write fills GEOMETRY and the side columns. Only the geometry bytes are returned.
    w.Write(zeile.F("GEOMETRY"), Var(g));
    return zeile.F("GEOMETRY").AsBytes();
}

std::string Schreibe(TBlobWriterSQL&& w, const BlobGeometry& g) {
    // A fresh row for tests that only need the bytes.
    Zeile zeile;
    return Schreibe(w, zeile, g);
}

BlobGeometry Kreisbogen(XYZ a, XYZ e, double k, double r) {
    return T::Kreisbogen(a, e, k, r);
}

// ---- the published layouts ----

TEST(BlobWriterSQLTest, WritesThePublishedLayouts) {
    struct Fall {
        const char* name;
        BlobGeometry blob;
        int32_t geomType;
        int32_t version;
        bool z;
        int32_t srid;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"empty point", T::Sammlung({}), GDOGeometryType::Point, 1, false, 4326,
         FromHex("E6100000 01 04 00000000 00000000 01000000 FFFFFFFF FFFFFFFF 01")},
        {"point with SRID 4326", T::Pt(5, 10), GDOGeometryType::Point, 1, false, 4326,
         FromHex("E6100000 01 0C 0000000000001440 0000000000002440")},
        {"line with Z", T::Linienzug({{0, 1, 1}, {3, 2, 2}, {4, 5, 3}}), GDOGeometryType::Linear, 1, true, 0,
         FromHex("00000000 01 05 03000000"
                 "0000000000000000 000000000000F03F 0000000000000840 0000000000000040"
                 "0000000000001040 0000000000001440"
                 "000000000000F03F 0000000000000040 0000000000000840"
                 "01000000 01 00000000"
                 "01000000 FFFFFFFF 00000000 02")},
        {"collection of a point, a line and a polygon with a hole",
         T::Sammlung({T::Pt(4, 0), T::Linienzug({{4, 2, 0}, {5, 3, 0}}),
                      T::Umring(T::Flaeche({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}}),
                                {T::Flaeche({{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 1, 0}})})}),
         GDOGeometryType::AnySpatial, 1, false, 0,
         FromHex("00000000 01 04 0C000000"
                 "0000000000001040 0000000000000000 0000000000001040 0000000000000040"
                 "0000000000001440 0000000000000840 0000000000000000 0000000000000000"
                 "0000000000000840 0000000000000000 0000000000000840 0000000000000840"
                 "0000000000000000 0000000000000840 0000000000000000 0000000000000000"
                 "000000000000F03F 000000000000F03F 000000000000F03F 0000000000000040"
                 "0000000000000040 000000000000F03F 000000000000F03F 000000000000F03F"
                 "04000000 01 00000000 01 01000000 02 03000000 00 08000000"
                 "04000000 FFFFFFFF 00000000 07 00000000 00000000 01"
                 "00000000 01000000 02 00000000 02000000 03")},
        {"curve polygon of version 2",
         T::VerbundFlaeche({T::Linienzug({{0, 0, 0}, {4, 0, 0}}), Kreisbogen({4, 0, 0}, {4, 4, 0}, 1.0, -2.0),
                            T::Linienzug({{4, 4, 0}, {0, 4, 0}, {0, 0, 0}})}),
         GDOGeometryType::Areal, 2, false, 0,
         FromHex("00000000 02 00 06000000"
                 "0000000000000000 0000000000000000 0000000000001040 0000000000000000"
                 "0000000000001840 0000000000000040 0000000000001040 0000000000001040"
                 "0000000000000000 0000000000001040 0000000000000000 0000000000000000"
                 "01000000 03 00000000"
                 "01000000 FFFFFFFF 00000000 0A"
                 "04000000 02 03 02 00")},
    };
    // Bytes are compared as hex so that a mismatch shows readable text. The case name is printed
    // with any failure.
    for (const Fall& f : faelle) {
        // The cases differ in SRID, Z and version, while M stays off throughout.
        const std::string bytes = Schreibe(Writer(f.geomType, f.version, f.z, false, f.srid), f.blob);
        EXPECT_EQ(Hex(bytes), Hex(f.erwartet)) << f.name;
    }
}

TEST(BlobWriterSQLTest, CompactFormsAndMultiShapes) {
    struct Fall {
        const char* name;
        BlobGeometry blob;
        int32_t geomType;
        bool z, m;
        std::string erwartet;
    };
    const Fall faelle[] = {
        {"two-point line", T::Linienzug({{1, 2, 0}, {3, 4, 0}}), GDOGeometryType::Linear, false, false,
         FromHex("00000000 01 14 000000000000F03F 0000000000000040 0000000000000840 0000000000001040")},
        {"two-point line with M", T::Linienzug({{1, 2, 0}, {3, 4, 0}}), GDOGeometryType::Linear, false, true,
         FromHex("00000000 01 16 000000000000F03F 0000000000000040 0000000000000840 0000000000001040"
                 "0000000000000000 0000000000000000")},
        {"point with Z", T::Pt(1, 2, 3), GDOGeometryType::Point, true, false,
         FromHex("00000000 01 0D 000000000000F03F 0000000000000040 0000000000000840")},
        {"multipoint", T::Sammlung({T::Pt(1, 2), T::Pt(3, 4)}), GDOGeometryType::Point, false, false,
         FromHex("00000000 01 04 02000000 000000000000F03F 0000000000000040 0000000000000840 0000000000001040"
                 "02000000 01 00000000 01 01000000"
                 "03000000 FFFFFFFF 00000000 04 00000000 00000000 01 00000000 01000000 01")},
        {"multiline",
         T::Sammlung({T::Linienzug({{0, 0, 0}, {1, 0, 0}}), T::Linienzug({{0, 1, 0}, {1, 2, 0}})}),
         GDOGeometryType::Linear, false, false,
         FromHex("00000000 01 04 04000000 0000000000000000 0000000000000000 000000000000F03F 0000000000000000"
                 "0000000000000000 000000000000F03F 000000000000F03F 0000000000000040"
                 "02000000 01 00000000 01 02000000"
                 "03000000 FFFFFFFF 00000000 05 00000000 00000000 02 00000000 01000000 02")},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Hex(Schreibe(Writer(f.geomType, 1, f.z, f.m), f.blob)), Hex(f.erwartet)) << f.name;
}

// ---- round trips through the reader ----

// Numbers of a blob in order, and its structure as text, so that two blobs can be
// compared with a tolerance on coordinates that went through arc geometry.
void Zerlege(std::string_view blob, std::string& form, std::vector<double>& zahlen) {
    // The blob is decoded and its type number written to form, followed by a body. For example, a
    // polyline of three points adds its count 3 to form and nine coordinates to zahlen.
    const BlobGeometry g = DecodeGeometryBlob(blob);
    form += std::to_string(int(g.Type())) + "(";
    std::visit(
        [&](const auto& b) {
            using B = std::decay_t<decltype(b)>;
            const auto xyz = [&](const XYZ& p) { zahlen.insert(zahlen.end(), {p.X, p.Y, p.Z}); };
            const auto glieder = [&](const std::vector<BlobGeometry>& gs) {
                // Nested members are encoded again because Zerlege takes bytes, then handled by
                // recursion.
                for (const BlobGeometry& m : gs) Zerlege(EncodeGeometryBlob(m), form, zahlen);
            };
            if constexpr (std::is_same_v<B, PointBody>)
                xyz(b.Ort);
            else if constexpr (std::is_same_v<B, PolylineBody> || std::is_same_v<B, PolygonBody>) {
                // The point count goes into form, so lines of different length differ in structure
                // and not only in their numbers.
                form += std::to_string(b.Punkte.size());
                for (const XYZ& p : b.Punkte) xyz(p);
            } else if constexpr (std::is_same_v<B, BoundaryBody>) {
                glieder(b.Aussen);
                // The "|" keeps outer rings apart from holes, so a hole cannot pass as an outer
                // ring.
                form += "|";
                glieder(b.Loecher);
            } else if constexpr (std::is_same_v<B, CollectionBody> ||
                                 std::is_same_v<B, CompositePolylineBody> ||
                                 std::is_same_v<B, CompositePolygonBody>)
                glieder(b.Glieder);
            else if constexpr (std::is_same_v<B, ArcBody>) {
                xyz(b.Anfang);
                xyz(b.Ende);
                xyz(b.Normale);
                zahlen.push_back(b.Radius);
            } else if constexpr (std::is_same_v<B, OrientedPointBody>) {
                xyz(b.Ort);
                xyz(b.Orientierung);
            } else if constexpr (std::is_same_v<B, TextPointBody>) {
                xyz(b.Ursprung);
                zahlen.push_back(b.Drehung);
                // Text format bytes and text bytes go into form, so they are compared exactly
                // rather than with a tolerance.
                form += Hex(std::string(b.Format.begin(), b.Format.end())) + b.TextBytes;
            } else {
                // Any other body kind adds only "?", so its contents are not compared.
                form += "?";
            }
        },
        g.Body);
    form += ")";
}

void ErwarteGleich(std::string_view ist, std::string_view soll, const char* name) {
    std::string f1, f2;
    std::vector<double> z1, z2;
    Zerlege(ist, f1, z1);
    Zerlege(soll, f2, z2);
    // The structure must match exactly, and the number counts must be equal before the loop
    // indexes both vectors.
    ASSERT_EQ(f1, f2) << name;
    ASSERT_EQ(z1.size(), z2.size()) << name;
    // A tolerance of 1e-9 absorbs the rounding that arc coordinates pick up on the way through the
    // writer and the reader.
    for (std::size_t i = 0; i < z1.size(); ++i) EXPECT_NEAR(z1[i], z2[i], 1e-9) << name << " number " << i;
}

TEST(BlobWriterSQLTest, EveryAcceptedBlobTypeSurvivesTheReader) {
    const auto quadrat = T::Flaeche({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
    const auto loch = T::Flaeche({{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 1, 0}});
    const auto kurve = T::VerbundLinie({T::Linienzug({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}),
                                        Kreisbogen({4, 0, 0}, {6, 2, 0}, 1.0, -2.0),
                                        Kreisbogen({6, 2, 0}, {8, 4, 0}, -1.0, -2.0)});
    const auto kurvenFlaeche =
        T::VerbundFlaeche({T::Linienzug({{0, 0, 0}, {4, 0, 0}}), Kreisbogen({4, 0, 0}, {6, 2, 0}, 1.0, -2.0),
                           T::Linienzug({{6, 2, 0}, {0, 4, 0}, {0, 0, 0}})});
    TextPointBody text;
    text.Ursprung = {7, 8, 0};
    text.Drehung = 30;
    text.Format = {1, 2, 2, 4};
    // The text bytes are two-byte characters, as in the side-column test where "H\0i\0" reads back
    // as "Hi".
    text.TextBytes = std::string("A\0b\0", 4);
    const BlobGeometry textPunkt{text};
    const BlobGeometry orientiert{OrientedPointBody{{3, 4, 0}, {0, 1, 0}}};
    const BlobGeometry rechteck{RectangleBody{{0, 0, 0}, 2, 1, 0, {}}};
    const BlobGeometry linie{LineBody{{0, 0, 0}, {5, 5, 0}, 0.0}};

    struct Fall {
        const char* name;
        BlobGeometry blob;
        int32_t geomType;
        int32_t version;
        BlobGeometry erwartet;
    };
    // Some types change shape on the way back: the line becomes a two-point polyline, the arc a
    // composite polyline of one arc, and the rectangle a closed five-point polygon.
    const Fall faelle[] = {
        {"point", T::Pt(1, 2, 3), GDOGeometryType::Point, 1, T::Pt(1, 2, 3)},
        {"oriented point", orientiert, GDOGeometryType::Point, 1, orientiert},
        {"text point", textPunkt, GDOGeometryType::GraphicsText, 1, textPunkt},
        {"polyline", T::Linienzug({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), GDOGeometryType::Linear, 1,
         T::Linienzug({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})},
        {"line", linie, GDOGeometryType::Linear, 1, T::Linienzug({{0, 0, 0}, {5, 5, 0}})},
        {"arc", Kreisbogen({0, 0, 0}, {2, 2, 0}, -1.0, -2.0), GDOGeometryType::Linear, 2,
         T::VerbundLinie({Kreisbogen({0, 0, 0}, {2, 2, 0}, -1.0, -2.0)})},
        {"composite polyline", kurve, GDOGeometryType::Linear, 2, kurve},
        {"polygon", quadrat, GDOGeometryType::Areal, 1, quadrat},
        {"boundary", T::Umring(quadrat, {loch}), GDOGeometryType::Areal, 1, T::Umring(quadrat, {loch})},
        {"rectangle", rechteck, GDOGeometryType::Areal, 1,
         T::Flaeche({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 0}})},
        {"composite polygon", kurvenFlaeche, GDOGeometryType::Areal, 2, kurvenFlaeche},
        {"multipolygon", T::Sammlung({quadrat, T::Flaeche({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 0, 0}})}),
         GDOGeometryType::Areal, 1,
         T::Sammlung({quadrat, T::Flaeche({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 0, 0}})})},
        {"collection", T::Sammlung({T::Pt(9, 9), kurve, T::Umring(quadrat, {loch})}),
         GDOGeometryType::AnySpatial, 2, T::Sammlung({T::Pt(9, 9), kurve, T::Umring(quadrat, {loch})})},
    };
    for (const Fall& f : faelle) {
        Zeile zeile;
        // Z is on, so the Z values survive the round trip.
        TBlobWriterSQL w = Writer(f.geomType, f.version, true);
        w.Write(zeile.F("GEOMETRY"), Var(f.blob));
        TSQLGeometryToGMVariant leser;
        // The reader is handed what the writer put into the side columns: orientation, and, when
        // TXT is set, the text, rotation and format.
        leser.SetOrientation(zeile.F("ORIENT").IsNull() ? 0.0 : zeile.F("ORIENT").AsFloat());
        if (!zeile.F("TXT").IsNull()) {
            leser.SetText(zeile.F("TXT").AsString());
            leser.SetRotation(zeile.F("ROT").AsFloat());
            leser.SetText_Format(zeile.F("FMT").AsInteger());
        }
        const ole::Variant v =
            leser.FieldToVariant(zeile.F("GEOMETRY"), f.blob.Type() == BlobGeometryType::OrientedPoint,
                                 f.geomType == GDOGeometryType::GraphicsText);
        std::string blob;
        ASSERT_TRUE(ole::VariantToBytes(v, blob)) << f.name;
        ErwarteGleich(blob, EncodeGeometryBlob(f.erwartet), f.name);
    }
}

// ---- the valid bit ----

TEST(BlobWriterSQLTest, ValidBitOnlyForWhatGeosFindsValid) {
    struct Fall {
        const char* name;
        BlobGeometry blob;
        int32_t geomType;
        int32_t version;
        bool gueltig;
    };
    const Fall faelle[] = {
        {"square", T::Flaeche({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}),
         GDOGeometryType::Areal, 1, true},
        {"bow tie", T::Flaeche({{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 0}}),
         GDOGeometryType::Areal, 1, false},
        {"hole outside its ring",
         T::Umring(T::Flaeche({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}),
                   {T::Flaeche({{5, 5, 0}, {5, 6, 0}, {6, 5, 0}, {5, 5, 0}})}),
         GDOGeometryType::Areal, 1, false},
        {"overlapping multipolygon",
         T::Sammlung({T::Flaeche({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}),
                      T::Flaeche({{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}, {2, 2, 0}})}),
         GDOGeometryType::Areal, 1, false},
        {"line", T::Linienzug({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), GDOGeometryType::Linear, 1, true},
        {"line running back over itself", T::Linienzug({{0, 0, 0}, {3, 3, 0}, {2, 2, 0}}),
         GDOGeometryType::Linear, 1, false},
        {"curve", Kreisbogen({0, 0, 0}, {4, 0, 0}, -1.0, -2.0), GDOGeometryType::Linear, 2, false},
        {"multipoint", T::Sammlung({T::Pt(1, 2), T::Pt(3, 4)}), GDOGeometryType::Point, 1, true},
    };
    for (const Fall& f : faelle) {
        const std::string bytes = Schreibe(Writer(f.geomType, f.version), f.blob);
        // The size is checked first so that bytes[5] exists.
        ASSERT_GT(bytes.size(), 5u) << f.name;
        // Bit 0x04 of byte 5 is the valid flag. The bow tie, the stray hole, the overlapping areas
        // and the line running back over itself must not have it, and the curve case is expected
        // without it too.
        EXPECT_EQ((uint8_t(bytes[5]) & 0x04) != 0, f.gueltig) << f.name;
    }
}

// ---- side columns ----

TEST(BlobWriterSQLTest, SideColumnsBelongToTheValueJustWritten) {
    TBlobWriterSQL w = Writer(GDOGeometryType::AnySpatial);
    Zeile zeile;
    Schreibe(w, zeile, BlobGeometry{OrientedPointBody{{3, 4, 0}, {0, 1, 0}}});
    // An orientation of (0, 1, 0) is written as ORIENT 90, and XMAX is the point's x of 3.
    EXPECT_NEAR(zeile.F("ORIENT").AsFloat(), 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(zeile.F("XMAX").AsFloat(), 3.0);

    // A polygon afterwards keeps no orientation of the point before it.
    Schreibe(w, zeile, T::Flaeche({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}));
    EXPECT_TRUE(zeile.F("ORIENT").IsNull());
    // For the 4 × 4 square, AREA is 16, LEN is 0, and the box runs from 0 to 4.
    EXPECT_DOUBLE_EQ(zeile.F("AREA").AsFloat(), 16.0);
    EXPECT_DOUBLE_EQ(zeile.F("LEN").AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(zeile.F("XMIN").AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(zeile.F("YMAX").AsFloat(), 4.0);

    // A text writer fills the same row.
    TBlobWriterSQL t = Writer(GDOGeometryType::GraphicsText);
    TextPointBody text;
    text.Ursprung = {1, 1, 0};
    text.Drehung = 45;
    text.Format = {1, 2, 2, 4};
    text.TextBytes = std::string("H\0i\0", 4);
    Schreibe(t, zeile, BlobGeometry{text});
    EXPECT_EQ(zeile.F("TXT").AsString(), "Hi");
    EXPECT_DOUBLE_EQ(zeile.F("ROT").AsFloat(), 45.0);
    // FMT packs the four format bytes with the first in the low byte: {1, 2, 2, 4} gives
    // 0x04020201.
    EXPECT_EQ(zeile.F("FMT").AsInteger(), 0x04020201);
    // ORIENT is cleared, so no orientation from an earlier value stays in the row.
    EXPECT_TRUE(zeile.F("ORIENT").IsNull());

    // Null clears the geometry and every named side column.
    w.Write(zeile.F("GEOMETRY"), ole::Variant::Null());
    for (const char* n :
         {"GEOMETRY", "AREA", "LEN", "XMIN", "YMIN", "XMAX", "YMAX", "ORIENT", "ROT", "TXT", "FMT"})
        EXPECT_TRUE(zeile.F(n).IsNull()) << n;
}

TEST(BlobWriterSQLTest, EmptyValueIsTheEmptyShapeOfTheColumn) {
    // The last byte of the empty shape depends on the column type: 1 for Point and GraphicsText, 2
    // for Linear, 3 for Areal and Coverage, 7 for AnySpatial.
    const std::pair<int32_t, uint8_t> faelle[] = {
        {GDOGeometryType::Point, 1}, {GDOGeometryType::GraphicsText, 1}, {GDOGeometryType::Linear, 2},
        {GDOGeometryType::Areal, 3}, {GDOGeometryType::Coverage, 3},     {GDOGeometryType::AnySpatial, 7}};
    for (const auto& [geomType, shape] : faelle) {
        Zeile zeile;
        TBlobWriterSQL w = Writer(geomType);
        const std::string bytes = Schreibe(w, zeile, T::Sammlung({}));
        std::string erwartet = FromHex("00000000 01 04 00000000 00000000 01000000 FFFFFFFF FFFFFFFF");
        erwartet.push_back(char(shape));
        EXPECT_EQ(Hex(bytes), Hex(erwartet)) << geomType;
        // An empty value has no box, so XMIN stays null, while AREA is written as 0.
        EXPECT_TRUE(zeile.F("XMIN").IsNull());
        EXPECT_DOUBLE_EQ(zeile.F("AREA").AsFloat(), 0.0);
    }
}

TEST(BlobWriterSQLTest, RefusedValues) {
    TextPointBody text;
    text.Format = {0, 0, 1, 0};
    text.TextBytes = "x";
    // Cutting a valid line blob to 30 bytes leaves the reader short of data.
    const std::string abgeschnitten = EncodeGeometryBlob(T::Linienzug({{0, 0, 0}, {1, 1, 0}})).substr(0, 30);
    struct Fall {
        const char* name;
        ole::Variant wert;
        int32_t geomType;
        std::string meldung;
    };
    // Each case must throw Exception with exactly the named message. A write that returns normally
    // fails the case through ADD_FAILURE.
    const Fall faelle[] = {
        {"two texts", Var(T::Sammlung({BlobGeometry{text}, BlobGeometry{text}})),
         GDOGeometryType::GraphicsText, kTextCollectionNichtUnterstuetzt},
        {"point into an area column", Var(T::Pt(1, 1)), GDOGeometryType::Areal, cGeometriePasstNicht},
        {"mixed into a point column", Var(T::Linienzug({{0, 0, 0}, {1, 1, 0}})), GDOGeometryType::Point,
         cGeometriePasstNicht},
        {"unknown column type", Var(T::Pt(1, 1)), 6, cGeomTypUnbekannt},
        {"truncated blob", ole::Variant::FromBytes(abgeschnitten.data(), abgeschnitten.size()),
         GDOGeometryType::Linear, kBlobUnvollstaendig},
        {"not a byte array", ole::Variant::FromI4(5), GDOGeometryType::Point, cKeinByteArray},
    };
    for (const Fall& f : faelle) {
        Zeile zeile;
        TBlobWriterSQL w = Writer(f.geomType);
        try {
            w.Write(zeile.F("GEOMETRY"), f.wert);
            ADD_FAILURE() << f.name;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), f.meldung) << f.name;
        }
    }
}

// ---- rasters ----

class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of our own, made exclusively: a name known in advance could be taken
        // (or be a link) before the test gets to it.
        std::string vorlage = (std::filesystem::temp_directory_path() / "qz_rasterwriter_XXXXXX").string();
        ASSERT_NE(::mkdtemp(vorlage.data()), nullptr);
        ordner = vorlage;
        // The export folder exists and plan.tif has content, so only the first raster test names
        // an existing image.
        std::filesystem::create_directories(ordner / "Export_Ostrel" / "Plaene");
        std::ofstream(ordner / "plan.tif") << "image";
    }
    void TearDown() override { std::filesystem::remove_all(ordner); }

    static BlobGeometry Raster(const std::string& datei) {
        RasterBody r;
        // The matrix scales by 0.5 and shifts by 100 and 200. The world file read back must hold
        // these at entries 0, 3 and 7.
        r.Matrix = {0.5, 0, 0, 100, 0, 0.5, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1};
        // The corners make a 10 × 10 square, which is why AREA is checked as 100.
        r.Ecken = {XYZ{100, 200, 0}, XYZ{110, 200, 0}, XYZ{110, 210, 0}, XYZ{100, 210, 0}};
        // The name is widened character by character, which is enough for the plain paths used
        // here.
        r.Dateiname = std::u16string(datei.begin(), datei.end());
        return {r};
    }

    TBlobWriterSQL RasterWriter() {
        TBlobWriterSQL w = Writer(GDOGeometryType::Coverage);
        w.Spalte.GDO_Raster = "RASTER";
        w.Spalte.GDO_Raster_File = "RFILE";
        // World file and export are both switched on, so every raster write may produce a .tfw
        // file and a link.
        w.DoWorldFile = true;
        w.DoExportOstrel = true;
        return w;
    }

    std::filesystem::path ordner;
};

TEST_F(RasterTest, WorldFileShortcutAndColumnsForAnImageThatExists) {
    const std::string bild = (ordner / "plan.tif").string();
    TBlobWriterSQL w = RasterWriter();
    // The stored file name has the _S prefix replaced by _D, so ordner/plan.tif becomes
    // //server/plaene/plan.tif.
    w.ChangeImagePath_S = ordner.string();
    w.ChangeImagePath_D = "//server/plaene";
    Zeile zeile;
    const BlobGeometry raster = Raster(bild);
    Schreibe(w, zeile, raster);

    double matrix[16];
    LeseWorldFile((ordner / "plan.tfw").string(), matrix);
    EXPECT_DOUBLE_EQ(matrix[0], 0.5);
    EXPECT_DOUBLE_EQ(matrix[3], 100.0);
    EXPECT_DOUBLE_EQ(matrix[7], 200.0);
    // The export is a symbolic link in Export_Ostrel/Plaene, not a copy of the image.
    EXPECT_TRUE(std::filesystem::is_symlink(ordner / "Export_Ostrel" / "Plaene" / "plan.tif"));
    EXPECT_EQ(zeile.F("RFILE").AsString(), "//server/plaene/plan.tif");
    EXPECT_EQ(zeile.F("RASTER").AsBytes(), EncodeGeometryBlob(raster));
    // REGISTRIERT is set to -1 when the world file has been written.
    EXPECT_EQ(zeile.F("REGISTRIERT").AsInteger(), -1);
    EXPECT_DOUBLE_EQ(zeile.F("AREA").AsFloat(), 100.0);
}

TEST_F(RasterTest, NamesOutsideAnExistingImageWriteNoFile) {
    // A missing image, a path that steps back with "..", and a relative name each produce no world
    // file and no link.
    const std::string faelle[] = {
        (ordner / "fehlt.tif").string(),                         // no such image
        (ordner / "Export_Ostrel" / ".." / "plan.tif").string(), // a step back
        "plan.tif",                                              // relative
    };
    for (const std::string& datei : faelle) {
        TBlobWriterSQL w = RasterWriter();
        Zeile zeile;
        Schreibe(w, zeile, Raster(datei));
        // No replacement prefix is set here, so RFILE keeps the name exactly as given.
        EXPECT_EQ(zeile.F("RFILE").AsString(), datei);
        EXPECT_FALSE(std::filesystem::exists(ordner / "fehlt.tfw")) << datei;
        EXPECT_FALSE(std::filesystem::exists(ordner / "plan.tfw")) << datei;
        EXPECT_TRUE(std::filesystem::is_empty(ordner / "Export_Ostrel" / "Plaene")) << datei;
    }
}

} // namespace
} // namespace qz
