#pragma once
// A read-only view of one SQL Server geometry value: the header, and where the point, Z, M,
// figure, shape and segment lists lie. The value comes from a database, so the view checks
// every list against the value's size when it is built and every index and offset that the
// value itself supplies when it is used; nothing is read outside the value.
//
// The figure and shape lists must also run forward, which the view checks when it is
// built: each figure starts at or after the point where the figure before it starts, each
// shape with figures at or after the figure where the shape before it starts, a shape of
// its own points (a point, line or polygon) owns at least one figure, and every shape's
// parent stands before it. So every point belongs to one figure and every figure to one
// shape, and a reader never reads a part of the value twice.
//
// The two compact forms are presented like the general form: a single point is a value of
// one point, a single line segment one of two points, each with its Z and M lists right
// behind the X/Y pairs, and neither has figures or shapes.
#include "foundation/blob/GeometryBlob.h"

#include <cstdint>

namespace qz {

class SQLGeometryView {
public:
    // `size` bytes at `data`. Raises ESQLGeometry when the value is too short for its
    // header or for the lists its counts announce, when a count is negative, or when
    // the figures or shapes do not run forward.
    SQLGeometryView(const uint8_t* data, uint32_t size);

    int32_t SRID() const { return FSrid; }
    // Every version above 1 carries a segment list.
    bool IstVersion2() const { return FVersion > 1; }
    bool HasZ() const { return FHasZ; }
    bool HasM() const { return FHasM; }
    bool IstEinzelPunkt() const { return FEinzelPunkt; }
    bool IstEinzelSegment() const { return FEinzelSegment; }

    int32_t NumPoints() const { return FNumPoints; }
    int32_t NumFigures() const { return FNumFigures; }
    int32_t NumShapes() const { return FNumShapes; }
    int32_t NumSegments() const { return FNumSegments; }

    // Point i (0 <= i < NumPoints): X, Y and as third coordinate its Z, else its M, else 0.
    // An X or Y that is NaN or infinite raises ESQLGeometry(cUngueltigeKoordinate); a Z or
    // M may be NaN.
    XYZ Punkt(int32_t i) const;

    // Figure f (0 <= f < NumFigures): its attribute, its first point and its point count
    // (up to the next figure's first point, the last figure up to NumPoints). A first point
    // outside 0..NumPoints or a negative count raises ESQLGeometry.
    uint8_t FigurAttribut(int32_t f) const;
    int32_t FigurErsterPunkt(int32_t f) const;
    int32_t FigurPunktzahl(int32_t f) const;

    // Shape s (0 <= s < NumShapes): parent index (-1 at the top, else a shape before s),
    // first figure (-1 for an empty shape, else below NumFigures; anything else raises
    // ESQLGeometry), type byte.
    int32_t ShapeParent(int32_t s) const;
    int32_t ShapeErsteFigur(int32_t s) const;
    uint8_t ShapeTyp(int32_t s) const;

    // Segment byte k; raises ESQLGeometry for k at or beyond NumSegments.
    uint8_t SegmentByte(int32_t k) const;

private:
    void PruefeReihenfolge() const;
    int32_t LeseInt32(uint64_t offset) const;
    double LeseDouble(uint64_t offset) const;
    uint8_t LeseByte(uint64_t offset) const;
    // The count at `offset` of items of `itemBytes` each, which must fit in the value.
    int32_t LeseAnzahl(uint64_t offset, uint64_t itemBytes) const;
    void Pruefe(uint64_t offset, uint64_t n) const;

    const uint8_t* FData;
    uint32_t FSize;
    int32_t FSrid = 0;
    uint8_t FVersion = 0;
    bool FHasZ = false;
    bool FHasM = false;
    bool FEinzelPunkt = false;
    bool FEinzelSegment = false;
    int32_t FNumPoints = 0;
    int32_t FNumFigures = 0;
    int32_t FNumShapes = 0;
    int32_t FNumSegments = 0;
    uint64_t FStartXY = 0;
    uint64_t FStartZ = 0;
    uint64_t FStartM = 0;
    uint64_t FStartFigures = 0;
    uint64_t FStartShapes = 0;
    uint64_t FStartSegments = 0;
};

} // namespace qz
