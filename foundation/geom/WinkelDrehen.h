#pragma once
// Plane geometry on doubles for the geometry stores, loaders and writers.
//
// Coordinates are Rechts (X, easting) and Hoch (Y, northing) in a right-handed frame.
// Angles are degrees; a direction angle is counted counter-clockwise from the positive
// X axis and lies in 0 <= angle < 360.
//
// Points and vectors are distinct types so that a position cannot be passed where an
// offset is meant; routines whose arguments are easily swapped take a small struct with
// named members (use designated initialisers at the call site).
#include <cstdint>

namespace qz {

// Tolerance of the cross product, the distance from a line and the "is zero" tests.
inline constexpr double Epsilon = 1e-7;

// The coordinate that stands for "no result" (no intersection, no centre).
inline constexpr double KeinErgebnis = 999999999.0;

struct Vektor {
    double dX = 0.0;
    double dY = 0.0;
    friend constexpr bool operator==(const Vektor&, const Vektor&) = default;
};

struct Punkt {
    double Rechts = 0.0;
    double Hoch = 0.0;
    friend constexpr bool operator==(const Punkt&, const Punkt&) = default;
};

constexpr Punkt operator+(Punkt p, Vektor v) {
    return {p.Rechts + v.dX, p.Hoch + v.dY};
}
constexpr Vektor operator-(Punkt a, Punkt b) {
    return {a.Rechts - b.Rechts, a.Hoch - b.Hoch};
}

// An angle in degrees, explicit so that it is never confused with a length.
struct Grad {
    double Wert = 0.0;
    constexpr explicit Grad(double grad) : Wert(grad) {}
};

// (P2 - P1) x (P3 - P1); 0.0 when its absolute value is at most Epsilon.
double Kreuzprodukt(Punkt p1, Punkt p2, Punkt p3);
// P3 lies right of the directed line P1->P2 or on it (cross product <= 0, no tolerance).
bool LiegtRechts(Punkt p1, Punkt p2, Punkt p3);
// |b - a| <= Epsilon.
bool GleichEpsilon(double a, double b);

double GradToRad(double grad);
double RadToGrad(double rad);
double ArcTanGrad(double wert);
double ArcCosGrad(double wert);
double SinGrad(double grad);
double CosGrad(double grad);

// Bit n (0 = lowest) of a 32-bit value; a bit number outside 0..31 is never set.
bool IstBitGesetzt(int32_t wert, int n);
// The value with bit n set; a bit number outside 0..31 leaves it unchanged.
int32_t SetzeBit(int32_t wert, int n);
// Byte order reversed.
int32_t SwapInteger(int32_t wert);
double SwapDouble(double wert);

// Direction angle of the vector P1->P2; coincident points give 90.
double Richtungswinkel(Punkt p1, Punkt p2);
// Euclidean distance.
double Abstand(Punkt p1, Punkt p2);

// A line given by one of its points and its direction.
struct Gerade {
    Punkt Ort;
    Vektor Richtung;
};

// Result of an intersection. When Gefunden is false, Ort holds
// (KeinErgebnis, KeinErgebnis), which callers may test for as well.
struct Schnitt {
    bool Gefunden = false;
    Punkt Ort{KeinErgebnis, KeinErgebnis};
};

// Intersection of two lines. Parallel lines, two horizontal lines and a line whose
// direction is the zero vector have none.
Schnitt Schnittpunkt(const Gerade& a, const Gerade& b);

// The vector rotated counter-clockwise; 0, 90, 180 and 270 degrees are exact and the
// zero vector stays zero.
Vektor DreheVektor(Vektor v, Grad winkel);
// (laenge * cos winkel, laenge * sin winkel), quarter by quarter so that multiples of
// 90 are exact; exactly 360 counts as 0; a negative angle is not reduced.
Vektor PolarOffset(Grad winkel, double laenge);
// As PolarOffset, with the angle first brought into 0 <= angle < 360; a length of 0
// gives (0, 0).
Vektor PolarOffsetWinkel(Grad winkel, double laenge);
// The vector scaled to the given length. The zero vector has no direction and stays
// the zero vector.
Vektor SkaliereVektor(Vektor v, double laenge);

// The centre of a circle of radius `Radius` through both chord ends.
struct Bogen {
    Punkt Anfang;               // P1, first end of the chord
    Punkt Ende;                 // P2, second end of the chord
    double Radius = 0.0;        // the circle's radius (positive)
    bool GroesserAlsPi = false; // the arc spans more than half a circle (centre on the other side)
    int Richtung = 1;           // +1 counter-clockwise, -1 clockwise
};
struct BogenMittelpunkt {
    // 0: no circle of that radius passes through both ends (Mittelpunkt not set);
    // 1: the chord is a diameter within the tolerance (Mittelpunkt is its midpoint);
    // 2: Mittelpunkt is the centre on the side the arc's flags choose.
    int Ergebnis = 0;
    Punkt Mittelpunkt{KeinErgebnis, KeinErgebnis};
};
BogenMittelpunkt BerechneBogenPunkt(const Bogen& bogen, double toleranz);

// The angle at Scheitel between the rays towards Nachbar1 and Nachbar2.
struct Winkel {
    Punkt Nachbar1;
    Punkt Nachbar2;
    Punkt Scheitel;
};
// The point on the bisector of the angle, at the distance of Nachbar1 from Scheitel.
// Drehsinn > 0 bisects the counter-clockwise sweep from Nachbar1 to Nachbar2, any
// other value the clockwise sweep.
Punkt BerechneWinkelhalbierende(int drehsinn, const Winkel& winkel);

// Perpendicular distance of P from the line through A and B; 0.0 when the cross product
// is at most Epsilon (also when A = B).
double AbstandPunktLinie(Punkt p, Punkt a, Punkt b);

struct Kreis {
    bool Gefunden = false;
    Punkt Mittelpunkt{KeinErgebnis, KeinErgebnis};
    double Radius = 0.0; // distance from P1 to Mittelpunkt, also when none was found
};
// The circle through three points; none for collinear points or when two coincide.
Kreis Kreismittelpunkt(Punkt p1, Punkt p2, Punkt p3);

} // namespace qz
