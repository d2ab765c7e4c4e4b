// The host's transform pipe and server transformation service over a GeoPackage file in
// EPSG:31256 that ogr2ogr wrote, under a document shown in EPSG:31287; the expected
// coordinates come from PROJ's command-line tool.
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/blob/GeometryBlobWriter.h"
#include "foundation/util/Variants_QZ.h"
#include "host/common/ComOut.h"
#include "host/geometry/GeometryObjects.h"
#include "host/geometry/GeometryStorageService.h"
#include "host/geometry/ServerTransService.h"
#include "platform/gmapi/Pipes.h"
#include "tests/e2e/topology/TopologyHostFixture.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <sstream>

namespace qz::test {
namespace {

using ole::ComPtr;

// (x east, y north) moved by cs2cs between two northing-first systems.
XYZ Cs2cs(int from, int to, double x, double y) {
    // The pair goes to cs2cs as north then east, so (10000, 340000) is sent as "340000.000000000
    // 10000.000000000"; the answer is read in the same order and swapped back into X east, Y
    // north.
    char line[128];
    std::snprintf(line, sizeof line, "%.9f %.9f", y, x);
    const CommandResult r =
        RunCommand("echo " + ShellQuote(line) + " | cs2cs -f %.9f EPSG:" + std::to_string(from) +
                   " EPSG:" + std::to_string(to));
    std::istringstream in(r.output);
    // Both start at zero, so a cs2cs run that prints nothing yields the origin and the comparisons
    // that use it fail.
    double north = 0, east = 0;
    in >> north >> east;
    return {east, north, 0.0};
}

// The field is looked up by name in the recordset's field collection each time; callers move the
// recordset to its first record before reading the value.
ComPtr<gdo::GField> FieldOf(gdo::GRecordset& rs, const char* name) {
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs.get_GFields(fields.out()));
    ComPtr<gdo::GField> field;
    ole::OleCheck(fields->get_Item(ole::Variant::FromString(name), field.out()));
    return field;
}

// A value that is not a byte array fails the test but still returns whatever was converted,
// possibly empty.
std::string Bytes(gdo::GField& field) {
    ole::Variant v;
    ole::OleCheck(field.get_Value(&v));
    std::string bytes;
    EXPECT_TRUE(ole::VariantToBytes(v, bytes));
    return bytes;
}

// std::get throws if the blob decodes to a body other than a polyline, which fails the test.
std::vector<XYZ> LinePoints(const std::string& blob) {
    return std::get<PolylineBody>(DecodeGeometryBlob(blob).Body).Punkte;
}

// One GeoPackage with one line record stored in EPSG:31256, opened as connection "GP"; each test
// picks the document's system itself.
class HostTransformTest : public TopologyHostTest {
protected:
    void SetUp() override {
        TopologyHostTest::SetUp();
        gpkg = files.Dir() + "grenzen.gpkg";
        // The second point has fractional coordinates; the first test checks that exact value
        // again on the input after the pipe has read it.
        files.AddLayer(gpkg, "grenze", "WKT,art\n\"LINESTRING(10000 340000,10050.5 340025.25)\",Mauer\n",
                       "EPSG:31256", "-nlt LINESTRING");
        connection = ConnectGpkg("GP", gpkg);
    }

    // Each call makes a new originating pipe over "grenze", so the recordset reads the file
    // afresh; the last test relies on this to see what an edit stored. EXPECT is used because
    // ASSERT cannot return a value.
    ComPtr<gdo::GRecordset> Stored() {
        ComPtr<IDispatch> pipe;
        EXPECT_EQ(connection->raw_CreateOriginatingPipe(pipe.out()), S_OK);
        auto p = pipe.As<gmapi::OriginatingPipe>();
        EXPECT_EQ(p->put_Table(ole::Bstr("grenze").get()), S_OK);
        ComPtr<gdo::GRecordset> rs;
        EXPECT_EQ(p->get_OutputRecordset(rs.out()), S_OK);
        return rs;
    }

    ComPtr<IDispatch> Service(const char* progId) {
        ComPtr<IDispatch> s;
        EXPECT_EQ(app->raw_CreateService(ole::Bstr(progId).get(), s.out()), S_OK) << progId;
        return s;
    }

    // The transform pipe's output over `input`, or the failure of asking for it.
    HRESULT Transformed(gdo::GRecordset* input, const char* field, ComPtr<gdo::GRecordset>& out) {
        // The pipe gets the input recordset, the name of its geometry field and the document's
        // coordinate system manager; the HRESULT of asking for the output is returned unchecked so
        // tests can expect a failure.
        auto pipe = Service("GeoMedia.CSSTransformPipe").As<gmapi::CSSTransformPipe>();
        EXPECT_EQ(pipe->putref_InputRecordset(input), S_OK);
        EXPECT_EQ(pipe->put_InputGeometryFieldName(ole::Bstr(field).get()), S_OK);
        EXPECT_EQ(pipe->putref_CoordSystemsMgr(static_cast<gmapi::DGMCoordSystemsMgr*>(&doc->CoordSystems())),
                  S_OK);
        return pipe->get_OutputRecordset(out.out());
    }

    std::string gpkg;
    ComPtr<host::TGMConnection> connection;
};

TEST_F(HostTransformTest, PipeShowsStoredGeometriesInTheDocumentsSystem) {
    // The stored points are in EPSG:31256, so the pipe must move them into this system.
    DocumentSystem(31287);
    ComPtr<gdo::GRecordset> input = Stored(), output;
    ASSERT_EQ(Transformed(input.get(), "geom", output), S_OK);
    ASSERT_EQ(output->raw_MoveFirst(), S_OK);
    const std::vector<XYZ> shown = LinePoints(Bytes(*FieldOf(*output, "geom")));
    ASSERT_EQ(shown.size(), 2u);
    // The expected points come from cs2cs with nine decimals, which is why a tolerance of 1e-6 is
    // enough.
    const XYZ expected[] = {Cs2cs(31256, 31287, 10000, 340000), Cs2cs(31256, 31287, 10050.5, 340025.25)};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(shown[i].X, expected[i].X, 1e-6) << i;
        EXPECT_NEAR(shown[i].Y, expected[i].Y, 1e-6) << i;
    }
    // Other fields and the stored value are left as they are.
    ole::Variant art;
    ASSERT_EQ(FieldOf(*output, "art")->get_Value(&art), S_OK);
    EXPECT_EQ(host::VariantText(art), "Mauer");
    // The input is read again from its first record: its second point must still be exactly the
    // stored one.
    ASSERT_EQ(input->raw_MoveFirst(), S_OK);
    EXPECT_EQ(LinePoints(Bytes(*FieldOf(*input, "geom")))[1], (XYZ{10050.5, 340025.25, 0}));
}

TEST_F(HostTransformTest, PipeWithoutADocumentSystemOrInTheSameSystemShowsTheStoredBytes) {
    // Code 0 leaves the document without a system; in both cases the output's bytes must equal the
    // input's byte for byte.
    for (int code : {0, 31256}) {
        SCOPED_TRACE(code);
        if (code) DocumentSystem(code);
        ComPtr<gdo::GRecordset> input = Stored(), output;
        ASSERT_EQ(Transformed(input.get(), "geom", output), S_OK);
        ASSERT_EQ(output->raw_MoveFirst(), S_OK);
        const std::string shown = Bytes(*FieldOf(*output, "geom"));
        ASSERT_EQ(input->raw_MoveFirst(), S_OK);
        EXPECT_EQ(shown, Bytes(*FieldOf(*input, "geom")));
    }
}

TEST_F(HostTransformTest, PipeWithoutItsGeometryFieldFailsSoTheCallerLoadsUntransformed) {
    DocumentSystem(31287);
    ComPtr<gdo::GRecordset> input = Stored(), output;
    // A field name the recordset does not have makes the request fail and leaves the output
    // pointer empty.
    EXPECT_NE(Transformed(input.get(), "nicht_da", output), S_OK);
    EXPECT_FALSE(output);
}

TEST_F(HostTransformTest, ServicePathTakesDocumentGeometriesBackToStorageAndEditsPassThroughThePipe) {
    DocumentSystem(31287);
    ComPtr<gdo::GRecordset> input = Stored(), output;
    ASSERT_EQ(Transformed(input.get(), "geom", output), S_OK);
    auto service = Service("GeoMedia.ServerTransService").As<gmapi::DGMServerTransService>();
    ComPtr<IDispatch> path;
    // The path leads from the document's system back to the system of the output field's storage.
    ASSERT_EQ(
        service->raw_GetAltCoordSystemPath(static_cast<gmapi::DGMCoordSystemsMgr*>(&doc->CoordSystems()),
                                           FieldOf(*output, "geom").get(), path.out()),
        S_OK);
    ole::Bstr description;
    ASSERT_EQ(path.As<host::IAltCoordSystemPath>()->get_Description(description.out()), S_OK);
    EXPECT_EQ(description.utf8(), "EPSG:31287 -> EPSG:31256");

    // A line drawn in the document's system, moved along the path and written through the
    // pipe's output, is stored in the field's own system.
    const XYZ a = Cs2cs(31256, 31287, 10100, 340100), b = Cs2cs(31256, 31287, 10200, 340150);
    auto line = ole::MakeComObject<host::TPolylineGeometry>();
    line->Points().Append(a.X, a.Y, 0);
    line->Points().Append(b.X, b.Y, 0);
    ASSERT_EQ(
        service->raw_TransformGeometry(path.get(), static_cast<gmapi::DGMPolylineGeometry*>(line.get())),
        S_OK);
    ASSERT_EQ(output->raw_MoveFirst(), S_OK);
    ASSERT_EQ(output->raw_Edit(), S_OK);
    // The transformed line is encoded as a blob and written through the pipe's output with Edit
    // and Update.
    const std::string written = EncodeGeometryBlob(host::BlobGeometryOf(line.As<IDispatch>().get()));
    ASSERT_EQ(FieldOf(*output, "geom")->put_Value(StringAlsVarByteArray(written)), S_OK);
    ASSERT_EQ(output->raw_Update(), S_OK);

    // A fresh pipe shows what the file now holds, independent of the output recordset.
    ComPtr<gdo::GRecordset> reread = Stored();
    ASSERT_EQ(reread->raw_MoveFirst(), S_OK);
    const std::vector<XYZ> stored = LinePoints(Bytes(*FieldOf(*reread, "geom")));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NEAR(stored[0].X, 10100, 1e-6);
    EXPECT_NEAR(stored[0].Y, 340100, 1e-6);
    EXPECT_NEAR(stored[1].X, 10200, 1e-6);
    EXPECT_NEAR(stored[1].Y, 340150, 1e-6);

    // Passing the line itself where the path belongs must fail.
    EXPECT_NE(service->raw_TransformGeometry(line.As<IDispatch>().get(), line.As<IDispatch>().get()), S_OK)
        << "only a path of this host is a path";
}

} // namespace
} // namespace qz::test
