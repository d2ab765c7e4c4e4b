/*
 * Builds the store set in one of two configurations and wires the polyline and area stores to the
 * shared point store and arc table of the same object. Clear then empties everything before the
 * next value is loaded.
 */
#include "foundation/stores/GeometrieSpeicher.h"

namespace qz {

// An empty table gives false; otherwise every entry from 1 up is checked, and the first whose kind
// is not a collection gives true. Example: a collection followed by a point gives true; a table of
// collections only gives false.
bool StrukturHatTeil(const TArray& GliedTab) {
    if (GliedTab.NumItems() == 0) return false;
    for (const TGliedEintrag& g : GliedTab.Bereich<TGliedEintrag>(1, GliedTab.NumItems()))
        if (!GliedArt::IstSammlung(g.Art)) return true;
    return false;
}

// Tolerance 0.0001, blocks of 5000 and no X index, going through the private constructor.
TGeometrieSpeicher::TGeometrieSpeicher()
    : TGeometrieSpeicher(
          std::make_unique<TPunktArrayohneIndex>(int32_t(sizeof(TPunktArrayPunkt)), 5000, 0.0001), 5000,
          false) {}

TGeometrieSpeicher::TGeometrieSpeicher(double SnapToleranz)
    : TGeometrieSpeicher(std::make_unique<TPunktArray>(int32_t(sizeof(TPunktArrayPunkt)), 100, SnapToleranz),
                         100, true) {}

// PunktArray binds to *FPunkte, so FPunkte must be initialised first; it is declared before
// PunktArray, which makes the member order match.
TGeometrieSpeicher::TGeometrieSpeicher(std::unique_ptr<TPunktArray> Punkte, int32_t BlockSize,
                                       bool SpatialIndex)
    : FPunkte(std::move(Punkte)), PunktArray(*FPunkte),
      PolylineArray(int32_t(sizeof(TPolylineArrayLinie)), BlockSize),
      PolyArray(int32_t(sizeof(TPolyArrayPoly)), BlockSize) {
    // The stores keep raw pointers to this object's PunktArray and BogenTab; copying is deleted,
    // so those pointers cannot end up in a copy that outlives the original.
    PolylineArray.SetSpatialIndex(SpatialIndex);
    PolylineArray.SetPunktArray(&PunktArray);
    PolylineArray.SetBogenTab(&BogenTab);
    PolyArray.SetSpatialIndex(SpatialIndex);
    PolyArray.SetPunktArray(&PunktArray);
    PolyArray.SetBogenTab(&BogenTab);
}

TGeometrieSpeicher::~TGeometrieSpeicher() = default;

void TGeometrieSpeicher::Clear() {
    // The two stores also clear the shared point store and arc table through their pointers, so
    // those two need no call of their own here.
    PolyArray.Clear();
    PolylineArray.Clear();
    OrientedPointTab.Clear();
    TextTab.Clear();
    RasterTab.Clear();
    GliedTab.Clear();
}

} // namespace qz
