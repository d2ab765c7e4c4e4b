#pragma once
// A table held in memory: fields from FieldDefs, rows that stay across Close and Open,
// a copy of another dataset's structure and rows, auto-increment fields numbered on Post,
// 12-byte bookmarks and the client-side filter of every dataset.
#include "platform/dac/DataSet.h"

namespace qz::dac {

class MemoryTable : public DataSet {
public:
    MemoryTable() { Options().defaultValues = false; }

    // Builds the table from FieldDefs with no rows and opens it (FieldDefs changed later
    // take effect at the next CreateDataSet).
    void CreateDataSet();
    void EmptyTable(); // removes every row
    // Structure and rows (the rows the source shows through its filter) of another dataset;
    // the table keeps its open or closed state. A copied row keeps its bookmark: a bookmark
    // taken in the copy positions the source on the same row, and the other way round.
    void CopyFrom(const DataSet& source);

protected:
    void InternalOpen() override;
    bool KeepsRowsWhenClosed() const override { return true; }
    void ApplyInsert(std::vector<DbValue>& row, const std::vector<bool>& assigned) override;

private:
    void Build();
    bool created_ = false;
    std::vector<int64_t> lastAutoInc_; // per field; -1 when not yet known
};

} // namespace qz::dac
