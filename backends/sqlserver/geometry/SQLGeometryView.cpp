#include "backends/sqlserver/geometry/SQLGeometryView.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "foundation/stores/PunktArray.h"

#include <bit>
#include <cmath>

namespace qz {

namespace {

constexpr uint64_t kFigurBytes = 5;
constexpr uint64_t kShapeBytes = 9;

uint64_t LittleEndian(const uint8_t* p, int n) {
    uint64_t u = 0;
    for (int i = n - 1; i >= 0; --i) u = (u << 8) | p[i];
    return u;
}

} // namespace

SQLGeometryView::SQLGeometryView(const uint8_t* data, uint32_t size) : data_(data), size_(size) {
    srid_ = LeseInt32(0);
    version_ = LeseByte(4);
    const uint8_t eigenschaften = LeseByte(5);
    hasZ_ = (eigenschaften & Eigenschaft::HatZ) != 0;
    hasM_ = (eigenschaften & Eigenschaft::HatM) != 0;
    einzelPunkt_ = (eigenschaften & Eigenschaft::EinzelPunkt) != 0;
    einzelSegment_ = !einzelPunkt_ && (eigenschaften & Eigenschaft::EinzelSegment) != 0;
    const uint64_t punktBytes = 16u + (hasZ_ ? 8u : 0u) + (hasM_ ? 8u : 0u);

    uint64_t pos = kKopfBytes;
    if (einzelPunkt_ || einzelSegment_) {
        numPoints_ = einzelPunkt_ ? 1 : 2;
        Pruefe(pos, punktBytes * static_cast<uint64_t>(numPoints_));
    } else {
        numPoints_ = LeseAnzahl(pos, punktBytes);
        pos += 4;
    }
    const auto n = static_cast<uint64_t>(numPoints_);
    startXY_ = pos;
    startZ_ = startXY_ + 16 * n;
    startM_ = startZ_ + (hasZ_ ? 8 * n : 0);
    if (einzelPunkt_ || einzelSegment_) return;

    pos += punktBytes * n;
    numFigures_ = LeseAnzahl(pos, kFigurBytes);
    startFigures_ = pos + 4;
    pos = startFigures_ + kFigurBytes * static_cast<uint64_t>(numFigures_);
    numShapes_ = LeseAnzahl(pos, kShapeBytes);
    startShapes_ = pos + 4;
    pos = startShapes_ + kShapeBytes * static_cast<uint64_t>(numShapes_);
    // A version-2 value without any curve may end right after its shapes.
    if (IstVersion2() && pos < size_) {
        numSegments_ = LeseAnzahl(pos, 1);
        startSegments_ = pos + 4;
    }
    PruefeReihenfolge();
}

namespace {

// Shapes that read figures of their own; the others only gather their members.
bool HatEigeneFiguren(uint8_t typ) {
    switch (typ) {
    case ShapeTyp::Point:
    case ShapeTyp::LineString:
    case ShapeTyp::Polygon:
    case ShapeTyp::CircularString:
    case ShapeTyp::CompoundCurve:
    case ShapeTyp::CurvePolygon: return true;
    default: return false;
    }
}

} // namespace

void SQLGeometryView::PruefeReihenfolge() const {
    for (int32_t f = 1; f < numFigures_; ++f)
        if (FigurErsterPunkt(f) < FigurErsterPunkt(f - 1)) throw ESQLGeometry(kFalscheReihenfolge);
    // The shape before that has figures, and whether it needs one of its own.
    int32_t vorherFigur = -1;
    bool vorherEigene = false;
    for (int32_t s = 0; s < numShapes_; ++s) {
        const int32_t parent = ShapeParent(s);
        if (parent < -1 || parent >= numShapes_) throw ESQLGeometry(kFalscheAnzahl);
        if (parent >= s) throw ESQLGeometry(kFalscheReihenfolge);
        const int32_t f = ShapeErsteFigur(s);
        if (f < 0) continue;
        if (f < vorherFigur || (f == vorherFigur && vorherEigene)) throw ESQLGeometry(kFalscheReihenfolge);
        vorherFigur = f;
        vorherEigene = HatEigeneFiguren(ShapeTyp(s));
    }
}

void SQLGeometryView::Pruefe(uint64_t offset, uint64_t n) const {
    if (offset > size_ || n > size_ - offset) throw ESQLGeometry(kUnvollstaendig);
}

int32_t SQLGeometryView::LeseInt32(uint64_t offset) const {
    Pruefe(offset, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(data_ + offset, 4)));
}

double SQLGeometryView::LeseDouble(uint64_t offset) const {
    Pruefe(offset, 8);
    return std::bit_cast<double>(LittleEndian(data_ + offset, 8));
}

uint8_t SQLGeometryView::LeseByte(uint64_t offset) const {
    Pruefe(offset, 1);
    return data_[offset];
}

int32_t SQLGeometryView::LeseAnzahl(uint64_t offset, uint64_t itemBytes) const {
    const int32_t anzahl = LeseInt32(offset);
    if (anzahl < 0) throw ESQLGeometry(kFalscheAnzahl);
    Pruefe(offset + 4, itemBytes * static_cast<uint64_t>(anzahl));
    return anzahl;
}

XYZ SQLGeometryView::Punkt(int32_t i) const {
    if (i < 0 || i >= numPoints_) throw ESQLGeometry(kFalscheAnzahl);
    const auto k = static_cast<uint64_t>(i);
    XYZ p{LeseDouble(startXY_ + 16 * k), LeseDouble(startXY_ + 16 * k + 8), 0.0};
    // A point without a place is no point, wherever it comes from; a missing Z or M is NaN.
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) throw ESQLGeometry(cUngueltigeKoordinate);
    if (hasZ_)
        p.Z = LeseDouble(startZ_ + 8 * k);
    else if (hasM_)
        p.Z = LeseDouble(startM_ + 8 * k);
    return p;
}

uint8_t SQLGeometryView::FigurAttribut(int32_t f) const {
    if (f < 0 || f >= numFigures_) throw ESQLGeometry(kFalscheAnzahl);
    return LeseByte(startFigures_ + kFigurBytes * static_cast<uint64_t>(f));
}

int32_t SQLGeometryView::FigurErsterPunkt(int32_t f) const {
    if (f < 0 || f >= numFigures_) throw ESQLGeometry(kFalscheAnzahl);
    const int32_t p = LeseInt32(startFigures_ + kFigurBytes * static_cast<uint64_t>(f) + 1);
    if (p < 0 || p > numPoints_) throw ESQLGeometry(kFalscheAnzahl);
    return p;
}

int32_t SQLGeometryView::FigurPunktzahl(int32_t f) const {
    const int32_t ende = f + 1 < numFigures_ ? FigurErsterPunkt(f + 1) : numPoints_;
    const int32_t anzahl = ende - FigurErsterPunkt(f);
    if (anzahl < 0) throw ESQLGeometry(kFalscheAnzahl);
    return anzahl;
}

int32_t SQLGeometryView::ShapeParent(int32_t s) const {
    if (s < 0 || s >= numShapes_) throw ESQLGeometry(kFalscheAnzahl);
    return LeseInt32(startShapes_ + kShapeBytes * static_cast<uint64_t>(s));
}

int32_t SQLGeometryView::ShapeErsteFigur(int32_t s) const {
    if (s < 0 || s >= numShapes_) throw ESQLGeometry(kFalscheAnzahl);
    const int32_t f = LeseInt32(startShapes_ + kShapeBytes * static_cast<uint64_t>(s) + 4);
    if (f < -1 || f >= numFigures_) throw ESQLGeometry(kFalscheAnzahl);
    return f;
}

uint8_t SQLGeometryView::ShapeTyp(int32_t s) const {
    if (s < 0 || s >= numShapes_) throw ESQLGeometry(kFalscheAnzahl);
    return LeseByte(startShapes_ + kShapeBytes * static_cast<uint64_t>(s) + 8);
}

uint8_t SQLGeometryView::SegmentByte(int32_t k) const {
    if (k < 0 || k >= numSegments_) throw ESQLGeometry(kFalscheAnzahl);
    return LeseByte(startSegments_ + static_cast<uint64_t>(k));
}

} // namespace qz
