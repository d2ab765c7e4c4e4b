/*
 * Finds the area ring that contains a point by first narrowing the candidates with a grid of ring
 * bounding boxes, then running the store's exact containment test. The grid is filled once in the
 * constructor from the store's current rings.
 */
#include "commands/topology/intersection/FlaechenSuche.h"

#include <algorithm>
#include <cmath>

namespace qz {

TFlaechenSuche::TFlaechenSuche(const TPolyArray& Flaechen) : FFlaechen(Flaechen) {
    for (int32_t i = 1; i <= Flaechen.ArrayGr(); ++i) {
        const TPolyArrayPoly p = Flaechen.GetPoly(i);
        // Rings with a negative LochIndex never enter the grid, so Suche can never return them.
        if (p.LochIndex < 0) continue;
        FRaster.Hinzu(i, {p.RechtsMin, p.HochMin, p.RechtsMax, p.HochMax});
    }
}

int32_t TFlaechenSuche::Suche(double Rechts, double Hoch, bool CanTouchHole) const {
    // Non-finite coordinates return -1 before the grid is queried.
    if (!std::isfinite(Rechts) || !std::isfinite(Hoch)) return -1;
    FTreffer.clear();
    FRaster.Suche({Rechts, Hoch, Rechts, Hoch}, FTreffer);
    // The store's scan order: by RechtsMax, then by ring number.
    std::sort(FTreffer.begin(), FTreffer.end(), [&](int32_t a, int32_t b) {
        const double ra = FRaster.BoxVon(a).RechtsMax, rb = FRaster.BoxVon(b).RechtsMax;
        return ra != rb ? ra < rb : a < b;
    });
    int32_t best = -1;
    double bestFlaeche = 0.0;
    for (const int32_t c : FTreffer) {
        const TBox& b = FRaster.BoxVon(c);
        // The strict comparisons drop candidates whose box does not strictly enclose the point
        // before the costlier Innerhalb test.
        if (!(b.RechtsMin < Rechts && Rechts < b.RechtsMax && b.HochMin < Hoch && Hoch < b.HochMax)) continue;
        const TPolyArrayPoly p = FFlaechen.GetPoly(c);
        // With a clean store the first ring in sorted order that contains the point wins.
        // Otherwise the smallest area wins, and ties keep the earlier ring.
        if (FFlaechen.IstBereinigt()) {
            if (FFlaechen.Innerhalb(Rechts, Hoch, 0.0, c, CanTouchHole) == cInnerhalb) return c;
        } else if ((best == -1 || p.Flaeche < bestFlaeche) &&
                   FFlaechen.Innerhalb(Rechts, Hoch, 0.0, c, CanTouchHole) == cInnerhalb) {
            best = c;
            bestFlaeche = p.Flaeche;
        }
    }
    return best;
}

} // namespace qz
