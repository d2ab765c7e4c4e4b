/*
 * Maintains a TArray of TDoubleIndexRecord ordered by each part's RechtsMax. Einfuegen inserts at
 * the position a search gives. Entferne removes a part and renumbers the parts after it. Kopie
 * copies the records out in index order.
 */
#include "foundation/index/TeilRechtsIndex.h"

#include <cstdlib>

namespace qz {

void TTeilRechtsIndex::Einfuegen(int32_t Teil, double RechtsMax) {
    // The absolute value of the search result is used as the insert position.
    const int32_t r = SucheDouble(RechtsMax, false, 0.0);
    const TDoubleIndexRecord rec{Teil, RechtsMax, 0};
    InsertAtIndex(&rec, std::abs(r));
}

void TTeilRechtsIndex::Entferne(int32_t Teil) {
    // Walks from the end, so deleting at pos shifts only records that were already visited.
    for (int32_t pos = NumItems(); pos >= 1; --pos) {
        TDoubleIndexRecord rec = Item<TDoubleIndexRecord>(pos);
        if (rec.Index == Teil) {
            DeleteItem(pos);
        } else if (rec.Index > Teil) {
            --rec.Index;
            SetItem(&rec, pos);
        }
    }
}

std::vector<TDoubleIndexRecord> TTeilRechtsIndex::Kopie() const {
    std::vector<TDoubleIndexRecord> result;
    result.reserve(std::size_t(NumItems()));
    for (int32_t pos = 1; pos <= NumItems(); ++pos) result.push_back(Item<TDoubleIndexRecord>(pos));
    return result;
}

} // namespace qz
