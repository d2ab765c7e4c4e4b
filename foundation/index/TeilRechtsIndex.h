#pragma once
// The X index of a store of parts (rings, polylines): Double index records holding a
// part's number and its RechtsMax, sorted by RechtsMax. The area and the polyline store
// keep one each and search it the same way.
#include "foundation/arrays/TArray.h"

#include <cstdint>
#include <vector>

namespace qz {

class TTeilRechtsIndex : public TArray {
public:
    explicit TTeilRechtsIndex(int32_t BlockSize) : TArray(sizeof(TDoubleIndexRecord), BlockSize) {}

    // Part Teil enters at the position its key's search gives.
    void Einfuegen(int32_t Teil, double RechtsMax);
    // Part Teil leaves; the parts after it move down one number.
    void Entferne(int32_t Teil);
    // The index anew over parts 1..Anzahl, keyed by RechtsMaxVon(part).
    template <class RechtsMaxVon> void Baue(int32_t Anzahl, RechtsMaxVon rechtsMaxVon) {
        Clear();
        for (int32_t i = 1; i <= Anzahl; ++i) {
            const TDoubleIndexRecord rec{i, rechtsMaxVon(i), 0};
            Insert(&rec);
        }
        SortiereDouble(true);
    }
    // The records in index order, for inspection.
    std::vector<TDoubleIndexRecord> Kopie() const;
};

} // namespace qz
