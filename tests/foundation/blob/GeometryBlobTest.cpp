/*
 * Tests encoding and decoding of geometry blobs: a 16-byte type GUID followed by a body of
 * doubles, int32 counts and length-prefixed members. Helpers build the expected bytes by hand from
 * F64 and I32 pieces, and Member prefixes a nested blob with its byte length. Fehlertext runs
 * DecodeGeometryBlob and returns the EGeometryBlob message, or a marker when nothing is raised.
 * Cases cover the GUID layout of every type, exact sizes, arc and text-point fields, a byte-exact
 * round trip of a nested geometry, truncation at every length, bad counts and lengths, the nesting
 * limit, and reading from an offset.
 */
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qz {
namespace {

using test::FromHex;
using test::blob::F64;
using test::blob::I32;

// Three doubles, 24 bytes, in X, Y, Z order.
std::string Pt(double x, double y, double z) {
    return F64(x) + F64(y) + F64(z);
}
// Prefixes the member's byte count as an int32, the form in which collection members are stored.
std::string Member(const std::string& blob) {
    return I32(static_cast<int32_t>(blob.size())) + blob;
}

// Each constant is a type GUID as its 16 stored bytes; the layout test below checks that the
// writer emits exactly these.
const std::string kPointGuid = FromHex("C0 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kLineGuid = FromHex("C1 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kPolylineGuid = FromHex("C2 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kPolygonGuid = FromHex("C3 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kBoundaryGuid = FromHex("C5 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kCollectionGuid = FromHex("C6 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kTextGuid = FromHex("C9 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kArcGuid = FromHex("CA FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");
const std::string kCompositePolylineGuid = FromHex("CB FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69");

std::string PointBlob(double x, double y, double z) {
    return kPointGuid + Pt(x, y, z);
}

// Returns the message so cases can compare it with the exact error constant; exceptions of other
// types pass through.
std::string Fehlertext(std::string_view bytes) {
    try {
        DecodeGeometryBlob(bytes);
    } catch (const EGeometryBlob& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// For each type, WriteType must emit the 16 stored bytes, NameOf must give the name, and ReadType
// must map the bytes back to the type.
TEST(GeometryBlob, TypeGuidsAreStoredInTheWindowsLayout) {
    struct Fall {
        BlobGeometryType typ;
        const char* bytes;
        const char* name;
    };
    const std::vector<Fall> faelle = {
        {BlobGeometryType::Point, "C0 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "PointGeometry"},
        {BlobGeometryType::Line, "C1 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "LineGeometry"},
        {BlobGeometryType::Polyline, "C2 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "PolylineGeometry"},
        {BlobGeometryType::Polygon, "C3 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "PolygonGeometry"},
        {BlobGeometryType::Boundary, "C5 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "BoundaryGeometry"},
        {BlobGeometryType::Collection, "C6 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69",
         "GeometryCollection"},
        {BlobGeometryType::Rectangle, "C7 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "RectangleGeometry"},
        {BlobGeometryType::OrientedPoint, "C8 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69",
         "OrientedPointGeometry"},
        {BlobGeometryType::TextPoint, "C9 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "TextPointGeometry"},
        {BlobGeometryType::Arc, "CA FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69", "ArcGeometry"},
        {BlobGeometryType::CompositePolyline, "CB FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69",
         "CompositePolylineGeometry"},
        {BlobGeometryType::CompositePolygon, "CC FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69",
         "CompositePolygonGeometry"},
        {BlobGeometryType::Raster, "7E 94 53 C6 9A DA CF 11 82 5A 08 00 36 FE 28 02", "RasterGeometry"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        GeometryBlobWriter w;
        w.WriteType(f.typ);
        EXPECT_EQ(w.Bytes(), FromHex(f.bytes));
        EXPECT_EQ(NameOf(f.typ), f.name);
        GeometryBlobReader r(w.Bytes());
        EXPECT_EQ(r.ReadType(), f.typ);
    }
    // This GUID string names no type in the table, so TypeOfGuid returns an empty optional.
    EXPECT_FALSE(TypeOfGuid(MakeGuid("{0FD2FFC4-8CBC-11CF-ABDE-08003601B769}")).has_value());
}

// A point blob is the 16-byte GUID plus three doubles: 16 + 24 = 40 bytes.
TEST(GeometryBlob, PointIsFortyBytes) {
    const std::string erwartet = kPointGuid + Pt(1.5, -2.25, 100);
    const std::string blob = EncodeGeometryBlob({PointBody{{1.5, -2.25, 100}}});
    EXPECT_EQ(blob, erwartet);
    EXPECT_EQ(blob.size(), 40u);
    EXPECT_EQ(DecodeGeometryBlob(erwartet), (BlobGeometry{PointBody{{1.5, -2.25, 100}}}));
}

// The 16-byte GUID, a member count of 2, then each point as a 4-byte length of 40 followed by its
// 40 bytes: 16 + 4 + 2 × (4 + 40) = 108.
TEST(GeometryBlob, CollectionOfTwoPointsIs108Bytes) {
    const std::string erwartet =
        kCollectionGuid + I32(2) + I32(40) + PointBlob(1, 2, 3) + I32(40) + PointBlob(4, 5, 6);
    ASSERT_EQ(erwartet.size(), 108u);
    const BlobGeometry zwei{CollectionBody{{{PointBody{{1, 2, 3}}}, {PointBody{{4, 5, 6}}}}}};
    EXPECT_EQ(EncodeGeometryBlob(zwei), erwartet);
    EXPECT_EQ(DecodeGeometryBlob(erwartet), zwei);
}

// An arc stores start, end, normal and radius: 16 + 3 × 24 + 8 = 96 bytes. With normal Z of -1 and
// radius -5, the arc is neither counterclockwise nor larger than a half circle, and Kreisradius
// gives the magnitude 5.
TEST(GeometryBlob, ArcDirectionAndSweepComeFromNormalAndRadiusSign) {
    const std::string blob = kArcGuid + Pt(0, 0, 0) + Pt(10, 0, 0) + Pt(0, 0, -1) + F64(-5);
    ASSERT_EQ(blob.size(), 96u);
    const BlobGeometry g = DecodeGeometryBlob(blob);
    ASSERT_EQ(g.Type(), BlobGeometryType::Arc);
    const ArcBody& arc = std::get<ArcBody>(g.Body);
    EXPECT_FALSE(arc.GegenUhrzeigersinn());
    EXPECT_FALSE(arc.GroesserAlsHalbkreis());
    EXPECT_EQ(arc.Kreisradius(), 5.0);
    EXPECT_EQ(EncodeGeometryBlob(g), blob);

    // With a positive radius and a normal Z of 0, both flags read true.
    ArcBody gross = arc;
    gross.Radius = 5;
    gross.Normale.Z = 0;
    EXPECT_TRUE(gross.GroesserAlsHalbkreis());
    EXPECT_TRUE(gross.GegenUhrzeigersinn());
}

// The length field counts characters under size 9 and bytes under every other size, as
// the blob loader reads it; the text bytes are kept as stored either way.
TEST(GeometryBlob, TextPointKeepsFormatBytesAndTextAsStored) {
    const std::string utf16 = FromHex("47 00 72 00 FC 00 6E 00 AC 20"); // "Grün€" in UTF-16LE
    const std::string ansi = FromHex("47 72 FC 6E 80");                 // "Grün€" in Windows-1252
    struct Fall {
        const char* name;
        uint8_t groesse;
        int32_t laenge;
        std::string text;
    };
    const Fall faelle[] = {
        {"UTF-16 with a byte count", 2, 10, utf16},
        {"UTF-16 with a character count", 9, 5, utf16},
        {"8-bit, size 1", 1, 5, ansi},
        {"8-bit, size 0", 0, 5, ansi},
        {"any other size counts bytes", 5, 5, ansi},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // GUID, origin, rotation 30 and normal, then four format bytes whose third is the size
        // under test and last is 0. The int32 length and the text bytes follow.
        const std::string kopf = kTextGuid + Pt(7, 8, 0) + F64(30) + Pt(0, 0, 1) + FromHex("01 05") +
                                 std::string(1, static_cast<char>(f.groesse)) + FromHex("00");
        const std::string blob = kopf + I32(f.laenge) + f.text;
        const BlobGeometry g = DecodeGeometryBlob(blob);
        const TextPointBody& t = std::get<TextPointBody>(g.Body);
        EXPECT_EQ(t.Zeichengroesse(), f.groesse);
        EXPECT_EQ(t.TextBytes, f.text);
        EXPECT_EQ(t.Drehung, 30.0);
        EXPECT_EQ(EncodeGeometryBlob(g), blob);
        // One character or byte more than the blob holds.
        EXPECT_EQ(Fehlertext(kopf + I32(f.laenge + 1) + f.text), kBlobUnvollstaendig);
    }
    // Half a UTF-16 character cannot be counted in characters.
    TextPointBody halb;
    halb.Format = {0, 0, 9, 0};
    halb.TextBytes = "abc";
    // Size 9 counts UTF-16 characters, and three bytes are not a whole number of them, so encoding
    // raises.
    EXPECT_THROW(EncodeGeometryBlob({halb}), EGeometryBlob);
}

// Everything nested that the format allows, as a byte-exact round trip.
BlobGeometry Verschachtelt() {
    // A ring made of a polyline and an arc, used as the boundary's single exterior.
    CompositePolygonBody ring{{
        {PolylineBody{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}}},
        {ArcBody{{10, 10, 0}, {0, 0, 0}, {0, 0, 1}, -7.0710678118654755}},
    }};
    BoundaryBody flaeche;
    flaeche.Aussen.push_back({ring});
    flaeche.Loecher.push_back({PolygonBody{{{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 1, 0}}}});
    flaeche.Loecher.push_back({PolygonBody{{{3, 3, 0}, {4, 3, 0}, {4, 4, 0}, {3, 3, 0}}}});
    RasterBody raster;
    // Distinct matrix values 0, 0.5, ..., 7.5 make any misplaced double show in the comparison.
    for (std::size_t i = 0; i < 16; ++i) raster.Matrix[i] = static_cast<double>(i) * 0.5;
    raster.Ecken = {XYZ{0, 0, 0}, XYZ{1, 0, 0}, XYZ{1, 1, 0}, XYZ{0, 1, 0}};
    // A UTF-16 literal with a non-ASCII letter, so the raster name is stored as two-byte
    // characters.
    raster.Dateiname = u"C:\\Bilder\\Luftbild_Ü.tif";
    TextPointBody text;
    text.Ursprung = {5, 6, 0};
    text.Format = {1, 2, 1, 4};
    // Split into two literals so that the hex escape does not take the following e as another hex
    // digit.
    text.TextBytes = "Stra\xDF"
                     "e";
    // Includes each body kind at least once, among them lines with and without Zusatz and an empty
    // collection.
    return {CollectionBody{{
        {flaeche},
        {raster},
        {RectangleBody{{1, 2, 3}, 4, 5, 30, {0, 0, 0}}},
        {OrientedPointBody{{1, 1, 1}, {0, 1, 0}}},
        {text},
        {CompositePolylineBody{
            {{LineBody{{0, 0, 0}, {1, 1, 0}, 0.0}}, {LineBody{{1, 1, 0}, {2, 0, 0}, {}}}}}},
        {CollectionBody{}},
    }}};
}

// Decoding the encoded bytes gives the same value, and re-encoding the decoded value gives the
// same bytes.
TEST(GeometryBlob, NestedGeometriesRoundTripByteForByte) {
    const BlobGeometry g = Verschachtelt();
    const std::string blob = EncodeGeometryBlob(g);
    EXPECT_EQ(DecodeGeometryBlob(blob), g);
    EXPECT_EQ(EncodeGeometryBlob(DecodeGeometryBlob(blob)), blob);
}

TEST(GeometryBlob, EveryTruncationIsReportedAndNeverReadPast) {
    // Every prefix shorter than the full blob must raise, from the empty string up to one byte
    // short.
    const std::string blob = EncodeGeometryBlob(Verschachtelt());
    for (std::size_t n = 0; n < blob.size(); ++n) {
        // A copy of exactly n bytes, so that the sanitizers see any read beyond it.
        const std::string kurz = blob.substr(0, n);
        EXPECT_THROW(DecodeGeometryBlob(kurz), EGeometryBlob) << n;
    }
}

TEST(GeometryBlob, MalformedValuesRaiseClearErrors) {
    struct Fall {
        const char* name;
        std::string bytes;
        const char* fehler;
    };
    // A GUID that no type uses, followed by one point.
    const std::string unbekannt = FromHex("C4 FF D2 0F BC 8C CF 11 AB DE 08 00 36 01 B7 69") + Pt(0, 0, 0);
    // Each case names its expected error constant. Cut-off bytes give kBlobUnvollstaendig,
    // negative counts and lengths give kBlobUngueltigeAnzahl, and an unknown GUID gives
    // kUngueltigerGeometrietyp even inside a member. In the raster case, 16 × 8 + 4 × 24 zero
    // bytes fill the matrix and corners, so the name count of 3 has only five of its six bytes.
    const std::vector<Fall> faelle = {
        {"empty", "", kBlobUnvollstaendig},
        {"GUID cut short", kPointGuid.substr(0, 10), kBlobUnvollstaendig},
        {"unknown GUID", unbekannt, kUngueltigerGeometrietyp},
        {"unknown GUID inside a member", kCollectionGuid + I32(1) + Member(unbekannt),
         kUngueltigerGeometrietyp},
        {"point without Z", kPointGuid + F64(1) + F64(2), kBlobUnvollstaendig},
        {"negative vertex count", kPolylineGuid + I32(-1), kBlobUngueltigeAnzahl},
        {"vertex count beyond the bytes", kPolylineGuid + I32(0x7FFFFFFF) + Pt(1, 2, 3), kBlobUnvollstaendig},
        {"one vertex short", kPolygonGuid + I32(2) + Pt(1, 2, 3), kBlobUnvollstaendig},
        {"negative member count", kCollectionGuid + I32(-5), kBlobUngueltigeAnzahl},
        {"member count beyond the bytes", kCollectionGuid + I32(1000000) + Member(PointBlob(1, 2, 3)),
         kBlobUnvollstaendig},
        {"negative member length", kCollectionGuid + I32(1) + I32(-40) + PointBlob(1, 2, 3),
         kBlobUngueltigeAnzahl},
        {"member longer than the blob", kCollectionGuid + I32(1) + I32(41) + PointBlob(1, 2, 3),
         kBlobUnvollstaendig},
        {"member shorter than its geometry", kCollectionGuid + I32(2) + I32(30) + PointBlob(1, 2, 3) + I32(0),
         kBlobUnvollstaendig},
        {"boundary without holes member", kBoundaryGuid + Member(kPolygonGuid + I32(0)), kBlobUnvollstaendig},
        {"negative text length",
         kTextGuid + Pt(0, 0, 0) + F64(0) + Pt(0, 0, 1) + FromHex("00 00 01 00") + I32(-1),
         kBlobUngueltigeAnzahl},
        {"text beyond the bytes",
         kTextGuid + Pt(0, 0, 0) + F64(0) + Pt(0, 0, 1) + FromHex("00 00 01 00") + I32(5) + "abc",
         kBlobUnvollstaendig},
        {"raster name beyond the bytes",
         FromHex("7E 94 53 C6 9A DA CF 11 82 5A 08 00 36 FE 28 02") + std::string(16 * 8 + 4 * 24, '\0') +
             I32(3) + FromHex("41 00 42 00 43"),
         kBlobUnvollstaendig},
    };
    for (const Fall& f : faelle) EXPECT_EQ(Fehlertext(f.bytes), f.fehler) << f.name;
}

TEST(GeometryBlob, NestingIsBounded) {
    // Wraps a point in tiefe one-member collections. kMaxBlobTiefe levels decode, one level more
    // raises kBlobZuTief, and 2000 levels are refused the same way.
    auto verschachtelt = [](int tiefe) {
        std::string blob = PointBlob(1, 2, 3);
        for (int i = 0; i < tiefe; ++i) blob = kCollectionGuid + I32(1) + Member(blob);
        return blob;
    };
    EXPECT_NO_THROW(DecodeGeometryBlob(verschachtelt(kMaxBlobTiefe)));
    EXPECT_EQ(Fehlertext(verschachtelt(kMaxBlobTiefe + 1)), kBlobZuTief);
    EXPECT_EQ(Fehlertext(verschachtelt(2000)), kBlobZuTief);
}

TEST(GeometryBlob, MembersAreReadWithinTheirByteCount) {
    // A line of six doubles followed by a second member: the seventh double is not taken
    // from the next member.
    const std::string linie = kLineGuid + Pt(0, 0, 0) + Pt(1, 1, 0);
    // The second line carries a seventh double. It is read as Zusatz because it lies within that
    // member's byte count.
    const std::string zweite = kLineGuid + Pt(1, 1, 0) + Pt(2, 0, 0) + F64(9);
    const BlobGeometry g =
        DecodeGeometryBlob(kCompositePolylineGuid + I32(2) + Member(linie) + Member(zweite));
    const auto& glieder = std::get<CompositePolylineBody>(g.Body).Glieder;
    ASSERT_EQ(glieder.size(), 2u);
    EXPECT_FALSE(std::get<LineBody>(glieder[0].Body).Zusatz.has_value());
    EXPECT_EQ(std::get<LineBody>(glieder[1].Body).Anfang, (XYZ{1, 1, 0}));
    EXPECT_EQ(std::get<LineBody>(glieder[1].Body).Zusatz, 9.0);

    // Bytes a member has beyond its geometry are passed over with it.
    const std::string mitRest = PointBlob(1, 2, 3) + "xyz";
    // The three extra bytes in the first member are skipped, so the second point is still read
    // from its own start.
    const BlobGeometry c =
        DecodeGeometryBlob(kCollectionGuid + I32(2) + Member(mitRest) + Member(PointBlob(4, 5, 6)));
    EXPECT_EQ(c, (BlobGeometry{CollectionBody{{{PointBody{{1, 2, 3}}}, {PointBody{{4, 5, 6}}}}}}));
}

TEST(GeometryBlob, EmptyMembersStandForNothing) {
    // An exterior of byte count 0, holes in a collection whose GUID is not checked.
    const std::string loecher = std::string(16, '\0') + I32(1) + Member(kPolygonGuid + I32(1) + Pt(1, 1, 0));
    // An exterior length of 0 gives an empty Aussen, and the holes member is read as one polygon.
    const BlobGeometry b = DecodeGeometryBlob(kBoundaryGuid + I32(0) + Member(loecher));
    const BoundaryBody& body = std::get<BoundaryBody>(b.Body);
    EXPECT_TRUE(body.Aussen.empty());
    ASSERT_EQ(body.Loecher.size(), 1u);
    EXPECT_EQ(body.Loecher[0].Type(), BlobGeometryType::Polygon);

    // Zero-length members of a collection are dropped: three members yield one point.
    const BlobGeometry c =
        DecodeGeometryBlob(kCollectionGuid + I32(3) + I32(0) + Member(PointBlob(1, 2, 3)) + I32(0));
    EXPECT_EQ(c, (BlobGeometry{CollectionBody{{{PointBody{{1, 2, 3}}}}}}));
}

// Offset 4 skips the head bytes. After the 40-byte point the reader stands at 44, with the 4 tail
// bytes left. An offset past the end of the buffer raises.
TEST(GeometryBlob, ReaderStartsAtAnOffsetAndStopsAfterTheGeometry) {
    const std::string puffer = "head" + PointBlob(1, 2, 3) + "tail";
    GeometryBlobReader r(puffer, 4);
    EXPECT_EQ(ReadGeometry(r), (BlobGeometry{PointBody{{1, 2, 3}}}));
    EXPECT_EQ(r.Offset(), 44u);
    EXPECT_EQ(r.Remaining(), 4u);
    EXPECT_THROW(GeometryBlobReader(puffer, puffer.size() + 1), EGeometryBlob);
}

} // namespace
} // namespace qz
