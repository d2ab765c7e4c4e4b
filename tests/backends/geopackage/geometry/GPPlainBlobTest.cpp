// The one-pass road from a stored value to the blob against the road through the stores:
// for every plain kind, in 2D, Z, M and ZM, both byte orders and the headers writers use,
// rings of either turn with and without holes, multi kinds of one and of several members,
// the same bytes, kind and Z flag; for degenerate and hostile values the same blob or the
// same refusal; and the one-pass writer writes no byte beyond its blob. The values are
// GDAL's WKB where GDAL writes them, and bytes made by hand where it does not (NaN
// coordinates, counts beyond the value, flags no writer sets).
#include "GPGdalWerte.h"
#include "GPTestHilfe.h"

#include "backends/geopackage/geometry/GPPlainBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "platform/ole/values/SafeArray.h"
#include "platform/ole/values/Variant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qz {
namespace {

using test::GdalWkb;
using test::Hex;

namespace T = GDOGeometryType;

// ---- values ----

// The WKT with Z and/or M given to every coordinate and to every kind named: "LINESTRING
// (0 0,1 2)" becomes "LINESTRING Z (0 0 100,1 2 102.5)". Z and M follow from X and Y, so a
// vertex repeated (a ring's closing one, a curve's joint) repeats them too.
std::string MitDimension(const std::string& wkt, bool z, bool m) {
    const std::string suffix = z && m ? " ZM" : z ? " Z" : m ? " M" : "";
    std::string out, wort;
    std::vector<double> zahlen;
    const auto endeWort = [&] {
        if (wort.empty()) return;
        out += wort;
        if (std::isalpha(static_cast<unsigned char>(wort[0])) && wort != "EMPTY")
            out += suffix;
        else if (!std::isalpha(static_cast<unsigned char>(wort[0])))
            zahlen.push_back(std::stod(wort));
        wort.clear();
    };
    const auto endeKoordinate = [&] {
        if (zahlen.size() >= 2) {
            if (z) out += " " + std::to_string(100.0 + zahlen[0] + 1.25 * zahlen[1]);
            if (m) out += " " + std::to_string(zahlen[0] - zahlen[1]);
        }
        zahlen.clear();
    };
    for (char c : wkt) {
        if (c == ' ') {
            endeWort();
            out += c;
        } else if (c == ',' || c == ')' || c == '(') {
            endeWort();
            endeKoordinate();
            out += c;
        } else {
            wort += c;
        }
    }
    endeWort();
    return out;
}

// GDAL's ISO WKB of the WKT in either byte order.
std::string Wkb(const std::string& wkt, bool big) {
    OGRGeometryH g = nullptr;
    char* text = const_cast<char*>(wkt.c_str());
    if (OGR_G_CreateFromWkt(&text, nullptr, &g) != OGRERR_NONE || !g) throw std::runtime_error("OGR: " + wkt);
    std::string out(static_cast<std::size_t>(OGR_G_WkbSizeEx(g)), '\0');
    OGR_G_ExportToIsoWkb(g, big ? wkbXDR : wkbNDR, reinterpret_cast<unsigned char*>(out.data()));
    OGR_G_DestroyGeometry(g);
    return out;
}

// The GeoPackage header before WKB: envelope code 0 (none), 1 (XY, as GDAL writes) or 2
// (XYZ), in the header's own byte order.
std::string Kopf(int code, bool big = false) {
    std::string h("GP\0", 3);
    h += static_cast<char>((code << 1) | (big ? 0 : 1));
    h += big ? std::string("\0\0\x7A\x78", 4) : std::string("\x78\x7A\0\0", 4); // srs_id 31352
    for (int i = 0; i < (code == 0 ? 0 : code == 1 ? 4 : 6); ++i) h += std::string("\0\0\0\0\0\0\xF0\x3F", 8);
    return h;
}

// WKB by hand, in either byte order.
class Bytes {
public:
    explicit Bytes(bool big = false) : FBig(big) {}
    Bytes& Order() {
        FOut += static_cast<char>(FBig ? 0 : 1);
        return *this;
    }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) FOut += static_cast<char>(v >> (8 * (FBig ? 3 - i : i)));
        return *this;
    }
    Bytes& Typ(uint32_t v) { return Order().U32(v); }
    Bytes& D(double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i) FOut += static_cast<char>(bits >> (8 * (FBig ? 7 - i : i)));
        return *this;
    }
    Bytes& Roh(const std::string& b) {
        FOut += b;
        return *this;
    }
    std::string Wert() const { return Kopf(1) + FOut; }
    const std::string& Wkb() const { return FOut; }

private:
    bool FBig;
    std::string FOut;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Its square is the least double above 0.
const double kKlein = std::ldexp(1.0, -537);

// ---- the two roads ----

struct Ausgang {
    std::string blob; // hex
    std::string fehler;
    int32_t art = 0;
    bool z = false, m = false;
    bool operator==(const Ausgang&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Ausgang& a) {
    if (!a.fehler.empty()) return os << "refused: " << a.fehler;
    return os << "kind " << a.art << (a.z ? " Z" : "") << (a.m ? " M" : "") << " blob " << a.blob;
}

TGPGeometry Spalte(int32_t geomType, bool orientierung = false) {
    TGPGeometry g;
    g.Spalte.GeomType = geomType;
    if (orientierung) g.Spalte.GDO_Orientation = "orient";
    return g;
}

Ausgang Lies(TGPGeometry& g, std::string_view wert, bool ueberSpeicher) {
    Ausgang a;
    try {
        a.blob = Hex(ueberSpeicher ? g.GPToBlobThroughStores(wert, nullptr) : g.GPZuBlob(wert, nullptr));
        a.art = g.GeleseneArt();
        a.z = g.GelesenMitZ();
        a.m = g.GelesenMitM();
    } catch (const std::exception& e) {
        a.fehler = e.what();
    }
    return a;
}

// The reader on its own writes its blob into storage of exactly its size: the bytes before
// it and after it stay as they were (a value that gives no blob writes nothing at all).
void SchreibtNurSeineGroesse(std::string_view wert, bool orientiert, const std::string& blobHex) {
    TGPPlainBlob plain;
    ASSERT_TRUE(plain.Read(wert, orientiert));
    constexpr std::size_t kRand = 32;
    constexpr uint8_t kFuell = 0xA5;
    std::vector<uint8_t> speicher(plain.Size() + 2 * kRand, kFuell);
    plain.Write(speicher.data() + kRand);
    const std::string blob(speicher.begin() + kRand, speicher.end() - kRand);
    EXPECT_EQ(Hex(blob), blobHex);
    const std::string rand(kRand, static_cast<char>(kFuell));
    EXPECT_EQ(Hex(std::string(speicher.begin(), speicher.begin() + kRand)), Hex(rand)) << "before the blob";
    EXPECT_EQ(Hex(std::string(speicher.end() - kRand, speicher.end())), Hex(rand)) << "past the blob";
}

// Both roads give the same for the value in the column; the answer: it went in one pass.
bool GleicherAusgang(TGPGeometry& g, std::string_view wert) {
    const Ausgang ueberSpeicher = Lies(g, wert, true);
    const Ausgang direkt = Lies(g, wert, false);
    const bool einDurchgang = g.ReadInOnePass();
    EXPECT_EQ(direkt, ueberSpeicher) << Hex(wert);
    // The reader writes no blob of an empty value: the converter gives that of its kind.
    if (einDurchgang)
        SchreibtNurSeineGroesse(wert, g.Spalte.GeomType == T::AnySpatial, g.GelesenLeer() ? "" : direkt.blob);
    return einDurchgang;
}

// The columns whose points need no side column, and those whose points do.
const int32_t kOhneSeiten[] = {T::Linear, T::Areal, T::AnySpatial, T::Point};

// ---- every plain kind ----

struct Form {
    const char* name;
    const char* wkt;
    bool plain; // one of the kinds the one-pass road takes
};

// Squares of 10 at (1000.125, 5000.75), holes of 2 inside; "ccw" and "cw" name the turn
// each ring is given in the value.
#define AUSSEN_CCW "(1000.125 5000.75,1010.125 5000.75,1010.125 5010.75,1000.125 5010.75,1000.125 5000.75)"
#define AUSSEN_CW "(1000.125 5000.75,1000.125 5010.75,1010.125 5010.75,1010.125 5000.75,1000.125 5000.75)"
#define LOCH_CCW "(1002.5 5002.5,1004.5 5002.5,1004.5 5004.5,1002.5 5004.5,1002.5 5002.5)"
#define LOCH_CW "(1002.5 5002.5,1002.5 5004.5,1004.5 5004.5,1004.5 5002.5,1002.5 5002.5)"
#define LOCH2_CCW "(1006 5006,1008 5006,1008 5008,1006 5008,1006 5006)"
#define ZWEITES_CW "(2000 6000,2000 6010,2010 6010,2010 6000,2000 6000)"

const Form kFormen[] = {
    {"point", "POINT (1.5 -2.25)", true},
    {"line", "LINESTRING (0 0,10 5.5,20 -3,-0.0 1e-300)", true},
    {"polygon_ccw", "POLYGON (" AUSSEN_CCW ")", true},
    {"polygon_cw", "POLYGON (" AUSSEN_CW ")", true},
    {"polygon_ccw_hole_cw", "POLYGON (" AUSSEN_CCW "," LOCH_CW ")", true},
    {"polygon_ccw_hole_ccw", "POLYGON (" AUSSEN_CCW "," LOCH_CCW ")", true},
    {"polygon_cw_hole_cw", "POLYGON (" AUSSEN_CW "," LOCH_CW ")", true},
    {"polygon_cw_hole_ccw", "POLYGON (" AUSSEN_CW "," LOCH_CCW ")", true},
    {"polygon_two_holes", "POLYGON (" AUSSEN_CW "," LOCH_CW "," LOCH2_CCW ")", true},
    {"multipoint_1", "MULTIPOINT ((3 4))", true},
    {"multipoint_n", "MULTIPOINT ((3 4),(5 6),(3 4))", true},
    {"multiline_1", "MULTILINESTRING ((0 0,1 1))", true},
    {"multiline_n", "MULTILINESTRING ((0 0,1 1),(5 5,6 6,7 5))", true},
    {"multipolygon_1", "MULTIPOLYGON ((" AUSSEN_CCW "))", true},
    {"multipolygon_n",
     "MULTIPOLYGON ((" AUSSEN_CCW "," LOCH_CW "),(" ZWEITES_CW "),(" AUSSEN_CW "," LOCH_CCW "," LOCH2_CCW
     "))",
     true},
    // The kinds the one-pass road leaves to the stores.
    {"collection", "GEOMETRYCOLLECTION (POINT (1 2),LINESTRING (0 0,1 1))", false},
    {"circularstring", "CIRCULARSTRING (0 0,1 1,2 0)", false},
    {"compoundcurve", "COMPOUNDCURVE ((0 0,1 0),CIRCULARSTRING (1 0,2 1,3 0))", false},
    {"curvepolygon", "CURVEPOLYGON (CIRCULARSTRING (0 0,2 0,0 0))", false},
    {"multicurve", "MULTICURVE ((0 0,1 1),CIRCULARSTRING (0 0,1 1,2 0))", false},
    {"multisurface", "MULTISURFACE (((0 0,0 1,1 1,0 0)))", false},
};

class GPPlainBlobKindTest : public ::testing::TestWithParam<Form> {};

TEST_P(GPPlainBlobKindTest, GivesTheBlobOfTheStoresInEveryDimensionOrderAndHeader) {
    const Form& f = GetParam();
    for (const bool z : {false, true})
        for (const bool m : {false, true}) {
            const std::string wkt = MitDimension(f.wkt, z, m);
            for (const bool big : {false, true})
                for (const int code : {0, 1, 2}) {
                    const std::string wert = Kopf(code, big) + Wkb(wkt, big);
                    SCOPED_TRACE(wkt + (big ? " big-endian" : "") + " envelope code " + std::to_string(code));
                    for (const int32_t typ : kOhneSeiten) {
                        TGPGeometry g = Spalte(typ);
                        EXPECT_EQ(GleicherAusgang(g, wert), f.plain && !m) << "column type " << typ;
                    }
                    // Points that take their orientation or text from the row go through the stores.
                    for (const bool text : {false, true}) {
                        TGPGeometry g = text ? Spalte(T::GraphicsText) : Spalte(T::Point, true);
                        EXPECT_FALSE(GleicherAusgang(g, wert));
                    }
                }
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GPPlainBlobKindTest, ::testing::ValuesIn(kFormen),
                         [](const auto& p) { return std::string(p.param.name); });

// The bytes themselves, beside the stores' road: the exterior turned clockwise, the hole
// counter-clockwise, the heights kept.
TEST(GPPlainBlobTest, TurnsRingsAsTheStoresKeepThem) {
    TGPGeometry g = Spalte(T::Areal);
    const std::string blob = g.GPZuBlob(
        Kopf(1) + GdalWkb("POLYGON Z ((0 0 1,4 0 2,4 4 3,0 4 4,0 0 1),(1 1 5,1 2 6,2 2 7,2 1 8,1 1 5))"),
        nullptr);
    ASSERT_TRUE(g.ReadInOnePass());
    const BlobGeometry erwartet{
        BoundaryBody{{BlobGeometry{PolygonBody{{{0, 0, 1}, {0, 4, 4}, {4, 4, 3}, {4, 0, 2}, {0, 0, 1}}}}},
                     {BlobGeometry{PolygonBody{{{1, 1, 5}, {2, 1, 8}, {2, 2, 7}, {1, 2, 6}, {1, 1, 5}}}}}}};
    EXPECT_EQ(Hex(blob), Hex(EncodeGeometryBlob(erwartet)));
}

// ---- degenerate and hostile values ----

struct Sonderfall {
    const char* name;
    std::string wert;
    bool einDurchgang; // taken by the one-pass road (else left to the stores)
};

std::string G(const std::string& wkt) {
    return Kopf(1) + GdalWkb(wkt);
}

std::vector<Sonderfall> Sonderfaelle() {
    const uint32_t kMax = 0x7FFFFFFFu;
    return {
        // Empty values and empty members: the blob of the empty kind, or a blob without them.
        {"point_empty", G("POINT EMPTY"), true},
        {"point_z_empty", G("POINT Z EMPTY"), true},
        {"line_empty", G("LINESTRING EMPTY"), true},
        {"polygon_empty", G("POLYGON EMPTY"), true},
        {"multipoint_empty", G("MULTIPOINT EMPTY"), true},
        {"multiline_empty", G("MULTILINESTRING EMPTY"), true},
        {"multipolygon_empty", G("MULTIPOLYGON EMPTY"), true},
        {"multipolygon_only_empty_members", G("MULTIPOLYGON (EMPTY,EMPTY)"), true},
        {"multipoint_empty_member", G("MULTIPOINT ((1 2),EMPTY)"), true},
        {"multipoint_only_empty_members",
         Bytes().Typ(4).U32(2).Typ(1).D(kNaN).D(kNaN).Typ(1).D(kNaN).D(kNaN).Wert(), true},
        {"multiline_empty_member", G("MULTILINESTRING (EMPTY,(0 0,1 1))"), true},
        {"multipolygon_empty_member", G("MULTIPOLYGON (EMPTY,((0 0,1 0,1 1,0 0)))"), true},
        {"polygon_empty_hole",
         Bytes().Typ(3).U32(2).U32(4).D(0).D(0).D(0).D(1).D(1).D(1).D(0).D(0).U32(0).Wert(), true},
        {"polygon_empty_exterior", Bytes().Typ(3).U32(1).U32(0).Wert(), true},
        // Rings and members without a vertex among them: the empty geometry of the kind.
        {"polygon_two_empty_rings", Bytes().Typ(3).U32(2).U32(0).U32(0).Wert(), true},
        {"multiline_of_empty_lines", Bytes().Typ(5).U32(2).Typ(2).U32(0).Typ(2).U32(0).Wert(), true},
        {"multipolygon_of_an_empty_z_ring", Bytes().Typ(6).U32(1).Typ(1003).U32(1).U32(0).Wert(), true},
        {"header_empty_flag", std::string("GP\0\x11\0\0\0\0", 8) + GdalWkb("POINT (1 2)"), true},
        // Vertices as they stand.
        {"line_repeated_points", G("LINESTRING (0 0,0 0,1 1,1 1,1 1)"), true},
        {"line_one_point", G("LINESTRING (3 4)"), true},
        {"ring_repeated_points", G("POLYGON ((0 0,0 0,10 0,10 10,10 10,0 0))"), true},
        {"ring_not_closed", G("POLYGON ((0 0,10 0,10 10))"), true},
        {"ring_not_closed_cw", G("POLYGON ((0 0,10 10,10 0))"), true},
        {"ring_one_point", G("POLYGON ((3 4))"), true},
        {"ring_two_points", G("POLYGON ((3 4,5 6))"), true},
        {"ring_without_area", G("POLYGON ((0 0,1 1,2 2,0 0))"), true},
        // Areas that round to 0, or overflow, turn as the stores turn them.
        {"hole_without_area", G("POLYGON ((0 0,0 9,9 9,9 0,0 0),(1 1,3 3,2 2,1 1))"), true},
        // The sum is the least number above 0, and half of it rounds to 0.
        {"ring_area_underflows",
         Bytes().Typ(3).U32(1).U32(4).D(0).D(0).D(kKlein).D(0).D(0).D(kKlein).D(0).D(0).Wert(), true},
        {"ring_area_underflows_cw",
         Bytes().Typ(3).U32(1).U32(4).D(0).D(0).D(0).D(kKlein).D(kKlein).D(0).D(0).D(0).Wert(), true},
        {"ring_area_denormal", G("POLYGON ((0 0,3e-162 0,0 3e-162,0 0))"), true},
        {"ring_area_overflows", G("POLYGON ((0 0,1e200 0,1e200 1e200,0 1e200,0 0))"), true},
        {"ring_area_overflows_cw", G("POLYGON ((0 0,0 1e200,1e200 1e200,1e200 0,0 0))"), true},
        {"ring_area_nan", G("POLYGON ((0 0,1e308 -1e308,-1e308 1e308,1e308 1e308,0 0))"), true},
        {"negative_zero", G("POLYGON ((-0.0 -0.0,0 1,1 1,-0.0 -0.0))"), true},
        // Coordinates that are no number: the store refuses X and Y, keeps Z.
        {"point_nan_x", Bytes().Typ(1).D(kNaN).D(2).Wert(), false},
        {"point_nan_y", Bytes().Typ(1).D(2).D(kNaN).Wert(), false},
        {"point_infinite", Bytes().Typ(1).D(kInf).D(2).Wert(), false},
        {"point_nan_z", Bytes().Typ(1001).D(1).D(2).D(kNaN).Wert(), true},
        {"point_signalling_nan_z",
         Bytes().Typ(1001).D(1).D(2).D(std::numeric_limits<double>::signaling_NaN()).Wert(), true},
        {"line_nan_vertex", Bytes().Typ(2).U32(2).D(0).D(0).D(kNaN).D(1).Wert(), false},
        {"ring_infinite_vertex",
         Bytes().Typ(3).U32(1).U32(4).D(0).D(0).D(1).D(-kInf).D(1).D(1).D(0).D(0).Wert(), false},
        {"ring_nan_z",
         Bytes().Typ(1003).U32(1).U32(3).D(0).D(0).D(kNaN).D(1).D(0).D(1).D(0).D(0).D(kNaN).Wert(), true},
        {"multipolygon_nan_in_second",
         Bytes()
             .Typ(6)
             .U32(2)
             .Roh(GdalWkb("POLYGON ((0 0,1 0,1 1,0 0))"))
             .Typ(3)
             .U32(1)
             .U32(1)
             .D(kNaN)
             .D(0)
             .Wert(),
         false},
        // Counts the bytes cannot hold, refused as the loader refuses them.
        {"ring_count_huge", Bytes().Typ(3).U32(kMax).U32(0).Wert(), false},
        {"point_count_huge", Bytes().Typ(2).U32(kMax).D(0).D(0).Wert(), false},
        {"point_count_negative", Bytes().Typ(2).U32(0xFFFFFFFFu).Wert(), false},
        {"point_count_one_too_many", Bytes().Typ(2).U32(3).D(0).D(0).D(1).D(1).Wert(), false},
        {"member_count_huge", Bytes().Typ(6).U32(kMax).Roh(GdalWkb("POLYGON ((0 0,1 0,1 1,0 0))")).Wert(),
         false},
        {"member_count_one_too_many", Bytes().Typ(4).U32(2).Roh(GdalWkb("POINT (1 2)")).Wert(), false},
        {"ring_count_beyond_rings", Bytes().Typ(3).U32(2).U32(1).D(0).D(0).Wert(), false},
        {"truncated_point", Bytes().Typ(1).D(0).Wert(), false},
        {"truncated_type", std::string(Kopf(1)) + std::string("\x01\x01\0", 3), false},
        {"nothing_after_header", Kopf(1), false},
        // Type words.
        {"box_flag", Bytes().Typ(0x10000001u).D(1).D(2).Wert(), false},
        {"type_4001", Bytes().Typ(4001).D(1).D(2).Wert(), false},
        {"type_1000", Bytes().Typ(1000).Wert(), false},
        {"kind_0", Bytes().Typ(0).Wert(), false},
        {"kind_13", Bytes().Typ(13).U32(0).Wert(), false},
        {"kind_tin", Bytes().Typ(16).U32(0).Wert(), false},
        {"multipoint_of_a_line", Bytes().Typ(4).U32(1).Roh(GdalWkb("LINESTRING (0 0,1 1)")).Wert(), false},
        {"multipolygon_of_a_multipolygon",
         Bytes().Typ(6).U32(1).Roh(GdalWkb("MULTIPOLYGON (((0 0,1 0,1 1,0 0)))")).Wert(), false},
        {"extended_z_flag", Bytes().Typ(0x80000001u).D(1).D(2).D(3).Wert(), true},
        {"extended_srid", Bytes().Typ(0x20000002u).U32(31256).U32(2).D(0).D(0).D(1).D(1).Wert(), true},
        {"extended_m_flag", Bytes().Typ(0x40000001u).D(1).D(2).D(3).Wert(), false},
        {"member_with_m", Bytes().Typ(4).U32(2).Typ(1).D(1).D(2).Typ(2001).D(3).D(4).D(5).Wert(), false},
        {"member_with_z_only", Bytes().Typ(4).U32(2).Typ(1).D(1).D(2).Typ(1001).D(3).D(4).D(5).Wert(), true},
        {"members_in_both_orders",
         Bytes()
             .Typ(6)
             .U32(2)
             .Roh(Wkb("POLYGON ((0 0,1 0,1 1,0 0))", true))
             .Roh(GdalWkb("POLYGON (" AUSSEN_CW ")"))
             .Wert(),
         true},
        {"big_endian_multi_of_little_endian_members",
         Bytes(true)
             .Typ(5)
             .U32(2)
             .Roh(GdalWkb("LINESTRING Z (0 0 1,1 1 2)"))
             .Roh(Wkb("LINESTRING (5 5,6 6)", true))
             .Wert(),
         true},
        {"trailing_bytes", G("POINT (1 2)") + "more", true},
        // A byte order other than 0 and 1, read as little-endian by both roads.
        {"byte_order_251_empty_line", Kopf(1) + std::string("\xFB\x02\0\0\0\0\0\0\0", 9), true},
        {"byte_order_251_point", Kopf(1) + "\xFB" + Bytes().Typ(1).D(1).D(2).Wkb().substr(1), true},
        // Headers.
        {"magic", "GQ" + G("POINT (1 2)").substr(2), false},
        {"version_1", "GP\x01" + G("POINT (1 2)").substr(3), false},
        {"envelope_code_5",
         std::string("GP\0\x0B\0\0\0\0", 8) + std::string(64, '\0') + GdalWkb("POINT (1 2)"), false},
        {"envelope_truncated", std::string("GP\0\x03\0\0\0\0", 8) + std::string(20, '\0'), false},
        {"header_truncated", std::string("GP\0", 3), false},
        {"header_big_endian", Kopf(1, true) + GdalWkb("POINT (1 2)"), true},
        {"envelope_xyzm",
         std::string("GP\0\x09\0\0\0\0", 8) + std::string(64, '\0') + GdalWkb("POINT Z (1 2 3)"), true},
    };
}

class GPPlainBlobDegenerateTest : public ::testing::TestWithParam<Sonderfall> {};

TEST_P(GPPlainBlobDegenerateTest, GivesOrRefusesAsTheStores) {
    const Sonderfall& f = GetParam();
    for (const int32_t typ : kOhneSeiten) {
        TGPGeometry g = Spalte(typ);
        EXPECT_EQ(GleicherAusgang(g, f.wert), f.einDurchgang) << "column type " << typ;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, GPPlainBlobDegenerateTest, ::testing::ValuesIn(Sonderfaelle()),
                         [](const auto& p) { return std::string(p.param.name); });

// Every value cut short and every byte changed: whatever either road makes of it, the other
// makes the same.
TEST(GPPlainBlobTest, CutAndChangedValuesGiveTheSameOnBothRoads) {
    const std::string werte[] = {
        G("MULTIPOLYGON (((0 0,1 0,1 1,0 0),(0.2 0.2,0.2 0.5,0.5 0.5,0.2 0.2)),((5 5,5 6,6 6,5 5)))"),
        Kopf(0, true) + Wkb("MULTILINESTRING Z ((0 0 1,1 1 2),(2 2 3,3 3 4))", true),
        G("MULTIPOINT ((1 2),(3 4))"),
    };
    for (const std::string& wert : werte)
        for (const int32_t typ : {T::Areal, T::AnySpatial}) {
            TGPGeometry g = Spalte(typ);
            for (std::size_t n = 0; n <= wert.size(); ++n) GleicherAusgang(g, wert.substr(0, n));
            for (std::size_t i = 0; i < wert.size(); ++i)
                for (const int x : {0x01, 0x80, 0xFF}) {
                    std::string anders = wert;
                    anders[i] = static_cast<char>(static_cast<uint8_t>(anders[i]) ^ x);
                    GleicherAusgang(g, anders);
                }
        }
}

// ---- the Variant a field answers ----

TEST(GPPlainBlobTest, TheFieldsVariantHoldsTheBlobInAnArrayOfItsSize) {
    test::GPZeile zeile;
    TGPGeometry g = Spalte(T::Areal);
    for (const std::string& wert : {G("MULTIPOLYGON (((0 0,1 0,1 1,0 0)),((5 5,5 6,6 6,5 5)))"),
                                    G("LINESTRING Z (0 0 1,1 1 2)"), G("POLYGON EMPTY")}) {
        zeile.F("geom").SetAsBytes(wert);
        const ole::Variant v = g.GPFieldToGMVariant(zeile.F("geom"));
        ASSERT_TRUE(g.ReadInOnePass());
        const std::string erwartet = g.GPToBlobThroughStores(wert, nullptr);
        if (erwartet.empty()) {
            EXPECT_EQ(v.vt, VT_EMPTY);
            continue;
        }
        ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
        LONG unten = -1, oben = -1;
        SafeArrayGetLBound(v.parray, 1, &unten);
        SafeArrayGetUBound(v.parray, 1, &oben);
        EXPECT_EQ(unten, 0);
        EXPECT_EQ(oben, static_cast<LONG>(erwartet.size()) - 1);
        std::string bytes;
        ASSERT_TRUE(ole::VariantToBytes(v, bytes));
        EXPECT_EQ(Hex(bytes), Hex(erwartet));
    }
}

} // namespace
} // namespace qz
