// GeoMedia blobs written as SDO_GEOMETRY values: the layouts element by element, round trips
// through the reader for every blob type it produces, values that are refused with the row
// left as it was, the SRID lookup, the own UPDATEs and the side columns.
#include "backends/oracle/geometry/BlobWriterSpatial.h"
#include "backends/oracle/geometry/SDOGeometryFormat.h"
#include "backends/oracle/geometry/SpatialLoaderBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/geom/GeometryUtilities.h"
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/stores/GeometrieSpeicher.h"
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/ole/values/Variant.h"
#include "platform/server/ServerConnection.h"
#include "tests/backends/oracle/geometry/SdoWert.h"
#include "tests/support/BlobBytes.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace qz {
namespace {

using test::Hex;
using test::kNull;
using test::SdoWert;
using test::Zahlen;
namespace b = test::blob;

// The Z a blob vertex carries when it has no height; the Layouts case expects the writer to turn
// it into a NULL ordinate.
constexpr double kKeinZ = -1e40;

// One row: the geometry and every side column.
class Zeile {
public:
    // Field definitions must be complete before CreateDataSet, and Append makes one current row,
    // so every F() call reads and writes that row. The side columns are the ones that Writer()
    // names.
    Zeile() {
        auto& d = tabelle.FieldDefs();
        d.Add("GDO_GID", dac::FieldKind::Integer);
        d.Add("GEOMETRY", dac::FieldKind::Object);
        for (const char* n : {"AREA", "LEN", "XMIN", "YMIN", "XMAX", "YMAX", "ROT"})
            d.Add(n, dac::FieldKind::Float);
        d.Add("TXT", dac::FieldKind::Memo);
        d.Add("RFILE", dac::FieldKind::Memo);
        tabelle.CreateDataSet();
        tabelle.Append();
    }
    // Looks a column up by name in the single row.
    dac::Field& F(const char* name) { return tabelle.FieldByName(name); }
    dac::MemoryTable tabelle;
};

// Builds a writer whose side-column names match Zeile and whose table, key and geometry names
// match the PARCELS table that MitServer creates. Most tests keep srid 0; the SRID tests pass -1
// and then expect a lookup.
TBlobWriterSpatial Writer(int32_t geomType, bool z = false, bool m = false, int32_t srid = 0) {
    TBlobWriterSpatial w;
    w.GeomType = geomType;
    w.WriteZ = z;
    w.WriteM = m;
    w.SRID = srid;
    w.TableName = "PARCELS";
    w.KeyFieldName = "GDO_GID";
    w.GeomFieldName = "GEOMETRY";
    w.GEOM_Area = "AREA";
    w.GEOM_Length = "LEN";
    w.GEOM_XMin = "XMIN";
    w.GEOM_YMin = "YMIN";
    w.GEOM_XMax = "XMAX";
    w.GEOM_YMax = "YMAX";
    w.GEOM_Rotation = "ROT";
    w.GEOM_Text = "TXT";
    w.GEOM_Raster_File = "RFILE";
    return w;
}

// The size is passed explicitly, so embedded zero bytes (the UTF-16 text, the packed numbers) stay
// in the variant.
ole::Variant Var(const std::string& blob) {
    return ole::Variant::FromBytes(blob.data(), blob.size());
}

// The value the writer leaves in the row's geometry field.
std::shared_ptr<const dac::ObjectValue> Schreibe(TBlobWriterSpatial& w, Zeile& zeile,
                                                 const std::string& blob) {
    // The writer gets both the field and its dataset; whatever it leaves in the field is read back
    // afterwards.
    w.Write(&zeile.F("GEOMETRY"), &zeile.tabelle, Var(blob));
    return zeile.F("GEOMETRY").AsObject();
}

// Each call writes into a fresh row, so no earlier case can leak into the result. The returned
// shared_ptr keeps the value alive after that row is destroyed.
std::shared_ptr<const dac::ObjectValue> Schreibe(TBlobWriterSpatial&& w, const std::string& blob) {
    Zeile zeile;
    return Schreibe(w, zeile, blob);
}

// The three parts of an SDO value that the layout tests compare as text.
struct Sdo {
    int64_t gtype;
    Zahlen elemInfo;
    Zahlen ordinaten;
};

// The gtype is read as an integer, and the element info and ordinates as arrays through the test
// helper, which keeps NULL entries as empty optionals.
Sdo Teile(const dac::ObjectValue& g) {
    return {g.Get(SDOName::GType)->IntValue(), test::ArrayVon(g, SDOName::ElemInfo),
            test::ArrayVon(g, SDOName::Ordinates)};
}

// The numbers as text, each in its shortest form that reads back to it.
std::string Text(const Zahlen& z) {
    std::string s;
    for (const std::optional<double>& v : z) {
        if (!s.empty()) s += ", ";
        // A missing ordinate is printed as NULL, so an expected string can tell it apart from 0.
        if (!v) {
            s += "NULL";
            continue;
        }
        // 32 characters hold the longest shortest form of a double, which is 24 characters, so the
        // conversion cannot run out of room.
        char zahl[32];
        // to_chars without a format gives the shortest text that reads back to the same double,
        // which is why expectations like 15.000000000000002 are exact.
        const auto [ende, fehler] = std::to_chars(zahl, zahl + sizeof zahl, *v);
        s.append(zahl, ende);
    }
    return s;
}

// ---- the layouts ----

TEST(BlobWriterSpatialTest, OrientedPointAtAQuarterTurnWithZ) {
    // The writer is asked for Z, so gtype is 3001. The element info starts with an element at
    // offset 1 (etype 0, interpretation 6000), which holds the direction 0, 1, 0; the point
    // element follows at offset 4 and holds 10, 20, 5. The same point is also put into the
    // SDO_POINT attribute.
    const auto g = Schreibe(Writer(GDOGeometryType::Point, true), b::OrientedPoint({10, 20, 5}, {0, 1, 0}));
    const Sdo s = Teile(*g);
    EXPECT_EQ(s.gtype, 3001);
    EXPECT_EQ(Text(s.elemInfo), "1, 0, 6000, 4, 1, 1");
    EXPECT_EQ(Text(s.ordinaten), "0, 1, 0, 10, 20, 5");
    const auto* punkt = g->Get(SDOName::Point);
    ASSERT_TRUE(punkt && punkt->ObjectPtr());
    EXPECT_EQ(punkt->ObjectPtr()->Get("X")->FloatValue(), 10.0);
    EXPECT_EQ(punkt->ObjectPtr()->Get("Y")->FloatValue(), 20.0);
    EXPECT_EQ(punkt->ObjectPtr()->Get("Z")->FloatValue(), 5.0);
}

TEST(BlobWriterSpatialTest, Layouts) {
    // Clockwise input, because from (0,0) it goes up and then right; the expected ordinates run
    // the other way, counter-clockwise.
    const std::string quadratCw = b::Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    // Counter-clockwise input; the expected hole ordinates are reversed to clockwise.
    const std::string lochCcw = b::Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});
    struct Fall {
        const char* name;
        int32_t geomType;
        bool z, m;
        std::string blob;
        int64_t gtype;
        const char* elemInfo;
        const char* ordinaten;
    };
    // Each case gives the blob, the writer's type and Z/M flags, and the expected gtype, element
    // info and ordinates as Text prints them. For the polyline with an arc, the head triplet 1, 4,
    // 3 announces three parts: a line at offset 1 (0,0 10,0), an arc at offset 3 (10,0 15,-5 20,0)
    // and a line at offset 7 (20,0 30,0). Each shared end vertex is stored once, so there are 10
    // ordinates, not 14.
    const Fall faelle[] = {
        {"text point: its element, then the point after the packed text", GDOGeometryType::GraphicsText,
         false, false, b::TextPoint({7, 8}, 30, {1, 2, 1, 4}, b::I32(5) + "Hallo"), 2001,
         "1, 0, 6001, 9, 1, 1", "30, 0, 0, 1, 67174913, 5, 1819042120, 111, 7, 8"},
        {"UTF-16 text", GDOGeometryType::GraphicsText, false, false,
         b::TextPoint({7, 8}, 0, {0, 0, 2, 0}, b::I32(4) + std::string("T\0\xE4\0", 4)), 2001,
         "1, 0, 6001, 8, 1, 1", "0, 0, 0, 1, 131072, 4, 14942292, 7, 8"},
        {"polygon with a hole: exterior counter-clockwise, hole clockwise", GDOGeometryType::Areal, false,
         false, b::Boundary(quadratCw, {lochCcw}), 2003, "1, 1003, 1, 11, 2003, 1",
         "0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 2, 2, 2, 4, 4, 4, 4, 2, 2, 2"},
        {"polyline with an arc in the middle", GDOGeometryType::Linear, false, false,
         b::CompositePolyline({b::Polyline({{0, 0}, {10, 0}}), b::Arc({10, 0}, {20, 0}, 1, -5),
                               b::Polyline({{20, 0}, {30, 0}})}),
         2002, "1, 4, 3, 1, 2, 1, 3, 2, 2, 7, 2, 1", "0, 0, 10, 0, 15, -5, 20, 0, 30, 0"},
        {"a line that is one arc is the arc element", GDOGeometryType::Linear, false, false,
         b::Arc({10, 0}, {20, 0}, -1, 5), 2002, "1, 2, 2", "10, 0, 15, 5, 20, 0"},
        // A clockwise half circle reads as more than half (its centre lies on the chord):
        // marked as at most half, its middle vertex moves by units in the last place to the
        // side that reads so.
        {"half circle marked as at most half", GDOGeometryType::Linear, false, false,
         b::Arc({10, 0}, {20, 0}, -1, -5), 2002, "1, 2, 2",
         "10, 0, 15.000000000000002, 4.999999999999999, 20, 0"},
        {"Z of -1e40 is a NULL ordinate", GDOGeometryType::Linear, true, false,
         b::Polyline({{1, 2, 3}, {4, 5, kKeinZ}}), 3002, "1, 2, 1", "1, 2, 3, 4, 5, NULL"},
        {"M without Z: three ordinates, the measure third", GDOGeometryType::Linear, false, true,
         b::Polyline({{1, 2, 3}, {4, 5, 6}}), 3302, "1, 2, 1", "1, 2, 0, 4, 5, 0"},
        {"Z and M", GDOGeometryType::Linear, true, true, b::Polyline({{1, 2, 3}, {4, 5, 6}}), 4402, "1, 2, 1",
         "1, 2, 3, 0, 4, 5, 6, 0"},
        {"multipoint", GDOGeometryType::Point, false, false,
         b::Collection({b::Point(1, 2), b::OrientedPoint({3, 4}, {-1, 0, 0})}), 2005,
         "1, 0, 6000, 4, 1, 1, 6, 0, 6000, 9, 1, 1", "1, 0, 0, 1, 2, -1, 0, 0, 3, 4"},
        {"raster: its element and the ring of its corners with Z", GDOGeometryType::Coverage, true, false,
         b::Raster({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, u"a.tif"), 3003, "1, 0, 6002, 21, 1003, 1",
         "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 3014753, 6881396, 102, "
         "0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 3, 0, 0, 0, 0"},
    };
    // SCOPED_TRACE adds the case name to any failure. Each case writes into a fresh row through
    // the rvalue overload of Schreibe.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const auto g = Schreibe(Writer(f.geomType, f.z, f.m), f.blob);
        const Sdo s = Teile(*g);
        EXPECT_EQ(s.gtype, f.gtype);
        EXPECT_EQ(Text(s.elemInfo), f.elemInfo);
        EXPECT_EQ(Text(s.ordinaten), f.ordinaten);
    }
}

// AnySpatial is refused with this exact message, an undefined type number such as 7 is refused,
// and a Point writer refuses a polyline blob.
TEST(BlobWriterSpatialTest, AnyOrAnUnknownGeometryTypeIsRefused) {
    try {
        Schreibe(Writer(GDOGeometryType::AnySpatial), b::Point(1, 2));
        // Reached only if Write returned without throwing.
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "SpatialAny not supported!");
    }
    EXPECT_THROW(Schreibe(Writer(7), b::Point(1, 2)), Exception);
    EXPECT_THROW(Schreibe(Writer(GDOGeometryType::Point), b::Polyline({{0, 0}, {1, 1}})), Exception);
}

// ---- values refused ----

TEST(BlobWriterSpatialTest, RefusedValuesLeaveTheRowAsItWas) {
    // NaN and infinity values reach X, Z and the raster matrix; the writer must refuse each one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The vertex count prefix: 349526 vertices with Z make 349526 × 3 = 1048578 ordinates, two
    // more than the limit of 1048576.
    std::string riesig = b::I32(349526);
    for (int32_t i = 0; i < 349526; ++i) riesig += b::Xyz(i, i % 7, 0);
    const struct {
        const char* name;
        int32_t geomType;
        bool z;
        std::string blob;
    } faelle[] = {
        {"X not a number", GDOGeometryType::Linear, false, b::Polyline({{nan, 0}, {1, 1}})},
        {"Z infinite", GDOGeometryType::Linear, true, b::Polyline({{0, 0, inf}, {1, 1, 0}})},
        {"raster matrix infinite", GDOGeometryType::Coverage, false,
         [&] {
             std::string r = b::Raster({{0, 0}, {4, 0}, {4, 3}, {0, 3}}, u"a.tif");
             const std::string unendlich = b::F64(inf);
             // Overwrites the 8 bytes at offset 24 of the raster blob with an infinite double; the
             // case name places these bytes in the matrix.
             r.replace(16 + 8, 8, unendlich);
             return r;
         }()},
        {"more than 1048576 ordinates", GDOGeometryType::Linear, true, b::Guid(0xC2) + riesig},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        Zeile zeile;
        // A known earlier value (a two-vertex line) and a LEN of 123. After the throw, both must
        // still be there, so a refused write changes neither the geometry nor a side column.
        const auto vorher = SdoWert{2002, {}, Zahlen{1, 2, 1}, Zahlen{0, 0, 1, 1}}.Objekt();
        zeile.F("GEOMETRY").SetAsObject(vorher);
        zeile.F("LEN").SetAsFloat(123.0);
        TBlobWriterSpatial w = Writer(f.geomType, f.z);
        EXPECT_THROW(w.Write(&zeile.F("GEOMETRY"), &zeile.tabelle, Var(f.blob)), Exception);
        // Compares the values, not the pointers, so any change to the stored geometry fails the
        // check.
        EXPECT_EQ(*zeile.F("GEOMETRY").AsObject(), *vorher);
        EXPECT_EQ(zeile.F("LEN").AsFloat(), 123.0);
    }
}

// ---- round trips ----

// Values as the reader meets them, each of a blob type it produces. The blob read from one,
// written and read again, is the same blob to the byte.
TEST(BlobWriterSpatialTest, EveryBlobTypeTheReaderProducesComesBackToTheByte) {
    // The unit X vector turned by 30 degrees; its components are inexact doubles, so the round
    // trip also checks that the direction keeps every bit.
    const Vektor dreissig = DreheVektor({1.0, 0.0}, Grad(30.0));
    const std::string utf16("T\0\xE4\0x\0", 6);
    // Packs text into ordinates the way these expectations lay it out. The list is the rotation,
    // two zeros, 1, the four format bytes packed little-endian into one number, and the byte
    // count, followed by the bytes packed four per number, little-endian. A short last word is
    // padded with zeros, so "Hallo" (5 bytes) takes two numbers, the second holding only the fifth
    // byte.
    const auto text = [](double drehung, std::array<uint8_t, 4> f, std::string_view bytes) {
        Zahlen z{drehung,
                 0,
                 0,
                 1,
                 double(uint32_t(f[0]) | uint32_t(f[1]) << 8 | uint32_t(f[2]) << 16 | uint32_t(f[3]) << 24),
                 double(bytes.size())};
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t v = 0;
            for (std::size_t k = 0; k < 4 && i + k < bytes.size(); ++k)
                v |= uint32_t(uint8_t(bytes[i + k])) << (8 * k);
            z.emplace_back(double(v));
        }
        return z;
    };
    // Returns a with b appended; a is taken by value, so the caller's list is unchanged.
    const auto mit = [](Zahlen a, const Zahlen& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The 20 numbers that lead the raster element.
    Zahlen raster{1, 0, 0, 100, 0, -1, 0, 200, 0, 0, 1, 0, 0, 0, 0, 1, 5, 3014753, 6881396, 102};
    // The 1-based ordinate offset where the corner ring starts: 20 raster numbers + 1 = 21, which
    // is used as the second element's offset in the element info.
    const double ring = double(raster.size() + 1);
    // The four corners, closed by repeating the first; this ring starts at offset 21.
    raster = mit(raster, {100, 197, 104, 197, 104, 200, 100, 200, 100, 197});
    // The exterior has 9 vertices (18 numbers, closed at 2,4), so the hole starts at offset 19.
    // The hole's 5 vertices bring the total to 28, which is why the multipolygon's third ring
    // starts at 29.
    const Zahlen mitLoch{2, 4,  4, 3, 10, 3, 13, 5,  13, 9,  11, 13, 5, 13,
                         2, 11, 2, 4, 7,  5, 7,  10, 10, 10, 10, 5,  7, 5};

    struct Fall {
        const char* name;
        SdoWert wert;
        int32_t geomType;
        bool z;
    };
    // Each SdoWert lists gtype, the SDO_POINT ordinates, the element info and the ordinates, in
    // that order. The "point with Z" case has only an SDO_POINT.
    const Fall faelle[] = {
        {"oriented point",
         {2001, Zahlen{3, 4}, Zahlen{1, 0, 6000, 4, 1, 1}, Zahlen{0, 1, 0, 3, 4}},
         GDOGeometryType::Point,
         false},
        {"oriented point at 30 degrees",
         {2001, Zahlen{3, 4}, Zahlen{1, 0, 6000, 4, 1, 1}, Zahlen{dreissig.dX, dreissig.dY, 0, 3, 4}},
         GDOGeometryType::Point,
         false},
        {"point with Z", {3001, Zahlen{3, 4, 5}}, GDOGeometryType::Point, true},
        {"multipoint",
         {2005, {}, Zahlen{1, 1, 1, 3, 0, 6000, 6, 1, 1}, Zahlen{1, 2, 0, -1, 0, 5, 6}},
         GDOGeometryType::Point,
         false},
        {"8-bit text",
         {2001, {}, Zahlen{1, 0, 6001, 9, 1, 1}, mit(text(30, {1, 2, 1, 4}, "Hallo"), {7, 8})},
         GDOGeometryType::GraphicsText,
         false},
        {"UTF-16 text",
         {2001, {}, Zahlen{1, 0, 6001, 9, 1, 1}, mit(text(0, {0, 0, 2, 0}, utf16), {7, 8})},
         GDOGeometryType::GraphicsText,
         false},
        {"text of character size 9",
         {2001, {}, Zahlen{1, 0, 6001, 8, 1, 1}, mit(text(0, {0, 0, 9, 0}, "\x80x"), {7, 8})},
         GDOGeometryType::GraphicsText,
         false},
        {"polyline with a NULL Z",
         {3002, {}, Zahlen{1, 2, 1}, Zahlen{1, 2, 3, 4, 5, kNull, 7, 8, 9}},
         GDOGeometryType::Linear,
         true},
        {"arc", {2002, {}, Zahlen{1, 2, 2}, Zahlen{10, 14, 6, 10, 14, 10}}, GDOGeometryType::Linear, false},
        {"compound line",
         {2002, {}, Zahlen{1, 4, 2, 1, 2, 1, 3, 2, 2}, Zahlen{10, 10, 10, 14, 6, 10, 14, 10}},
         GDOGeometryType::Linear,
         false},
        {"multiline",
         {2006, {}, Zahlen{1, 2, 1, 5, 2, 1}, Zahlen{0, 0, 1, 1, 5, 5, 6, 7}},
         GDOGeometryType::Linear,
         false},
        {"polygon",
         {2003, {}, Zahlen{1, 1003, 1}, Zahlen{0, 0, 4, 0, 4, 4, 0, 0}},
         GDOGeometryType::Areal,
         false},
        {"polygon with a hole",
         {2003, {}, Zahlen{1, 1003, 1, 19, 2003, 1}, mitLoch},
         GDOGeometryType::Areal,
         false},
        {"compound polygon",
         {2003, {}, Zahlen{1, 1005, 2, 1, 2, 1, 5, 2, 2}, Zahlen{6, 10, 10, 1, 14, 10, 10, 14, 6, 10}},
         GDOGeometryType::Areal,
         false},
        {"multipolygon",
         {2007, {}, Zahlen{1, 1003, 1, 19, 2003, 1, 29, 1003, 1}, mit(mitLoch, {20, 0, 21, 0, 21, 1, 20, 0})},
         GDOGeometryType::Areal,
         false},
        {"raster", {2003, {}, Zahlen{1, 0, 6002, ring, 1003, 1}, raster}, GDOGeometryType::Coverage, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // SdoZuBlob is the reader's direction. An empty result would make the byte comparison
        // meaningless, hence the assert.
        const std::string blob = test::SdoZuBlob(f.wert);
        ASSERT_FALSE(blob.empty());
        const auto g = Schreibe(Writer(f.geomType, f.z), blob);
        // Reading the written value again must give back the same bytes. Comparing in hex shows
        // which byte differs.
        EXPECT_EQ(Hex(test::SdoZuBlob(g.get())), Hex(blob));
    }
}

// ---- the SRID ----

class MitServer : public ::testing::Test {
protected:
    // Maps the type name, connects, and creates the metadata table with a single row (PARCELS,
    // GEOMETRY, 31256) and a PARCELS row with key 7. Logging is switched on and cleared last, so
    // the log holds only statements the writer issues during the test.
    void SetUp() override {
        server.MapObjectType("SDO_GEOMETRY", "MDSYS.SDO_GEOMETRY");
        server.Connect();
        server.ExecSQL(
            "CREATE TABLE USER_SDO_GEOM_METADATA (TABLE_NAME TEXT, COLUMN_NAME TEXT, SRID INTEGER)");
        server.ExecSQL("INSERT INTO USER_SDO_GEOM_METADATA VALUES ('PARCELS', 'GEOMETRY', 31256)");
        server.ExecSQL("CREATE TABLE PARCELS (GDO_GID INTEGER, GEOMETRY SDO_GEOMETRY, AREA FLOAT, LEN FLOAT, "
                       "TXT TEXT)");
        server.ExecSQL("INSERT INTO PARCELS (GDO_GID) VALUES (7)");
        server.SetLogging(true);
        server.ClearLog();
    }
    server::ServerConnection server;
};

TEST_F(MitServer, TheSridIsLookedUpOnceByTheTableWithoutItsSchema) {
    // SRID -1 makes the writer look the SRID up through Session. The table name carries a schema,
    // and the bound parameter must drop it.
    TBlobWriterSpatial w = Writer(GDOGeometryType::Linear, false, false, -1);
    w.Session = &server;
    w.TableName = "GIS.PARCELS";
    Zeile zeile;
    Schreibe(w, zeile, b::Polyline({{0, 0}, {1, 1}}));
    EXPECT_EQ(zeile.F("GEOMETRY").AsObject()->Get(SDOName::SRID)->IntValue(), 31256);
    Schreibe(w, zeile, b::Polyline({{0, 0}, {2, 2}}));
    // The second write issues no second query, so the SRID found by the first lookup is kept for
    // later writes.
    ASSERT_EQ(server.Log().size(), 1u);
    EXPECT_EQ(server.Log()[0].sql,
              "SELECT SRID FROM USER_SDO_GEOM_METADATA\nWHERE TABLE_NAME = :0 AND COLUMN_NAME = :1");
    EXPECT_EQ(server.Log()[0].params[0].second, "PARCELS");
    EXPECT_EQ(server.Log()[0].params[1].second, "GEOMETRY");
}

// ROADS has no metadata row, so the lookup finds nothing and the SRID 4326 already in the field
// survives the write.
TEST_F(MitServer, AnUnknownSridLeavesTheValuesSridAndAFailedLookupIsTriedAgain) {
    TBlobWriterSpatial w = Writer(GDOGeometryType::Linear, false, false, -1);
    w.Session = &server;
    w.TableName = "ROADS";
    Zeile zeile;
    auto alt = std::make_shared<dac::ObjectValue>(SDOName::Geometry);
    alt->Set(SDOName::SRID, dac::DbValue::Int(4326));
    zeile.F("GEOMETRY").SetAsObject(alt);
    Schreibe(w, zeile, b::Polyline({{0, 0}, {1, 1}}));
    EXPECT_EQ(zeile.F("GEOMETRY").AsObject()->Get(SDOName::SRID)->IntValue(), 4326);

    // Without the metadata table the lookup itself fails. The write must still succeed, leaving no
    // SRID, and the failure is not cached: after ClearLog, the next write queries again.
    server.ExecSQL("DROP TABLE USER_SDO_GEOM_METADATA");
    TBlobWriterSpatial f = Writer(GDOGeometryType::Linear, false, false, -1);
    f.Session = &server;
    Zeile z2;
    EXPECT_NO_THROW(Schreibe(f, z2, b::Polyline({{0, 0}, {1, 1}})));
    EXPECT_EQ(z2.F("GEOMETRY").AsObject()->Get(SDOName::SRID), nullptr);
    server.ClearLog();
    Schreibe(f, z2, b::Polyline({{0, 0}, {1, 1}}));
    EXPECT_EQ(server.Log().size(), 1u) << "asked again";
}

// ---- the own UPDATE ----

TEST_F(MitServer, TheCacheWriterUpdatesTheRowByItsKey) {
    // The cache writer receives no field (nullptr), only the open query, and must issue exactly
    // one UPDATE keyed by the row's GDO_GID. The expected SQL shows which side columns each type
    // adds: area and length for the polygon, none for the point, and the text first for text. LEN
    // is bound as :LENGTH.
    struct Fall {
        const char* name;
        int32_t geomType;
        std::string blob;
        const char* update;
    };
    const Fall faelle[] = {
        {"area", GDOGeometryType::Areal, b::Polygon({{0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}}),
         "update PARCELS set\nGEOMETRY = :GEOMETRY\n,AREA = :AREA\n,LEN = :LENGTH\nwhere GDO_GID = :KEY"},
        {"oriented point", GDOGeometryType::Point, b::OrientedPoint({1, 2}, {0, 1, 0}),
         "update PARCELS set\nGEOMETRY = :GEOMETRY\nwhere GDO_GID = :KEY"},
        {"text", GDOGeometryType::GraphicsText, b::TextPoint({1, 2}, 0, {0, 0, 1, 0}, b::I32(2) + "ab"),
         "update PARCELS set\nTXT = :TEXT,\nGEOMETRY = :GEOMETRY\nwhere GDO_GID = :KEY"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TBlobWriterSpatialCache w;
        w.Session = &server;
        w.GeomType = f.geomType;
        w.SRID = 0;
        w.TableName = "PARCELS";
        w.KeyFieldName = "GDO_GID";
        w.GeomFieldName = "GEOMETRY";
        w.GEOM_Area = "AREA";
        w.GEOM_Length = "LEN";
        // Only the text case names a text column; the others leave it empty, so their UPDATE has
        // no TXT clause.
        w.GEOM_Text = f.geomType == GDOGeometryType::GraphicsText ? "TXT" : "";
        dac::Query q(server);
        q.SQL().Add("SELECT * FROM PARCELS");
        q.Open();
        // Cleared after Open, so the SELECT is not counted and the single log entry is the UPDATE.
        server.ClearLog();
        // After the row was posted: the side columns go with the UPDATE, not into the row.
        w.Write(nullptr, &q, Var(f.blob));
        ASSERT_EQ(server.Log().size(), 1u);
        EXPECT_EQ(server.Log()[0].sql, f.update);
        // Reopening reads back what the UPDATE stored on the server rather than the row already
        // fetched, which must equal the original blob byte for byte.
        q.Close();
        q.Open();
        EXPECT_EQ(Hex(test::SdoZuBlob(q.FieldByName("GEOMETRY").AsObject().get())), Hex(f.blob));
    }
}

// The table name has a space and the geometry name an embedded quote. Both are quoted in the SQL,
// with the inner quote doubled, while the plain lower-case key gid stays bare.
TEST_F(MitServer, NamesThatAreNoPlainIdentifierAreQuotedInTheUpdate) {
    server.ExecSQL("CREATE TABLE \"Flur stücke\" (\"gid\" INTEGER, \"Ge\"\"om\" SDO_GEOMETRY)");
    server.ExecSQL("INSERT INTO \"Flur stücke\" VALUES (1, NULL)");
    TBlobWriterSpatialCache w;
    w.Session = &server;
    w.GeomType = GDOGeometryType::Linear;
    w.SRID = 0;
    w.TableName = "Flur stücke";
    w.KeyFieldName = "gid";
    w.GeomFieldName = "Ge\"om";
    dac::Query q(server);
    q.SQL().Add("SELECT * FROM \"Flur stücke\"");
    q.Open();
    server.ClearLog();
    w.Write(nullptr, &q, Var(b::Polyline({{0, 0}, {1, 1}})));
    ASSERT_EQ(server.Log().size(), 1u);
    EXPECT_EQ(server.Log()[0].sql, "update \"Flur stücke\" set\n\"Ge\"\"om\" = :GEOMETRY\nwhere gid = :KEY");
}

// The base writer with a dataset writes into the row's own geometry field.
TEST_F(MitServer, TheStructureWriterFillsTheRowsGeometryField) {
    // The same line goes through two paths. First, the base writer fills Zeile's geometry field.
    // Second, a loader fills the store, and TStrukturToSpatialPolyline writes into the edited
    // query row. The two stored values must be equal.
    Zeile zeile;
    TBlobWriterSpatial w = Writer(GDOGeometryType::Linear);
    Schreibe(w, zeile, b::Polyline({{0, 0}, {3, 4}}));
    dac::Query q(server);
    q.SQL().Add("SELECT * FROM PARCELS");
    q.Open();
    // The row must be in edit state before the structure writer sets its field, and Post stores
    // it.
    q.Edit();
    // The same line in stores of the test's own, as the writer holds it.
    TGeometrieSpeicher speicher;
    TBlobLoaderStruktur loader;
    // The store is attached before loading, so the loaded line lands in it; the writer below is
    // attached to the same store and reads it from there.
    loader.Attach(speicher);
    loader.SetCanLine(true);
    loader.LoadPGeomBuffer(b::Polyline({{0, 0}, {3, 4}}), 0, 1);
    TStrukturToSpatialPolyline s;
    s.SetSRID(0);
    s.SetGeomFieldName("GEOMETRY");
    s.Attach(speicher);
    s.SetQuery(&q);
    s.Write(1, 0, 0);
    q.Post();
    EXPECT_EQ(*q.FieldByName("GEOMETRY").AsObject(), *zeile.F("GEOMETRY").AsObject());
}

// Truncated to 32 bits, 8589934599 becomes 7, the key of the row SetUp inserted. The write must
// throw before any UPDATE, so the log stays empty and the other row is never touched.
TEST_F(MitServer, AKeyBeyond32BitsIsNeverTakenForAnotherRow) {
    server.ExecSQL("INSERT INTO PARCELS (GDO_GID) VALUES (8589934599)"); // 2^33 + 7
    TBlobWriterSpatialCache w;
    w.Session = &server;
    w.GeomType = GDOGeometryType::Linear;
    w.TableName = "PARCELS";
    w.KeyFieldName = "GDO_GID";
    w.GeomFieldName = "GEOMETRY";
    dac::Query q(server);
    // The filter leaves only the row whose key exceeds 32 bits.
    q.SQL().Add("SELECT * FROM PARCELS WHERE GDO_GID > 7");
    q.Open();
    server.ClearLog();
    EXPECT_THROW(w.Write(nullptr, &q, Var(b::Polyline({{0, 0}, {1, 1}}))), Exception);
    EXPECT_TRUE(server.Log().empty());
}

// ---- side columns ----

TEST(BlobWriterSpatialTest, SideColumnsOfTheValueJustWritten) {
    // The area is the outer 10 × 10 square minus the 2 × 2 hole: 100 − 4 = 96. The bounds come
    // from the outer ring.
    Zeile zeile;
    TBlobWriterSpatial w = Writer(GDOGeometryType::Areal);
    Schreibe(w, zeile,
             b::Boundary(b::Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}),
                         {b::Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}})}));
    EXPECT_DOUBLE_EQ(zeile.F("AREA").AsFloat(), 96.0);
    EXPECT_DOUBLE_EQ(zeile.F("XMIN").AsFloat(), 0.0);
    EXPECT_DOUBLE_EQ(zeile.F("YMAX").AsFloat(), 10.0);

    // A second writer on the same row fills the text column and the rotation of 45 from the text
    // point.
    TBlobWriterSpatial t = Writer(GDOGeometryType::GraphicsText);
    Schreibe(t, zeile, b::TextPoint({1, 2}, 45, {0, 0, 1, 0}, b::I32(3) + "T\xE4t"));
    EXPECT_EQ(zeile.F("TXT").AsString(), "Tät");
    EXPECT_DOUBLE_EQ(zeile.F("ROT").AsFloat(), 45.0);

    // ClearGeom sets each side column this row has back to NULL, including those the Areal writer
    // never filled here (TXT, ROT).
    w.ClearGeom(zeile.tabelle);
    for (const char* n : {"AREA", "LEN", "XMIN", "YMIN", "XMAX", "YMAX", "ROT", "TXT"})
        EXPECT_TRUE(zeile.F(n).IsNull()) << n;
}

// The row has only a geometry field. The write still stores the geometry, and the writer clears
// the side-column name (GEOM_Length) whose column the row lacks.
TEST(BlobWriterSpatialTest, SideColumnsTheRowLacksAreLeftOut) {
    dac::MemoryTable nurGeometrie;
    nurGeometrie.FieldDefs().Add("GEOMETRY", dac::FieldKind::Object);
    nurGeometrie.CreateDataSet();
    nurGeometrie.Append();
    TBlobWriterSpatial w = Writer(GDOGeometryType::Linear);
    w.Write(&nurGeometrie.FieldByName("GEOMETRY"), &nurGeometrie, Var(b::Polyline({{0, 0}, {3, 4}})));
    EXPECT_TRUE(w.GEOM_Length.empty());
    EXPECT_FALSE(nurGeometrie.FieldByName("GEOMETRY").IsNull());
}

} // namespace
} // namespace qz
