#pragma once
// The INSERT, UPDATE and DELETE statements that write a dataset's row back to its table:
// identifiers quoted, every value a bound parameter. Rows are named by their key columns,
// or, without keys, by all their comparable columns; an UPDATE or DELETE that cannot name
// its row is refused.
#include "platform/dac/Param.h"

#include <string>
#include <vector>

namespace qz::dac {

struct ColumnTarget {
    std::size_t field = 0; // position of the value in a row
    std::string column;    // column of the table
    FieldKind kind = FieldKind::Unknown;
};

struct GeneratedStatement {
    std::string sql;
    ParamList params;
};

class UpdateSql {
public:
    UpdateSql(std::string table, std::vector<ColumnTarget> columns, std::vector<ColumnTarget> keys)
        : table_(std::move(table)), columns_(std::move(columns)), keys_(std::move(keys)) {}

    // The assigned columns; "DEFAULT VALUES" when none is.
    GeneratedStatement Insert(const std::vector<DbValue>& row, const std::vector<bool>& assigned) const;
    // The changed columns; an empty text when none of them belongs to the table.
    GeneratedStatement Update(const std::vector<DbValue>& oldRow, const std::vector<DbValue>& row,
                              const std::vector<bool>& changed) const;
    GeneratedStatement Delete(const std::vector<DbValue>& oldRow) const;
    // The table written, quoted.
    const std::string& Table() const { return table_; }
    // " WHERE ..." naming the row by its old values (parameters k1, k2, ...). Throws when
    // nothing can name it (no key, and only columns that cannot be compared).
    void AppendWhere(GeneratedStatement& st, const std::vector<DbValue>& oldRow) const;

private:
    std::string table_;
    std::vector<ColumnTarget> columns_;
    std::vector<ColumnTarget> keys_;
    // The text of the last INSERT and the columns it assigned: a series of rows assigns the
    // same columns, and their statement is then written once.
    mutable std::vector<bool> insertAssigned_;
    mutable std::string insertSql_;
};

} // namespace qz::dac
