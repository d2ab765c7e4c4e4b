/*
 * Keeps a text list beside the base records, one text per record at the same 1-based position.
 * Each insert, set, delete and clear runs the base operation first and then makes the same change
 * to the texts.
 */
#include "foundation/arrays/TArrayWithString.h"

#include <algorithm>

namespace qz {

TArrayWithString::TArrayWithString(int32_t aElementSize, int32_t aBlockSize)
    : TArray(aElementSize, aBlockSize) {}

TArrayWithString::~TArrayWithString() = default;

void TArrayWithString::InsertAtIndex(const void* itemptr, const std::string& aString, int32_t Index) {
    if (Index <= 0) return;
    // Clamped so the text goes where the base record goes: with 3 records, Index 10 puts both at
    // position 4.
    const int32_t at = std::min(Index, NumItems() + 1);
    TArray::InsertAtIndex(itemptr, at);
    FTextList.insert(FTextList.begin() + (at - 1), aString);
}

void TArrayWithString::InsertAtIndex(const void* itemptr, int32_t Index) {
    InsertAtIndex(itemptr, std::string(), Index);
}

void TArrayWithString::Insert(const void* itemptr, const std::string& aString) {
    InsertAtIndex(itemptr, aString, NumItems() + 1);
}

void TArrayWithString::GetItem(void* itemptr, std::string& aString, int32_t Index) const {
    // The base read checks Index first, so the text list is never indexed out of range; SetItem
    // and DeleteItem rely on the same order.
    TArray::GetItem(itemptr, Index);
    aString = FTextList[std::size_t(Index - 1)];
}

void TArrayWithString::SetItem(const void* itemptr, const std::string& aString, int32_t Index) {
    TArray::SetItem(itemptr, Index);
    FTextList[std::size_t(Index - 1)] = aString;
}

void TArrayWithString::DeleteItem(int32_t Index) {
    TArray::DeleteItem(Index);
    FTextList.erase(FTextList.begin() + (Index - 1));
}

void TArrayWithString::Clear() {
    TArray::Clear();
    FTextList.clear();
}

} // namespace qz
