#include "backends/oracle/geometry/SDOBogen.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace qz {

std::optional<SDOBogenform> BogenDurch(Punkt A, Punkt M, Punkt E) {
    const Kreis kreis = Kreismittelpunkt(A, M, E);
    if (!kreis.Gefunden) return std::nullopt;
    // The centre on the chord counts as on the right: a clockwise half circle is more than
    // half, a counter-clockwise one not.
    double radius = -kreis.Radius;
    if (LiegtRechts(A, M, E)) {
        if (LiegtRechts(A, kreis.Mittelpunkt, E)) radius = std::fabs(radius);
        return SDOBogenform{-1.0, radius};
    }
    if (!LiegtRechts(A, kreis.Mittelpunkt, E)) radius = std::fabs(radius);
    return SDOBogenform{1.0, radius};
}

namespace {

double Schritte(double v, int n) {
    const double ziel =
        n > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (int k = 0; k < std::abs(n); ++k) v = std::nextafter(v, ziel);
    return v;
}

// Rings of points around the first, nearest first, up to this many units in the last place.
constexpr int kMaxSchritte = 8;

} // namespace

Punkt BogenMitte(Punkt A, Punkt E, Punkt Mittelpunkt, int Drehsinn, double Radius) {
    const Punkt mitte = BerechneWinkelhalbierende(Drehsinn, Winkel{A, E, Mittelpunkt});
    const auto trifft = [&](Punkt m) {
        const std::optional<SDOBogenform> form = BogenDurch(A, m, E);
        return form && form->Radius == Radius;
    };
    if (trifft(mitte)) return mitte;
    for (int s = 1; s <= kMaxSchritte; ++s)
        for (int dx = -s; dx <= s; ++dx)
            for (int dy = -s; dy <= s; ++dy) {
                if (std::abs(dx) != s && std::abs(dy) != s) continue;
                const Punkt m{Schritte(mitte.Rechts, dx), Schritte(mitte.Hoch, dy)};
                if (trifft(m)) return m;
            }
    return mitte;
}

} // namespace qz
