// The GeoPackage geometry converter on its own: the header it writes for each kind of
// column, the headers it reads and refuses, empty values both ways, the side columns,
// which writer a value gets, and MULTI columns.
#include "GPTestHilfe.h"

#include "foundation/io/WKBLoaderStruktur.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/ole/values/Variant.h"
#include "tests/support/BlobValues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace qz {
namespace {

using test::Flaeche;
using test::GPZeile;
using test::Hex;
using test::Linienzug;
using test::Pt;
using test::Sammlung;

// Rings as the stores keep them and the blob builders give them back: exterior rings
// clockwise, holes counter-clockwise.
const BlobGeometry kQuadrat = Flaeche({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}, {0, 0, 0}});
// A triangular hole inside kQuadrat, given counter-clockwise as the rule above asks; it only
// serves as the hole of the area with a hole in the round-trip test.
const BlobGeometry kLoch = Flaeche({{1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {1, 1, 0}});

// Builds a converter for a column of the given GDO type, with Z and M as asked and SRID 4326,
// which every written header here carries as the little-endian bytes E6 10 00 00 (0x10E6 = 4326).
TGPGeometry Konverter(int32_t geomType, bool z = false, bool m = false) {
    TGPGeometry g;
    g.Spalte.GeomType = geomType;
    g.Spalte.WriteZ = z;
    g.Spalte.WriteM = m;
    g.Spalte.SRID = 4326;
    test::SetzeSpalten(g);
    return g;
}

// Reads a little-endian double: the loop runs i from 7 down to 0, so byte pos+7 ends up as the top
// byte. For example, the bytes 00 00 00 00 00 00 F0 3F give the bits 0x3FF0000000000000, which is
// 1.0.
double LiesDouble(std::string_view b, std::size_t pos) {
    uint64_t bits = 0;
    for (std::size_t i = 8; i-- > 0;) bits = bits << 8 | uint8_t(b[pos + i]);
    return std::bit_cast<double>(bits);
}

// The same for a little-endian 32-bit word: for example, the bytes E6 10 00 00 give 0x10E6, which
// is 4326.
uint32_t LiesWort(std::string_view b, std::size_t pos) {
    uint32_t w = 0;
    for (std::size_t i = 4; i-- > 0;) w = w << 8 | uint8_t(b[pos + i]);
    return w;
}

// The row is optional; where given, reading takes text, format and orientation from its side
// columns.
std::string Blob(TGPGeometry& g, std::string_view gespeichert, const dac::DataSet* zeile = nullptr) {
    return g.GPZuBlob(gespeichert, zeile);
}

// Flags byte: bit 0 is the byte order (1 for little-endian), bits 1 to 3 are the envelope code,
// and bit 4 marks an empty value. 0x03 is code 1 (XY, four doubles), 0x05 is code 2 (XYZ, six) and
// 0x07 is code 3 (XYM, six). The WKB types 2, 1002, 2002 and 3002 are ISO LineString plain, with
// Z, with M and with ZM.
TEST(GPGeometryTest, HeaderAndEnvelopeFollowTheColumn) {
    struct Fall {
        bool z, m;
        uint8_t flags;
        std::vector<double> envelope;
        uint32_t wkbTyp;
    };
    // Vertices (0 0 1), (10 -5 2), (5 20 3); a blob carries no M, so every M is 0. With Z
    // and M the envelope holds the Z range, as GDAL writes it (its validator reads the XYZM
    // code's top bit as the empty flag).
    const Fall faelle[] = {
        {false, false, 0x03, {0, 10, -5, 20}, 2},
        {true, false, 0x05, {0, 10, -5, 20, 1, 3}, 1002},
        {false, true, 0x07, {0, 10, -5, 20, 0, 0}, 2002},
        {true, true, 0x05, {0, 10, -5, 20, 1, 3}, 3002},
    };
    for (const Fall& f : faelle) {
        TGPGeometry g = Konverter(1, f.z, f.m);
        GPZeile zeile;
        const std::string gp =
            g.BlobZuGP(EncodeGeometryBlob(Linienzug({{0, 0, 1}, {10, -5, 2}, {5, 20, 3}})), &zeile.tabelle);
        // Keeps the byte-order and type reads below within the value: the header, the envelope and
        // five WKB bytes, for example 8+32+5 = 45 for an XY envelope.
        ASSERT_GT(gp.size(), 8 + 8 * f.envelope.size() + 5);
        // 47 50 is "GP" and 00 is version 0; only the fourth byte, the flags, differs from case to
        // case.
        EXPECT_EQ(Hex(gp.substr(0, 4)), "475000" + Hex(std::string(1, char(f.flags))));
        EXPECT_EQ(LiesWort(gp, 4), 4326u);
        for (std::size_t i = 0; i < f.envelope.size(); ++i)
            EXPECT_EQ(LiesDouble(gp, 8 + 8 * i), f.envelope[i]) << i;
        // The WKB starts right after the envelope, for example at 8+48 = 56 for six doubles.
        const std::size_t wkb = 8 + 8 * f.envelope.size();
        EXPECT_EQ(uint8_t(gp[wkb]), 1);
        EXPECT_EQ(LiesWort(gp, wkb + 1), f.wkbTyp);
        // The side columns hold the XY extent whatever the envelope's width.
        EXPECT_EQ(zeile.F("xmin").AsFloat(), 0.0);
        EXPECT_EQ(zeile.F("ymin").AsFloat(), -5.0);
        EXPECT_EQ(zeile.F("xmax").AsFloat(), 10.0);
        EXPECT_EQ(zeile.F("ymax").AsFloat(), 20.0);
    }
}

// Each form holds POINT(1 2). The flags are 0x01 (no envelope), 0x03 (XY), 0x09 (code 4, XYZM, 64
// bytes) and 0x02 (big-endian, XY); the last also has its SRID and WKB in big-endian order.
TEST(GPGeometryTest, ReadsEveryHeaderFormAlike) {
    const std::string wkbLE = std::string("\x01\x01\x00\x00\x00", 5) +
                              std::string("\0\0\0\0\0\0\xF0\x3F", 8) + std::string("\0\0\0\0\0\0\x00\x40", 8);
    const std::string wkbBE = std::string("\x00\x00\x00\x00\x01", 5) +
                              std::string("\x3F\xF0\0\0\0\0\0\0", 8) + std::string("\x40\x00\0\0\0\0\0\0", 8);
    const std::string srs = std::string("\xE6\x10\0\0", 4);
    const std::string env4(32, '\0');
    struct Fall {
        const char* name;
        std::string wert;
    };
    const Fall faelle[] = {
        {"no envelope", std::string("GP\0\x01", 4) + srs + wkbLE},
        {"XY envelope", std::string("GP\0\x03", 4) + srs + env4 + wkbLE},
        {"XYZM envelope", std::string("GP\0\x09", 4) + srs + std::string(64, '\0') + wkbLE},
        {"big-endian header and WKB",
         std::string("GP\0\x02", 4) + std::string("\0\0\x10\xE6", 4) + env4 + wkbBE},
    };
    for (const Fall& f : faelle) {
        TGPGeometry g = Konverter(10);
        // Without an orientation column the point is expected back as a plain point blob.
        g.Spalte.GDO_Orientation.clear();
        EXPECT_EQ(Hex(Blob(g, f.wert)), Hex(EncodeGeometryBlob(Pt(1, 2)))) << f.name;
    }
}

// Bad magic, version or envelope code give cKeineGPGeometrie; lengths that run past the value give
// cWKBUnvollstaendig. 0x0B is envelope code 5, beyond the defined 0 to 4. An XY envelope needs 32
// bytes but gets 20. The WKB is cut to 12 of its 21 bytes. The last LineString claims 0xFFFF =
// 65535 points and has none.
TEST(GPGeometryTest, RefusesWhatIsNoGeoPackageGeometry) {
    const std::string wkb = std::string("\x01\x01\x00\x00\x00", 5) + std::string(16, '\0');
    struct Fall {
        const char* name;
        std::string wert;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"other magic", std::string("XP\0\x01\0\0\0\0", 8) + wkb, cKeineGPGeometrie},
        {"other version", std::string("GP\x01\x01\0\0\0\0", 8) + wkb, cKeineGPGeometrie},
        {"undefined envelope code", std::string("GP\0\x0B\0\0\0\0", 8) + std::string(64, '\0') + wkb,
         cKeineGPGeometrie},
        {"too short for its header", std::string("GP\0", 3), cWKBUnvollstaendig},
        {"too short for its envelope", std::string("GP\0\x03\0\0\0\0", 8) + std::string(20, '\0'),
         cWKBUnvollstaendig},
        {"truncated WKB", std::string("GP\0\x01\0\0\0\0", 8) + wkb.substr(0, 12), cWKBUnvollstaendig},
        {"count beyond the value",
         std::string("GP\0\x01\0\0\0\0", 8) + std::string("\x01\x02\0\0\0\xFF\xFF\0\0", 9),
         cWKBUnvollstaendig},
    };
    for (const Fall& f : faelle) {
        TGPGeometry g = Konverter(3);
        try {
            Blob(g, f.wert);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << f.name;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), f.meldung) << f.name;
        }
    }
}

TEST(GPGeometryTest, EmptyAndNullBothWays) {
    // Written: the empty flag, no envelope, and the empty WKB of the value's kind where the
    // column holds it, else of the column's (of its GDO type where no declaration names it).
    struct Fall {
        int32_t geomType;
        BlobGeometry leer;
        std::string wkb;
        BlobGeometry gelesen; // read back
    };
    const double nan = std::nan("");
    std::string punktLeer("\x01\x01\x00\x00\x00", 5);
    // X and Y both NaN, appended in the host's byte order.
    for (int i = 0; i < 2; ++i) punktLeer.append(reinterpret_cast<const char*>(&nan), 8);
    // Count 0 for the line's points, the polygon's rings and the collection's members.
    const std::string linieLeer("\x01\x02\0\0\0\0\0\0\0", 9), flaecheLeer("\x01\x03\0\0\0\0\0\0\0", 9),
        sammlungLeer("\x01\x07\0\0\0\0\0\0\0", 9);
    const Fall faelle[] = {
        {10, Sammlung({}), punktLeer, Sammlung({})},  {1, Sammlung({}), linieLeer, Linienzug({})},
        {2, Sammlung({}), flaecheLeer, Flaeche({})},  {3, Sammlung({}), sammlungLeer, Sammlung({})},
        {3, Linienzug({}), linieLeer, Linienzug({})}, {3, Flaeche({}), flaecheLeer, Flaeche({})},
        {10, Linienzug({}), punktLeer, Sammlung({})}, {1, Flaeche({}), linieLeer, Linienzug({})},
    };
    for (const Fall& f : faelle) {
        TGPGeometry g = Konverter(f.geomType);
        GPZeile zeile;
        // Set beforehand, so that the IsNull check below shows the write cleared it.
        zeile.F("xmin").SetAsFloat(7);
        const std::string gp = g.BlobZuGP(EncodeGeometryBlob(f.leer), &zeile.tabelle);
        // 0x11 is little-endian, envelope code 0 and the empty bit; an empty value gets no
        // envelope.
        EXPECT_EQ(Hex(gp), Hex(std::string("GP\0\x11\xE6\x10\0\0", 8) + f.wkb)) << f.geomType;
        EXPECT_TRUE(zeile.F("xmin").IsNull());
        // Read back: the empty geometry of its kind, and in particular no point at NaN.
        EXPECT_EQ(Hex(Blob(g, gp)), Hex(EncodeGeometryBlob(f.gelesen))) << f.geomType;
    }
    // An empty point written by another program with NaN and the flag, or NaN alone: a blob
    // holds no empty point.
    TGPGeometry g = Konverter(3);
    const std::string keinPunkt = Hex(EncodeGeometryBlob(Sammlung({})));
    // With the empty flag, and without it (0x01), a NaN point reads as the empty collection.
    EXPECT_EQ(Hex(Blob(g, std::string("GP\0\x11\0\0\0\0", 8) + punktLeer)), keinPunkt);
    EXPECT_EQ(Hex(Blob(g, std::string("GP\0\x01\0\0\0\0", 8) + punktLeer)), keinPunkt);
    // A NULL field gives VT_EMPTY; Null written gives no bytes and clears the side columns.
    GPZeile zeile;
    // A NULL field in the geometry column gives an empty variant.
    EXPECT_TRUE(g.GPFieldToGMVariant(zeile.F("geom")).IsEmpty());
    zeile.F("xmax").SetAsFloat(3);
    zeile.F("orient").SetAsFloat(45);
    EXPECT_EQ(g.GMVariantToGPField(ole::Variant::Null(), zeile.tabelle), "");
    EXPECT_TRUE(zeile.F("xmax").IsNull());
    EXPECT_TRUE(zeile.F("orient").IsNull());
}

TEST(GPGeometryTest, TextAndOrientationTravelInSideColumns) {
    TextPointBody text;
    text.Ursprung = {3, 4, 0};
    text.Drehung = 30;
    // Packed into the format column with the first byte lowest, as 0x04020201.
    text.Format = {1, 2, 2, 4};
    // UTF-16LE bytes; the text column holds them as "Hi".
    text.TextBytes = std::string("H\0i\0", 4);
    TGPGeometry t = Konverter(5);
    GPZeile zeile;
    const std::string gp = t.BlobZuGP(EncodeGeometryBlob({text}), &zeile.tabelle);
    EXPECT_EQ(uint8_t(gp[3]), 0x03);
    // After the 8-byte header, the 32-byte XY envelope and the byte-order byte.
    EXPECT_EQ(LiesWort(gp, 8 + 32 + 1), 1u); // a WKB Point
    EXPECT_EQ(zeile.F("txt").AsString(), "Hi");
    EXPECT_EQ(zeile.F("rot").AsFloat(), 30.0);
    // With the side columns given, the text point comes back byte for byte.
    EXPECT_EQ(zeile.F("fmt").AsInteger(), 0x04020201);
    EXPECT_EQ(Hex(Blob(t, gp, &zeile.tabelle)), Hex(EncodeGeometryBlob({text})));

    // Without a format column the text is read with the format bytes 0, 0, 2, 0.
    t.Spalte.GDO_Text_Format.clear();
    const BlobGeometry gelesen = DecodeGeometryBlob(Blob(t, gp, &zeile.tabelle));
    const auto& body = std::get<TextPointBody>(gelesen.Body);
    // The default format used when the column is gone.
    EXPECT_EQ(body.Format, (std::array<uint8_t, 4>{0, 0, 2, 0}));
    EXPECT_EQ(body.TextBytes, std::string("H\0i\0", 4));

    TGPGeometry o = Konverter(10);
    const BlobGeometry orientiert{OrientedPointBody{{5, 6, 7}, {0, 1, 0}}};
    GPZeile z2;
    const std::string gp2 = o.BlobZuGP(EncodeGeometryBlob(orientiert), &z2.tabelle);
    // The direction (0, 1) is stored as an angle of 90 degrees and read back as a unit vector; the
    // conversion through angles leaves rounding, hence the NEAR checks.
    EXPECT_NEAR(z2.F("orient").AsFloat(), 90.0, 1e-12);
    const BlobGeometry zurueck = DecodeGeometryBlob(Blob(o, gp2, &z2.tabelle));
    const auto& op = std::get<OrientedPointBody>(zurueck.Body);
    EXPECT_EQ(op.Ort.X, 5.0);
    EXPECT_EQ(op.Ort.Y, 6.0);
    EXPECT_NEAR(op.Orientierung.X, 0.0, 1e-12);
    EXPECT_NEAR(op.Orientierung.Y, 1.0, 1e-12);

    // An area written after them keeps neither orientation nor text.
    TGPGeometry a = Konverter(3);
    // Reuses zeile, whose txt, rot and fmt still hold the text point's values.
    a.BlobZuGP(EncodeGeometryBlob(orientiert), &zeile.tabelle);
    EXPECT_NEAR(zeile.F("orient").AsFloat(), 90.0, 1e-12);
    // Writing a value that uses no side column clears all four, so no stale text or angle stays
    // with the area.
    a.BlobZuGP(EncodeGeometryBlob(kQuadrat), &zeile.tabelle);
    for (const char* n : {"orient", "txt", "rot", "fmt"}) EXPECT_TRUE(zeile.F(n).IsNull()) << n;
}

// The expected WKB types: 1 Point, 3 Polygon, 4 MultiPoint, 5 MultiLineString, 6 MultiPolygon, 7
// GeometryCollection. A MULTI type name makes a single value a one-member MULTI; the mixed-case
// "MultiLineString" selects it too.
TEST(GPGeometryTest, WriterFollowsTheColumnAndTheValue) {
    struct Fall {
        const char* name;
        int32_t geomType;
        std::string typName;
        BlobGeometry blob;
        uint32_t wkbTyp; // 0: refused with meldung
        const char* meldung;
    };
    const Fall faelle[] = {
        {"any spatial holding polylines", 3, "GEOMETRY",
         Sammlung({Linienzug({{0, 0, 0}, {1, 1, 0}}), Linienzug({{2, 2, 0}, {3, 3, 0}})}), 5, nullptr},
        {"any spatial holding one area", 3, "GEOMETRY", kQuadrat, 3, nullptr},
        {"points and lines mixed", 3, "GEOMETRY", Sammlung({Pt(1, 1), Linienzug({{0, 0, 0}, {1, 1, 0}})}), 7,
         nullptr},
        {"area into a line column", 1, "LINESTRING", kQuadrat, 0, cGeometriePasstNicht},
        {"point into an area column", 2, "POLYGON", Pt(1, 1), 0, cGeometriePasstNicht},
        // A line column would keep the line and lose the area without a word.
        {"line and area into a line column", 1, "LINESTRING",
         Sammlung({Linienzug({{0, 0, 0}, {1, 1, 0}}), kQuadrat}), 0, cGeometriePasstNicht},
        {"text point and line into a text column", 5, "POINT",
         Sammlung({Pt(1, 1), Linienzug({{0, 0, 0}, {1, 1, 0}})}), 0, cGeometriePasstNicht},
        {"column kind no writer serves", 7, "GEOMETRY", Pt(1, 1), 0, cGeomTypUnbekannt},
        {"raster column", 4, "POLYGON", kQuadrat, 0, cRasterNichtUnterstuetzt},
        {"single area into MULTIPOLYGON", 2, "MULTIPOLYGON", kQuadrat, 6, nullptr},
        {"single line into MultiLineString", 1, "MultiLineString", Linienzug({{0, 0, 0}, {1, 1, 0}}), 5,
         nullptr},
        {"single point into MULTIPOINT", 10, "MULTIPOINT", Pt(1, 1), 4, nullptr},
        {"single point into POINT", 10, "POINT", Pt(1, 1), 1, nullptr},
    };
    for (const Fall& f : faelle) {
        TGPGeometry g = Konverter(f.geomType);
        g.GeometryTypeName = f.typName;
        try {
            const std::string gp = g.BlobZuGP(EncodeGeometryBlob(f.blob), nullptr);
            // The offset assumes the XY envelope that these columns write.
            EXPECT_EQ(LiesWort(gp, 8 + 32 + 1), f.wkbTyp) << f.name;
        } catch (const Exception& e) {
            // A throw is only expected where wkbTyp is 0; the message is checked where one is
            // given.
            EXPECT_EQ(f.wkbTyp, 0u) << f.name << ": " << e.what();
            if (f.meldung) {
                EXPECT_STREQ(e.what(), f.meldung) << f.name;
            }
        }
    }
}

// The WKB writer's group operations begin with ResetBuf. A GeoPackage writer has its header
// in the buffer by then; a reset through the WKB writer leaves it there, while every
// WriteGeometry still starts from an empty buffer.
TEST(GPGeometryTest, GroupWritersKeepTheHeader) {
    struct Fall {
        const char* name;
        std::unique_ptr<TStrukturToGP> writer;
        BlobGeometry blob;
        // A pointer to the group operation, called through the WKB base, as the comment above
        // describes.
        void (TStrukturToWKB::*gruppe)(int32_t);
    };
    Fall faelle[] = {
        {"point", std::make_unique<TStrukturToGPPoint>(), Pt(1, 2), &TStrukturToWKB::WritePunktGeometrie},
        {"polyline", std::make_unique<TStrukturToGPPolyline>(), Linienzug({{0, 0, 0}, {1, 1, 0}}),
         &TStrukturToWKB::WritePolylineGeometrie},
        {"area", std::make_unique<TStrukturToGPPolygon>(), kQuadrat, &TStrukturToWKB::WritePolyGeometrie},
    };
    for (Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TGeometrieSpeicher s;
        TBlobLoaderStruktur loader;
        loader.Attach(s);
        loader.SetCanLine(true);
        // Only the shown arguments go to the loader; the blobs here hold no arcs.
        loader.SetToleranzBogen(0.001);
        loader.LoadPGeomBuffer(EncodeGeometryBlob(f.blob), 0, 1);
        TStrukturToGP& w = *f.writer;
        w.Attach(s);
        w.SetSRID(4326);
        // The first complete value, which begins with the header.
        w.WriteGeometry(1);
        const std::string erst = w.GetBufAsString();
        ASSERT_EQ(erst.substr(0, 2), "GP");

        // Calling ResetBuf through the base reference leaves the header in the buffer, as the next
        // check expects.
        TStrukturToWKB& wkb = w;
        wkb.ResetBuf();
        EXPECT_EQ(Hex(w.GetBufAsString()), Hex(erst));
        (wkb.*f.gruppe)(1);
        // The group write only appends; the first value's bytes remain its prefix.
        EXPECT_EQ(Hex(w.GetBufAsString().substr(0, erst.size())), Hex(erst));

        // A fresh WriteGeometry starts from an empty buffer, so it yields exactly the first value
        // again.
        w.WriteGeometry(1);
        EXPECT_EQ(Hex(w.GetBufAsString()), Hex(erst));
    }
}

// The fuzz target starts from these inputs: a byte choosing the column (kind, Z, M), then a
// stored geometry that the converter reads.
TEST(GPGeometryTest, FuzzSeedsAreReadableValues) {
    const std::filesystem::path ordner =
        std::filesystem::path(QZ_SOURCE_DIR) / "fuzz/gpgeometry/corpus/gpgeometry_fuzz";
    ASSERT_TRUE(std::filesystem::is_directory(ordner));
    namespace T = GDOGeometryType;
    // The first byte modulo 5 indexes this list; bit 0x10 asks for Z and bit 0x20 for M. For
    // example, 0x31 gives 49 % 5 = 4, so Point with Z and M.
    const int32_t typen[] = {T::Linear, T::Areal, T::AnySpatial, T::GraphicsText, T::Point};
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner)) {
        SCOPED_TRACE(eintrag.path().filename().string());
        std::ifstream datei(eintrag.path(), std::ios::binary);
        const std::string eingabe{std::istreambuf_iterator<char>(datei), {}};
        ASSERT_FALSE(eingabe.empty());
        const auto schalter = static_cast<uint8_t>(eingabe[0]);
        // Every seed must be read without an exception, whatever the column.
        TGPGeometry g = Konverter(typen[schalter % 5], schalter & 0x10, schalter & 0x20);
        EXPECT_NO_THROW(Blob(g, std::string_view(eingabe).substr(1)));
    }
}

TEST(GPGeometryTest, BlobsSurviveAWriteAndARead) {
    // kLoch as the hole of kQuadrat.
    const BlobGeometry flaecheMitLoch{BoundaryBody{{kQuadrat}, {kLoch}}};
    struct Fall {
        const char* name;
        int32_t geomType;
        BlobGeometry blob;
    };
    const Fall faelle[] = {
        {"point with Z", 10, Pt(1, 2, 3)},
        {"points", 10, Sammlung({Pt(1, 2, 3), Pt(4, 5, 6)})},
        {"polyline", 1, Linienzug({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}})},
        {"polylines", 1, Sammlung({Linienzug({{0, 0, 0}, {1, 1, 0}}), Linienzug({{2, 2, 0}, {3, 3, 0}})})},
        {"area with a hole", 2, flaecheMitLoch},
        {"areas", 2, Sammlung({flaecheMitLoch, Flaeche({{5, 0, 0}, {6, 1, 0}, {6, 0, 0}, {5, 0, 0}})})},
        {"any spatial area", 3, flaecheMitLoch},
    };
    for (const Fall& f : faelle) {
        // Z and M are written, but a blob carries no M, so only X, Y and Z must come back.
        TGPGeometry g = Konverter(f.geomType, true, true);
        // Without the orientation column, points return as plain points.
        g.Spalte.GDO_Orientation.clear();
        const std::string gp = g.BlobZuGP(EncodeGeometryBlob(f.blob), nullptr);
        EXPECT_EQ(Hex(Blob(g, gp)), Hex(EncodeGeometryBlob(f.blob))) << f.name;
    }
}

} // namespace
} // namespace qz
