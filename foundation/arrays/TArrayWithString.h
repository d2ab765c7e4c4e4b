#pragma once
// TArrayWithString: a TArray whose records each carry one text (UTF-8). The text of
// record Index moves with it on every insert and delete.
#include "foundation/arrays/TArray.h"

#include <string>
#include <vector>

namespace qz {

class TArrayWithString : public TArray {
public:
    TArrayWithString(int32_t aElementSize, int32_t aBlockSize);
    ~TArrayWithString() override;

    // Index <= 0 does nothing; Index > NumItems appends record and text.
    void InsertAtIndex(const void* itemptr, const std::string& aString, int32_t Index);
    void Insert(const void* itemptr, const std::string& aString);
    // Raise cUngueltigerArrayIndex outside 1 .. NumItems before anything is touched.
    void GetItem(void* itemptr, std::string& aString, int32_t Index) const;
    void SetItem(const void* itemptr, const std::string& aString, int32_t Index);

    // The record-only operations stand beside these; inserting a record alone gives
    // it an empty text.
    using TArray::GetItem;
    using TArray::Insert;
    using TArray::InsertAtIndex;
    using TArray::SetItem;
    void InsertAtIndex(const void* itemptr, int32_t Index) override;
    void DeleteItem(int32_t Index) override;
    void Clear() override;

private:
    std::vector<std::string> FTextList;
};

} // namespace qz
