#include "foundation/io/Kreisbogen.h"

#include <algorithm>
#include <cmath>

namespace qz {

namespace {

// Far below any distance a map keeps, far above the rounding of a double.
constexpr double kGenau = 1e-12;

// Equal within the rounding of the coordinates' computation.
bool Nahe(double a, double b, double massstab) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, massstab);
}

} // namespace

bool Darstellbar(Punkt Mitte, double Radius) {
    return Radius > 0.0 && std::isfinite(4.0 * Radius + std::fabs(Mitte.Rechts) + std::fabs(Mitte.Hoch));
}

bool SindGetrennt(Punkt A, Punkt B) {
    const double massstab =
        std::max({1.0, std::fabs(A.Rechts), std::fabs(A.Hoch), std::fabs(B.Rechts), std::fabs(B.Hoch)});
    return Abstand(A, B) > kGenau * massstab;
}

bool BogenDurchDreiPunkte(Punkt A, Punkt M, Punkt E, TBogenEintrag& Bogen) {
    // Points closer than the coordinates' own precision, or a turn at M below it, tell no
    // circle apart from their line: its centre would be rounding alone.
    if (!SindGetrennt(A, M) || !SindGetrennt(M, E)) return false;
    const Vektor u = M - A, v = E - M;
    if (!(std::fabs((u.dX * v.dY - u.dY * v.dX) / Abstand(A, M) / Abstand(M, E)) > kGenau)) return false;
    // The centre from A's point of view, in the closed form whose error stays at the
    // coordinates' rounding: the arcs read are written again from it.
    const Vektor b = M - A, c = E - A;
    const double d = 2.0 * (b.dX * c.dY - b.dY * c.dX);
    const double bb = b.dX * b.dX + b.dY * b.dY, cc = c.dX * c.dX + c.dY * c.dY;
    const Vektor z{(c.dY * bb - b.dY * cc) / d, (b.dX * cc - c.dX * bb) / d};
    const Punkt mitte = A + z;
    const double radius = std::hypot(z.dX, z.dY);
    if (!Darstellbar(mitte, radius)) return false;
    const bool uhrzeigersinn = LiegtRechts(A, M, E);
    Bogen = TBogenEintrag{};
    Bogen.Radius = radius;
    Bogen.Rechts = mitte.Rechts;
    Bogen.Hoch = mitte.Hoch;
    Bogen.Richtung = uhrzeigersinn ? -1 : 1;
    // The arc sweeps more than half its circle when the centre lies on the arc's side of
    // the chord.
    const bool mitteRechts = LiegtRechts(A, mitte, E);
    Bogen.GreaterThanPi = uhrzeigersinn ? mitteRechts : !mitteRechts;
    return true;
}

bool VollkreisDurch(Punkt A, Punkt M, TBogenEintrag& Bogen) {
    if (!SindGetrennt(A, M)) return false;
    const Punkt mitte{A.Rechts + (M.Rechts - A.Rechts) / 2.0, A.Hoch + (M.Hoch - A.Hoch) / 2.0};
    const double radius = std::hypot(M.Rechts - mitte.Rechts, M.Hoch - mitte.Hoch);
    if (!Darstellbar(mitte, radius)) return false;
    Bogen = TBogenEintrag{};
    Bogen.Radius = radius;
    Bogen.Rechts = mitte.Rechts;
    Bogen.Hoch = mitte.Hoch;
    Bogen.Richtung = 1;
    return true;
}

// Taken from the chord rather than from the centre: the chord's midpoint moved by the
// arc's height over it, computed in a form that stays exact for an arc all but straight
// (a radius far beyond its chord, where the centre lies far off and the angles round).
Punkt BogenMitte(const TBogenEintrag& Bogen, int Richtung, Punkt A, Punkt E) {
    const Vektor d = E - A;
    const double sehne = std::hypot(d.dX, d.dY);
    if (!(sehne > 0.0)) return A;
    const Punkt m{A.Rechts + d.dX / 2.0, A.Hoch + d.dY / 2.0};
    // Run counter-clockwise, an arc lies on the right of its chord; clockwise, on the left.
    const Vektor seite =
        Richtung >= 0 ? Vektor{d.dY / sehne, -d.dX / sehne} : Vektor{-d.dY / sehne, d.dX / sehne};
    const double h = sehne / 2.0, r = std::max(Bogen.Radius, h);
    // The centre's distance from the chord, positive on the arc's side: there the arc runs
    // round it, beyond a half circle.
    const double lage = seite.dX * (Bogen.Rechts - m.Rechts) + seite.dY * (Bogen.Hoch - m.Hoch);
    double hoehe;
    if (lage >= 0.0) {
        hoehe = r + lage;
    } else {
        // r - q loses its digits where q comes near r (an arc all but straight); the same
        // height as h^2 / (r + q) keeps them.
        const double q = -lage;
        hoehe = q < r / 2.0 ? r - q : h * h / (r + q);
    }
    return {m.Rechts + seite.dX * hoehe, m.Hoch + seite.dY * hoehe};
}

bool IstHalbkreis(const TBogenEintrag& Bogen, Punkt A, Punkt E) {
    return Nahe(Abstand(A, E), 2.0 * Bogen.Radius, Bogen.Radius);
}

bool SindVollkreis(const TBogenEintrag& Erster, int Richtung1, const TBogenEintrag& Zweiter, int Richtung2,
                   Punkt A, Punkt B) {
    if (Richtung1 != Richtung2 || A == B) return false;
    // Two half circles over one chord lie on the circle of that diameter. Their centres are
    // not compared: near a half circle the centre moves by sqrt(2 r e) for an error e of the
    // radius (2e-8 of the radius for one rounding of it), so a circle read back
    // would come apart into two arcs, or two arcs into a circle, on the last bit.
    return IstHalbkreis(Erster, A, B) && IstHalbkreis(Zweiter, B, A) &&
           Nahe(Erster.Radius, Zweiter.Radius, Erster.Radius);
}

} // namespace qz
