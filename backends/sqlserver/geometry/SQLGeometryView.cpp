/*
 * Reads SQL Server's geometry serialisation in place, checking every read against the buffer size.
 * The constructor reads the header and works out where the point, Z, M, figure, shape and segment
 * sections start, checking each count against the remaining bytes, and then checks the order of
 * figures and shapes. The accessors read single entries by index, checking the index and every
 * value it points to, and raise ESQLGeometry on anything out of range or truncated. The view keeps
 * a pointer to the caller's bytes, which must outlive it.
 */
#include "backends/sqlserver/geometry/SQLGeometryView.h"

#include "backends/sqlserver/geometry/SQLGeometryFormat.h"
#include "foundation/stores/PunktArray.h"

#include <bit>
#include <cmath>

namespace qz {

namespace {

constexpr uint64_t kFigurBytes = 5;
constexpr uint64_t kShapeBytes = 9;

// p[0] is the lowest byte whatever the host byte order, so 0x10 0x00 0x00 0x00 gives 16.
uint64_t LittleEndian(const uint8_t* p, int n) {
    uint64_t u = 0;
    for (int i = n - 1; i >= 0; --i) u = (u << 8) | p[i];
    return u;
}

} // namespace

SQLGeometryView::SQLGeometryView(const uint8_t* data, uint32_t size) : FData(data), FSize(size) {
    FSrid = LeseInt32(0);
    FVersion = LeseByte(4);
    const uint8_t eigenschaften = LeseByte(5);
    FHasZ = (eigenschaften & Eigenschaft::HatZ) != 0;
    FHasM = (eigenschaften & Eigenschaft::HatM) != 0;
    FEinzelPunkt = (eigenschaften & Eigenschaft::EinzelPunkt) != 0;
    // When both flags are set, the single-point flag wins.
    FEinzelSegment = !FEinzelPunkt && (eigenschaften & Eigenschaft::EinzelSegment) != 0;
    // Each point has 16 bytes of X and Y, plus 8 for Z and 8 for M, so Z alone gives 24.
    const uint64_t punktBytes = 16u + (FHasZ ? 8u : 0u) + (FHasM ? 8u : 0u);

    uint64_t pos = kKopfBytes;
    if (FEinzelPunkt || FEinzelSegment) {
        FNumPoints = FEinzelPunkt ? 1 : 2;
        // The single forms have no count field; their points follow the header directly.
        Pruefe(pos, punktBytes * static_cast<uint64_t>(FNumPoints));
    } else {
        FNumPoints = LeseAnzahl(pos, punktBytes);
        pos += 4;
    }
    const auto n = static_cast<uint64_t>(FNumPoints);
    FStartXY = pos;
    // All X/Y pairs come first, then all Z values, then all M values. For example, 3 points with Z
    // start X/Y at 10, Z at 58 and M at 82.
    FStartZ = FStartXY + 16 * n;
    FStartM = FStartZ + (FHasZ ? 8 * n : 0);
    // The single forms end here, with no figure, shape or segment section read.
    if (FEinzelPunkt || FEinzelSegment) return;

    pos += punktBytes * n;
    FNumFigures = LeseAnzahl(pos, kFigurBytes);
    FStartFigures = pos + 4;
    pos = FStartFigures + kFigurBytes * static_cast<uint64_t>(FNumFigures);
    FNumShapes = LeseAnzahl(pos, kShapeBytes);
    FStartShapes = pos + 4;
    pos = FStartShapes + kShapeBytes * static_cast<uint64_t>(FNumShapes);
    // A version-2 value without any curve may end right after its shapes.
    if (IstVersion2() && pos < FSize) {
        FNumSegments = LeseAnzahl(pos, 1);
        FStartSegments = pos + 4;
    }
    // This runs last because it reads figures and shapes through the accessors, which need every
    // section start.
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
    // First points may repeat, which gives an empty figure, but must never decrease.
    for (int32_t f = 1; f < FNumFigures; ++f)
        if (FigurErsterPunkt(f) < FigurErsterPunkt(f - 1)) throw ESQLGeometry(kFalscheReihenfolge);
    // The shape before that has figures, and whether it needs one of its own.
    int32_t vorherFigur = -1;
    bool vorherEigene = false;
    for (int32_t s = 0; s < FNumShapes; ++s) {
        const int32_t parent = ShapeParent(s);
        if (parent < -1 || parent >= FNumShapes) throw ESQLGeometry(kFalscheAnzahl);
        // A parent must come before its child, so following parents always moves toward the start
        // and cannot loop.
        if (parent >= s) throw ESQLGeometry(kFalscheReihenfolge);
        const int32_t f = ShapeErsteFigur(s);
        if (f < 0) continue;
        // A collection may share its first figure with its first member, but a shape with its own
        // figures may not share one. For example, a MultiPolygon and then a Polygon both at figure
        // 0 pass, while two Polygons at figure 0 raise.
        if (f < vorherFigur || (f == vorherFigur && vorherEigene)) throw ESQLGeometry(kFalscheReihenfolge);
        vorherFigur = f;
        vorherEigene = HatEigeneFiguren(ShapeTyp(s));
    }
}

void SQLGeometryView::Pruefe(uint64_t offset, uint64_t n) const {
    // Comparing n with FSize - offset, only once offset <= FSize holds, avoids overflow.
    if (offset > FSize || n > FSize - offset) throw ESQLGeometry(kUnvollstaendig);
}

int32_t SQLGeometryView::LeseInt32(uint64_t offset) const {
    Pruefe(offset, 4);
    // Going through uint32 keeps the two's-complement sign.
    return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(FData + offset, 4)));
}

double SQLGeometryView::LeseDouble(uint64_t offset) const {
    Pruefe(offset, 8);
    return std::bit_cast<double>(LittleEndian(FData + offset, 8));
}

uint8_t SQLGeometryView::LeseByte(uint64_t offset) const {
    Pruefe(offset, 1);
    return FData[offset];
}

int32_t SQLGeometryView::LeseAnzahl(uint64_t offset, uint64_t itemBytes) const {
    const int32_t anzahl = LeseInt32(offset);
    // The count is rejected if negative, and otherwise only if its items do not fit in the
    // remaining bytes.
    if (anzahl < 0) throw ESQLGeometry(kFalscheAnzahl);
    Pruefe(offset + 4, itemBytes * static_cast<uint64_t>(anzahl));
    return anzahl;
}

XYZ SQLGeometryView::Punkt(int32_t i) const {
    if (i < 0 || i >= FNumPoints) throw ESQLGeometry(kFalscheAnzahl);
    const auto k = static_cast<uint64_t>(i);
    XYZ p{LeseDouble(FStartXY + 16 * k), LeseDouble(FStartXY + 16 * k + 8), 0.0};
    // A point without a place is no point, wherever it comes from; a missing Z or M is NaN.
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) throw ESQLGeometry(cUngueltigeKoordinate);
    // The returned third coordinate holds Z, or M when there is no Z, or 0.0 when there is
    // neither.
    if (FHasZ)
        p.Z = LeseDouble(FStartZ + 8 * k);
    else if (FHasM)
        p.Z = LeseDouble(FStartM + 8 * k);
    return p;
}

uint8_t SQLGeometryView::FigurAttribut(int32_t f) const {
    if (f < 0 || f >= FNumFigures) throw ESQLGeometry(kFalscheAnzahl);
    return LeseByte(FStartFigures + kFigurBytes * static_cast<uint64_t>(f));
}

int32_t SQLGeometryView::FigurErsterPunkt(int32_t f) const {
    if (f < 0 || f >= FNumFigures) throw ESQLGeometry(kFalscheAnzahl);
    const int32_t p = LeseInt32(FStartFigures + kFigurBytes * static_cast<uint64_t>(f) + 1);
    // A first point equal to the point count starts an empty figure at the end.
    if (p < 0 || p > FNumPoints) throw ESQLGeometry(kFalscheAnzahl);
    return p;
}

int32_t SQLGeometryView::FigurPunktzahl(int32_t f) const {
    // The last figure runs to the end of the points.
    const int32_t ende = f + 1 < FNumFigures ? FigurErsterPunkt(f + 1) : FNumPoints;
    const int32_t anzahl = ende - FigurErsterPunkt(f);
    if (anzahl < 0) throw ESQLGeometry(kFalscheAnzahl);
    return anzahl;
}

int32_t SQLGeometryView::ShapeParent(int32_t s) const {
    if (s < 0 || s >= FNumShapes) throw ESQLGeometry(kFalscheAnzahl);
    return LeseInt32(FStartShapes + kShapeBytes * static_cast<uint64_t>(s));
}

int32_t SQLGeometryView::ShapeErsteFigur(int32_t s) const {
    if (s < 0 || s >= FNumShapes) throw ESQLGeometry(kFalscheAnzahl);
    const int32_t f = LeseInt32(FStartShapes + kShapeBytes * static_cast<uint64_t>(s) + 4);
    // -1 marks an empty shape.
    if (f < -1 || f >= FNumFigures) throw ESQLGeometry(kFalscheAnzahl);
    return f;
}

uint8_t SQLGeometryView::ShapeTyp(int32_t s) const {
    if (s < 0 || s >= FNumShapes) throw ESQLGeometry(kFalscheAnzahl);
    return LeseByte(FStartShapes + kShapeBytes * static_cast<uint64_t>(s) + 8);
}

uint8_t SQLGeometryView::SegmentByte(int32_t k) const {
    if (k < 0 || k >= FNumSegments) throw ESQLGeometry(kFalscheAnzahl);
    return LeseByte(FStartSegments + static_cast<uint64_t>(k));
}

} // namespace qz
