#pragma once
// "GeoMedia.Matrix" and "GeoMedia.RasterGeometry": an image placed on the map.
//
// The matrix is the placement of a world file, 4 × 4 in row-major order, m0..m15, with
// X = m0·u + m1·v + m3 and Y = m4·u + m5·v + m7 for the centre of column u and row v counted
// upwards (v = −row). Its vectors are live views of its cells: XAxis is (m0, m4, m8), YAxis
// (m1, m5, m9), Translation (m3, m7, m11). A new matrix is the identity.
#include "foundation/blob/GeometryBlob.h"
#include "host/common/ComOut.h"
#include "platform/gmapi/Geometries.h"
#include "platform/ole/objects/ComObject.h"

#include <array>
#include <string>

namespace qz::host {

inline constexpr const char* kRasterGeometry = "RasterGeometry";

class TGeoMatrix final : public ole::ComObject<TGeoMatrix, gmapi::DGMMatrix, ISupportErrorInfo> {
public:
    TGeoMatrix();
    explicit TGeoMatrix(const std::array<double, 16>& cells) : cells_(cells) {}
    std::array<double, 16>& Cells() { return cells_; }
    const std::array<double, 16>& Cells() const { return cells_; }

    HRESULT get_XAxis(IDispatch** vector) override;
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT get_YAxis(IDispatch** vector) override;
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    HRESULT Reserved13() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved15() override { return E_NOTIMPL; }
    HRESULT Reserved16() override { return E_NOTIMPL; }
    HRESULT Reserved17() override { return E_NOTIMPL; }
    HRESULT Reserved18() override { return E_NOTIMPL; }
    HRESULT get_Translation(IDispatch** vector) override;
    HRESULT Reserved20() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    // Row and column count from 0: (2, 2) is m10, the scale of Z.
    HRESULT raw_SetElement(LONG row, LONG column, double value) override;

private:
    HRESULT Vector(std::size_t i, std::size_t j, std::size_t k, IDispatch** vector);
    std::array<double, 16> cells_{};
};

// The cells of any matrix object: the host's own directly, another through its vectors.
std::array<double, 16> MatrixCells(IDispatch* matrix);

class TRasterGeometry final
    : public ole::ComObject<TRasterGeometry, gmapi::DGMRasterGeometry, ISupportErrorInfo> {
public:
    HRESULT get_Matrix(IDispatch** matrix) override;
    HRESULT putref_Matrix(IDispatch* matrix) override;
    HRESULT get_FileName(BSTR* value) override;
    HRESULT put_FileName(BSTR value) override;
    HRESULT get_Type(BSTR* value) override;

    const std::string& FileName() const { return fileName_; }
    const ole::ComPtr<TGeoMatrix>& Placement() const { return matrix_; }

private:
    ole::ComPtr<TGeoMatrix> matrix_ = ole::MakeComObject<TGeoMatrix>();
    std::string fileName_;
};

// A raster geometry as the geometry blob stores it: matrix, file name and the box of the
// image's outer corners (read through GDAL; a box of zeros when the image cannot be read).
RasterBody RasterBodyOf(IDispatch* raster);
ole::ComPtr<IDispatch> RasterGeometryOf(const RasterBody& body);

} // namespace qz::host
