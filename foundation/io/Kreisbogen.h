#pragma once
// Circular arcs between the two forms they come in: three points on the arc (well-known
// binary's circular strings: start, a point between, end) and the stores' arc record
// (centre, radius, sense, more than a half circle) with its two ends.
#include "foundation/geom/WinkelDrehen.h"
#include "foundation/stores/StrukturEintraege.h"

namespace qz {

// A circle whose every point, and the point opposite any, a double holds: an arc of it
// can be written with its midpoint.
bool Darstellbar(Punkt Mitte, double Radius);

// A and B lie farther apart than a millionth of a millionth of their coordinates' size:
// far enough for the points of an arc.
bool SindGetrennt(Punkt A, Punkt B);

// The arc from A through M to E: its record. False when the three points make no circle:
// two of them coincide, or all three lie on one line, both within a millionth of a
// millionth of the coordinates' size; or when the circle is too large for a double to
// hold its points.
bool BogenDurchDreiPunkte(Punkt A, Punkt M, Punkt E, TBogenEintrag& Bogen);

// The full circle through A with M opposite, counter-clockwise as a circle is drawn: the
// record of each of its two half circles. False where A and M are not apart.
bool VollkreisDurch(Punkt A, Punkt M, TBogenEintrag& Bogen);

// The point halfway along the arc of Bogen from A to E, run in the sense Richtung (1
// counter-clockwise, -1 clockwise).
Punkt BogenMitte(const TBogenEintrag& Bogen, int Richtung, Punkt A, Punkt E);

// The arc's chord from A to E is a diameter of its circle: it is a half circle.
bool IstHalbkreis(const TBogenEintrag& Bogen, Punkt A, Punkt E);

// Two half circles that run on from one to the other in the same sense, from A to B and
// back to A, on circles of the same centre and radius: together a full circle, which a
// circular string keeps as A, B, A.
bool SindVollkreis(const TBogenEintrag& Erster, int Richtung1, const TBogenEintrag& Zweiter, int Richtung2,
                   Punkt A, Punkt B);

} // namespace qz
