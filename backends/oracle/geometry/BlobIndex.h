#pragma once
// The index of a blob cache: where the blob of each key lies in the cache's buffer. One
// record per key (Offset, Gid, Len), kept sorted by key in a TArray of 12-byte records so
// that a key is found by binary search; a key has one record at most.
//
// Keys are the integer keys of feature rows. A key outside the 32-bit range has no record:
// it is refused rather than cut down to the key of another row.
#include "foundation/arrays/TArray.h"

#include <cstdint>
#include <optional>

namespace qz {

// A row to be written by its key without one, or with one beyond 32 bits.
inline constexpr const char* kKeinSchluessel = "Kein Schlüssel!";
inline constexpr const char* kSchluesselZuGross = "Schlüssel außerhalb des 32-Bit-Bereichs!";

struct TBlobIndexEintrag {
    int32_t Offset = 0;
    int32_t Gid = 0;
    int32_t Len = 0;
};
static_assert(sizeof(TBlobIndexEintrag) == 12);

// The key as a 32-bit key; nothing when it does not fit.
std::optional<int32_t> GidAls32Bit(int64_t Gid);

class TBlobIndex {
public:
    TBlobIndex() : FIndex(sizeof(TBlobIndexEintrag), 1000) {}

    int32_t Anzahl() const { return FIndex.NumItems(); }
    // Record i, 1-based, in key order.
    TBlobIndexEintrag Eintrag(int32_t i) const { return FIndex.Item<TBlobIndexEintrag>(i); }
    std::optional<TBlobIndexEintrag> Suche(int64_t Gid) const;
    // Adds the record at its place; false (and nothing changes) when its key has one.
    bool Einfuegen(const TBlobIndexEintrag& Eintrag);
    // Adds the record behind the others, for a fill in any key order; Sortiere puts the
    // index in order afterwards and keeps the record of each key with the lowest offset.
    void Anhaengen(const TBlobIndexEintrag& Eintrag) { FIndex.Anhaengen(Eintrag); }
    void Sortiere();
    void Loesche(int64_t Gid);
    void Clear() { FIndex.Clear(); }

private:
    TArray FIndex;
};

} // namespace qz
