// The converter of a geometry field: a dataset field's value to a byte-array Variant with
// one reused output array, side values per value, and raster files placed by world files.
#include "backends/sqlserver/geometry/SQLGeometryToGMVariant.h"
#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/Variants_QZ.h"
#include "platform/dac/MemoryTable.h"
#include "platform/ole/values/Bstr.h"
#include "tests/backends/sqlserver/geometry/SqlWert.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qz {
namespace {

namespace T = test;

// Fixture built around one memory table with a single blob column. The one converter instance is
// reused for every call in a test, so a test can see whether anything from one value leaks into
// the next.
class SQLGeometryToGMVariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The column has to be defined before CreateDataSet, because Feld looks it up by name on
        // every call.
        tabelle.FieldDefs().Add("GEOM", dac::FieldKind::Blob);
        tabelle.CreateDataSet();
    }

    // A table of one row holding `wert` (no bytes: a null value).
    dac::Field& Feld(const std::optional<std::string>& wert) {
        // Emptying first keeps exactly one row in the table, so the field returned holds only the
        // value just posted and nothing from earlier calls.
        tabelle.EmptyTable();
        tabelle.Append();
        if (wert) tabelle.FieldByName("GEOM").SetAsBytes(*wert);
        tabelle.Post();
        return tabelle.FieldByName("GEOM");
    }

    // Flattens the byte-array Variant into a string so it can be compared directly with
    // EncodeGeometryBlob output. The oPoint and tPoint flags go straight through to
    // FieldToVariant.
    std::string Blob(const std::optional<std::string>& wert, bool oPoint = false, bool tPoint = false) {
        const ole::Variant v = konverter.FieldToVariant(Feld(wert), oPoint, tPoint);
        return VarByteArrayAlsString(v);
    }

    dac::MemoryTable tabelle;
    TSQLGeometryToGMVariant konverter;
};

// The comparison in the tests below shows that this compact value reads as the point (1, 2).
const std::string kPunkt = T::FromHex("00000000 01 0C 000000000000F03F 0000000000000040");

TEST_F(SQLGeometryToGMVariantTest, NullEmptyAndShapelessValuesGiveNull) {
    EXPECT_TRUE(konverter.FieldToVariant(Feld(std::nullopt), false, false).IsNull());
    EXPECT_TRUE(konverter.FieldToVariant(Feld(std::string()), false, false).IsNull());
    // The only shape here has figure -1, so it owns no points and the converter returns null
    // rather than an empty array.
    EXPECT_TRUE(
        konverter.FieldToVariant(Feld(T::SqlWert{.shapes = {{-1, -1, 1}}}.Bytes()), false, false).IsNull());
}

TEST_F(SQLGeometryToGMVariantTest, EachValueGetsExactlyItsOwnBytes) {
    // A line of 1000 points needs more than the first 8192 bytes; the point after it is
    // short and must not carry the line's tail along.
    T::SqlWert linie{.figuren = {{1, 0}}, .shapes = {{-1, 0, 2}}};
    std::vector<XYZ> punkte;
    for (int i = 0; i < 1000; ++i) {
        linie.punkte.push_back({double(i), double(-i), 0.0});
        punkte.push_back({double(i), double(-i), 0.0});
    }
    // The long line is converted first so the reused output array grows. The point converted
    // afterwards then shows that the array is cut back to the point's own length.
    const ole::Variant v = konverter.FieldToVariant(Feld(linie.Bytes()), false, false);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
    LONG lower = -1;
    // The result must be a byte SAFEARRAY whose lower bound is 0.
    SafeArrayGetLBound(v.parray, 1, &lower);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(VarByteArrayAlsString(v), EncodeGeometryBlob(T::Linienzug(punkte)));
    EXPECT_EQ(Blob(kPunkt), EncodeGeometryBlob(T::Pt(1, 2)));
    // GeomType reflects the last value converted, the point, and not the longer line converted
    // before it.
    EXPECT_EQ(konverter.GeomType(), 4);
}

TEST_F(SQLGeometryToGMVariantTest, SideValuesAreSetForOneValue) {
    konverter.SetText("Grenzstein");
    konverter.SetText_Format(0x00010000);
    konverter.SetRotation(15.0);
    // Because tPoint is true, the point comes out as a text point that carries the text and
    // rotation set just above.
    const auto text = std::get<TextPointBody>(DecodeGeometryBlob(Blob(kPunkt, false, true)).Body);
    EXPECT_EQ(text.TextBytes, "Grenzstein");
    EXPECT_EQ(text.Drehung, 15.0);

    // A row whose side columns are null sets nothing; it gets no text of the row before.
    EXPECT_TRUE(konverter.FieldToVariant(Feld(std::nullopt), false, true).IsNull());
    konverter.SetText("verloren");
    // Text set before a null row is discarded by that row too, as the next point's empty text
    // shows.
    EXPECT_TRUE(konverter.FieldToVariant(Feld(std::nullopt), false, true).IsNull());
    const auto naechster = std::get<TextPointBody>(DecodeGeometryBlob(Blob(kPunkt, false, true)).Body);
    EXPECT_EQ(naechster.TextBytes, "");
    EXPECT_EQ(naechster.Drehung, 0.0);
}

TEST_F(SQLGeometryToGMVariantTest, AFailedValueLeavesTheConverterUsable) {
    // Ten bytes cut off the point's coordinates, so reading must throw ESQLGeometry partway
    // through the value.
    EXPECT_THROW(konverter.FieldToVariant(Feld(kPunkt.substr(0, 10)), false, false), ESQLGeometry);
    const T::SqlWert bogen{.version = 2,
                           .punkte = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                           .figuren = {{2, 0}},
                           .shapes = {{-1, 0, 8}}};
    // A try/catch is used instead of EXPECT_THROW so the exact message can be compared.
    // ADD_FAILURE records a failure if the call returns normally.
    try {
        konverter.FieldToVariant(Feld(bogen.Bytes()), false, false);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), kCircularStringNichtUnterstuetzt);
    }
    // After two failed values, the same converter must still produce the exact point blob.
    EXPECT_EQ(Blob(kPunkt), EncodeGeometryBlob(T::Pt(1, 2)));
}

TEST_F(SQLGeometryToGMVariantTest, RasterFilePlacedByItsWorldFile) {
    std::string muster = qz::test::TempPattern("qz_sqlraster_");
    // mkdtemp rewrites muster in place, so afterwards it holds the path of the directory it
    // created.
    ASSERT_NE(mkdtemp(muster.data()), nullptr);
    const std::filesystem::path ordner(muster);
    // Only the world file is written; the image file itself is never created. The space and the
    // non-ASCII letter in the name exercise path and encoding handling.
    const std::string bild = (ordner / "Plan Ö.tif").string();
    // The temporary ofstream is closed at the end of this statement, so the world file is complete
    // on disk before the conversion reads it.
    std::ofstream(ordner / "Plan Ö.tfw") << "0.5\n0\n0\n-0.5\n1000.25\n2000.75\n";

    const ole::Variant v = konverter.RasterFileToVariant(bild, 1, 2, 3, 4);
    const auto raster = std::get<RasterBody>(DecodeGeometryBlob(VarByteArrayAlsString(v)).Body);
    // The directory is removed straight after decoding, before any EXPECT runs.
    std::filesystem::remove_all(ordner);

    // The world file's x scale (0.5) and its translations (1000.25 and 2000.75) fill the first two
    // rows of the expected matrix. Its -0.5 y scale appears in the matrix as +0.5.
    const std::array<double, 16> matrix{0.5, 0, 0, 1000.25, 0, 0.5, 0, 2000.75, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(raster.Matrix, matrix);
    // The four numbers 1, 2, 3, 4 become the corners (1 2), (3 2), (3 4), (1 4), in that order.
    EXPECT_EQ(raster.Ecken, (std::array<XYZ, 4>{XYZ{1, 2, 0}, XYZ{3, 2, 0}, XYZ{3, 4, 0}, XYZ{1, 4, 0}}));
    // The blob stores the full image path, converted to UTF-16.
    EXPECT_EQ(raster.Dateiname, ole::Utf8ToUtf16(bild));
}

} // namespace
} // namespace qz
