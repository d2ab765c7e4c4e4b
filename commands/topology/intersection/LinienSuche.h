#pragma once
// The input line passing within a distance of a point, over a grid of the lines' boxes.
// TPolylineArray::Suche takes as candidates only lines whose box holds the point
// strictly inside, so it never finds an axis-parallel line (its box has no width) and
// misses a point just beyond a line's end; and it measures to the whole straight line
// through a segment. Here a line is a candidate when its box, widened by the distance,
// holds the point, and the distance is measured to the segments themselves.
#include "foundation/index/BoxRaster.h"
#include "foundation/stores/PolylineArray.h"

#include <cstdint>
#include <vector>

namespace qz {

class TLinienSuche {
public:
    // The lines of Linien as they are now; Linien must outlive this and keep them.
    explicit TLinienSuche(const TPolylineArray& Linien);

    // The line within MinAbstand of the point, the first by the store's X order
    // (RechtsMax, then number); -1 when none.
    int32_t Suche(double Rechts, double Hoch, double MinAbstand) const;

private:
    bool IstNah(int32_t Linie, double Rechts, double Hoch, double MinAbstand) const;

    const TPolylineArray& FLinien;
    TBoxRaster FRaster;
    mutable std::vector<int32_t> FTreffer;
};

// Squared distance from the point (x, y) to the segment a-b.
double AbstandZumSegment2(double x, double y, double ax, double ay, double bx, double by);

} // namespace qz
