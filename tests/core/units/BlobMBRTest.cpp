// The bounding rectangle of an area blob: every ring counts, nothing is snapped, blobs
// without an area answer false, and what is no blob raises.
#include "core/recordsets/BlobMBR.h"

#include "foundation/blob/GeometryBlob.h"
#include "platform/ole/values/Variant.h"
#include "tests/core/units/CaseName.h"
#include "tests/support/BlobBytes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace qz {
namespace {

namespace b = test::blob;

// The four bounds, in the order BerechneBlobMBR takes its out-parameters.
struct Box {
    double xMin, yMin, xMax, yMax;
};

// A blob's bytes, whether the call should return true, and the box expected when it does; box is
// left empty for the false cases.
struct MBRCase {
    const char* name;
    std::string blob;
    bool area;
    Box box;
};

void PrintTo(const MBRCase& c, std::ostream* os) {
    *os << c.name;
}

// The minima exceed the maxima, so no computed rectangle can equal this. Starting every output
// here lets a false result be checked for leaving all four outputs unwritten.
constexpr Box kUntouched{-1, -2, -3, -4};

class BlobMBRTest : public ::testing::TestWithParam<MBRCase> {};

TEST_P(BlobMBRTest, RectangleAroundEveryRing) {
    const MBRCase& c = GetParam();
    const ole::Variant blob = ole::Variant::FromBytes(c.blob.data(), c.blob.size());
    Box got = kUntouched;
    // ASSERT stops the test on a wrong return, before bounds are compared that would mean nothing.
    ASSERT_EQ(BerechneBlobMBR(blob, got.xMin, got.yMin, got.xMax, got.yMax), c.area);
    // A false return is compared against the starting sentinel, so the call must not write any
    // output when there is no area.
    const Box& expected = c.area ? c.box : kUntouched;
    // The tolerance absorbs rounding from the degree-based rotation and the decimal coordinates;
    // exact equality would fail on the last bits.
    EXPECT_NEAR(got.xMin, expected.xMin, 1e-9);
    EXPECT_NEAR(got.yMin, expected.yMin, 1e-9);
    EXPECT_NEAR(got.xMax, expected.xMax, 1e-9);
    EXPECT_NEAR(got.yMax, expected.yMax, 1e-9);
}

// kSquare repeats its first point to close the ring. kHole lies inside kSquare, so AreaWithHole
// expects kSquare's own box: a hole never widens it.
const std::string kSquare = b::Polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
const std::string kFarSquare = b::Polygon({{20, 5}, {20, 30}, {30, 30}, {30, 5}, {20, 5}});
const std::string kHole = b::Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}});

// In CollectionOfTwoAreas the box is the union: x from 0 to 30, and y from kSquare's 0 to
// kFarSquare's 30. In AreaAndLine the line runs from -50 to 50 yet the box stays kFarSquare's 20,
// 5, 30, 30, so only area members count.
INSTANTIATE_TEST_SUITE_P(
    Blobs, BlobMBRTest,
    ::testing::Values(
        MBRCase{"Polygon", kSquare, true, {0, 0, 10, 10}},
        MBRCase{"CollectionOfTwoAreas", b::Collection({kSquare, kFarSquare}), true, {0, 0, 30, 30}},
        MBRCase{"AreaWithHole", b::Boundary(kSquare, {kHole}), true, {0, 0, 10, 10}},
        // The rotation is in degrees: a quarter turn stands the 2 x 1 rectangle on end.
        // The second ring begins 0.005 degrees (some 400 m) beside a corner of the first;
        // snapped, the rectangle would end at the corner.
        MBRCase{"RingBesideAnother",
                b::Collection({b::Polygon({{16.0, 48.0}, {16.1, 48.0}, {16.1, 48.1}, {16.0, 48.1}}),
                               b::Polygon({{15.995, 48.0}, {16.05, 47.95}, {16.05, 48.0}})}),
                true,
                {15.995, 47.95, 16.1, 48.1}},
        MBRCase{"RotatedRectangle", b::Rectangle({1, 1}, 2, 1, 90.0), true, {0, 1, 1, 3}},
        MBRCase{"AreaAndLine",
                b::Collection({kFarSquare, b::Polyline({{-50, -50}, {50, 50}})}),
                true,
                {20, 5, 30, 30}},
        MBRCase{"Point", b::Point(5, 5), false, {}}, MBRCase{"Line", b::Line({0, 0}, {5, 5}), false, {}},
        MBRCase{"Polyline", b::Polyline({{0, 0}, {5, 5}, {9, 1}}), false, {}},
        MBRCase{"CollectionOfPoints", b::Collection({b::Point(1, 1), b::Point(2, 2)}), false, {}}),
    test::CaseName<MBRCase>);

// byRef is a plain VARIANT pointing at blob's own array pointer. blob keeps the array, and byRef
// is never cleared, so nothing is freed twice.
TEST(BlobMBR, AByReferenceArrayIsReadToo) {
    ole::Variant blob = ole::Variant::FromBytes(kSquare.data(), kSquare.size());
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    byRef.pparray = &blob.parray;
    Box got = kUntouched;
    ASSERT_TRUE(BerechneBlobMBR(byRef, got.xMin, got.yMin, got.xMax, got.yMax));
    EXPECT_EQ(got.xMax, 10.0);
}

// Text and Null raise the general Exception. Byte arrays that are cut short by 9 bytes, or that
// begin with a type id the reader rejects, raise EGeometryBlob instead.
TEST(BlobMBR, WhatIsNoWholeBlobRaises) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_THROW(BerechneBlobMBR(ole::Variant::FromString("no blob"), x0, y0, x1, y1), Exception);
    EXPECT_THROW(BerechneBlobMBR(ole::Variant::Null(), x0, y0, x1, y1), Exception);
    const std::string truncated = kSquare.substr(0, kSquare.size() - 9);
    EXPECT_THROW(BerechneBlobMBR(ole::Variant::FromBytes(truncated.data(), truncated.size()), x0, y0, x1, y1),
                 EGeometryBlob);
    const std::string unknown = b::Guid(0x01) + b::Xyz(1, 2);
    EXPECT_THROW(BerechneBlobMBR(ole::Variant::FromBytes(unknown.data(), unknown.size()), x0, y0, x1, y1),
                 EGeometryBlob);
}

} // namespace
} // namespace qz
