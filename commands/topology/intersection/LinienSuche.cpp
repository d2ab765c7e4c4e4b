/*
 * Finds an input line within a distance of a point. The constructor enters every line's box into a
 * grid once. Each search takes the lines whose box meets the square around the point, sorts them
 * by right box edge and then by number, and returns the first one with a segment inside the
 * distance.
 */
#include "commands/topology/intersection/LinienSuche.h"

#include <algorithm>
#include <cmath>

namespace qz {

// t is the projection of the point onto a-b, clamped to 0..1 so the segment's ends count. A
// zero-length segment is measured to a. Example: point (1,1) and segment (0,0)-(2,0) give t = 2/4
// = 0.5, foot (1,0), result 1.
double AbstandZumSegment2(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0.0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
    const double qx = ax + t * dx - x, qy = ay + t * dy - y;
    return qx * qx + qy * qy;
}

TLinienSuche::TLinienSuche(const TPolylineArray& Linien) : FLinien(Linien) {
    for (int32_t i = 1; i <= Linien.ArrayGr(); ++i) {
        const TPolylineArrayLinie l = Linien.GetLinie(i);
        FRaster.Hinzu(i, {l.RechtsMin, l.HochMin, l.RechtsMax, l.HochMax});
    }
}

bool TLinienSuche::IstNah(int32_t Linie, double Rechts, double Hoch, double MinAbstand) const {
    const TPolylineArrayLinie l = FLinien.GetLinie(Linie);
    const TPunktArray& punkte = *FLinien.PunktArray();
    const auto tab = FLinien.PunktTab().Bereich<TPunktTabEintrag>(l.Anfang, l.Ende);
    for (std::size_t k = 0; k + 1 < tab.size(); ++k) {
        const TPunktArrayPunkt a = punkte.GetPunkt(tab[k].PunktIndex),
                               b = punkte.GetPunkt(tab[k + 1].PunktIndex);
        if (AbstandZumSegment2(Rechts, Hoch, a.Rechts, a.Hoch, b.Rechts, b.Hoch) <= MinAbstand * MinAbstand)
            return true;
    }
    // A line of a single vertex has no segment and is measured as a point. A line with no vertices
    // is never near.
    return tab.size() == 1 && [&] {
        const TPunktArrayPunkt a = punkte.GetPunkt(tab[0].PunktIndex);
        return std::hypot(a.Rechts - Rechts, a.Hoch - Hoch) <= MinAbstand;
    }();
}

int32_t TLinienSuche::Suche(double Rechts, double Hoch, double MinAbstand) const {
    // A coordinate that is not finite, or a distance that is NaN or negative, gives -1 before the
    // grid is asked. FTreffer is cleared and reused on every call.
    if (!std::isfinite(Rechts) || !std::isfinite(Hoch) || !(MinAbstand >= 0.0)) return -1;
    FTreffer.clear();
    FRaster.Suche({Rechts - MinAbstand, Hoch - MinAbstand, Rechts + MinAbstand, Hoch + MinAbstand}, FTreffer);
    // The sort makes the result independent of the grid's order of candidates.
    std::sort(FTreffer.begin(), FTreffer.end(), [&](int32_t a, int32_t b) {
        const double ra = FRaster.BoxVon(a).RechtsMax, rb = FRaster.BoxVon(b).RechtsMax;
        return ra != rb ? ra < rb : a < b;
    });
    for (const int32_t c : FTreffer)
        if (IstNah(c, Rechts, Hoch, MinAbstand)) return c;
    return -1;
}

} // namespace qz
