/*
 * Reads an image's size and georeferencing through GDAL and turns them into placement matrices for
 * the raster properties service. ReadRasterInfo opens the file read-only, collects its width,
 * height and geotransform, and raises when the file cannot be opened or has no pixels. The three
 * Placement functions compute matrix cells from given corners, from a geotransform, or in pixel
 * units. TRasterPropertiesService reads and caches the RasterInfo when its file name is set. Every
 * size or placement query goes through Info(), which raises until a readable file has been set.
 */
#include "host/geometry/RasterPropertiesService.h"

#include "host/geometry/RasterGeometry.h"

#include <gdal.h>

#include <cpl_error.h>
#include <mutex>

namespace qz::host {

namespace {

constexpr const char* kSource = "GeoMedia.RasterPropertiesService";

// The cells go into a new TGeoMatrix, which is returned through its DGMMatrix IDispatch.
ole::ComPtr<IDispatch> MatrixObject(const std::array<double, 16>& cells) {
    return ole::ComPtr<IDispatch>(
        static_cast<gmapi::DGMMatrix*>(ole::MakeComObject<TGeoMatrix>(cells).get()));
}

// A dataset that is closed on every way out.
struct Dataset {
    // A null handle means the open failed, and then the destructor does nothing.
    GDALDatasetH h = nullptr;
    ~Dataset() {
        if (h) GDALClose(h);
    }
};

} // namespace

RasterInfo ReadRasterInfo(const std::string& path) {
    // call_once registers the drivers exactly once per process, even when several threads make the
    // first call at the same time, and always before the first open.
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
    // GDAL's messages become the exception's (also the one naming a kind it has no driver
    // for); nothing goes to standard error.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // The reset ensures that the message read after the open belongs to this open and not to an
    // earlier GDAL error.
    CPLErrorReset();
    Dataset ds{GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr,
                          nullptr, nullptr)};
    // The message is taken while the quiet handler is still pushed, before the handler is popped
    // and before any throw.
    const std::string message = CPLGetLastErrorMsg();
    RasterInfo info;
    if (ds.h) {
        info.width = GDALGetRasterXSize(ds.h);
        info.height = GDALGetRasterYSize(ds.h);
        std::array<double, 6> gt{};
        // When GDAL reports no geotransform, geoTransform stays empty, and raw_PlacementFromImage
        // then falls back to PixelPlacement.
        if (GDALGetGeoTransform(ds.h, gt.data()) == CE_None) info.geoTransform = gt;
    }
    // The handler is popped on both paths before any throw, so GDAL's handler stack stays
    // balanced; the dataset is closed when ds goes out of scope.
    CPLPopErrorHandler();
    if (!ds.h)
        throw Exception(message.empty() ? "Die Rasterdatei " + path + " kann nicht gelesen werden" : message);
    if (info.width <= 0 || info.height <= 0) throw Exception("Die Rasterdatei " + path + " hat keine Pixel");
    return info;
}

std::array<double, 16> PlacementFromCorners(long width, long height, double upperLeftX, double upperLeftY,
                                            double lowerRightX, double lowerRightY) {
    if (width <= 0 || height <= 0) throw Exception("Das Bild hat keine Pixel");
    std::array<double, 16> m{};
    // Each pixel's size comes from the corner span. For width 200 from upperLeftX 1000 to
    // lowerRightX 1400, m0 = 2 and m3 = 1000 + 1 = 1001, the centre of the upper-left pixel. m1
    // and m4 stay zero, so there is no rotation.
    m[0] = (lowerRightX - upperLeftX) / static_cast<double>(width);
    m[5] = (upperLeftY - lowerRightY) / static_cast<double>(height);
    m[3] = upperLeftX + m[0] / 2;
    m[7] = upperLeftY - m[5] / 2;
    m[10] = m[15] = 1.0;
    return m;
}

std::array<double, 16> PlacementFromGeoTransform(const std::array<double, 6>& gt) {
    // GDAL places the outer corner of pixel (0, 0); the matrix the centre of that pixel, with
    // rows counted upwards.
    std::array<double, 16> m{};
    // GDAL gives X = gt0 + col·gt1 + row·gt2. With v = −row, the row terms change sign. For gt =
    // (1000, 2, 0, 5000, 0, −2), the result is m0 = 2, m5 = 2, m3 = 1001 and m7 = 4999.
    m[0] = gt[1];
    m[1] = -gt[2];
    // The centre of pixel (0, 0) lies at col 0.5 and row 0.5 in GDAL's terms, hence the half
    // steps.
    m[3] = gt[0] + gt[1] / 2 + gt[2] / 2;
    m[4] = gt[4];
    m[5] = -gt[5];
    m[7] = gt[3] + gt[4] / 2 + gt[5] / 2;
    m[10] = m[15] = 1.0;
    return m;
}

// The identity gives X = u and Y = v, so the upper-left pixel's centre is at (0, 0) and later rows
// go to negative Y.
std::array<double, 16> PixelPlacement() {
    std::array<double, 16> m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

const RasterInfo& TRasterPropertiesService::Info() const {
    // This raises until a put_FileName call has succeeded, and again after a failed one.
    if (!info_) throw Exception("Keine Rasterdatei angegeben");
    return *info_;
}

HRESULT TRasterPropertiesService::get_FileName(BSTR* value) {
    return HostCall(kSource, [&] { HandOutText(fileName_, value); });
}

HRESULT TRasterPropertiesService::put_FileName(BSTR value) {
    return HostCall(kSource, [&] {
        const std::string path = ole::Utf8FromBstr(value);
        // info_ is cleared before the read, so if ReadRasterInfo throws, info_ stays empty and
        // later queries raise, while fileName_ keeps the new path.
        info_.reset();
        fileName_ = path;
        info_ = ReadRasterInfo(path);
    });
}

HRESULT TRasterPropertiesService::get_Height(LONG* pixels) {
    return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(Info().height), pixels); });
}

HRESULT TRasterPropertiesService::get_Width(LONG* pixels) {
    return HostCall(kSource, [&] { HandOutValue(static_cast<LONG>(Info().width), pixels); });
}

HRESULT TRasterPropertiesService::raw_PlacementFromCorners(double upperLeftX, double upperLeftY,
                                                           double lowerRightX, double lowerRightY,
                                                           IDispatch** placement, VARIANT) {
    return HostCall(kSource, [&] {
        const RasterInfo& i = Info();
        // The size used is the one cached by put_FileName; the file is not read again.
        HandOut(MatrixObject(PlacementFromCorners(i.width, i.height, upperLeftX, upperLeftY, lowerRightX,
                                                  lowerRightY)),
                placement);
    });
}

HRESULT TRasterPropertiesService::raw_PlacementFromImage(IDispatch** placement, VARIANT) {
    return HostCall(kSource, [&] {
        const RasterInfo& i = Info();
        HandOut(MatrixObject(i.geoTransform ? PlacementFromGeoTransform(*i.geoTransform) : PixelPlacement()),
                placement);
    });
}

} // namespace qz::host
