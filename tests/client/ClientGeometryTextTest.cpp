// The client library as a client outside the tree uses it: a geometry field's value as ISO WKT
// and WKB, through the installed header alone; and the library shows nothing but that
// interface, so that its copy of the geometry code never stands in for the data server's.
#include "client/GeometryText.h"

#include "foundation/blob/GeometryBlobWriter.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qz::client::GeometryShape;
using qz::client::GeometryText;
using qz::ole::Variant;

constexpr LONG kPoint = 10, kAreal = 2;

Variant Blob(const qz::BlobGeometry& geometry) {
    const std::string blob = qz::EncodeGeometryBlob(geometry);
    return Variant::FromBytes(blob.data(), blob.size());
}

qz::BlobGeometry Square() {
    qz::PolygonBody polygon;
    polygon.Punkte = {{0, 0, 5}, {2, 0, 5}, {2, 2, 6}, {0, 2, 6}, {0, 0, 5}};
    return {polygon};
}

struct WktCase {
    const char* name;
    Variant value;
    GeometryShape shape;
    const char* wkt;
};

TEST(ClientGeometryText, TheFieldValueIsTheIsoWktGdalWrites) {
    const WktCase cases[] = {
        {"PointWithZ", Blob({qz::PointBody{{1, 2, 3}}}), {kPoint, true, false}, "POINT Z (1 2 3)"},
        {"PointWithoutZ", Blob({qz::PointBody{{1, 2, 3}}}), {kPoint, false, false}, "POINT (1 2)"},
        {"PolygonWithZ",
         Blob(Square()),
         {kAreal, true, false},
         "POLYGON Z ((0 0 5,2 0 5,2 2 6,0 2 6,0 0 5))"},
        {"Null", Variant::Null(), {kPoint, true, false}, ""},
        {"EmptyOfTheFieldsType", Variant(), {kAreal, true, false}, "POLYGON Z EMPTY"},
    };
    GeometryText text; // one object, value after value
    for (const WktCase& c : cases) EXPECT_EQ(text.Wkt(c.value, c.shape), c.wkt) << c.name;
}

TEST(ClientGeometryText, TheWkbHoldsTheCoordinates) {
    GeometryText text;
    const std::string wkb = text.Wkb(Blob({qz::PointBody{{1.5, 2, 3}}}), {kPoint, true, false});
    // Little-endian, type 1001 (POINT Z), then X, Y and Z.
    ASSERT_EQ(wkb.size(), 1u + 4u + 3u * 8u);
    EXPECT_EQ(wkb[0], 1);
    uint32_t type = 0;
    std::memcpy(&type, wkb.data() + 1, 4);
    EXPECT_EQ(type, 1001u);
    double xyz[3] = {};
    std::memcpy(xyz, wkb.data() + 5, sizeof xyz);
    EXPECT_EQ(xyz[0], 1.5);
    EXPECT_EQ(xyz[1], 2);
    EXPECT_EQ(xyz[2], 3);
    EXPECT_EQ(text.Wkb(Variant::Null(), {kPoint, true, false}), "");
    EXPECT_EQ(text.Wkb(Variant(), {kPoint, true, false}), "");
}

TEST(ClientGeometryText, AValueThatIsNoGeometryRaisesARuntimeError) {
    GeometryText text;
    EXPECT_THROW(text.Wkt(Variant::FromString("POINT (1 2)"), {kPoint, false, false}), std::runtime_error);
    qz::GeometryBlobWriter w;
    w.WriteType(qz::BlobGeometryType::Polyline);
    w.WriteCount(1000); // far more points than follow
    w.WriteXYZ(1, 2, 3);
    EXPECT_THROW(text.Wkb(Variant::FromBytes(w.Bytes().data(), w.Size()), {1, true, false}),
                 std::runtime_error);
    // The next value reads as if nothing had failed.
    EXPECT_EQ(text.Wkt(Blob({qz::PointBody{{1, 2, 3}}}), {kPoint, false, false}), "POINT (1 2)");
}

TEST(ClientGeometryText, TheLibraryShowsOnlyTheClientInterface) {
    const qz::test::ProcessResult nm =
        qz::test::RunProcess({"nm", "-DC", "--defined-only", QZ_CLIENT_LIBRARY});
    ASSERT_EQ(nm.exitCode, 0) << nm.output;
    std::istringstream lines(nm.output);
    int shown = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("qz::") == std::string::npos) continue;
        // "<address> T <name>": the name begins with the class of the interface.
        const std::size_t name = line.find(' ', line.find(' ') + 1) + 1;
        EXPECT_EQ(line.compare(name, 26, "qz::client::GeometryText::"), 0) << line;
        ++shown;
    }
    EXPECT_GT(shown, 0) << nm.output;
}

} // namespace
