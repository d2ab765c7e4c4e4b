// The SQL Server data server as the host uses it: the built data-server library registered
// into a fresh registry, a host connection of type "QZGDO.SQLServer" opened on a stand-in
// database in a server folder of its own, and everything after that through the GDO
// interfaces the library hands out. The stand-in's file is set up and checked by this
// process directly; the library reads and writes it through its own copy of the stand-in.
#include "backends/sqlserver/SQLServerStandIn.h"
#include "backends/sqlserver/geometry/SQLGeometryWkb.h"
#include "foundation/blob/GeometryBlob.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/Variants_QZ.h"
#include "host/application/HostClasses.h"
#include "host/connections/Connection.h"
#include "platform/dac/Query.h"
#include "platform/gdo/GDatabase.h"
#include "platform/gdo/GField.h"
#include "platform/gdo/GRecordset.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/server/SpatialFunctions.h"
#include "tests/e2e/support/RegisteredHostTest.h"
#include "tests/e2e/support/SQLServerGisStore.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/Hex.h"
#include "tests/support/ServerStandIn.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

constexpr const char* kServer = "SRV\\E2E";
constexpr const char* kPassword = "e2e-Pa55word";
// The SRID that the PTS and SCATTER shapes carry, and that the insert test's STGeomFromText
// compares against.
constexpr int32_t kSrid = 31256;

// Anything other than a BSTR yields a marker text rather than "", so a comparison with an expected
// name fails visibly.
std::string VarAlsText(const VARIANT& v) {
    return v.vt == VT_BSTR ? ole::Utf8FromBstr(v.bstrVal) : std::string("<not a text>");
}

// One scatter shape twice over: as WKT for GEOS, and as the server serialisation that is inserted
// into dbo.SCATTER, both from the same coordinates.
struct Shape {
    std::string wkt;
    std::string value;
};

// A deterministic scatter of points, lines and squares over 0..100 x 0..100.
std::vector<Shape> Scatter() {
    std::vector<Shape> shapes;
    // A fixed seed makes every run, and every fixture, produce the same 60 shapes.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        // A linear congruential step; uint32_t arithmetic wraps modulo 2^32, so overflow is
        // defined.
        seed = seed * 1103515245u + 12345u;
        // Bits 8 and up, taken modulo 10000 and divided by 100, give 0.00 to 99.99 in steps of
        // 0.01; for example, a remainder of 4321 gives 43.21.
        return static_cast<double>((seed >> 8) % 10000) / 100.0;
    };
    char wkt[256];
    for (int i = 0; i < 60; ++i) {
        // Each init-declarator is its own full-expression, so x, y and d are drawn in that order;
        // d lies between 1.0 and about 10.999.
        const double x = next(), y = next(), d = 1.0 + next() / 10.0;
        // i % 3 cycles point, line, square, so the 60 shapes hold 20 of each kind.
        switch (i % 3) {
        case 0:
            // %.17g prints enough digits to round-trip a double, so GEOS reads exactly the
            // coordinates that were serialised.
            std::snprintf(wkt, sizeof wkt, "POINT (%.17g %.17g)", x, y);
            shapes.push_back({wkt, sqlgeometry::Point(kSrid, x, y)});
            break;
        case 1:
            // The line runs from (x, y) to (x + d, y - d), the two points passed to General.
            std::snprintf(wkt, sizeof wkt, "LINESTRING (%.17g %.17g, %.17g %.17g)", x, y, x + d, y - d);
            shapes.push_back({wkt, sqlgeometry::General(kSrid, {{x, y}, {x + d, y - d}}, false)});
            break;
        default:
            // A closed ring over (x, y), (x + d, y), (x + d, y + d), (x, y + d), the same corner
            // and side d that Square receives.
            std::snprintf(wkt, sizeof wkt,
                          "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))", x, y,
                          x + d, y, x + d, y + d, x, y + d, x, y);
            shapes.push_back({wkt, sqlgeometry::Square(kSrid, x, y, d)});
        }
    }
    return shapes;
}

// The rows (1-based, in Scatter's order) GEOS finds intersecting the rectangle.
std::set<int32_t> GeosIntersecting(const std::vector<Shape>& shapes, const std::string& rectangle) {
    // A reentrant GEOS context, with one WKT reader shared by the filter and every shape, all
    // released before returning.
    GEOSContextHandle_t c = GEOS_init_r();
    GEOSWKTReader* r = GEOSWKTReader_create_r(c);
    GEOSGeometry* filter = GEOSWKTReader_read_r(c, r, rectangle.c_str());
    std::set<int32_t> ids;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        GEOSGeometry* g = GEOSWKTReader_read_r(c, r, shapes[i].wkt.c_str());
        // GEOSIntersects_r returns 1 for true, 0 for false and 2 on error, so only 1 counts; i + 1
        // matches the IDENTITY(1,1) IDs of the rows that SetUp inserts in this order.
        if (GEOSIntersects_r(c, g, filter) == 1) ids.insert(static_cast<int32_t>(i + 1));
        GEOSGeom_destroy_r(c, g);
    }
    GEOSGeom_destroy_r(c, filter);
    GEOSWKTReader_destroy_r(c, r);
    GEOS_finish_r(c);
    return ids;
}

// The codec for this process's own look at the stand-in (the library installs its own copy).
std::string ReadStored(std::span<const uint8_t> value, int32_t& srid) {
    return SQLGeometryAlsWkb(value.data(), static_cast<uint32_t>(value.size()), srid);
}

class SQLServerEndToEnd : public RegisteredHostTest {
protected:
    void SetUp() override {
        RegisteredHostTest::SetUp();
        server::SetStoredGeometryReader(&ReadStored);
        WriteServerSetting("EPSGFolder", QZ_CATALOG_DIR "/");
        // The host's own classes (the coordinate system among them) as the host provides them,
        // and what the registering process wrote, read as a new process would.
        ASSERT_NO_FATAL_FAILURE(RegisterWithHost({QZGDO_LIBRARY}));

        admin_ = NewGisDatabase(servers_, kServer, kPassword);
        admin_->ExecSQL("CREATE TABLE dbo.x (a INT)");
        admin_->ExecSQL("INSERT INTO dbo.x VALUES (7)");

        // Points with an orientation column: the published point layout with SRID 31256.
        admin_->ExecSQL("CREATE TABLE dbo.PTS (ID INT IDENTITY(1,1) PRIMARY KEY, NAME NVARCHAR(MAX), "
                        "GEOM geometry, GEOM_OR FLOAT)");
        // The orientation column is named in quotes, so the library reads PTS rows as oriented
        // points.
        RegisterGeomColumn(*admin_, "PTS", "POINT", kSrid, "'GEOM_OR'");
        InsertGeometry(*admin_, "INSERT INTO dbo.PTS (NAME, GEOM, GEOM_OR) VALUES ('first', :g, 0)",
                       sqlgeometry::Point(kSrid, 1, 2));
        // The doubled quote stores the name it's, which the hostile-names test looks up again.
        InsertGeometry(*admin_, "INSERT INTO dbo.PTS (NAME, GEOM, GEOM_OR) VALUES ('it''s', :g, 90)",
                       sqlgeometry::Point(kSrid, 3, 4));

        // The published layouts of other shapes, SRID as stored.
        admin_->ExecSQL("CREATE TABLE dbo.EXAMPLES (ID INT IDENTITY(1,1) PRIMARY KEY, GEOM geometry)");
        // SRID 0 here lets each example keep the SRID that its own bytes carry.
        RegisterGeomColumn(*admin_, "EXAMPLES", "GEOMETRY", 0);
        for (const char* hex : kExamples)
            InsertGeometry(*admin_, "INSERT INTO dbo.EXAMPLES (GEOM) VALUES (:g)", FromHex(hex));

        admin_->ExecSQL("CREATE TABLE dbo.SCATTER (ID INT IDENTITY(1,1) PRIMARY KEY, GEOM geometry)");
        RegisterGeomColumn(*admin_, "SCATTER", "GEOMETRY", kSrid);
        scatter_ = Scatter();
        // Inserted in Scatter's order into a fresh table, so row i + 1 holds scatter_[i], as
        // GeosIntersecting assumes.
        for (const Shape& s : scatter_)
            InsertGeometry(*admin_, "INSERT INTO dbo.SCATTER (GEOM) VALUES (:g)", s.value);

        // The host connects only after every table exists and is registered.
        ConnectHost();
    }
    void TearDown() override {
        // Released in reverse order of creation: the database before the connection that handed it
        // out, then the admin connection, then the registry.
        database_.Reset();
        connection_.Reset();
        admin_.reset();
        TempRegistry::TearDown();
    }

    // Each entry is inserted as it stands into dbo.EXAMPLES, in this order; the comment above each
    // one names its shape, and the read test pairs entry i with expected[i].
    static constexpr const char* kExamples[] = {
        // POINT (5 10), SRID 4326
        "E6100000 01 0C 0000000000001440 0000000000002440",
        // LINESTRING (0 1 1, 3 2 2, 4 5 3)
        "00000000 01 05 03000000 0000000000000000 000000000000F03F 0000000000000840 0000000000000040"
        "0000000000001040 0000000000001440 000000000000F03F 0000000000000040 0000000000000840"
        "01000000 01 00000000 01000000 FFFFFFFF 00000000 02",
        // GEOMETRYCOLLECTION (POINT (4 0), LINESTRING (4 2, 5 3), POLYGON with a hole)
        "00000000 01 04 0C000000"
        "0000000000001040 0000000000000000 0000000000001040 0000000000000040"
        "0000000000001440 0000000000000840 0000000000000000 0000000000000000"
        "0000000000000840 0000000000000000 0000000000000840 0000000000000840"
        "0000000000000000 0000000000000840 0000000000000000 0000000000000000"
        "000000000000F03F 000000000000F03F 000000000000F03F 0000000000000040"
        "0000000000000040 000000000000F03F 000000000000F03F 000000000000F03F"
        "04000000 01 00000000 01 01000000 02 03000000 00 08000000"
        "04000000 FFFFFFFF 00000000 07 00000000 00000000 01 00000000 01000000 02 00000000 02000000 03",
    };

    void ConnectHost() {
        host::ConnectionSettings settings;
        settings.name = "GIS";
        settings.type = "QZGDO.SQLServer";
        settings.location = "GIS";
        // @-separated: server, user, password, database and schema, followed by two empty fields.
        settings.connectInfo = std::string(kServer) + "@gis_user@" + kPassword + "@GIS@dbo@@";
        connection_ = ole::MakeComObject<host::TGMConnection>(nullptr, settings);
        connection_->Open(1);
        database_ = connection_->Database();
        // ASSERT_TRUE returns only from ConnectHost, but the failure it records still fails the
        // test.
        ASSERT_TRUE(database_);
    }

    // The first column of the first row the stand-in answers, as text ("" for none).
    std::string Ask(const std::string& sql) {
        // Reads through the admin connection rather than the library, so it sees what actually
        // reached the table.
        dac::Query q(*admin_);
        q.SQL().SetText(sql);
        q.Open();
        // No row and a NULL value both yield "".
        return q.Eof() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
    }

    // A recordset through the library's own OpenRecordset; null with the error's text.
    ComPtr<gdo::GRecordset> Open(const std::string& name, const VARIANT& spatialOp = Variant(),
                                 const VARIANT& filter = Variant(), std::string* error = nullptr) {
        ComPtr<gdo::GRecordset> rs;
        // Goes through the raw method so that a failing HRESULT comes back as a value; the error
        // text is then taken from the thread's error info.
        const HRESULT hr = database_->raw_OpenRecordset(ole::Bstr(name).get(), Variant(), Variant(),
                                                        spatialOp, filter, Variant(), rs.out());
        if (FAILED(hr)) {
            ole::ErrorText text;
            ole::TakeErrorText(text);
            if (error) *error = text.description;
            return {};
        }
        return rs;
    }
    // A missing field is recorded as a test failure but yields an empty Variant, so the test goes
    // on.
    static Variant Value(gdo::GRecordset& rs, const char* field) {
        ComPtr<gdo::GFields> fields;
        EXPECT_EQ(rs.get_GFields(fields.out()), S_OK);
        ComPtr<gdo::GField> f;
        EXPECT_EQ(fields->get_Item(Variant::FromString(field), f.out()), S_OK) << field;
        Variant v;
        if (f) {
            EXPECT_EQ(f->get_Value(&v), S_OK) << field;
        }
        return v;
    }
    static HRESULT Set(gdo::GRecordset& rs, const char* field, const Variant& value) {
        ComPtr<gdo::GFields> fields;
        rs.get_GFields(fields.out());
        ComPtr<gdo::GField> f;
        // A field that cannot be looked up yields E_FAIL without any put_Value.
        if (fields->get_Item(Variant::FromString(field), f.out()) != S_OK) return E_FAIL;
        return f->put_Value(value);
    }
    static bool Eof(gdo::GRecordset& rs) {
        VARIANT_BOOL eof = VARIANT_FALSE;
        rs.get_EOF(&eof);
        // Any nonzero VARIANT_BOOL counts as end of file.
        return eof != VARIANT_FALSE;
    }
    // Starts at the current record and leaves the recordset at its end.
    static std::vector<int32_t> Ids(gdo::GRecordset& rs) {
        std::vector<int32_t> ids;
        for (; !Eof(rs); rs.raw_MoveNext()) ids.push_back(VarAlsInteger(Value(rs, "ID")));
        return ids;
    }

    ServerStandIn servers_;
    std::unique_ptr<server::ServerConnection> admin_;
    // Kept after insertion so that the spatial test can ask GEOS about the same shapes.
    std::vector<Shape> scatter_;
    ComPtr<host::TGMConnection> connection_;
    ComPtr<gdo::GDatabase> database_;
};

TEST_F(SQLServerEndToEnd, ListsItsFeatureClasses) {
    auto rs = Open("GFeatures");
    ASSERT_TRUE(rs);
    std::set<std::string> names;
    // Collected into a set, so the check below proves only that each name is present.
    for (; !Eof(*rs); rs->raw_MoveNext()) names.insert(VarAlsText(Value(*rs, "FeatureName")));
    for (const char* table : {"PTS", "EXAMPLES", "SCATTER"}) EXPECT_EQ(names.count(table), 1u) << table;
}

TEST_F(SQLServerEndToEnd, ReadsThePublishedLayoutsAsTheSameCoordinatesAndSideValues) {
    auto pts = Open("PTS");
    ASSERT_TRUE(pts);
    EXPECT_EQ(VarAlsText(Value(*pts, "NAME")), "first");
    // GEOM arrives as a byte array holding a geometry blob; because PTS has an orientation column,
    // its points decode as OrientedPointBody.
    const BlobGeometry first = DecodeGeometryBlob(VarByteArrayAlsString(Value(*pts, "GEOM")));
    const auto* p1 = std::get_if<OrientedPointBody>(&first.Body);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->Ort, (XYZ{1, 2, 0}));
    // Orientation 0 gives the direction (1, 0) and orientation 90 gives (0, 1), as the
    // expectations for the two rows show.
    EXPECT_NEAR(p1->Orientierung.X, 1.0, 1e-12) << "orientation 0";
    pts->raw_MoveNext();
    const BlobGeometry second = DecodeGeometryBlob(VarByteArrayAlsString(Value(*pts, "GEOM")));
    const auto* p2 = std::get_if<OrientedPointBody>(&second.Body);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->Ort, (XYZ{3, 4, 0}));
    EXPECT_NEAR(p2->Orientierung.X, 0.0, 1e-12) << "orientation 90";
    EXPECT_NEAR(p2->Orientierung.Y, 1.0, 1e-12) << "orientation 90";

    auto examples = Open("EXAMPLES");
    ASSERT_TRUE(examples);
    // In kExamples order: the line keeps its Z values, the other shapes get Z = 0, and the
    // polygon's hole becomes the second ring of a BoundaryBody.
    const std::vector<BlobGeometry> expected = {
        {PointBody{{5, 10, 0}}},
        {PolylineBody{{{0, 1, 1}, {3, 2, 2}, {4, 5, 3}}}},
        {CollectionBody{
            {{PointBody{{4, 0, 0}}},
             {PolylineBody{{{4, 2, 0}, {5, 3, 0}}}},
             {BoundaryBody{{{PolygonBody{{{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}}}}},
                           {{PolygonBody{{{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 1, 0}}}}}}}}}},
    };
    // The comma advances after each comparison; the EOF check after the loop proves there are
    // exactly three rows.
    for (std::size_t i = 0; i < expected.size(); ++i, examples->raw_MoveNext()) {
        SCOPED_TRACE(kExamples[i]);
        ASSERT_FALSE(Eof(*examples));
        EXPECT_EQ(VarByteArrayAlsString(Value(*examples, "GEOM")), EncodeGeometryBlob(expected[i]));
    }
    EXPECT_TRUE(Eof(*examples));
}

TEST_F(SQLServerEndToEnd, EditInsertAndDeleteReachTheTableAndTheLog) {
    auto rs = Open("PTS");
    ASSERT_TRUE(rs);
    // Moves to the second row, ID 2, before editing it.
    rs->raw_MoveNext();
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    ASSERT_EQ(Set(*rs, "NAME", Variant::FromString("renamed")), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT NAME FROM dbo.PTS WHERE ID = 2"), "renamed");

    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    ASSERT_EQ(Set(*rs, "NAME", Variant::FromString("new")), S_OK);
    ASSERT_EQ(Set(*rs, "GEOM", StringAlsVarByteArray(EncodeGeometryBlob({PointBody{{5, 6, 0}}}))), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    // Written as the server's serialisation: the stand-in's own reader finds the point.
    EXPECT_EQ(
        Ask("SELECT count(*) FROM dbo.PTS WHERE NAME = 'new' AND [GEOM].STEquals(geometry::STGeomFromText("
            "'POINT (5 6)', 31256)) = 'TRUE'"),
        "1");

    // Back to ID 1, which is then deleted.
    ASSERT_EQ(rs->raw_MoveFirst(), S_OK);
    ASSERT_EQ(rs->raw_Delete(), S_OK);
    EXPECT_EQ(Ask("SELECT count(*) FROM dbo.PTS WHERE ID = 1"), "0");
    // One log entry per operation, in order: the edit of ID 2, the insert that got ID 3, the
    // delete of ID 1, with types 2, 1 and 3.
    EXPECT_EQ(Ask("SELECT group_concat(Type || ':' || KeyValue1, ',') FROM (SELECT Type, KeyValue1 FROM "
                  "dbo.GM_MODIFICATIONLOG ORDER BY ModificationNumber)"),
              "2:2,1:3,3:1");
    EXPECT_EQ(Ask("SELECT group_concat(TableName, ',') FROM dbo.GM_MODIFIEDTABLES"), "PTS");
}

TEST_F(SQLServerEndToEnd, SpatialFilterAnswersExactlyTheRowsGeosFindsIntersecting) {
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"middle", 20, 30, 55, 70}, {"corner", 0, 0, 12.5, 9.75}, {"empty", 200, 200, 300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BlobGeometry area{PolygonBody{
            {{c.x0, c.y0, 0}, {c.x1, c.y0, 0}, {c.x1, c.y1, 0}, {c.x0, c.y1, 0}, {c.x0, c.y0, 0}}}};
        // The area is passed as an encoded geometry blob, with spatial operator value 3.
        auto rs = Open("SCATTER", Variant::FromI4(3), StringAlsVarByteArray(EncodeGeometryBlob(area)));
        ASSERT_TRUE(rs);
        char wkt[256];
        // The same rectangle as WKT, corner for corner, for GEOS.
        std::snprintf(wkt, sizeof wkt,
                      "POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g, %.17g %.17g))", c.x0,
                      c.y0, c.x1, c.y0, c.x1, c.y1, c.x0, c.y1, c.x0, c.y0);
        const std::vector<int32_t> ids = Ids(*rs);
        // Compared as sets, so row order does not matter.
        EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()), GeosIntersecting(scatter_, wkt));
    }
    // The fixture tells a filter from no filter.
    EXPECT_GT(GeosIntersecting(scatter_, "POLYGON ((20 30, 55 30, 55 70, 20 70, 20 30))").size(), 3u);
    EXPECT_LT(GeosIntersecting(scatter_, "POLYGON ((20 30, 55 30, 55 70, 20 70, 20 30))").size(), 40u);
}

TEST_F(SQLServerEndToEnd, HostileNamesAndValuesFailClearlyOrArriveWhole) {
    std::string error;
    // A name carrying a statement must fail with some error text and leave dbo.x intact.
    EXPECT_FALSE(Open("a]; DROP TABLE x; --", Variant(), Variant(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Ask("SELECT a FROM dbo.x"), "7");

    // A whole SELECT is accepted as the name; the doubled quote matches only the row with ID 2.
    auto quoted = Open("SELECT * FROM PTS WHERE NAME = 'it''s'");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(Ids(*quoted), (std::vector<int32_t>{2}));

    auto rs = Open("PTS");
    ASSERT_TRUE(rs);
    // No move beforehand, so the edit changes the first row, ID 1.
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    // Quote, statement and more than 10000 characters must reach the table unchanged.
    const std::string value = "O'Brien'); DROP TABLE dbo.x; --" + std::string(10000, 'x');
    ASSERT_EQ(Set(*rs, "NAME", Variant::FromString(value)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    EXPECT_EQ(Ask("SELECT NAME FROM dbo.PTS WHERE ID = 1"), value);
    EXPECT_EQ(Ask("SELECT a FROM dbo.x"), "7");

    // A filter geometry that is no geometry: refused, nothing changed.
    EXPECT_FALSE(Open("PTS", Variant::FromI4(3), StringAlsVarByteArray("'); DROP TABLE dbo.x; --"), &error));
    EXPECT_EQ(Ask("SELECT a FROM dbo.x"), "7");
}

TEST_F(SQLServerEndToEnd, AnUnknownServerFailsAtOnceNamingIt) {
    host::ConnectionSettings settings;
    settings.name = "nowhere";
    settings.type = "QZGDO.SQLServer";
    settings.location = "GIS";
    settings.connectInfo = std::string("NO\\SUCH@gis_user@") + kPassword + "@GIS@dbo@@";
    auto connection = ole::MakeComObject<host::TGMConnection>(nullptr, settings);
    try {
        connection->Open(1);
        ADD_FAILURE() << "opened an unknown server";
    } catch (const std::exception& e) {
        // The message must name the server and must not contain the password.
        EXPECT_NE(std::string(e.what()).find("NO\\SUCH"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find(kPassword), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace qz::test
