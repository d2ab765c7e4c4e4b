#pragma once
// Layer bits of the overlay network. While a layer loads, every segment it builds in or
// meets gets its counter raised; afterwards those segments take the layer's bit in
// their UserFlag, stored negated: |UserFlag| is the set of layers, bit k (2^k) for
// layer k of the list.
#include "foundation/network/VektorArray.h"

#include <cstdint>

namespace qz {

// The bits of one layer (1..cMaxAusgangsLayer).
int32_t LayerBit(int32_t Index);

// Marks the segments touched since the last call with the bit of layer Index and
// clears their counters. A UserFlag that is not negative (the source record number
// a segment carries while its layer loads) is dropped.
void SetzeLayerBits(TVektorArray& Netz, int32_t Index);

// True when the segment's layer bits hold layer Index.
bool HatLayerBit(const TVektorArrayVektor& Vektor, int32_t Index);

} // namespace qz
