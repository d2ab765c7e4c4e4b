// The geometry storage service between stored blobs and geometry objects.
#include <gtest/gtest.h>

#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/Variants_QZ.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/GeometryStorageService.h"
#include "host/geometry/GeometryText.h"
#include "platform/ole/objects/DispatchCall.h"
#include "tests/host/HostFixture.h"
#include "tests/host/SampleGeometries.h"

#include <ostream>

namespace qz::host {
namespace {

using ole::ComPtr;
using ole::Variant;

// Point blob at (x, y) with Z 0, used directly as a case and as a collection member.
BlobGeometry Pt(double x, double y) {
    return {PointBody{{x, y, 0}}};
}

// Vertices in the order given, each with Z 0; the ring is not closed here, so callers repeat the
// first pair at the end.
std::vector<XYZ> Ring(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<XYZ> r;
    for (auto [x, y] : xy) r.push_back({x, y, 0});
    return r;
}

// One round-trip case; `name` becomes the test's suffix through the instantiation's lambda, so
// each name must be unique and a valid test name.
struct GeometryCase {
    const char* name;
    BlobGeometry geometry;
};

// Lets gtest print a failing case by its name instead of the bytes of its geometry.
void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

// One case for each kind of blob the storage service turns into an object, including an empty
// collection and a boundary with a hole.
std::vector<GeometryCase> Cases() {
    const TextPointBody text = SampleTextPoint();
    const RectangleBody rect = SampleRectangle();
    const ArcBody arc = QuarterArc();
    BoundaryBody boundary;
    boundary.Aussen.push_back({PolygonBody{Ring({{0, 0}, {10, 0}, {10, 10}, {0, 0}})}});
    boundary.Loecher.push_back({PolygonBody{Ring({{1, 1}, {2, 1}, {2, 2}, {1, 1}})}});
    // The polyline runs from (-1, 0) to (1, 0), where the quarter arc starts, so the two members
    // join end to start.
    CompositePolylineBody composite;
    composite.Glieder.push_back({PolylineBody{Ring({{-1, 0}, {1, 0}})}});
    composite.Glieder.push_back({arc});
    return {
        {"Point", Pt(1.5, -2)},
        {"Line", {LineBody{{0, 0, 0}, {3, 4, 0}, std::nullopt}}},
        {"Polyline", {PolylineBody{Ring({{0, 0}, {1, 1}, {2, 0}})}}},
        {"Polygon", {PolygonBody{Ring({{0, 0}, {1, 0}, {1, 1}, {0, 0}})}}},
        {"BoundaryWithHole", {boundary}},
        {"Collection", {CollectionBody{{Pt(1, 2), Pt(3, 4)}}}},
        {"EmptyCollection", {CollectionBody{}}},
        {"Rectangle", {rect}},
        {"OrientedPoint", {OrientedPointBody{{7, 8, 0}, {0, 1, 0}}}},
        {"TextPoint", {text}},
        {"Arc", {arc}},
        {"CompositePolyline", {composite}},
    };
}

class GeometryRoundTripTest : public HostTest, public ::testing::WithParamInterface<GeometryCase> {};

// Blob to object and back again must give the same bytes, so any field the object drops, rounds or
// reorders shows up as a difference here.
TEST_P(GeometryRoundTripTest, StoredValueComesBackByteForByte) {
    const std::string blob = EncodeGeometryBlob(GetParam().geometry);
    auto service = ole::MakeComObject<TGeometryStorageService>();
    ComPtr<IDispatch> object;
    ASSERT_EQ(service->raw_StorageToGeometry(StringAlsVarByteArray(blob), object.out()), S_OK);
    ASSERT_TRUE(object);
    Variant stored;
    ASSERT_EQ(service->raw_GeometryToStorage(object.get(), &stored), S_OK);
    EXPECT_EQ(VarByteArrayAlsString(stored), blob);
}

INSTANTIATE_TEST_SUITE_P(Types, GeometryRoundTripTest, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Points.Add is given the same point object four times, with new X and Y set in between; the
// expected ring holds each set of coordinates in turn, so Add must take the coordinates at the
// time of the call.
TEST_F(HostTest, GeometriesBuiltThroughTheirInterfacesAreStoredAsBuilt) {
    // A polygon built as the geometry-object writer builds one: one point object reused.
    Variant made =
        ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GeoMedia.PolygonGeometry")});
    Variant point = ole::CallMethod(app.get(), "CreateService", {Variant::FromString("GeoMedia.Point")});
    Variant points = ole::GetProperty(made.pdispVal, "Points");
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}, {0.0, 0.0}}) {
        ole::PutProperty(point.pdispVal, "X", Variant::FromR8(x));
        ole::PutProperty(point.pdispVal, "Y", Variant::FromR8(y));
        ole::CallMethod(points.pdispVal, "Add", {point});
    }
    auto service = ole::MakeComObject<TGeometryStorageService>();
    Variant stored;
    ASSERT_EQ(service->raw_GeometryToStorage(made.pdispVal, &stored), S_OK);
    // WktOf shows X and Y only, so this checks the plan view of what was stored.
    EXPECT_EQ(WktOf(DecodeGeometryBlob(VarByteArrayAlsString(stored))), "POLYGON ((0 0,2 0,2 2,0 0))");
}

// Reads the geometry field of the current PARZELLE row as an object, then writes a point into that
// same field and reads the stored value back.
TEST_F(HostTest, StorageServiceWritesAndReadsAGeometryField) {
    Connect("Kataster", "QZGDO.SQLServer", "kataster");
    auto db = doc->Connections().Find("Kataster")->Database();
    ComPtr<gdo::GRecordset> rs;
    ASSERT_EQ(db->raw_OpenRecordset(ole::Bstr("PARZELLE").get(), Variant::Missing(), Variant::Missing(),
                                    Variant::Missing(), Variant::Missing(), Variant::Missing(), rs.out()),
              S_OK);
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> geometry;
    ASSERT_EQ(fields->get_Item(Variant::FromString("GEOMETRY"), geometry.out()), S_OK);

    auto service = ole::MakeComObject<TGeometryStorageService>();
    ComPtr<IDispatch> object;
    // The field itself, not its value, is passed; the service reads the blob through it.
    ASSERT_EQ(service->raw_StorageToGeometry(Variant::FromDispatch(geometry.get()), object.out()), S_OK);
    EXPECT_EQ(VariantText(ole::GetProperty(object.get(), "Type")), "PolygonGeometry");

    // Edit comes before the write so that Update commits the new value to the row.
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    // With a field as target, GeometryToStorage puts the blob into the field, as the value read
    // after Update shows.
    Variant target = Variant::FromDispatch(geometry.get());
    auto moved = ole::MakeComObject<TPointGeometry>();
    moved->Origin().Set(9, 9, 0);
    ASSERT_EQ(service->raw_GeometryToStorage(static_cast<gmapi::DGMPointGeometry*>(moved.get()), &target),
              S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    Variant now;
    ASSERT_EQ(geometry->get_Value(&now), S_OK);
    EXPECT_EQ(WktOf(DecodeGeometryBlob(VarByteArrayAlsString(now))), "POINT (9 9)");
}

// A null value gives no object but success, a raster blob gives a raster object, a cut blob fails,
// and a collection that contains itself fails.
TEST_F(HostTest, StorageServiceRefusesWhatItCannotRepresent) {
    auto service = ole::MakeComObject<TGeometryStorageService>();
    ComPtr<IDispatch> object;
    // Null is no geometry, and no failure.
    EXPECT_EQ(service->raw_StorageToGeometry(Variant::Null(), object.out()), S_OK);
    EXPECT_FALSE(object);
    // A raster blob is a raster geometry (RasterServicesTest has its round trip).
    RasterBody raster;
    raster.Dateiname = u"a.tif";
    EXPECT_EQ(
        service->raw_StorageToGeometry(StringAlsVarByteArray(EncodeGeometryBlob({raster})), object.out()),
        S_OK);
    EXPECT_EQ(ole::Utf8FromBstr(ole::GetProperty(object.get(), "Type").bstrVal), "RasterGeometry");
    // A truncated blob fails in the foundation's reader.
    const std::string blob = EncodeGeometryBlob(Pt(1, 2));
    // Only the first 20 bytes of the point blob reach the reader, which must report failure rather
    // than return a partial point.
    EXPECT_EQ(service->raw_StorageToGeometry(StringAlsVarByteArray(blob.substr(0, 20)), object.out()),
              E_FAIL);
    // A collection that holds itself is refused instead of recursing without end.
    auto loop = ole::MakeComObject<TGeometryCollection>();
    // The collection is appended to itself, so following its members never reaches a leaf.
    loop->Append(ole::ComPtr<IDispatch>(static_cast<gmapi::DGMGeometryCollection*>(loop.get())));
    Variant stored;
    EXPECT_EQ(service->raw_GeometryToStorage(static_cast<gmapi::DGMGeometryCollection*>(loop.get()), &stored),
              E_FAIL);
    loop->Clear(); // break the cycle for the release
}

// Start (1, 0), end (0, 1) and radius 1 fit two circles, centred at (0, 0) and (1, 1). Going
// counter-clockwise round (0, 0) sweeps a quarter, the smaller arc, so greater false with ccw true
// gives (0, 0); flipping either flag moves the centre to (1, 1), and flipping both brings it back.
TEST(ArcCentreTest, CentreLiesOnTheSideTheDirectionAndSizeGive) {
    struct Case {
        bool greater, ccw;
        double x, y;
    } cases[] = {{false, true, 0, 0}, {true, false, 0, 0}, {false, false, 1, 1}, {true, true, 1, 1}};
    for (const Case& c : cases) {
        const XYZValue centre = ArcCentre({1, 0, 0}, {0, 1, 0}, 1, c.greater, c.ccw);
        // Streaming both flags names the case that failed.
        EXPECT_NEAR(centre.x, c.x, 1e-12) << c.greater << c.ccw;
        EXPECT_NEAR(centre.y, c.y, 1e-12) << c.greater << c.ccw;
    }
}

} // namespace
} // namespace qz::host
