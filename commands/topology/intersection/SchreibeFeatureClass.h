#pragma once
// What the records of an intersection's two output classes hold, worked out from the
// result stores before anything is written: per result area its error code, measures
// and the source record of every layer; per line part its range, its two sides and the
// source record of every line and point layer. Writing them through the host is the
// other half of this unit.
#include "commands/topology/intersection/AusgangsLayer.h"
#include "commands/topology/intersection/BildeFlaechen.h"
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolylineArray.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz {

// ERROR_CODE of an area for which no attribute point was found.
inline constexpr int32_t cKeinAttributPunkt = -1000000000;

// One record of the area class.
struct TFlaechenSatz {
    int32_t Ring = 0;       // in Flaechen
    int32_t ErrorCode = 0;  // 0, the ring's error marker, or cKeinAttributPunkt
    bool MitMassen = false; // false for a ring with an error marker
    double Area = 0.0;
    double Perimeter = 0.0;
    std::optional<double> Ratio; // none for a perimeter of 0
    std::vector<int32_t> Quelle; // per layer of the list: source record number, -1 none
};

// One side of a line part: the result area there (its record gives L_ID or R_ID and
// the area layers' fields), or, with none, the source records of the area layers at
// the side point.
struct TLinienSeite {
    int32_t Ring = -1;           // in Flaechen; -1 none
    std::vector<int32_t> Quelle; // per layer, only when Ring is -1
};

// One record of the line class.
struct TLinienSatz {
    int32_t Linie = 0;  // in Linien
    int32_t Anfang = 0; // PunktTab range of Linien
    int32_t Ende = 0;
    TLinienSeite Links, Rechts;
    std::vector<int32_t> Quelle; // per layer: line or point layer record, -1 none
    double Laenge = 0.0;
};

// The records of the area class, in ring order. Holes are not records of their own.
// A point layer's record goes to the area containing the point; of several points the
// lowest record number wins.
std::vector<TFlaechenSatz> ErmittleFlaechenSaetze(const TFlaechenStrukturen& Strukturen,
                                                  TLayerliste& Layerliste, double ToleranzMax,
                                                  double ToleranzMin);

// Gives every segment without an area on either side (both sides negative) the result
// area containing its midpoint on both sides, or 0 outside every area.
void OrdneFreieSegmenteZu(TVektorArray& Netz, TPolyArray& Flaechen);

// The point 1.05 x Distanz left of the direction P1 -> P2, beside the midpoint.
void SeitenPunkt(double Rechts1, double Hoch1, double Rechts2, double Hoch2, double Distanz, double& Rechts,
                 double& Hoch);

// The records of the line class: every polyline of Linien split where an input line
// under it changes (a line within ToleranzMax of the midpoint of a step). Sides come
// from the network segment under a part's first step; a hole ring stands for the area
// it belongs to. A point layer's record goes to every part passing within ToleranzMax
// of the point; of several points the lowest record number wins.
std::vector<TLinienSatz> ErmittleLinienSaetze(TVektorArray& Netz, TPolyArray& Flaechen,
                                              TPolylineArray& Linien, TLayerliste& Layerliste,
                                              double ToleranzMax, double ToleranzMin);

} // namespace qz
