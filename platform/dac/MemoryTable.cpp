/*
 * Builds the table's fields from FieldDefs and numbers its auto-increment fields, with rows that
 * stay across Close and Open. Build resets the rows and the per-field counters. CreateDataSet,
 * CopyFrom and the first InternalOpen all pass through Build. EmptyTable and CopyFrom do their
 * work closed and then reopen only if the table was open before.
 */
#include "platform/dac/MemoryTable.h"

#include <algorithm>

namespace qz::dac {

void MemoryTable::Build() {
    DefineFields(FieldDefs().All());
    ResetRows();
    // -1 for each field: the highest number is found at the first insert.
    lastAutoInc_.assign(FieldCount(), -1);
    created_ = true;
}

void MemoryTable::CreateDataSet() {
    Close();
    Build();
    Open();
}

void MemoryTable::EmptyTable() {
    const bool wasActive = Active();
    Close();
    if (created_) ResetRows();
    // Counters restart: the next insert scans the empty table, so numbering begins at 1 again.
    std::fill(lastAutoInc_.begin(), lastAutoInc_.end(), -1);
    if (wasActive) Open();
}

void MemoryTable::CopyFrom(const DataSet& source) {
    const bool wasActive = Active();
    Close();
    std::vector<FieldDef> defs;
    for (auto& d : source.FieldDefs().All()) {
        // Only name, kind, size and required are copied; origins, key flags and readOnly keep
        // their defaults.
        FieldDef copy;
        copy.name = d.name;
        copy.kind = d.kind;
        copy.size = d.size;
        copy.required = d.required;
        defs.push_back(std::move(copy));
    }
    FieldDefs().Assign(std::move(defs));
    Build();
    CopyRowsFrom(source);
    if (wasActive) Open();
}

void MemoryTable::InternalOpen() {
    if (!created_) Build();
    AfterRowsLoaded();
}

void MemoryTable::ApplyInsert(std::vector<DbValue>& row, const std::vector<bool>&) {
    for (std::size_t i = 0; i < FieldCount(); ++i) {
        if (Fields(i).DataType() != FieldKind::AutoInc) continue;
        // Example: the column holds 3 and 7, so the counter becomes 7 and a null value is given 8.
        if (lastAutoInc_[i] < 0) {
            // The highest number in use, read once; Post keeps it up to date afterwards.
            lastAutoInc_[i] = 0;
            for (const Cell* c : ColumnCells(i))
                if (c->type == DbValue::Type::Int) lastAutoInc_[i] = std::max(lastAutoInc_[i], c->i);
        }
        // An explicit value only raises the counter: after posting 20, the next null gets 21,
        // while posting 5 leaves it unchanged.
        if (row[i].IsNull())
            row[i] = DbValue::Int(++lastAutoInc_[i]);
        else if (row[i].type() == DbValue::Type::Int)
            lastAutoInc_[i] = std::max(lastAutoInc_[i], row[i].IntValue());
    }
}

} // namespace qz::dac
