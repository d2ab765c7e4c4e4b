#pragma once
// The result areas of an intersection: the faces of the overlaid segment network,
// optionally after merging small areas into a neighbour (Struktur_Utilities), and the
// lines: the network's edges, all of them or only those from input lines and points.
#include "foundation/network/VektorArray.h"
#include "foundation/stores/PolyArray.h"
#include "foundation/stores/PolylineArray.h"

#include <cstdint>
#include <memory>

namespace qz {

struct TVerschmelzOptionen {
    bool Aktiv = false;
    uint8_t Mode = 0;
    double Faktor = 2.0;
    double GrenzeFlAbs = 0.0;
    double GrenzeFl = 0.0;
    double GrenzeFlUmf = 0.004;
};

// The area stores of a run; Vorflaechen and Verschmolzen exist only when areas were merged.
struct TFlaechenStrukturen {
    std::unique_ptr<TPolyArray> Flaechen;
    std::unique_ptr<TPolyArray> Vorflaechen;
    std::unique_ptr<TPolyArray> Verschmolzen;
};

// Builds Flaechen (and, merging, Vorflaechen and Verschmolzen) from the network. The
// area stores search interior points on a grid.
void BildeFlaechen(TVektorArray& Netz, bool FliegendeIgnorieren, const TVerschmelzOptionen& Verschmelzen,
                   TFlaechenStrukturen& Strukturen);

// Builds the result lines: every edge of the network (NurAusLinien false), or only the
// edges that carry the bit of one of the layers marked in LinienBits (the layer bits of
// the line and point layers).
std::unique_ptr<TPolylineArray> BildeLinien(TVektorArray& Netz, bool NurAusLinien, int32_t LinienBits);

} // namespace qz
