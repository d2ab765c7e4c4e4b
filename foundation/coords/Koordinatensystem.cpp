/*
 * Converts planar coordinates between the Gauss-Krüger zones and the Lambert system by way of
 * geographic latitude and longitude. EbeneZuGeographisch and GeographischZuEbene each turn to the
 * Lambert pair for code 47 and otherwise use the zone series. TransformiereGK chains the two and
 * rounds the result. TransformiereKoordinate takes the false easting off, runs TransformiereGK,
 * and puts the false easting back on. The only shared state is the Lambert origin radius, which
 * Rho0 computes once.
 */
#include "foundation/coords/Koordinatensystem.h"

#include <cmath>

namespace qz {

namespace {

// Bessel ellipsoid and the series of the zone conversion.
constexpr double kE = 0.0816968312225275;  // first eccentricity
constexpr double kE2Strich = 0.0067192188; // second eccentricity squared
constexpr double kC = 6398786.847;         // polar radius of curvature
constexpr double kG1 = 111120.61962;       // metres per degree of the meridian arc
constexpr double kG2 = 15988.6385, kG4 = 16.73, kG6 = 0.0218;
constexpr double kF2 = 0.00251127327741735, kF4 = 3.67880499735365e-06, kF6 = 7.50491578357562e-09;
constexpr double kHochOffset = 5000000.0;

// Lambert cone.
constexpr double kN = 0.7373626272;
constexpr double kK = 11699424.31;
constexpr double kLambertOffset = 400000.0;

constexpr double kGradZuRad = 0.017453292519943295769;
constexpr double kRadZuGrad = 57.295779513082320877;
constexpr double kPi = 3.1415926535897932385;

// Isometric latitude on the ellipsoid.
double IsometrischeBreite(double phi) {
    // Isometric latitude is ln(tan(phi/2 + pi/4) * ((1 - e sin phi)/(1 + e sin phi))^(e/2)); at
    // phi = 0 it is 0.
    const double es = kE * std::sin(phi);
    return std::log(std::tan(phi / 2 + kPi / 4) * std::pow((1 - es) / (1 + es), kE / 2));
}

// Lambert radius at the origin latitude 47.5 degrees.
double Rho0() {
    // A function-local static, so it is computed on the first call and initialised only once, even
    // with threads.
    static const double rho0 = kK * std::exp(-kN * IsometrischeBreite(47.5 * kGradZuRad));
    return rho0;
}

Punkt GeographischZuLambert(const Geographisch& geo) {
    const double rho = kK * std::exp(-kN * IsometrischeBreite(geo.Breite));
    const double theta = kN * (geo.Laenge - 31 * kGradZuRad);
    // A point at the origin latitude on the central meridian has rho = Rho0 and theta = 0, so it
    // lands on (400000, 400000).
    return {rho * std::sin(theta) + kLambertOffset, Rho0() - rho * std::cos(theta) + kLambertOffset};
}

// The inverse of the cone above: radius and angle from the plane, the latitude from the
// isometric latitude by fixed-point iteration (it converges to machine precision in a few
// steps at these eccentricities).
Geographisch LambertZuGeographisch(double rechts, double hoch) {
    const double dx = rechts - kLambertOffset;
    // dx and dy come out as rho sin theta and rho cos theta, so hypot gives rho back and atan2(dx,
    // dy) gives theta back.
    const double dy = Rho0() - (hoch - kLambertOffset);
    const double rho = std::hypot(dx, dy);
    // Solves rho = kK * exp(-kN * psi) for psi.
    const double psi = -std::log(rho / kK) / kN;
    const double laenge = std::atan2(dx, dy) / kN + 31 * kGradZuRad;
    // The start value is the spherical inverse (e = 0); each step puts the ellipsoid term back in.
    double phi = 2 * std::atan(std::exp(psi)) - kPi / 2;
    // The loop runs at most 30 times; if it has not converged by then, the last value is returned.
    for (int i = 0; i < 30; ++i) {
        const double es = kE * std::sin(phi);
        const double naechste =
            2 * std::atan(std::exp(psi) * std::pow((1 + es) / (1 - es), kE / 2)) - kPi / 2;
        // The test is taken before phi is replaced, so the value that met the tolerance is the one
        // kept.
        const bool fertig = std::fabs(naechste - phi) < 1e-15;
        phi = naechste;
        if (fertig) break;
    }
    return {phi, laenge};
}

} // namespace

double GetRechtswertOffset(int code) {
    switch (code) {
    case Koordinatencode::M28: return 150000.0;
    case Koordinatencode::M31: return 450000.0;
    case Koordinatencode::M34: return 750000.0;
    default: return 0.0;
    }
}

// The easting is taken to be relative to the zone; the callers take the false easting off first
// and pass the zone, not the code.
Geographisch EbeneZuGeographisch(int code, double rechts, double hoch) {
    if (code == Koordinatencode::Lambert) return LambertZuGeographisch(rechts, hoch);
    const double y = rechts, x = hoch;
    // The northing is measured from 5000000 m north of the equator, so the offset is added back
    // before the arc is turned into degrees and then radians.
    const double sigma = ((x + kHochOffset) / kG1) * kGradZuRad;
    const double phiF =
        sigma + kF2 * std::sin(2 * sigma) + kF4 * std::sin(4 * sigma) + kF6 * std::sin(6 * sigma);
    const double cosPhiF = std::cos(phiF);
    const double v = std::sqrt(1 + kE2Strich * cosPhiF * cosPhiF);
    const double t = std::fabs(y / kC);
    // t is the absolute value, and (exp(t) - exp(-t)) is twice sinh(t); the sign of y is put back
    // below, so dLambda is odd in y.
    double dLambda = std::atan(v / (2 * cosPhiF) * (std::exp(t) - std::exp(-t)));
    if (y < 0) dLambda = -dLambda;
    const double phi = std::atan(std::cos(v * dLambda) * std::tan(phiF));
    // The code of a zone is its central meridian in degrees east of Ferro.
    return {phi, dLambda + code * kGradZuRad};
}

Punkt GeographischZuEbene(int code, const Geographisch& geo) {
    if (code == Koordinatencode::Lambert) return GeographischZuLambert(geo);
    const double lambda = geo.Laenge - code * kGradZuRad;
    const double cosPhi = std::cos(geo.Breite);
    const double v = std::sqrt(1 + kE2Strich * cosPhi * cosPhi);
    const double phiS = std::atan(std::tan(geo.Breite) / std::cos(v * lambda));
    const double cosPhiS = std::cos(phiS);
    const double vS = std::sqrt(1 + kE2Strich * cosPhiS * cosPhiS);
    const double s = cosPhiS * std::tan(lambda) / vS;
    // kC * asinh(s), written as a logarithm.
    const double rechts = kC * std::log(s + std::sqrt(1 + s * s));
    const double hoch = kG1 * (phiS * kRadZuGrad) - kG2 * std::sin(2 * phiS) + kG4 * std::sin(4 * phiS) -
                        kG6 * std::sin(6 * phiS) - kHochOffset;
    return {rechts, hoch};
}

double RundeAufStellen(double wert, int nachkommastellen) {
    // NaN, infinity or a negative number of decimals come back unchanged.
    if (!std::isfinite(wert) || nachkommastellen < 0) return wert;
    const double faktor = std::pow(10.0, nachkommastellen);
    const double skaliert = wert * faktor;
    // Beyond 2^52 every double is whole already: nothing left to round.
    if (!std::isfinite(skaliert) || std::fabs(skaliert) >= 4503599627370496.0) return wert;
    // In the default rounding mode nearbyint rounds halves to even: 0.125 at 2 decimals scales to
    // 12.5, rounds to 12, and gives 0.12.
    return std::nearbyint(skaliert) / faktor;
}

void TransformiereGK(double& rechts, double& hoch, const Umrechnung& umrechnung) {
    // A code such as 131 becomes zone 31; Lambert 47 stays 47.
    const int zielZone = umrechnung.Ziel % 100;
    if (umrechnung.Quelle == zielZone) return;
    const Geographisch geo = EbeneZuGeographisch(umrechnung.Quelle, rechts, hoch);
    const Punkt ziel = GeographischZuEbene(zielZone, geo);
    rechts = RundeAufStellen(ziel.Rechts, umrechnung.Nachkommastellen);
    hoch = RundeAufStellen(ziel.Hoch, umrechnung.Nachkommastellen);
}

void TransformiereKoordinate(double& rechts, double& hoch, const Umrechnung& umrechnung) {
    // Codes 31 and 131 are not equal: for easting -20000, the offset 0 comes off, the zones match
    // so nothing is converted, and 450000 goes on, giving 430000.
    if (umrechnung.Quelle == umrechnung.Ziel) return;
    rechts -= GetRechtswertOffset(umrechnung.Quelle);
    // Quelle % 100 turns 128 into zone 28, which is what the zone formulas expect.
    TransformiereGK(rechts, hoch, {umrechnung.Quelle % 100, umrechnung.Ziel, umrechnung.Nachkommastellen});
    rechts += GetRechtswertOffset(umrechnung.Ziel);
}

} // namespace qz
