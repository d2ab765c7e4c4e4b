/*
 * Checks TStrukturToWKB against bytes built independently with Wkb. Writer attaches the writer to
 * fresh stores; each test fills the stores, writes one entry with a Write*Geometrie call and
 * compares the buffer with the expected little-endian bytes. A second write shows the buffer then
 * holds only the new geometry, and that the envelope and Z/M ranges describe only that geometry.
 * Buffer growth and patching with the Put* calls are checked on raw values.
 */
#include "foundation/io/WKBWriterStruktur.h"

#include "TestStores.h"
#include "WkbBytes.h"
#include "foundation/io/LoaderStruktur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace qz {
namespace {

using test::TestStores;
using test::wkb::Wkb;

struct Writer {
    TestStores s;
    TStrukturToWKB w;
    Writer() { w.Attach(s.Speicher); }
    // The bytes of the last geometry written, or of the raw writes since ResetBuf.
    std::string Buf() const { return w.GetBufAsString(); }
};

TEST(WKBWriterStruktur, PointsWithOnePositiveUserFlagMakeAMultiPoint) {
    Writer x;
    // Points 1 and 2 share the positive user flag 5, and points 3 and 4 have flag 0.
    x.s.NeuerPunkt(1, 2, 5);
    x.s.NeuerPunkt(3, 4, 5);
    x.s.NeuerPunkt(5, 6, 0);
    x.s.NeuerPunkt(7, 8, 0);
    // Writing point 1 gathers every point with its flag into one MultiPoint (type 4) of 2 members.
    x.w.WritePunktGeometrie(1);
    EXPECT_EQ(x.Buf(), Wkb{}.Header(4).U32(2).Header(1).Coords({1, 2}).Header(1).Coords({3, 4}).s);
    // A point with flag 0 is written alone as a plain Point (type 1).
    x.w.WritePunktGeometrie(3);
    EXPECT_EQ(x.Buf(), Wkb{}.Header(1).Coords({5, 6}).s);
}

TEST(WKBWriterStruktur, ZAndMGiveIsoCodesAndTheirRanges) {
    Writer x;
    x.w.SetWriteZ(true);
    x.w.SetWriteM(true);
    x.s.NeuerPunkt(1, 2, 0, 3, 4);
    x.w.WritePunktGeometrie(1);
    // Z and M together give the ISO code 1000 + 2000 + 1 = 3001, with coordinates in the order x,
    // y, z, m.
    EXPECT_EQ(x.Buf(), Wkb{}.Header(3001).Coords({1, 2, 3, 4}).s);
    EXPECT_EQ((std::array{x.w.ZminE(), x.w.ZmaxE(), x.w.MminE(), x.w.MmaxE()}),
              (std::array{3.0, 3.0, 4.0, 4.0}));

    // A point read without M is not written with the loaders' marker for "none".
    x.s.NeuerPunkt(5, 6, 0, 7, cKeinM);
    x.w.WritePunktGeometrie(2);
    const std::string buf = x.Buf();
    // A ZM point is 1 + 4 + 4 * 8 = 37 bytes, and its M is the last 8 bytes, starting at 29 = 1 +
    // 4 + 3 * 8.
    ASSERT_EQ(buf.size(), 37u);
    double m;
    std::memcpy(&m, buf.data() + 29, 8);
    EXPECT_TRUE(std::isnan(m));
    // A NaN M does not enter the range, so the M range stays cEnvelopeLeer while the Z range takes
    // 7.
    EXPECT_EQ(x.w.MminE(), cEnvelopeLeer);
    EXPECT_EQ(x.w.ZmaxE(), 7.0);

    x.w.SetWriteZ(false);
    x.w.WritePunktGeometrie(1);
    // With Z off, point 1 is written as an ISO M point (2001), its Z of 3 is dropped and the Z
    // range is reported empty.
    EXPECT_EQ(x.Buf(), Wkb{}.Header(2001).Coords({1, 2, 4}).s);
    EXPECT_EQ(x.w.ZminE(), cEnvelopeLeer);
}

TEST(WKBWriterStruktur, EnvelopeCoversExactlyTheGeometryJustWritten) {
    Writer x;
    x.s.NeueLinie({{0, 0}, {10, -5}, {5, 20}}, 1);
    x.s.NeueLinie({{100, 100}, {200, 200}}, 2);
    x.w.WritePolylineGeometrie(1);
    EXPECT_EQ(x.Buf(), Wkb{}.Header(2).U32(3).Coords({0, 0, 10, -5, 5, 20}).s);
    EXPECT_EQ((std::array{x.w.XminE(), x.w.XmaxE(), x.w.YminE(), x.w.YmaxE()}),
              (std::array{0.0, 10.0, -5.0, 20.0}));
    // The second line's box replaces the first, so the envelope is reset for every write and never
    // merged.
    x.w.WritePolylineGeometrie(2);
    EXPECT_EQ((std::array{x.w.XminE(), x.w.XmaxE(), x.w.YminE(), x.w.YmaxE()}),
              (std::array{100.0, 200.0, 100.0, 200.0}));
}

TEST(WKBWriterStruktur, AreasAreWrittenWithTheirHolesInReverseOrder) {
    Writer x;
    // Outer ring 1 with holes 2 and 3, outer ring 4 of the same feature, then another.
    x.s.NeuerRing({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, 7, 2);
    x.s.NeuerRing({{1, 1}, {2, 1}, {2, 2}, {1, 1}}, 7, -3);
    x.s.NeuerRing({{5, 5}, {6, 5}, {6, 6}, {5, 5}}, 7, cLetztesLoch);
    x.s.NeuerRing({{20, 0}, {20, 5}, {25, 0}, {20, 0}}, 7);
    x.s.NeuerRing({{40, 0}, {40, 5}, {45, 0}, {40, 0}}, 8);
    x.w.WritePolyGeometrie(1);
    Wkb erwartet;
    erwartet.Header(6).U32(2);
    erwartet.Header(3).U32(3);
    // Each ring comes out in reverse vertex order: the clockwise outer rings are written
    // counter-clockwise and the counter-clockwise holes clockwise.
    erwartet.U32(5).Coords({0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    erwartet.U32(4).Coords({1, 1, 2, 2, 2, 1, 1, 1});
    erwartet.U32(4).Coords({5, 5, 6, 6, 6, 5, 5, 5});
    erwartet.Header(3).U32(1).U32(4).Coords({20, 0, 25, 0, 20, 5, 20, 0});
    EXPECT_EQ(x.Buf(), erwartet.s);
    // Ring 5 has no other ring with flag 8, so it is written as a single Polygon instead of a
    // MultiPolygon.
    x.w.WritePolyGeometrie(5);
    EXPECT_EQ(x.Buf(), Wkb{}.Header(3).U32(1).U32(4).Coords({40, 0, 45, 0, 40, 5, 40, 0}).s);
}

TEST(WKBWriterStruktur, BufferGrowsInStepsAndIsKeptAcrossGeometries) {
    Writer x;
    EXPECT_TRUE(x.w.GetBufAsVariant().vt == VT_EMPTY);
    for (int i = 0; i < 2500; ++i) x.w.WriteDouble(i);
    // 2500 doubles of 8 bytes each leave the offset at 20000.
    EXPECT_EQ(x.w.Offset(), 20000u);
    EXPECT_GE(x.w.MaxLength(), 20000u);
    const std::size_t groesse = x.w.MaxLength();
    // ResetBuf only rewinds the offset; the grown capacity is kept for the next geometry.
    x.w.ResetBuf();
    x.w.WriteByte(1);
    x.w.WriteByte(2);
    x.w.WriteDouble(3.0);
    EXPECT_EQ(x.w.MaxLength(), groesse);
    // 3.0 is 0x4008000000000000, which is written little-endian after the two single bytes.
    EXPECT_EQ(x.w.GetBufAsBytes(), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 0, 0, 8, 0x40}));
    const ole::Variant v = x.w.GetBufAsVariant();
    // The variant is a byte array of the 10 bytes written, not of the whole capacity.
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    EXPECT_EQ(v.parray->rgsabound[0].cElements, 10u);
}

TEST(WKBWriterStruktur, PutPatchesOnlyBytesAlreadyWritten) {
    Writer x;
    x.w.WriteInteger(0);
    x.w.WriteDouble(0);
    std::size_t pos = 0;
    // Each Put writes at pos and advances it by its size, here by 4 for an integer.
    x.w.PutInteger(0x01020304, pos, true);
    EXPECT_EQ(pos, 4u);
    x.w.PutDouble(2.0, pos, false);
    EXPECT_EQ(x.Buf(), Wkb{}.U32(0x01020304).F64(2.0).s);
    // Only 12 bytes have been written, so an 8-byte double at 10 would run past the end.
    pos = 10;
    EXPECT_THROW(x.w.PutDouble(1.0, pos, true), Exception);
    pos = 11;
    // One byte at 11 still fits and moves pos to 12, where the next byte would be beyond what was
    // written.
    EXPECT_NO_THROW(x.w.PutByte(9, pos, true));
    EXPECT_THROW(x.w.PutByte(9, pos, true), Exception);
}

} // namespace
} // namespace qz
