// The raster services over images made with gdal_translate: size, the three placements (world
// file, corners, the image's own georeferencing) as one matrix, the matrix's live vectors,
// the raster geometry through the storage service, and images GDAL cannot read.
#include <gtest/gtest.h>

#include "foundation/blob/GeometryBlobReader.h"
#include "foundation/util/StrukturHeader.h"
#include "foundation/util/Variants_QZ.h"
#include "host/geometry/GeometryStorageService.h"
#include "host/geometry/RasterGeometry.h"
#include "host/geometry/RasterPropertiesService.h"
#include "platform/ole/objects/DispatchCall.h"
#include "tests/host/HostFixture.h"
#include "tests/support/Process.h"
#include "tests/support/TempPattern.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qz::host {
namespace {

using ole::ComPtr;
using Cells = std::array<double, 16>;

class RasterServicesTest : public HostTest {
protected:
    // Each test gets its own directory from mkdtemp, ending in a slash so file names can be
    // appended.
    void SetUp() override {
        HostTest::SetUp();
        std::string name = qz::test::TempPattern("qz_raster_");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir = std::string(name) + "/";
        // A 40 × 20 grid as the source of every image.
        std::ofstream grid(dir + "grid.asc");
        // An ASCII grid header: 40 columns by 20 rows, lower-left corner at the origin, cell size
        // 1.
        grid << "ncols 40\nnrows 20\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
        for (int r = 0; r < 20; ++r) {
            // (r * 7 + c) % 250 keeps every value in 0..249, which fits the Byte output type; for
            // example, row 2, column 5 is 19.
            for (int c = 0; c < 40; ++c) grid << (r * 7 + c) % 250 << ' ';
            grid << '\n';
        }
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during TearDown.
        std::filesystem::remove_all(dir, ignored);
        HostTest::TearDown();
    }

    std::string Translate(const std::string& options, const std::string& name) {
        // Converts grid.asc with the given options into the named file, with paths in single
        // quotes and output silenced; a nonzero exit code fails the test.
        const std::string cmd = "gdal_translate -q -ot Byte " + options + " '" + dir + "grid.asc' '" + dir +
                                name + "' >/dev/null 2>&1";
        EXPECT_EQ(test::RunShell(cmd).exitCode, 0) << cmd;
        return dir + name;
    }

    ComPtr<TRasterPropertiesService> Open(const std::string& path) {
        // A new service for each path; put_FileName opens the image, and its result is checked
        // here.
        auto s = ole::MakeComObject<TRasterPropertiesService>();
        EXPECT_EQ(s->put_FileName(ole::Bstr(path).get()), S_OK) << path;
        return s;
    }

    static Cells CellsOf(const ComPtr<IDispatch>& matrix) { return MatrixCells(matrix.get()); }

    static void ExpectCells(const Cells& got, const Cells& expected, const char* what) {
        // Compares all 16 cells of the 4×4 matrix within 1e-9, naming the cell index on failure.
        for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << what << " m" << i;
    }

    std::string dir;
};

TEST_F(RasterServicesTest, ThreePlacementsGiveOneMatrix) {
    // Square pixels, and pixels twice as tall as wide.
    const struct {
        const char* name;
        double ulx, uly, lrx, lry;
    } cases[] = {{"square.tif", 1000, 2001, 1020, 1991}, {"tall.tif", 1000, 2001, 1020, 1961}};
    for (const auto& c : cases) {
        // TFW=YES writes a world file beside the TIFF, and -a_ullr sets the corners that all three
        // placements must agree on.
        const std::string image =
            Translate("-co TFW=YES -a_ullr " + std::to_string(c.ulx) + " " + std::to_string(c.uly) + " " +
                          std::to_string(c.lrx) + " " + std::to_string(c.lry),
                      c.name);
        auto s = Open(image);
        LONG w = 0, h = 0;
        ASSERT_EQ(s->get_Width(&w), S_OK);
        ASSERT_EQ(s->get_Height(&h), S_OK);
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 20);

        Cells byWorldFile{};
        LeseWorldFileZuBild(image, byWorldFile);
        ComPtr<IDispatch> byCorners, byImage;
        ASSERT_EQ(
            s->raw_PlacementFromCorners(c.ulx, c.uly, c.lrx, c.lry, byCorners.out(), ole::Variant::Missing()),
            S_OK);
        ASSERT_EQ(s->raw_PlacementFromImage(byImage.out(), ole::Variant::Missing()), S_OK);
        ExpectCells(CellsOf(byCorners), byWorldFile, c.name);
        ExpectCells(CellsOf(byImage), byWorldFile, c.name);
        // Cell 0 is the pixel width and cell 5 the pixel height, positive since uly lies above
        // lry; for tall, (2001 - 1961) / 20 = 2.
        EXPECT_NEAR(byWorldFile[0], (c.lrx - c.ulx) / 40, 1e-12) << c.name;
        EXPECT_NEAR(byWorldFile[5], (c.uly - c.lry) / 20, 1e-12) << c.name;
    }
}

TEST_F(RasterServicesTest, JpegWithWorldFileAndBitmapWithoutAnyPlacement) {
    // Corners 10 40 50 20 on a 40 × 20 grid give pixels of 1 × 1.
    const std::string jpg = Translate("-of JPEG -co WORLDFILE=YES -a_ullr 10 40 50 20", "plan.jpg");
    // GDAL writes "plan.wld"; the image's own world file beside it is "plan.jgw".
    ASSERT_EQ(std::rename((dir + "plan.wld").c_str(), (dir + "plan.jgw").c_str()), 0);
    auto jpeg = Open(jpg);
    ComPtr<IDispatch> placed;
    ASSERT_EQ(jpeg->raw_PlacementFromImage(placed.out(), ole::Variant::Missing()), S_OK);
    Cells fromJgw{};
    LeseWorldFile(dir + "plan.jgw", fromJgw);
    ExpectCells(CellsOf(placed), fromJgw, "jpeg");

    // With PAM disabled, GDAL writes no side file holding a placement, so the image yields
    // PixelPlacement.
    auto bmp = Open(Translate("-of BMP --config GDAL_PAM_ENABLED NO", "plain.bmp"));
    ASSERT_EQ(bmp->raw_PlacementFromImage(placed.out(), ole::Variant::Missing()), S_OK);
    ExpectCells(CellsOf(placed), PixelPlacement(), "bmp");
}

TEST_F(RasterServicesTest, ImagesGdalCannotReadFailWithItsMessage) {
    // Three images that cannot be read: text named .tif, the first 16 bytes of a real TIFF, and a
    // file that does not exist.
    std::ofstream(dir + "text.tif") << "this is no image\n";
    const std::string tif = Translate("", "whole.tif");
    std::ifstream in(tif, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir + "cut.tif", std::ios::binary) << bytes.substr(0, 16);
    for (const char* name : {"text.tif", "cut.tif", "missing.tif"}) {
        auto s = ole::MakeComObject<TRasterPropertiesService>();
        // Clears old error info so the description checked below comes from this put_FileName.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(s->put_FileName(ole::Bstr(dir + name).get()), E_FAIL) << name;
        ole::ErrorText error;
        ASSERT_TRUE(ole::TakeErrorText(error)) << name;
        EXPECT_FALSE(error.description.empty()) << name;
        LONG w = 0;
        EXPECT_EQ(s->get_Width(&w), E_FAIL) << name; // no size of an image that did not open
    }
}

TEST_F(RasterServicesTest, MatrixVectorsAreLiveViewsOfTheWorldFileCells) {
    auto matrix = ole::MakeComObject<TGeoMatrix>();
    const auto set = [&](HRESULT (TGeoMatrix::*get)(IDispatch**), double i, double j) {
        ComPtr<IDispatch> v;
        ASSERT_EQ(((*matrix).*get)(v.out()), S_OK);
        ole::PutProperty(v.get(), "I", ole::Variant::FromR8(i));
        ole::PutProperty(v.get(), "J", ole::Variant::FromR8(j));
    };
    // As the image form fills it from a world file's six values.
    set(&TGeoMatrix::get_XAxis, 0.5, 0.01);
    set(&TGeoMatrix::get_YAxis, -0.02, 2.0);
    set(&TGeoMatrix::get_Translation, 1000.25, 2000.75);
    // The matrix is 4×4, so (2, 2) is in range and row 4 is not.
    ASSERT_EQ(matrix->raw_SetElement(2, 2, 1.0), S_OK);
    EXPECT_EQ(matrix->raw_SetElement(4, 0, 1.0), E_FAIL);

    const std::string tfw = dir + "a.tfw";
    // The Y axis set as (-0.02, 2.0) matches this file's third and fourth values, 0.02 and -2,
    // with both signs flipped, as the comparison requires.
    std::ofstream(tfw) << "0.5\n0.01\n0.02\n-2\n1000.25\n2000.75\n";
    Cells expected{};
    LeseWorldFile(tfw, expected);
    ExpectCells(matrix->Cells(), expected, "world file");
}

TEST_F(RasterServicesTest, RasterGeometryIsStoredAsTheRasterBlobAndReadBack) {
    // Covers x from 1000 to 1020 and y from 1991 to 2001.
    const std::string image = Translate("-a_ullr 1000 2001 1020 1991", "plan.tif");
    auto raster = ole::MakeComObject<TRasterGeometry>();
    ASSERT_EQ(raster->put_FileName(ole::Bstr(image).get()), S_OK);
    auto s = Open(image);
    ComPtr<IDispatch> placement;
    ASSERT_EQ(s->raw_PlacementFromImage(placement.out(), ole::Variant::Missing()), S_OK);
    ASSERT_EQ(raster->putref_Matrix(placement.get()), S_OK);

    auto storage = ole::MakeComObject<TGeometryStorageService>();
    ole::Variant stored;
    // The cast picks the raster geometry interface that the storage service takes.
    ASSERT_EQ(storage->raw_GeometryToStorage(static_cast<gmapi::DGMRasterGeometry*>(raster.get()), &stored),
              S_OK);
    const BlobGeometry blob = DecodeGeometryBlob(VarByteArrayAlsString(stored));
    ASSERT_EQ(blob.Type(), BlobGeometryType::Raster);
    const auto& body = std::get<RasterBody>(blob.Body);
    ExpectCells(body.Matrix, CellsOf(placement), "blob");
    EXPECT_EQ(ole::Utf16ToUtf8(body.Dateiname), image);
    // Ecken[0] is the lower-left corner (1000, 1991) and Ecken[2] the upper-right corner (1020,
    // 2001).
    EXPECT_NEAR(body.Ecken[0].X, 1000, 1e-9);
    EXPECT_NEAR(body.Ecken[0].Y, 1991, 1e-9);
    EXPECT_NEAR(body.Ecken[2].X, 1020, 1e-9);
    EXPECT_NEAR(body.Ecken[2].Y, 2001, 1e-9);

    ComPtr<IDispatch> back;
    // Reading the stored value back must restore both the file name and the matrix.
    ASSERT_EQ(storage->raw_StorageToGeometry(stored, back.out()), S_OK);
    EXPECT_EQ(ole::Utf8FromBstr(ole::GetProperty(back.get(), "FileName").bstrVal), image);
    ComPtr<IDispatch> backMatrix;
    ASSERT_EQ(back.As<gmapi::DGMRasterGeometry>()->get_Matrix(backMatrix.out()), S_OK);
    ExpectCells(CellsOf(backMatrix), CellsOf(placement), "read back");
}

} // namespace
} // namespace qz::host
