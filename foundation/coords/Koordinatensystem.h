#pragma once
// Conversions of planar coordinates between the Austrian systems on the Bessel ellipsoid.
//
// Codes (one byte in stored data):
//   28, 31, 34     Gauss-Krüger zones with central meridians 28, 31, 34 degrees east of
//                  Ferro; Hoch counted from 5000000 m north of the equator; no false easting
//   128, 131, 134  the same zones with false eastings 150000, 450000, 750000
//   47             Lambert conformal conic, origin latitude 47.5 degrees, central meridian
//                  31 degrees east of Ferro, false easting and northing 400000
// The zone of a code is the code modulo 100; the false easting belongs to the code.
// Geographic longitudes here are radians east of Ferro; latitudes are radians.
#include "foundation/geom/WinkelDrehen.h"

namespace qz {

namespace Koordinatencode {
inline constexpr int GK28 = 28;
inline constexpr int GK31 = 31;
inline constexpr int GK34 = 34;
inline constexpr int M28 = 128;
inline constexpr int M31 = 131;
inline constexpr int M34 = 134;
inline constexpr int Lambert = 47;
} // namespace Koordinatencode

// One conversion: from which system, to which, and to how many decimals the converted
// values are rounded (half to even).
struct Umrechnung {
    int Quelle = 0;
    int Ziel = 0;
    int Nachkommastellen = 3;
};

// The conversion of one point as the stores' Transform calls it: nothing when the codes
// are equal; otherwise the source's false easting off, the zones converted and rounded,
// the target's false easting on.
void TransformiereKoordinate(double& rechts, double& hoch, const Umrechnung& umrechnung);

// Between zones (Quelle is a zone, Ziel a code whose zone is taken): nothing when the
// zones are equal (no rounding either); else through geographic coordinates, rounded.
void TransformiereGK(double& rechts, double& hoch, const Umrechnung& umrechnung);

// 150000 for 128, 450000 for 131, 750000 for 134, else 0.
double GetRechtswertOffset(int code);

struct Geographisch {
    double Breite = 0.0; // latitude, radians
    double Laenge = 0.0; // longitude east of Ferro, radians
};

// Planar coordinates of a zone (or of the Lambert system, 47) to geographic ones.
Geographisch EbeneZuGeographisch(int code, double rechts, double hoch);
// Geographic coordinates to the planar ones of a zone, or of the Lambert system for 47.
Punkt GeographischZuEbene(int code, const Geographisch& geo);

// Rounds to the given number of decimals; a value exactly halfway goes to the even digit.
double RundeAufStellen(double wert, int nachkommastellen);

} // namespace qz
