#include "backends/oracle/geometry/BlobIndex.h"

#include <limits>

namespace qz {

std::optional<int32_t> GidAls32Bit(int64_t Gid) {
    if (Gid < std::numeric_limits<int32_t>::min() || Gid > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(Gid);
}

std::optional<TBlobIndexEintrag> TBlobIndex::Suche(int64_t Gid) const {
    const std::optional<int32_t> gid = GidAls32Bit(Gid);
    if (!gid) return std::nullopt;
    const int32_t pos = FIndex.SucheInteger(*gid);
    if (pos <= 0) return std::nullopt;
    return Eintrag(pos);
}

bool TBlobIndex::Einfuegen(const TBlobIndexEintrag& Eintrag) {
    // A fill in key order appends; only a key out of order costs a search.
    const int32_t n = FIndex.NumItems();
    if (n == 0 || FIndex.Item<TBlobIndexEintrag>(n).Gid < Eintrag.Gid) {
        FIndex.Anhaengen(Eintrag);
        return true;
    }
    const int32_t pos = FIndex.SucheInteger(Eintrag.Gid);
    if (pos > 0) return false;
    FIndex.InsertAtIndex(&Eintrag, -pos);
    return true;
}

void TBlobIndex::Sortiere() {
    // Records of one key sort by offset, so the one that came first stays.
    FIndex.SortiereInteger(false);
    int32_t i = 2;
    while (i <= FIndex.NumItems()) {
        if (Eintrag(i).Gid == Eintrag(i - 1).Gid)
            FIndex.DeleteItem(i);
        else
            ++i;
    }
}

void TBlobIndex::Loesche(int64_t Gid) {
    const std::optional<int32_t> gid = GidAls32Bit(Gid);
    if (!gid) return;
    const int32_t pos = FIndex.SucheInteger(*gid);
    if (pos > 0) FIndex.DeleteItem(pos);
}

} // namespace qz
