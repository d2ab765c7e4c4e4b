/*
 * Implements the host's matrix and raster geometry objects and the conversion between a raster
 * geometry and the blob's RasterBody. TGeoMatrix holds sixteen cells, and its axis and translation
 * getters hand out TMatrixVector objects that read and write three of those cells through a
 * pointer to the matrix, so edits through a vector change the matrix itself. MatrixCells reads any
 * DGMMatrix, copying a host matrix whole and otherwise assembling the X and Y parts from its
 * vectors. RasterBodyOf reads a geometry's matrix and file name through the interface and, when
 * the image can be read, adds the box of its outer corners. RasterGeometryOf builds a geometry
 * back from a body.
 */
#include "host/geometry/RasterGeometry.h"

#include "host/geometry/GeometryObjects.h"
#include "host/geometry/RasterPropertiesService.h"

#include <algorithm>

namespace qz::host {

namespace {

// A vector over three cells of its matrix, which it keeps alive.
class TMatrixVector final : public ole::ComObject<TMatrixVector, gmapi::_DGMVector, ISupportErrorInfo> {
public:
    // The three indices are not checked here; each caller in this file passes cells below 16.
    TMatrixVector(ole::ComPtr<TGeoMatrix> matrix, std::size_t i, std::size_t j, std::size_t k)
        : matrix_(std::move(matrix)), i_(i), j_(j), k_(k) {}

    HRESULT get_I(double* v) override { return Get(i_, v); }
    HRESULT put_I(double v) override { return Put(i_, v); }
    HRESULT get_J(double* v) override { return Get(j_, v); }
    HRESULT put_J(double v) override { return Put(j_, v); }
    HRESULT get_K(double* v) override { return Get(k_, v); }
    HRESULT put_K(double v) override { return Put(k_, v); }

private:
    // The cell is read at call time, so a vector always shows the matrix's current value,
    // including changes made through SetElement.
    HRESULT Get(std::size_t cell, double* v) { return v ? (*v = matrix_->Cells()[cell], S_OK) : E_POINTER; }
    // The value is written straight into the shared matrix; no value is rejected.
    HRESULT Put(std::size_t cell, double v) { return matrix_->Cells()[cell] = v, S_OK; }
    // The vector holds the matrix, so the matrix stays alive while the vector is in use, even
    // after the geometry has replaced its own matrix.
    ole::ComPtr<TGeoMatrix> matrix_;
    std::size_t i_, j_, k_;
};

constexpr const char* kMatrixSource = "GeoMedia.Matrix";
constexpr const char* kRasterSource = "GeoMedia.RasterGeometry";

} // namespace

// Cells 0, 5, 10 and 15 are the diagonal of a 4 × 4 row-major matrix; the other cells stay zero
// from the member initializer.
TGeoMatrix::TGeoMatrix() {
    for (std::size_t d : {0u, 5u, 10u, 15u}) cells_[d] = 1.0;
}

HRESULT TGeoMatrix::Vector(std::size_t i, std::size_t j, std::size_t k, IDispatch** vector) {
    return HostCall(kMatrixSource, [&] {
        // The matrix is passed to the vector as a ComPtr, which the vector keeps in its matrix_
        // field.
        ole::ComPtr<TGeoMatrix> self(this);
        auto v = ole::MakeComObject<TMatrixVector>(self, i, j, k);
        // The cast goes through _DGMVector to pick that interface's IDispatch base.
        HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::_DGMVector*>(v.get())), vector);
    });
}

HRESULT TGeoMatrix::get_XAxis(IDispatch** vector) {
    // Column 0 of rows 0 to 2, which are cells 0, 4 and 8.
    return Vector(0, 4, 8, vector);
}
HRESULT TGeoMatrix::get_YAxis(IDispatch** vector) {
    return Vector(1, 5, 9, vector);
}
HRESULT TGeoMatrix::get_Translation(IDispatch** vector) {
    // Column 3 holds the offsets m3 and m7 that are added in X = m0·u + m1·v + m3 and in Y = m4·u
    // + m5·v + m7.
    return Vector(3, 7, 11, vector);
}

HRESULT TGeoMatrix::raw_SetElement(LONG row, LONG column, double value) {
    return HostCall(kMatrixSource, [&] {
        // Only 0 to 3 are accepted, so row * 4 + column always lies in 0 to 15; for example (1, 3)
        // sets cell 7, the Y translation.
        if (row < 0 || row > 3 || column < 0 || column > 3) throw Exception("matrix element out of range");
        cells_[static_cast<std::size_t>(row * 4 + column)] = value;
    });
}

// The argument must be non-null and must answer DGMMatrix; a failing QueryInterface raises through
// OleCheck.
std::array<double, 16> MatrixCells(IDispatch* matrix) {
    if (!matrix) throw Exception("no matrix");
    ole::ComPtr<gmapi::DGMMatrix> m;
    ole::OleCheck(matrix->QueryInterface(ole::IidOf<gmapi::DGMMatrix>(), m.outVoid()));
    // A host matrix gives all sixteen cells, including the Z and last-row entries that its vectors
    // do not expose.
    if (auto* own = dynamic_cast<TGeoMatrix*>(m.get())) return own->Cells();
    // For any other matrix only the X and Y cells are read; cells 10 and 15 become one, and all
    // others stay zero, including the Z components 8, 9 and 11.
    std::array<double, 16> cells{};
    cells[10] = cells[15] = 1.0;
    // The member pointer selects the getter, and the vector's x and y go to cells i and j. Its z
    // is dropped.
    const auto read = [&](HRESULT (gmapi::DGMMatrix::*get)(IDispatch**), std::size_t i, std::size_t j) {
        ole::ComPtr<IDispatch> v;
        ole::OleCheck((m.get()->*get)(v.out()));
        const XYZValue xyz = ReadVector(v.get());
        cells[i] = xyz.x;
        cells[j] = xyz.y;
    };
    // For example, an XAxis of (2, 0, 0) sets m0 = 2 and m4 = 0.
    read(&gmapi::DGMMatrix::get_XAxis, 0, 4);
    read(&gmapi::DGMMatrix::get_YAxis, 1, 5);
    read(&gmapi::DGMMatrix::get_Translation, 3, 7);
    return cells;
}

HRESULT TRasterGeometry::get_Matrix(IDispatch** matrix) {
    return HostCall(kRasterSource, [&] {
        // The geometry's own matrix is handed out, not a copy, so changes made through it change
        // this geometry.
        HandOut(ole::ComPtr<IDispatch>(static_cast<gmapi::DGMMatrix*>(matrix_.get())), matrix);
    });
}

HRESULT TRasterGeometry::putref_Matrix(IDispatch* matrix) {
    // The cells are copied into a new TGeoMatrix, so later edits to the caller's object are not
    // seen here. MatrixCells runs before the assignment, so a null or non-matrix argument raises
    // and leaves matrix_ unchanged.
    return HostCall(kRasterSource, [&] { matrix_ = ole::MakeComObject<TGeoMatrix>(MatrixCells(matrix)); });
}

HRESULT TRasterGeometry::get_FileName(BSTR* value) {
    return HostCall(kRasterSource, [&] { HandOutText(fileName_, value); });
}

HRESULT TRasterGeometry::put_FileName(BSTR value) {
    // The name is stored as UTF-8 without any check; the file is opened only by RasterBodyOf.
    return HostCall(kRasterSource, [&] { fileName_ = ole::Utf8FromBstr(value); });
}

HRESULT TRasterGeometry::get_Type(BSTR* value) {
    return HostCall(kRasterSource, [&] { HandOutText(kRasterGeometry, value); });
}

// Everything is read through DGMRasterGeometry, so a geometry from outside the host works as well.
RasterBody RasterBodyOf(IDispatch* raster) {
    if (!raster) throw Exception("no raster geometry");
    ole::ComPtr<gmapi::DGMRasterGeometry> g;
    ole::OleCheck(raster->QueryInterface(ole::IidOf<gmapi::DGMRasterGeometry>(), g.outVoid()));
    RasterBody b;
    ole::ComPtr<IDispatch> matrix;
    ole::OleCheck(g->get_Matrix(matrix.out()));
    b.Matrix = MatrixCells(matrix.get());
    ole::Bstr name;
    ole::OleCheck(g->get_FileName(name.out()));
    b.Dateiname = ole::Utf8ToUtf16(name.utf8());
    try {
        const RasterInfo info = ReadRasterInfo(name.utf8());
        const auto& m = b.Matrix;
        // Pixel centres sit at u = column and v = −row, so the outer edges lie half a pixel beyond
        // them. For width 100 and height 50, u is −0.5 or 99.5 and v is 0.5 or −49.5.
        const double us[] = {-0.5, static_cast<double>(info.width) - 0.5};
        const double vs[] = {0.5, 0.5 - static_cast<double>(info.height)};
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool first = true;
        // All four corners go through the matrix, and taking their minimum and maximum gives an
        // axis-aligned box even when the matrix rotates the image.
        for (double u : us)
            for (double v : vs) {
                const double x = m[0] * u + m[1] * v + m[3], y = m[4] * u + m[5] * v + m[7];
                // The first corner sets both ends of the range; each later corner only widens it.
                x0 = first ? x : std::min(x0, x), x1 = first ? x : std::max(x1, x);
                y0 = first ? y : std::min(y0, y), y1 = first ? y : std::max(y1, y);
                first = false;
            }
        // The corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1), which is counter-clockwise with
        // Y pointing up.
        b.Ecken = {XYZ{x0, y0, 0.0}, XYZ{x1, y0, 0.0}, XYZ{x1, y1, 0.0}, XYZ{x0, y1, 0.0}};
    } catch (const Exception&) {
        // The placement is stored all the same; the box stays empty.
    }
    // Only Exception is caught, so when ReadRasterInfo fails, Ecken keeps its default value.
    return b;
}

ole::ComPtr<IDispatch> RasterGeometryOf(const RasterBody& body) {
    auto g = ole::MakeComObject<TRasterGeometry>();
    // The cells are written straight into the new geometry's matrix, without making a separate
    // matrix object.
    g->Placement()->Cells() = body.Matrix;
    ole::OleCheck(g->put_FileName(ole::Bstr(ole::Utf16ToUtf8(body.Dateiname)).get()));
    return ole::ComPtr<IDispatch>(static_cast<gmapi::DGMRasterGeometry*>(g.get()));
}

} // namespace qz::host
