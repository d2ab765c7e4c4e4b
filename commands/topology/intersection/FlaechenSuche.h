#pragma once
// The area containing a point, over a grid of the rings' boxes. It answers as
// TPolyArray::Suche does (outer rings only, the first in the store's X order when the
// store is clean, else the smallest), but a query costs the rings near the point, where
// the store's X index scans every ring right of it: an overlay asks once per face and
// layer, which would make the run quadratic.
#include "foundation/index/BoxRaster.h"
#include "foundation/stores/PolyArray.h"

#include <cstdint>
#include <vector>

namespace qz {

class TFlaechenSuche {
public:
    // The rings of Flaechen as they are now; Flaechen must outlive this and keep them.
    explicit TFlaechenSuche(const TPolyArray& Flaechen);

    // The ring containing the point (on a hole's border counts as inside only with
    // CanTouchHole), -1 when none.
    int32_t Suche(double Rechts, double Hoch, bool CanTouchHole) const;

private:
    const TPolyArray& FFlaechen;
    TBoxRaster FRaster;
    mutable std::vector<int32_t> FTreffer;
};

} // namespace qz
