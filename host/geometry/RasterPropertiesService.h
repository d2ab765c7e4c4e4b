#pragma once
// "GeoMedia.RasterPropertiesService": an image's size in pixels and its placement, read
// through GDAL (read-only; the image is never written). The placement is a matrix of
// RasterGeometry.h: from the outer corners of the image given by the caller, or from the
// image's own georeferencing (its tags, or the world file GDAL finds beside it); an image
// with neither is placed in pixel units with the centre of its upper-left pixel at (0, 0).
// An image GDAL cannot open fails with GDAL's message.
#include "host/common/ComOut.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/objects/ComObject.h"

#include <array>
#include <optional>
#include <string>

namespace qz::host {

// What GDAL reads of an image: its size and, when it has one, its geotransform.
struct RasterInfo {
    long width = 0, height = 0;
    std::optional<std::array<double, 6>> geoTransform;
};
// Raises with GDAL's message when the file is no image GDAL can read.
RasterInfo ReadRasterInfo(const std::string& path);

// The matrix cells of a placement.
std::array<double, 16> PlacementFromCorners(long width, long height, double upperLeftX, double upperLeftY,
                                            double lowerRightX, double lowerRightY);
std::array<double, 16> PlacementFromGeoTransform(const std::array<double, 6>& gt);
std::array<double, 16> PixelPlacement();

class TRasterPropertiesService final
    : public ole::ComObject<TRasterPropertiesService, gmapi::DGMRasterPropertiesService, ISupportErrorInfo> {
public:
    HRESULT get_FileName(BSTR* value) override;
    HRESULT put_FileName(BSTR value) override;
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT get_Height(LONG* pixels) override;
    HRESULT get_Width(LONG* pixels) override;
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT raw_PlacementFromCorners(double upperLeftX, double upperLeftY, double lowerRightX,
                                     double lowerRightY, IDispatch** placement, VARIANT options) override;
    HRESULT Reserved19() override { return E_NOTIMPL; }
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT raw_PlacementFromImage(IDispatch** placement, VARIANT options) override;

private:
    const RasterInfo& Info() const;
    std::string fileName_;
    std::optional<RasterInfo> info_;
};

} // namespace qz::host
