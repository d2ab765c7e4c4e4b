/*
 * Layer bits are stored as a negated mask in each segment's UserFlag. LayerBit gives 1 << Index
 * and throws out_of_range for an index outside 1..cMaxAusgangsLayer, so bit 0 is never used.
 */
#include "commands/topology/intersection/SetzeLayerBits.h"

#include "commands/topology/intersection/AusgangsLayer.h"

#include <cstdlib>
#include <stdexcept>

namespace qz {

int32_t LayerBit(int32_t Index) {
    if (Index < 1 || Index > cMaxAusgangsLayer) throw std::out_of_range("layer index");
    return int32_t{1} << Index;
}

void SetzeLayerBits(TVektorArray& Netz, int32_t Index) {
    const int32_t bit = LayerBit(Index);
    for (int32_t i = 1; i <= Netz.ArrayGr(); ++i) {
        TVektorArrayVektor v = Netz.GetVektor(i);
        if (v.Zaehler == 0) continue;
        v.Zaehler = 0;
        // A positive UserFlag yields alt 0 and is replaced. For example, -2 (layer 1) with Index 3
        // becomes -(2|8) = -10, and 17 with Index 3 becomes -8.
        const int32_t alt = v.UserFlag < 0 ? -v.UserFlag : 0;
        v.UserFlag = -(alt | bit);
        Netz.SetItem(v, i);
    }
}

bool HatLayerBit(const TVektorArrayVektor& Vektor, int32_t Index) {
    return Vektor.UserFlag < 0 && ((-int64_t{Vektor.UserFlag}) & LayerBit(Index)) != 0;
}

} // namespace qz
