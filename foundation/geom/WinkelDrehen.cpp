#include "foundation/geom/WinkelDrehen.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qz {

namespace {

constexpr double kGradZuRad = 0.017453292519943295769;
constexpr double kRadZuGrad = 57.295779513082320877;
constexpr double kPi = 3.1415926535897932385;

// Angles are reduced by repeated subtraction, which is exact for ordinary values. Whole
// turns are taken off a huge angle first so that the loops always end; a turn is four
// quarters, so the quarter count modulo 4 stays the same.
double OhneGanzeTurns(double winkel) {
    constexpr double kGross = 1e6;
    return std::fabs(winkel) > kGross ? std::fmod(winkel, 360.0) : winkel;
}

// Takes quarter turns off an angle of 90 or more until it lies below 90, counting them.
// A whole quarter is taken off as well, so that its sine and cosine are exactly 1 and 0
// rather than cos(pi/2) with its rounding residue.
void ReduziereAufViertel(double& winkel, int& viertel) {
    winkel = winkel > 0.0 ? OhneGanzeTurns(winkel) : winkel;
    while (winkel >= 90.0) {
        winkel -= 90.0;
        ++viertel;
    }
}

// Rotation by a number of quarter turns counter-clockwise.
Vektor Vierteldrehung(double x, double y, int viertel) {
    switch (((viertel % 4) + 4) % 4) {
    case 1: return {-y, x};
    case 2: return {-x, -y};
    case 3: return {y, -x};
    default: return {x, y};
    }
}

// The quadrant (0..3) of a vector and its angle inside that quadrant, by the rule of
// the direction angle: the far leg over the near leg, 90 when the near leg is zero.
struct Quadrantwinkel {
    int Quadrant;
    double Winkel;
};
Quadrantwinkel ImQuadrant(double dX, double dY) {
    int q;
    double nah, fern;
    if (dX >= 0 && dY >= 0) {
        q = 0;
        nah = dX;
        fern = dY;
    } else if (dX < 0 && dY >= 0) {
        q = 1;
        nah = dY;
        fern = std::fabs(dX);
    } else if (dX < 0) {
        q = 2;
        nah = std::fabs(dX);
        fern = std::fabs(dY);
    } else {
        q = 3;
        nah = std::fabs(dY);
        fern = dX;
    }
    const double winkel = nah == 0.0 ? 90.0 : ArcTanGrad(std::fabs(fern) / std::fabs(nah));
    return {q, winkel};
}

bool IstNullvektor(Vektor v) {
    return GleichEpsilon(v.dX, 0.0) && GleichEpsilon(v.dY, 0.0);
}

} // namespace

double Kreuzprodukt(Punkt p1, Punkt p2, Punkt p3) {
    const double k =
        (p2.Rechts - p1.Rechts) * (p3.Hoch - p1.Hoch) - (p3.Rechts - p1.Rechts) * (p2.Hoch - p1.Hoch);
    return std::fabs(k) <= Epsilon ? 0.0 : k;
}

bool LiegtRechts(Punkt p1, Punkt p2, Punkt p3) {
    return (p2.Rechts - p1.Rechts) * (p3.Hoch - p1.Hoch) - (p3.Rechts - p1.Rechts) * (p2.Hoch - p1.Hoch) <=
           0.0;
}

bool GleichEpsilon(double a, double b) {
    return std::fabs(b - a) <= Epsilon;
}

double GradToRad(double grad) {
    return grad * kGradZuRad;
}
double RadToGrad(double rad) {
    return rad * kRadZuGrad;
}
double ArcTanGrad(double wert) {
    return std::atan(wert) * kRadZuGrad;
}
double ArcCosGrad(double wert) {
    return std::acos(wert) * kRadZuGrad;
}
double SinGrad(double grad) {
    return std::sin(grad * kGradZuRad);
}
double CosGrad(double grad) {
    return std::cos(grad * kGradZuRad);
}

bool IstBitGesetzt(int32_t wert, int n) {
    if (n < 0 || n > 31) return false;
    return (static_cast<uint32_t>(wert) >> n) & 1u;
}

int32_t SetzeBit(int32_t wert, int n) {
    if (n < 0 || n > 31) return wert;
    return static_cast<int32_t>(static_cast<uint32_t>(wert) | (1u << n));
}

int32_t SwapInteger(int32_t wert) {
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(wert)));
}

double SwapDouble(double wert) {
    return std::bit_cast<double>(__builtin_bswap64(std::bit_cast<uint64_t>(wert)));
}

double Richtungswinkel(Punkt p1, Punkt p2) {
    const Quadrantwinkel qw = ImQuadrant(p2.Rechts - p1.Rechts, p2.Hoch - p1.Hoch);
    const double winkel = qw.Quadrant * 90.0 + qw.Winkel;
    // A vector just below the X axis can round its in-quadrant angle up to 90.
    return winkel >= 360.0 ? winkel - 360.0 : winkel;
}

double Abstand(Punkt p1, Punkt p2) {
    const double dX = p2.Rechts - p1.Rechts, dY = p2.Hoch - p1.Hoch;
    return std::sqrt(dX * dX + dY * dY);
}

Schnitt Schnittpunkt(const Gerade& a, const Gerade& b) {
    const Punkt& pa = a.Ort;
    const Punkt& pb = b.Ort;
    const Vektor& ra = a.Richtung;
    const Vektor& rb = b.Richtung;
    if (GleichEpsilon(ra.dY, 0.0)) {
        // A horizontal line A crosses B at A's height; a zero direction is no line at all.
        if (!IstNullvektor(ra) && !GleichEpsilon(rb.dY, 0.0)) {
            const double y = pa.Hoch;
            return {true, {pb.Rechts + rb.dX * (y - pb.Hoch) / rb.dY, y}};
        }
    } else {
        const double v = rb.dY * ra.dX - ra.dY * rb.dX;
        if (!GleichEpsilon(v, 0.0)) {
            const double y = (ra.dY * (rb.dY * pb.Rechts - rb.dX * pb.Hoch) -
                              rb.dY * (ra.dY * pa.Rechts - ra.dX * pa.Hoch)) /
                             v;
            return {true, {pa.Rechts + ra.dX * (y - pa.Hoch) / ra.dY, y}};
        }
    }
    return {};
}

Vektor DreheVektor(Vektor v, Grad winkel) {
    const double a = winkel.Wert;
    if (v.dX == 0.0 && v.dY == 0.0) return {0.0, 0.0};
    if (a == 0.0) return v;
    if (a == 90.0) return {-v.dY, v.dX};
    if (a == 180.0) return {-v.dX, -v.dY};
    if (a == 270.0) return {v.dY, -v.dX};
    const double laenge = std::sqrt(v.dX * v.dX + v.dY * v.dY);
    const Quadrantwinkel qw = ImQuadrant(v.dX, v.dY);
    double s = a + qw.Winkel;
    int viertel = qw.Quadrant;
    ReduziereAufViertel(s, viertel);
    return Vierteldrehung(laenge * CosGrad(s), laenge * SinGrad(s), viertel);
}

Vektor PolarOffset(Grad winkel, double laenge) {
    double a = winkel.Wert == 360.0 ? 0.0 : winkel.Wert;
    int viertel = 0;
    ReduziereAufViertel(a, viertel);
    return Vierteldrehung(laenge * CosGrad(a), laenge * SinGrad(a), viertel);
}

Vektor PolarOffsetWinkel(Grad winkel, double laenge) {
    double a = OhneGanzeTurns(winkel.Wert);
    while (a < 0.0) a += 360.0;
    while (a >= 360.0) a -= 360.0;
    int k = 1;
    while (a >= 90.0) {
        a -= 90.0;
        ++k;
    }
    if (laenge == 0.0) return {0.0, 0.0};
    const double x = laenge * std::cos(a / 180.0 * kPi);
    const double y = laenge * std::sin(a / 180.0 * kPi);
    return Vierteldrehung(x, y, k - 1);
}

Vektor SkaliereVektor(Vektor v, double laenge) {
    const double betrag = std::sqrt(v.dX * v.dX + v.dY * v.dY);
    if (betrag == 0.0) return {0.0, 0.0};
    return {v.dX * laenge / betrag, v.dY * laenge / betrag};
}

BogenMittelpunkt BerechneBogenPunkt(const Bogen& bogen, double toleranz) {
    const Punkt& p1 = bogen.Anfang;
    const Punkt& p2 = bogen.Ende;
    const double r = bogen.Radius;
    const double sehne = Abstand(p1, p2);
    if (std::fabs(2.0 * r - sehne) <= toleranz)
        return {1, {p1.Rechts + (p2.Rechts - p1.Rechts) / 2.0, p1.Hoch + (p2.Hoch - p1.Hoch) / 2.0}};
    // A radius of zero (or a negative tolerance with coincident ends) has no circle either.
    if (2.0 * r < sehne || !(r > 0.0)) return {};
    double theta = ArcCosGrad((sehne / 2.0) / r);
    if (bogen.GroesserAlsPi) theta = -theta;
    if (bogen.Richtung < 0) theta = -theta;
    const Vektor d = PolarOffsetWinkel(Grad(Richtungswinkel(p1, p2) + theta), r);
    return {2, p1 + d};
}

Punkt BerechneWinkelhalbierende(int drehsinn, const Winkel& winkel) {
    const double a1 = Richtungswinkel(winkel.Scheitel, winkel.Nachbar1);
    const double a2 = Richtungswinkel(winkel.Scheitel, winkel.Nachbar2);
    const double d = Abstand(winkel.Scheitel, winkel.Nachbar1);
    double richtung;
    if (drehsinn > 0) {
        const double u = (a2 >= a1 ? a2 : a2 + 360.0) - a1;
        richtung = a1 + u / 2.0;
    } else {
        const double a1s = a2 > a1 ? a1 + 360.0 : a1;
        const double u = a1s - a2;
        richtung = a1s - u / 2.0;
    }
    return winkel.Scheitel + PolarOffset(Grad(richtung), d);
}

double AbstandPunktLinie(Punkt p, Punkt a, Punkt b) {
    const double k = (p.Rechts - a.Rechts) * (b.Hoch - a.Hoch) - (b.Rechts - a.Rechts) * (p.Hoch - a.Hoch);
    if (std::fabs(k) <= Epsilon) return 0.0;
    const double d = std::fabs(k) / Abstand(a, b);
    // Coordinates so large that the products overflow leave no distance to tell: such a point
    // is far from the line, never within a tolerance of it.
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

Kreis Kreismittelpunkt(Punkt p1, Punkt p2, Punkt p3) {
    const Punkt m12{p1.Rechts + (p2.Rechts - p1.Rechts) / 2.0, p1.Hoch + (p2.Hoch - p1.Hoch) / 2.0};
    const Punkt m23{p2.Rechts + (p3.Rechts - p2.Rechts) / 2.0, p2.Hoch + (p3.Hoch - p2.Hoch) / 2.0};
    const Vektor h12{(p2.Rechts - p1.Rechts) / 2.0, (p2.Hoch - p1.Hoch) / 2.0};
    const Vektor h23{(p3.Rechts - p2.Rechts) / 2.0, (p3.Hoch - p2.Hoch) / 2.0};
    Schnitt s{};
    // Two coincident points leave a whole family of circles; that is no answer either.
    if (!IstNullvektor(h12) && !IstNullvektor(h23))
        s = Schnittpunkt({m12, DreheVektor(h12, Grad(90.0))}, {m23, DreheVektor(h23, Grad(90.0))});
    return {s.Gefunden, s.Ort, Abstand(s.Ort, p1)};
}

} // namespace qz
