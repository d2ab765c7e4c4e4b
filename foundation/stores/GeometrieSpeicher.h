#pragma once
// The stores and side tables a loaded geometry lives in: the point store, the area and
// polyline stores over it, the arc, oriented-point, text and raster tables, and the
// structure of the geometries loaded (their kinds and the members of collections). They
// are wired to each other once, emptied for every value, and handed to a loader or a
// writer as one (their Attach).
#include "foundation/arrays/TArray.h"
#include "foundation/arrays/TArrayWithString.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"
#include "foundation/stores/PunktArray.h"
#include "foundation/stores/StrukturEintraege.h"

#include <cstdint>
#include <memory>

namespace qz {

// The structure table (TGliedEintrag) holds a geometry with a part: a point, a line or an
// area, not only collections without members.
bool StrukturHatTeil(const TArray& GliedTab);

class TGeometrieSpeicher {
public:
    // The stores of a converter between two storage formats: points are appended as
    // they come (no snapping, no index), and the area and polyline stores keep no X
    // index; records grow in blocks of 5000.
    TGeometrieSpeicher();
    // Stores for work on the geometry itself: points within SnapToleranz of a stored
    // one are that point, and every store keeps its index; records grow in blocks of 100.
    explicit TGeometrieSpeicher(double SnapToleranz);
    ~TGeometrieSpeicher();
    TGeometrieSpeicher(const TGeometrieSpeicher&) = delete;
    TGeometrieSpeicher& operator=(const TGeometrieSpeicher&) = delete;

    // Empties every store and table (the area and polyline stores empty the shared
    // point store and arc table with their own records).
    void Clear();

private:
    TGeometrieSpeicher(std::unique_ptr<TPunktArray> Punkte, int32_t BlockSize, bool SpatialIndex);

    std::unique_ptr<TPunktArray> FPunkte;

public:
    TPunktArray& PunktArray;
    TArray BogenTab{sizeof(TBogenEintrag), 5};
    TArray OrientedPointTab{sizeof(TOrientedPointEintrag), 5};
    TArrayWithString TextTab{sizeof(TTextEintrag), 5};
    TArrayWithString RasterTab{sizeof(TRasterEintrag), 5};
    TArray GliedTab{sizeof(TGliedEintrag), 5};
    TPolylineArray PolylineArray;
    TPolyArray PolyArray;
};

} // namespace qz
