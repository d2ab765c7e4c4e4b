/*
 * Holds records in FDatenArray with their count in FArrayGr, a bounding box, and a list of
 * four-byte result items. The result count FErgebnisArrayGr can fall below FErgebnisArrayMax, the
 * number of slots already used. Clear resets the data, box and transformation fields and calls
 * LoescheErgebnisArray.
 */
#include "foundation/arrays/TStrukturArray.h"

namespace qz {

TStrukturArray::TStrukturArray(int32_t ElementSize, int32_t BlockSize)
    : FDatenArray(ElementSize, BlockSize), FErgebnisArray(sizeof(int32_t), 20) {}

TStrukturArray::~TStrukturArray() = default;

void TStrukturArray::LeereBoundingBox() {
    FRechtsMin = cLeerMin;
    FHochMin = cLeerMin;
    FRechtsMax = cLeerMax;
    FHochMax = cLeerMax;
}

void TStrukturArray::Clear() {
    FDatenArray.Clear();
    FArrayGr = 0;
    LeereBoundingBox();
    LoescheErgebnisArray();
    FTransformationUrsprung = 0;
    FTransformationZiel = 0;
}

void TStrukturArray::Transform(int32_t, int32_t, uint8_t, bool) {}

void TStrukturArray::DeleteItem(int32_t Index) {
    FDatenArray.DeleteItem(Index);
    // The count goes down only after the delete returns, so a delete that raises leaves it
    // unchanged.
    --FArrayGr;
}

// The result list keeps its slots when emptied: a slot already filled once is
// overwritten, only a new high-water mark appends.
void TStrukturArray::InsertErgebnisItem(int32_t Item) {
    ++FErgebnisArrayGr;
    if (FErgebnisArrayGr > FErgebnisArrayMax) {
        FErgebnisArrayMax = FErgebnisArrayGr;
        // For example, with 5 slots used and the count back at 0, items 1 to 5 overwrite slots and
        // the sixth appends slot 6.
        FErgebnisArray.InsertAtIndex(&Item, FErgebnisArrayGr);
    } else {
        FErgebnisArray.SetItem(&Item, FErgebnisArrayGr);
    }
}

int32_t TStrukturArray::GetErgebnisItem(int32_t pos) const {
    if (pos > FErgebnisArrayGr) return -1;
    int32_t item = 0;
    FErgebnisArray.GetItem(&item, pos);
    return item;
}

bool TStrukturArray::SucheErgebnisItem(int32_t Index) const {
    // Only the filled part is scanned, so older items in slots past the count never match.
    for (int32_t pos = 1; pos <= FErgebnisArrayGr; ++pos) {
        int32_t item = 0;
        FErgebnisArray.GetItem(&item, pos);
        if (item == Index) return true;
    }
    return false;
}

} // namespace qz
