#pragma once
// Arcs between the two forms: Oracle keeps an arc as three vertices (start, a vertex in the
// middle, end), the GeoMedia blob as its two ends, the sense of its normal and a signed
// radius (positive for more than a half circle).
#include "foundation/geom/WinkelDrehen.h"

#include <optional>

namespace qz {

struct SDOBogenform {
    double Normale = 1.0; // -1 clockwise, +1 counter-clockwise
    double Radius = 0.0;  // positive when the centre lies on the middle vertex's side of the chord
};

// The arc from A through M to E; nothing when the three points span no circle.
std::optional<SDOBogenform> BogenDurch(Punkt A, Punkt M, Punkt E);

// The middle vertex to store for the arc from A to E around Mittelpunkt, turning by
// Drehsinn (+1 counter-clockwise): the point halfway along the arc, moved by at most a few
// units in the last place where that lets BogenDurch find Radius (the blob's signed radius)
// exactly again, so that an arc survives writing and reading to the byte.
Punkt BogenMitte(Punkt A, Punkt E, Punkt Mittelpunkt, int Drehsinn, double Radius);

} // namespace qz
