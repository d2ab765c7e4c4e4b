/*
 * Checks the TWriterStruktur base class through ErgebnisWriter, a subclass that opens up its
 * protected store setters and result fields. Attach wires the writer to every table of the test
 * stores. The bounds then come from the point store, or from the polyline store when there is no
 * point store. The tests also check the area and length getters' rounding, the abstract Write, and
 * PackeTextFormat's byte order.
 */
#include "foundation/io/WriterStruktur.h"

#include "TestStores.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <initializer_list>

namespace qz {
namespace {

using test::TestStores;

class ErgebnisWriter : public TWriterStruktur {
public:
    using TWriterStruktur::SetPolyArray;
    using TWriterStruktur::SetPolylineArray;
    // Sets the protected result fields directly, so the rounding of GeomArea and GeomLength can be
    // checked without writing a geometry.
    void SetErgebnis(double flaeche, double laenge) {
        FGeomArea = flaeche;
        FGeomLength = laenge;
    }
    // As a writer that keeps no point store.
    void OhnePunktArray() { FPunktArray = nullptr; }
};

TEST(WriterStruktur, BoundsComeFromTheFirstAttachedStore) {
    TestStores s;
    const TPolylineArrayLinie l = s.Linien.GetLinie(s.NeueLinie({{5, 6}, {-1, 2}, {3, 9}}, 1));
    s.Punkte.InsertRechtsHoch(100, 100); // widens the point store only

    ErgebnisWriter w;
    // The output values start at 7; with nothing attached they must come back unchanged.
    double x1 = 7, y1 = 7, x2 = 7, y2 = 7;
    w.GetXYBounds(x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{7.0, 7.0, 7.0, 7.0}));

    // With the point store attached, the point store's box wins.
    w.Attach(s.Speicher);
    w.GetXYBounds(x1, y1, x2, y2);
    // The box covers (-1, 2) from the line's vertices and (100, 100) from the point added only to
    // the point store.
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{-1.0, 2.0, 100.0, 100.0}));

    w.SetPolylineArray(&s.Linien);
    // The range starts at Anfang + 1, which leaves out the first vertex (5, 6); the box then spans
    // (-1, 2) to (3, 9).
    w.GetXYBoundsPunktTab(l.Anfang + 1, l.Ende, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{-1.0, 2.0, 3.0, 9.0}));

    // Without it, the polyline store's box.
    w.OhnePunktArray();
    w.GetXYBounds(x1, y1, x2, y2);
    // The polyline store's box does not see (100, 100) but does include (5, 6).
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{-1.0, 2.0, 5.0, 9.0}));
}

TEST(WriterStruktur, AttachBringsEveryTableAndTheAreaStoresVertices) {
    TestStores s;
    ErgebnisWriter w;
    w.Attach(s.Speicher);
    EXPECT_EQ(w.PunktArray(), &s.Punkte);
    EXPECT_EQ(w.PolyArray(), &s.Flaechen);
    EXPECT_EQ(w.PolylineArray(), &s.Linien);
    // After Attach, the vertex table is the area store's.
    EXPECT_EQ(w.PunktTab(), &s.Flaechen.PunktTab());
    EXPECT_EQ(w.BogenTab(), &s.Boegen);
    EXPECT_EQ(w.OrientedPointTab(), &s.OrientedPoints);
    EXPECT_EQ(w.TextTab(), &s.Texte);
    EXPECT_EQ(w.RasterTab(), &s.Raster);
    // Selecting a store brings its vertex table; selecting none keeps it.
    w.SetPolylineArray(&s.Linien);
    EXPECT_EQ(w.PunktTab(), &s.Linien.PunktTab());
    // Setting a null area store leaves the vertex table of the last store that was set.
    w.SetPolyArray(nullptr);
    EXPECT_EQ(w.PolyArray(), nullptr);
    EXPECT_EQ(w.PunktTab(), &s.Linien.PunktTab());
    // The base class's Write has no body of its own and raises EAbstractError.
    EXPECT_THROW(w.Write(1, 1, 0), EAbstractError);
}

TEST(WriterStruktur, AreaAndLengthAreReadToTwoDecimals) {
    ErgebnisWriter w;
    w.SetErgebnis(12.3456, 0.004);
    // 12.3456 rounds up to 12.35, not down to 12.34, and the 0.004 length becomes 0.
    EXPECT_DOUBLE_EQ(w.GeomArea(), 12.35);
    EXPECT_DOUBLE_EQ(w.GeomLength(), 0.0);
    w.SetErgebnis(-7.891, 1234567.125);
    EXPECT_DOUBLE_EQ(w.GeomArea(), -7.89);
    // The tie 1234567.125 comes out as 1234567.12 and not .13.
    EXPECT_DOUBLE_EQ(w.GeomLength(), 1234567.12);
}

TEST(WriterStruktur, TextFormatBytesPackFirstByteLowest) {
    // The first argument goes into the lowest byte: (1, 2, 3, 4) gives 0x04030201.
    EXPECT_EQ(PackeTextFormat(1, 2, 3, 4), 0x04030201);
    EXPECT_EQ(PackeTextFormat(0, 0, 2, 0), 0x00020000);
    // 0x80 in the highest byte makes the packed int32 negative.
    EXPECT_EQ(PackeTextFormat(0xFF, 0, 0, 0x80), int32_t(0x800000FF));
}

} // namespace
} // namespace qz
