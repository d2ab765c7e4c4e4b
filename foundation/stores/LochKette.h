#pragma once
// The chain of holes of an area part, walked as the writers of every format walk it: the
// part's LochIndex links its first hole, each hole's LochIndex the next one (as its
// negative), and the chain ends at a hole whose LochIndex is 0 or a mark. A chain that runs in
// a circle or starts another chain is refused.
#include "foundation/stores/PolyArray.h"
#include "platform/rtl/Exception.h"

#include <cstdint>

namespace qz {

// Raised when the hole links of an area store run in a circle.
inline constexpr const char* cLochketteFehlerhaft = "Die Lochkette einer Fläche ist fehlerhaft!";

// Calls f(hole) for each hole of area part Index in chain order: none unless its LochIndex is
// above 0; the chain ends at a hole whose LochIndex is 0 or a mark (-999999990 and below).
template <class F> void FuerLochKette(const TPolyArray& PolyArray, int32_t Index, F f) {
    int32_t link = PolyArray.GetPoly(Index).LochIndex;
    if (link <= 0) return;
    int32_t anzahl = 0;
    while (link != 0 && link > cLetztesLoch) {
        if (anzahl >= PolyArray.ArrayGr()) throw Exception(cLochketteFehlerhaft);
        const int32_t loch = link < 0 ? -link : link;
        ++anzahl;
        f(loch);
        link = PolyArray.GetPoly(loch).LochIndex;
        // A positive link inside a chain would start another chain.
        if (link > 0) throw Exception(cLochketteFehlerhaft);
    }
}

} // namespace qz
