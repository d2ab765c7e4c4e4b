// SQL Server geometry values read into GeoMedia blobs: the published layouts written out
// byte by byte, the shape kinds, arcs and composite curves, text and oriented points, the
// type probe, and values that are truncated or whose counts lie.
#include "backends/sqlserver/geometry/SQLtoBlob.h"
#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/stores/PunktArray.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"
#include "tests/backends/sqlserver/geometry/SqlWert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace qz {
namespace {

using test::Figur;
using test::FromHex;
using test::Hex;
using test::Shape;
using test::SqlWert;
namespace T = test;

// Taking the reader from the caller lets a test read a value and then query SRID or GeomType from
// the same reader.
std::string Lies(TSQLtoBlob& leser, std::string_view wert) {
    return test::SqlZuBlob(leser, wert);
}

// Overload that uses a fresh reader, for checks that only need the blob.
std::string Lies(std::string_view wert) {
    TSQLtoBlob leser;
    return Lies(leser, wert);
}

// Both sides of each comparison are turned into hex, so a mismatch prints readable bytes.
std::string Blob(const BlobGeometry& g) {
    return Hex(EncodeGeometryBlob(g));
}

// Passes only if reading throws ESQLGeometry with exactly this message. Any other exception type
// propagates and fails the test, and a read that does not throw is reported with the value's hex.
void ErwarteFehler(std::string_view wert, const char* meldung) {
    try {
        Lies(wert);
        ADD_FAILURE() << "no error for " << Hex(wert);
    } catch (const ESQLGeometry& e) {
        EXPECT_STREQ(e.what(), meldung) << Hex(wert);
    }
}

// ---- the published layouts, byte by byte ----

TEST(SQLtoBlobTest, EmptyPointGivesNothingButItsSrid) {
    TSQLtoBlob leser;
    const std::string blob =
        Lies(leser, FromHex("E6100000 01 04 00000000 00000000 01000000 FFFFFFFF FFFFFFFF 01"));
    // An empty point writes no bytes, yet the reader still records the SRID and the same type code
    // 7 that the collection tests below report.
    EXPECT_TRUE(blob.empty());
    EXPECT_EQ(leser.SRID(), 4326);
    EXPECT_EQ(leser.GeomType(), 7);
}

TEST(SQLtoBlobTest, PointWithSrid4326) {
    TSQLtoBlob leser;
    const std::string blob = Lies(leser, FromHex("E6100000 01 0C 0000000000001440 0000000000002440"));
    // The expected blob is a 16-byte header followed by X, Y and a zero Z, 8 bytes each. The
    // input's X and Y bytes appear unchanged.
    EXPECT_EQ(Hex(blob), "C0FFD20FBC8CCF11ABDE08003601B769"
                         "0000000000001440"
                         "0000000000002440"
                         "0000000000000000");
    EXPECT_EQ(leser.SRID(), 4326);
    EXPECT_EQ(leser.GeomType(), 4);
}

TEST(SQLtoBlobTest, LineStringWithZ) {
    TSQLtoBlob leser;
    const std::string wert = FromHex("00000000 01 05 03000000"
                                     "0000000000000000 000000000000F03F"                  // (0 1)
                                     "0000000000000840 0000000000000040"                  // (3 2)
                                     "0000000000001040 0000000000001440"                  // (4 5)
                                     "000000000000F03F 0000000000000040 0000000000000840" // Z 1 2 3
                                     "01000000 01 00000000"
                                     "01000000 FFFFFFFF 00000000 02");
    // The Z list follows all of the XY pairs, and the i-th Z belongs to the i-th point. That gives
    // (0 1 1), (3 2 2) and (4 5 3).
    EXPECT_EQ(Hex(Lies(leser, wert)), Blob(T::Linienzug({{0, 1, 1}, {3, 2, 2}, {4, 5, 3}})));
    // The extra 1000 goes with the presence of Z, as it does for the point cases with flag 0x0D
    // below.
    EXPECT_EQ(leser.GeomType(), 1005);
}

TEST(SQLtoBlobTest, CollectionOfPointLineAndPolygonWithHole) {
    const std::string wert = FromHex("00000000 01 04 0C000000"
                                     "0000000000001040 0000000000000000" // point (4 0)
                                     "0000000000001040 0000000000000040" // line (4 2)
                                     "0000000000001440 0000000000000840" //      (5 3)
                                     "0000000000000000 0000000000000000" // ring (0 0)
                                     "0000000000000840 0000000000000000" //      (3 0)
                                     "0000000000000840 0000000000000840" //      (3 3)
                                     "0000000000000000 0000000000000840" //      (0 3)
                                     "0000000000000000 0000000000000000" //      (0 0)
                                     "000000000000F03F 000000000000F03F" // hole (1 1)
                                     "000000000000F03F 0000000000000040" //      (1 2)
                                     "0000000000000040 000000000000F03F" //      (2 1)
                                     "000000000000F03F 000000000000F03F" //      (1 1)
                                     "04000000 01 00000000 01 01000000 02 03000000 00 08000000"
                                     "04000000 FFFFFFFF 00000000 07"
                                     "         00000000 00000000 01"
                                     "         00000000 01000000 02"
                                     "         00000000 02000000 03");
    // The members appear in shape order. The hole is attached to its own polygon rather than
    // becoming a separate member.
    const BlobGeometry erwartet = T::Sammlung({
        T::Pt(4, 0),
        T::Linienzug({{4, 2, 0}, {5, 3, 0}}),
        T::Umring(T::Flaeche({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}}),
                  {T::Flaeche({{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 1, 0}})}),
    });
    TSQLtoBlob leser;
    EXPECT_EQ(Hex(Lies(leser, wert)), Blob(erwartet));
    EXPECT_EQ(leser.GeomType(), 7);
}

TEST(SQLtoBlobTest, CurvePolygonOfVersion2) {
    // CURVEPOLYGON(COMPOUNDCURVE((0 0, 4 0), CIRCULARSTRING(4 0, 6 2, 4 4), (4 4, 0 4, 0 0)))
    const std::string wert = FromHex("00000000 02 04 06000000"
                                     "0000000000000000 0000000000000000"
                                     "0000000000001040 0000000000000000"
                                     "0000000000001840 0000000000000040"
                                     "0000000000001040 0000000000001040"
                                     "0000000000000000 0000000000001040"
                                     "0000000000000000 0000000000000000"
                                     "01000000 03 00000000"
                                     "01000000 FFFFFFFF 00000000 0A"
                                     "04000000 02 03 02 00");
    // From the stored points (4 0), (6 2) and (4 4) the arc's radius is 2. Only its end points,
    // the normal's Z (1.0) and a signed radius reach the blob; the middle point does not.
    const BlobGeometry erwartet = T::VerbundFlaeche({
        T::Linienzug({{0, 0, 0}, {4, 0, 0}}),
        T::Kreisbogen({4, 0, 0}, {4, 4, 0}, 1.0, -2.0), // counter-clockwise half circle
        T::Linienzug({{4, 4, 0}, {0, 4, 0}, {0, 0, 0}}),
    });
    TSQLtoBlob leser;
    EXPECT_EQ(Hex(Lies(leser, wert)), Blob(erwartet));
    EXPECT_EQ(leser.GeomType(), 6);
}

// ---- compact forms ----

TEST(SQLtoBlobTest, SinglePointTakesZElseMAsThirdCoordinate) {
    struct Fall {
        uint8_t eigenschaften;
        std::vector<double> werte;
        XYZ erwartet;
        int32_t geomType;
    };
    // The flag byte decides which values follow X and Y. With Z alone the third value is Z (3);
    // with M alone the M (5) becomes the third coordinate; with both, Z (3) is kept and M (5) is
    // dropped.
    const Fall faelle[] = {
        {0x0C, {1, 2}, {1, 2, 0}, 4},
        {0x0D, {1, 2, 3}, {1, 2, 3}, 1004},
        {0x0E, {1, 2, 5}, {1, 2, 5}, 2004},
        {0x0F, {1, 2, 3, 5}, {1, 2, 3}, 3004},
    };
    for (const Fall& f : faelle) {
        // A fresh reader for each case keeps the previous case's GeomType from being checked
        // again.
        TSQLtoBlob leser;
        EXPECT_EQ(Hex(Lies(leser, T::Kompaktform(f.eigenschaften, f.werte))),
                  Blob(T::Pt(f.erwartet.X, f.erwartet.Y, f.erwartet.Z)))
            << int(f.eigenschaften);
        EXPECT_EQ(leser.GeomType(), f.geomType);
    }
}

TEST(SQLtoBlobTest, SingleSegmentReadsItsZOrMListsBehindThePoints) {
    struct Fall {
        uint8_t eigenschaften;
        std::vector<double> werte;
        std::vector<XYZ> erwartet;
    };
    // A single segment stores both XY pairs first and then the Z or M pair. So 7 and 8 become the
    // third coordinates of the start and the end.
    const Fall faelle[] = {
        {0x14, {1, 2, 3, 4}, {{1, 2, 0}, {3, 4, 0}}},
        {0x15, {1, 2, 3, 4, 7, 8}, {{1, 2, 7}, {3, 4, 8}}},
        {0x16, {1, 2, 3, 4, 7, 8}, {{1, 2, 7}, {3, 4, 8}}},
        {0x17, {1, 2, 3, 4, 7, 8, 9, 10}, {{1, 2, 7}, {3, 4, 8}}},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Hex(Lies(T::Kompaktform(f.eigenschaften, f.werte))), Blob(T::Linienzug(f.erwartet)))
            << int(f.eigenschaften);
    }
}

// ---- polygons and collections ----

const std::vector<XYZ> kQuadrat{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
// kQuadrat is a closed 10 by 10 square and kLoch a closed triangle inside it. The Z of every point
// is 0.
const std::vector<XYZ> kLoch{{2, 2}, {2, 4}, {4, 4}, {2, 2}};

// Joins point lists, so that several figures can index into the one shared point array of a value.
std::vector<XYZ> Plus(std::vector<XYZ> a, const std::vector<XYZ>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SQLtoBlobTest, PolygonOfOneRingIsAPolygonGeometry) {
    // One figure starting at point 0 and one shape with no parent. With no hole, the expected
    // result is a bare Flaeche rather than an Umring.
    SqlWert w{.punkte = kQuadrat, .figuren = {{2, 0}}, .shapes = {{-1, 0, 3}}};
    TSQLtoBlob leser;
    EXPECT_EQ(Hex(Lies(leser, w.Bytes())), Blob(T::Flaeche(kQuadrat)));
    EXPECT_EQ(leser.GeomType(), 6);
}

TEST(SQLtoBlobTest, Version1FindsTheExteriorByItsAttribute) {
    // The hole is stored first; the exterior ring is the figure marked 2.
    SqlWert w{.punkte = Plus(kLoch, kQuadrat), .figuren = {{0, 0}, {2, 4}}, .shapes = {{-1, 0, 3}}};
    EXPECT_EQ(Hex(Lies(w.Bytes())), Blob(T::Umring(T::Flaeche(kQuadrat), {T::Flaeche(kLoch)})));
}

TEST(SQLtoBlobTest, Version2TakesTheFirstFigureAsExterior) {
    SqlWert w{
        .version = 2, .punkte = Plus(kQuadrat, kLoch), .figuren = {{1, 0}, {1, 5}}, .shapes = {{-1, 0, 3}}};
    EXPECT_EQ(Hex(Lies(w.Bytes())), Blob(T::Umring(T::Flaeche(kQuadrat), {T::Flaeche(kLoch)})));
}

TEST(SQLtoBlobTest, HolesStayWithTheirPolygonWhereverItStands) {
    const BlobGeometry mitLoch = T::Umring(T::Flaeche(kQuadrat), {T::Flaeche(kLoch)});
    {
        // A multipolygon whose last polygon has the hole.
        SqlWert w{.punkte = Plus(Plus(kQuadrat, kQuadrat), kLoch),
                  .figuren = {{2, 0}, {2, 5}, {0, 10}},
                  .shapes = {{-1, 0, 6}, {0, 0, 3}, {0, 1, 3}}};
        EXPECT_EQ(Hex(Lies(w.Bytes())), Blob(T::Sammlung({T::Flaeche(kQuadrat), mitLoch})));
    }
    {
        // A polygon with a hole followed by an empty point: the empty shape owns no figure.
        SqlWert w{.punkte = Plus(kQuadrat, kLoch),
                  .figuren = {{2, 0}, {0, 5}},
                  .shapes = {{-1, 0, 7}, {0, 0, 3}, {0, -1, 1}}};
        EXPECT_EQ(Hex(Lies(w.Bytes())), Blob(T::Sammlung({mitLoch})));
    }
}

TEST(SQLtoBlobTest, NestedCollectionsAndEmptyMembers) {
    // GEOMETRYCOLLECTION(MULTIPOINT((1 2), (3 4)), POINT EMPTY, POINT(5 6))
    SqlWert w{.punkte = {{1, 2}, {3, 4}, {5, 6}},
              .figuren = {{1, 0}, {1, 1}, {1, 2}},
              .shapes = {{-1, 0, 7}, {0, 0, 4}, {1, 0, 1}, {1, 1, 1}, {0, -1, 1}, {0, 2, 1}}};
    // The multipoint child owns figures 0 and 1 through its own two point shapes. The empty point
    // is dropped, and the last point takes figure 2.
    TSQLtoBlob leser;
    EXPECT_EQ(Hex(Lies(leser, w.Bytes())),
              Blob(T::Sammlung({T::Sammlung({T::Pt(1, 2), T::Pt(3, 4)}), T::Pt(5, 6)})));
    // Although the root is a collection, the reported type is 4, the same code a lone point
    // reports above.
    EXPECT_EQ(leser.GeomType(), 4);
}

TEST(SQLtoBlobTest, EmptyCollectionGivesNothing) {
    // With no points or figures and figure -1 on both shapes, nothing is written. The root still
    // sets GeomType.
    SqlWert w{.shapes = {{-1, -1, 7}, {0, -1, 3}}};
    TSQLtoBlob leser;
    EXPECT_TRUE(Lies(leser, w.Bytes()).empty());
    EXPECT_EQ(leser.GeomType(), 7);
}

// ---- curves ----

TEST(SQLtoBlobTest, ArcSenseAndRadiusSign) {
    struct Fall {
        const char* name;
        std::vector<XYZ> punkte; // start, middle, end
        double normale;
        double radius;
    };
    const Fall faelle[] = {
        {"counter-clockwise three quarters", {{2, 0}, {3, 1}, {1, 1}}, 1.0, 1.0},
        {"counter-clockwise half", {{1, 0}, {0, 1}, {-1, 0}}, 1.0, -1.0},
        {"clockwise half", {{-1, 0}, {0, 1}, {1, 0}}, -1.0, 1.0},
        {"clockwise minor", {{-3, 4}, {0, 5}, {3, 4}}, -1.0, -5.0},
    };
    for (const Fall& f : faelle) {
        // A segment list of just {3} makes the whole figure a single arc through its three points.
        SqlWert w{
            .version = 2, .punkte = f.punkte, .figuren = {{3, 0}}, .shapes = {{-1, 0, 9}}, .segmente = {3}};
        // Each expected normal Z and radius sign comes from the table above. Only the start and
        // end points of the arc are kept.
        EXPECT_EQ(Hex(Lies(w.Bytes())),
                  Blob(T::VerbundLinie({T::Kreisbogen(f.punkte[0], f.punkte[2], f.normale, f.radius)})))
            << f.name;
    }
}

TEST(SQLtoBlobTest, CompoundCurveMembersShareTheirJoints) {
    {
        // A straight run of three points, then an arc that starts where the run ends.
        SqlWert w{.version = 2,
                  .punkte = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {1, 1}},
                  .figuren = {{3, 0}},
                  .shapes = {{-1, 0, 9}},
                  .segmente = {2, 0, 3}};
        TSQLtoBlob leser;
        EXPECT_EQ(Hex(Lies(leser, w.Bytes())),
                  Blob(T::VerbundLinie(
                      {T::Linienzug({{0, 0}, {1, 0}, {2, 0}}), T::Kreisbogen({2, 0}, {1, 1}, 1.0, 1.0)})));
        // The type is 5 even though an arc is among the members.
        EXPECT_EQ(leser.GeomType(), 5);
    }
    {
        // Two arcs in a run, then a line; Z travels with the shared points.
        SqlWert w{.version = 2,
                  .punkte = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}, {5, 0}},
                  .z = {10, 11, 12, 13, 14, 15},
                  .figuren = {{3, 0}},
                  .shapes = {{-1, 0, 9}},
                  .segmente = {3, 1, 2}};
        // Joints are shared. The first arc ends at (-1 0) with Z 12, exactly where the second arc
        // starts. The line starts at (1 0) with Z 14, where the second arc ends. Six points
        // therefore give two arcs and one line.
        EXPECT_EQ(Hex(Lies(w.Bytes())),
                  Blob(T::VerbundLinie({T::Kreisbogen({1, 0, 10}, {-1, 0, 12}, 1.0, -1.0),
                                        T::Kreisbogen({-1, 0, 12}, {1, 0, 14}, 1.0, -1.0),
                                        T::Linienzug({{1, 0, 14}, {5, 0, 15}})})));
    }
}

TEST(SQLtoBlobTest, SegmentStreamRunsAcrossFigures) {
    // A curve polygon with a composite exterior and a composite hole: the hole's segment
    // bytes follow the exterior's in the one list.
    SqlWert w{.version = 2,
              .punkte = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {2, 2}, {3, 2}, {2, 2}},
              .figuren = {{3, 0}, {3, 4}},
              .shapes = {{-1, 0, 10}},
              .segmente = {2, 0, 0, 2, 0}};
    EXPECT_EQ(Hex(Lies(w.Bytes())),
              Blob(T::Umring(T::VerbundFlaeche({T::Linienzug({{0, 0}, {10, 0}, {10, 10}, {0, 0}})}),
                             {T::VerbundFlaeche({T::Linienzug({{2, 2}, {3, 2}, {2, 2}})})})));
}

TEST(SQLtoBlobTest, CurvePolygonWithCircularRingGoesThroughItsControlPoints) {
    const std::vector<XYZ> ring{{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    SqlWert w{.version = 2, .punkte = ring, .figuren = {{2, 0}}, .shapes = {{-1, 0, 10}}};
    // With figure attribute 2 there is no segment list. The five points go out as a plain polygon
    // through the points, with no arcs.
    EXPECT_EQ(Hex(Lies(w.Bytes())), Blob(T::Flaeche(ring)));
}

TEST(SQLtoBlobTest, RefusedShapesAndSegments) {
    const std::vector<XYZ> drei{{1, 0}, {0, 1}, {-1, 0}};
    // In version 2, a three-point figure under shape type 8 is refused with the circular-string
    // message, and type 11 with the full-globe message.
    ErwarteFehler(SqlWert{.version = 2, .punkte = drei, .figuren = {{2, 0}}, .shapes = {{-1, 0, 8}}}.Bytes(),
                  kCircularStringNichtUnterstuetzt);
    ErwarteFehler(SqlWert{.version = 2, .shapes = {{-1, -1, 11}}}.Bytes(), kFullGlobeNichtUnterstuetzt);
    // A segment list of 0, 0 is refused as a wrong segment number instead of being read as a
    // curve.
    ErwarteFehler(
        SqlWert{.version = 2, .punkte = drei, .figuren = {{3, 0}}, .shapes = {{-1, 0, 9}}, .segmente = {0, 0}}
            .Bytes(),
        kFalscheSegmentnummer);
}

// ---- points with side values ----

TEST(SQLtoBlobTest, OrientedPointCarriesItsDirection) {
    TSQLtoBlob leser;
    leser.SetDo_OPoint(true);
    leser.SetDo_TPoint(true); // the oriented point wins
    // An orientation of 90 becomes the unit vector (0 1 0). The next test shows that with no
    // orientation set, the vector is (1 0 0).
    leser.SetOrientation(90.0);
    const BlobGeometry blob =
        DecodeGeometryBlob(Lies(leser, FromHex("00000000 01 0C 000000000000F03F 0000000000000040")));
    const auto& o = std::get<OrientedPointBody>(blob.Body);
    EXPECT_EQ(o.Ort, (XYZ{1, 2, 0}));
    EXPECT_EQ(o.Orientierung, (XYZ{0, 1, 0}));
}

TEST(SQLtoBlobTest, TextPointStoresItsTextAsTheFormatSays) {
    struct Fall {
        uint8_t art;
        std::string laenge; // int32, hex
        std::string text;   // hex
    };
    const Fall faelle[] = {
        {0, "03000000", "C4 DF 61"},       {1, "03000000", "C4 DF 61"}, {2, "06000000", "C400 DF00 6100"},
        {9, "03000000", "C400 DF00 6100"}, {5, "00000000", ""}, // unknown kind: no text, but still a length
    };
    for (const Fall& f : faelle) {
        TSQLtoBlob leser;
        leser.SetDo_TPoint(true);
        leser.SetText("Äßa");
        leser.SetRotation(30.0);
        // The format value appears after the coordinates as the four bytes 04 00 art 01. For kinds
        // 0 and 1, "Äßa" is written as three single bytes with length 3. Kind 2 writes two bytes
        // per character with length 6, and kind 9 writes the same six bytes with length 3. Kind 5
        // writes no text and length 0.
        leser.SetText_Format(0x01000004 | (f.art << 16));
        const std::string blob = Lies(leser, FromHex("00000000 01 0C 000000000000F03F 0000000000000040"));
        const std::string erwartet = "C9FFD20FBC8CCF11ABDE08003601B769"
                                     "000000000000F03F"
                                     "0000000000000040"
                                     "0000000000000000"
                                     "0000000000003E40"
                                     "0000000000000000"
                                     "0000000000000000"
                                     "000000000000F03F"
                                     "04 00" +
                                     Hex(std::string(1, static_cast<char>(f.art))) + "01" + f.laenge + f.text;
        // Passing the expected string through FromHex and Hex again removes the spaces, so the two
        // hex strings are compared in one form.
        EXPECT_EQ(Hex(blob), Hex(FromHex(erwartet))) << int(f.art);
    }
}

TEST(SQLtoBlobTest, SideValuesServeOneValueOnly) {
    TSQLtoBlob leser;
    leser.SetDo_TPoint(true);
    leser.SetText("alt");
    leser.SetRotation(45.0);
    leser.SetText_Format(0x00010000);
    const std::string punkt = FromHex("00000000 01 0C 000000000000F03F 0000000000000040");
    // The first read uses up the text, rotation and format. The second read of the same point gets
    // empty text, rotation 0 and four zero format bytes.
    Lies(leser, punkt);
    const auto zweiter = std::get<TextPointBody>(DecodeGeometryBlob(Lies(leser, punkt)).Body);
    EXPECT_EQ(zweiter.TextBytes, "");
    EXPECT_EQ(zweiter.Drehung, 0.0);
    EXPECT_EQ(zweiter.Format, (std::array<uint8_t, 4>{0, 0, 0, 0}));

    leser.SetDo_TPoint(false);
    leser.SetDo_OPoint(true);
    leser.SetOrientation(90.0);
    EXPECT_THROW(Lies(leser, FromHex("00000000 01 0C 0000")), ESQLGeometry);
    const auto orientiert = std::get<OrientedPointBody>(DecodeGeometryBlob(Lies(leser, punkt)).Body);
    EXPECT_EQ(orientiert.Orientierung, (XYZ{1, 0, 0})); // the failed read used up the orientation
}

// ---- coordinates ----

// X and Y must be numbers, as in every other geometry the system reads; SQL Server writes
// an empty point as a shape without figures, never as NaN. A Z or M may be NaN: SQL Server
// stores a missing Z or M that way.
TEST(SQLtoBlobTest, PointsNeedFiniteXAndY) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Fall {
        const char* name;
        std::string wert;
        bool gelesen;
    };
    const Fall faelle[] = {
        {"X NaN", T::Kompaktform(0x0C, {nan, 2}), false},
        {"Y NaN", T::Kompaktform(0x0C, {1, nan}), false},
        {"X and Y NaN", T::Kompaktform(0x0C, {nan, nan}), false},
        {"X infinite", T::Kompaktform(0x0C, {inf, 2}), false},
        {"Y below every number", T::Kompaktform(0x0C, {1, -inf}), false},
        {"NaN inside a line",
         SqlWert{.punkte = {{0, 0}, {nan, 1}, {2, 2}}, .figuren = {{1, 0}}, .shapes = {{-1, 0, 2}}}.Bytes(),
         false},
        {"NaN in a segment", T::Kompaktform(0x14, {0, 0, 1, nan}), false},
        {"Z NaN", T::Kompaktform(0x0D, {1, 2, nan}), true},
        {"M NaN", T::Kompaktform(0x0E, {1, 2, nan}), true},
        {"Z and M NaN in a line",
         SqlWert{.punkte = {{0, 0}, {1, 1}},
                 .z = {nan, 3},
                 .m = {nan, nan},
                 .figuren = {{1, 0}},
                 .shapes = {{-1, 0, 2}}}
             .Bytes(),
         true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        if (f.gelesen) {
            std::string blob;
            // ASSERT returns from the whole test body, so a throw here also skips the remaining
            // cases.
            ASSERT_NO_THROW(blob = Lies(f.wert));
            // An accepted NaN in Z or M must still give a blob that the decoder takes.
            EXPECT_NO_THROW(DecodeGeometryBlob(blob));
        } else {
            ErwarteFehler(f.wert, cUngueltigeKoordinate);
        }
    }
}

// ---- the type probe ----

TEST(SQLtoBlobTest, ProbeWithoutBufferReadsTypeAndSrid) {
    // Two squares in a multipolygon, with an M of 7 on all ten points and no Z. The expected type
    // 2006 carries the same extra 2000 as the M-only point above (2004).
    SqlWert w{.srid = 31256,
              .punkte = Plus(kQuadrat, kQuadrat),
              .m = std::vector<double>(10, 7.0),
              .figuren = {{2, 0}, {2, 5}},
              .shapes = {{-1, 0, 6}, {0, 0, 3}, {0, 1, 3}}};
    const std::string wert = w.Bytes();
    TSQLtoBlob probe;
    int32_t offset = 0;
    int32_t groesse = 0;
    // No output buffer was set, so the call only reads the header information. Offset and size
    // stay 0.
    probe.LoadPGeomBuffer(wert.data(), 0, static_cast<uint32_t>(wert.size()), offset, groesse);
    EXPECT_EQ(probe.SRID(), 31256);
    EXPECT_EQ(probe.GeomType(), 2006);
    EXPECT_TRUE(probe.HasM());
    EXPECT_FALSE(probe.HasZ());
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(groesse, 0);
}

TEST(SQLtoBlobTest, ValueIsReadAtItsOffsetAndAppendedAtTheOutputOffset) {
    const std::string wert = "xyz" + FromHex("00000000 01 0C 000000000000F03F 0000000000000040") + "trailing";
    // The four bytes "HEAD" stand for output already written; the reader must append behind them
    // and leave them untouched.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
    // Locking keeps pvData valid for the memcpy and the reads below. It is unlocked again before
    // SafeArrayDestroy, which refuses a locked array.
    SafeArrayLock(array);
    std::memcpy(array->pvData, "HEAD", 4);
    TSQLtoBlob leser;
    leser.SetGeomBuffer(array);
    leser.SetIncreaseSize(100);
    int32_t offset = 4;
    int32_t groesse = 4;
    // The call reads 22 bytes from index 3, skipping "xyz" and ignoring "trailing". The point blob
    // is 40 bytes, so the offset moves from 4 to 44. Because that exceeds the size of 4, the array
    // grows by 100 to 104.
    leser.LoadPGeomBuffer(wert.data(), 3, 22, offset, groesse);
    EXPECT_EQ(offset, 44);
    EXPECT_EQ(groesse, 104); // one growth step
    const std::string inhalt(static_cast<const char*>(array->pvData), 44);
    EXPECT_EQ(inhalt.substr(0, 4), "HEAD");
    EXPECT_EQ(Hex(inhalt.substr(4)), Blob(T::Pt(1, 2)));
    SafeArrayUnlock(array);
    SafeArrayDestroy(array);
}

// ---- values that are damaged ----

TEST(SQLtoBlobTest, EveryTruncationIsRefused) {
    // A compact point with Z, a version-1 polygon with a hole and M values, and a version-2
    // compound curve. Each is first read whole, and then every shorter prefix must throw.
    const std::vector<std::string> werte{
        FromHex("00000000 01 0D 000000000000F03F 0000000000000040 0000000000000840"),
        SqlWert{.punkte = Plus(kQuadrat, kLoch),
                .m = std::vector<double>(9, 1.0),
                .figuren = {{2, 0}, {0, 5}},
                .shapes = {{-1, 0, 3}}}
            .Bytes(),
        SqlWert{.version = 2,
                .punkte = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {1, 1}},
                .figuren = {{3, 0}},
                .shapes = {{-1, 0, 9}},
                .segmente = {2, 0, 3}}
            .Bytes(),
    };
    for (const std::string& wert : werte) {
        ASSERT_NO_THROW(Lies(wert));
        // n starts at 0, so the empty value is covered too.
        for (std::size_t n = 0; n < wert.size(); ++n) {
            // The value is copied to a block of exactly n bytes, so a read past it is caught.
            const std::vector<char> kurz(wert.begin(), wert.begin() + static_cast<std::ptrdiff_t>(n));
            TSQLtoBlob leser;
            EXPECT_THROW(Lies(leser, std::string_view(kurz.data(), n)), ESQLGeometry) << n;
        }
    }
}

TEST(SQLtoBlobTest, CountsAndIndexesThatLieAreRefused) {
    const std::vector<XYZ> drei{{0, 0}, {1, 0}, {2, 0}};
    struct Fall {
        const char* name;
        std::string wert;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"negative point count", FromHex("00000000 01 04 FFFFFFFF 00000000 00000000"), kFalscheAnzahl},
        {"point count beyond the value", FromHex("00000000 01 04 FFFFFF7F 00000000 00000000"),
         kUnvollstaendig},
        {"figure count beyond the value", FromHex("00000000 01 04 00000000 10000000 00000000"),
         kUnvollstaendig},
        {"composite curve without segments",
         SqlWert{.version = 2, .punkte = drei, .figuren = {{3, 0}}, .shapes = {{-1, 0, 9}}}.Bytes(),
         kFalscheAnzahl},
        {"composite in version 1",
         SqlWert{.punkte = drei, .figuren = {{3, 0}}, .shapes = {{-1, 0, 9}}}.Bytes(), kFalscheAnzahl},
        {"arc past the end of its figure",
         SqlWert{.version = 2,
                 .punkte = {{0, 0}, {1, 1}, {2, 0}, {3, 3}},
                 .figuren = {{3, 0}, {1, 3}},
                 .shapes = {{-1, 0, 7}, {0, 0, 9}, {0, 1, 2}},
                 .segmente = {2, 3}}
             .Bytes(),
         kFalscheAnzahl},
    };
    // Each value must fail with its own message; the right exception type with a different message
    // still fails.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ErwarteFehler(f.wert, f.meldung);
    }
}

// A shape owns the figures from its own up to the next shape's, a figure the points from
// its own up to the next figure's. Shapes or figures that reuse or reorder those ranges
// would have parts of the value read over and over (a value of 232 KB whose 8,000 shapes
// all start at figure 0 would give a blob of 1.9 GB), so they are refused before
// anything is written.
TEST(SQLtoBlobTest, FiguresAndShapesRunForwardWithinTheirLists) {
    const std::vector<XYZ> drei{{0, 0}, {1, 0}, {2, 0}};
    // gross has 10,000 points and one figure, and all 8,000 of its shapes point at figure 0.
    SqlWert gross{.punkte = std::vector<XYZ>(10000, XYZ{1, 2}), .figuren = {{2, 0}}};
    gross.shapes.assign(8000, Shape{-1, 0, 3});
    struct Fall {
        const char* name;
        std::string wert;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"two polygons on one figure",
         SqlWert{.punkte = kQuadrat, .figuren = {{2, 0}}, .shapes = {{-1, 0, 3}, {-1, 0, 3}}}.Bytes(),
         kFalscheReihenfolge},
        {"8,000 polygons on figure 0", gross.Bytes(), kFalscheReihenfolge},
        {"members of a multipolygon on one figure",
         SqlWert{.punkte = kQuadrat, .figuren = {{2, 0}}, .shapes = {{-1, 0, 6}, {0, 0, 3}, {0, 0, 3}}}
             .Bytes(),
         kFalscheReihenfolge},
        {"shapes out of order",
         SqlWert{.punkte = drei, .figuren = {{1, 0}, {1, 2}}, .shapes = {{-1, 1, 2}, {-1, 0, 2}}}.Bytes(),
         kFalscheReihenfolge},
        {"members out of order",
         SqlWert{.punkte = drei, .figuren = {{1, 0}, {1, 2}}, .shapes = {{-1, 0, 5}, {0, 1, 2}, {0, 0, 2}}}
             .Bytes(),
         kFalscheReihenfolge},
        {"parent after its member",
         SqlWert{.punkte = drei, .figuren = {{1, 0}}, .shapes = {{1, 0, 2}, {-1, 0, 5}}}.Bytes(),
         kFalscheReihenfolge},
        {"figures out of order",
         SqlWert{.punkte = drei, .figuren = {{1, 2}, {1, 1}}, .shapes = {{-1, 0, 5}, {0, 0, 2}, {0, 1, 2}}}
             .Bytes(),
         kFalscheReihenfolge},
        {"figure starts past the points",
         SqlWert{.punkte = drei, .figuren = {{1, 4}}, .shapes = {{-1, 0, 2}}}.Bytes(), kFalscheAnzahl},
        {"shape names a missing figure",
         SqlWert{.punkte = drei, .figuren = {{1, 0}}, .shapes = {{-1, 1, 2}}}.Bytes(), kFalscheAnzahl},
        {"shape figure below -1",
         SqlWert{.punkte = drei, .figuren = {{1, 0}}, .shapes = {{-1, -2, 2}}}.Bytes(), kFalscheAnzahl},
        {"parent beyond the shapes",
         SqlWert{.punkte = drei, .figuren = {{1, 0}}, .shapes = {{3, 0, 2}}}.Bytes(), kFalscheAnzahl},
        {"parent below -1", SqlWert{.punkte = drei, .figuren = {{1, 0}}, .shapes = {{-2, 0, 2}}}.Bytes(),
         kFalscheAnzahl},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ErwarteFehler(f.wert, f.meldung);
    }
}

// What a value may grow to as a blob is bounded by its size (and, for text points, by
// their text); the densest values that are read legitimately stay within the bound.
TEST(SQLtoBlobTest, DenseValuesStayWithinTheBlobBound) {
    // A curve polygon of 1,000 rings without points: 5 bytes each in, 24 out.
    SqlWert leereRinge{.version = 2, .shapes = {{-1, 0, 10}}};
    // All 1,000 figures start at point 0, which the forward rule allows, so each ring is empty.
    for (int i = 0; i < 1000; ++i) leereRinge.figuren.push_back({1, 0});
    // A compound curve of lines and arcs taking turns, each sharing its first point.
    SqlWert kurve{.version = 2, .punkte = {{0, 0}}, .figuren = {{3, 0}}, .shapes = {{-1, 0, 9}}};
    // Each round adds three points and the segments 2, 3. That is a line from the previous last
    // point to x+1, then an arc through x+2 to x+3. Three hundred rounds give 901 points and 600
    // segments taking turns.
    for (int i = 0; i < 300; ++i) {
        const double x = 3.0 * i;
        kurve.punkte.insert(kurve.punkte.end(), {{x + 1, 0}, {x + 2, 1}, {x + 3, 0}});
        kurve.segmente.insert(kurve.segmente.end(), {2, 3});
    }
    // A multipoint of 200 text points, each carrying a text of 5,000 characters.
    SqlWert punkte{.figuren = {}, .shapes = {{-1, 0, 4}}};
    for (int i = 0; i < 200; ++i) {
        punkte.punkte.push_back({double(i), 0});
        // Each point gets its own figure and its own point shape under the root shape 0.
        punkte.figuren.push_back({1, i});
        punkte.shapes.push_back({0, i, 1});
    }
    struct Fall {
        const char* name;
        std::string wert;
        bool text;
    };
    const Fall faelle[] = {
        {"rings without points", leereRinge.Bytes(), false},
        {"lines and arcs in turn", kurve.Bytes(), false},
        {"text points with a long text", punkte.Bytes(), true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TSQLtoBlob leser;
        leser.SetDo_TPoint(f.text);
        leser.SetText(std::string(5000, 'x'));
        // The text is set for every case but only reaches the blob where tPoint is on. The
        // format's kind byte is 2, the kind that writes two bytes per character in the text-format
        // test above.
        leser.SetText_Format(0x00020000);
        std::string blob;
        ASSERT_NO_THROW(blob = Lies(leser, f.wert));
        // Growing more than threefold shows the value is actually dense, while the decoder must
        // still accept the blob.
        EXPECT_GT(blob.size(), 3 * f.wert.size());
        EXPECT_NO_THROW(DecodeGeometryBlob(blob));
    }
}

// The fuzz target starts from these values: each is one the reader takes.
TEST(SQLtoBlobTest, FuzzSeedsAreReadableValues) {
    // QZ_SOURCE_DIR locates the source tree. A missing corpus directory fails the test instead of
    // silently passing with no seeds.
    const std::filesystem::path ordner =
        std::filesystem::path(QZ_SOURCE_DIR) / "fuzz/sqlserver/corpus/sqlserver_geometry_fuzz";
    ASSERT_TRUE(std::filesystem::is_directory(ordner));
    for (const auto& eintrag : std::filesystem::directory_iterator(ordner)) {
        SCOPED_TRACE(eintrag.path().filename().string());
        std::ifstream datei(eintrag.path(), std::ios::binary);
        // Each seed file is read whole in binary mode, so every byte reaches the reader unchanged.
        const std::string wert{std::istreambuf_iterator<char>(datei), {}};
        std::string blob;
        EXPECT_NO_THROW(blob = Lies(wert));
        // An empty blob is a legitimate result, as for an empty point, so only non-empty blobs are
        // decoded.
        if (!blob.empty()) {
            EXPECT_NO_THROW(DecodeGeometryBlob(blob));
        }
    }
}

TEST(SQLtoBlobTest, NestingBeyondWhatABlobCanHoldIsRefused) {
    // Builds tiefe nested collection shapes, each the child of the one before, with a point at the
    // bottom. They all start at figure 0, which holds the single point.
    auto verschachtelt = [](int tiefe) {
        SqlWert w{.punkte = {{1, 2}}, .figuren = {{1, 0}}};
        for (int i = 0; i < tiefe; ++i) w.shapes.push_back({i - 1, 0, 7});
        w.shapes.push_back({tiefe - 1, 0, 1});
        return w.Bytes();
    };
    EXPECT_NO_THROW(DecodeGeometryBlob(Lies(verschachtelt(kMaxBlobTiefe))));
    // kMaxBlobTiefe levels of nesting are read and decoded, and one level more is refused with
    // kZuTief. The limit therefore sits exactly at the depth a blob can hold.
    ErwarteFehler(verschachtelt(kMaxBlobTiefe + 1), kZuTief);
}

} // namespace
} // namespace qz
