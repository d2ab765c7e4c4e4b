#pragma once
// Where a host recordset over a list of rows stands: -1 before the first row, the row count
// after the last. Moving past either end stops there, as the data server's recordsets do.
#include "platform/rtl/Exception.h"

#include <cstddef>

namespace qz::host {

class RowPosition {
public:
    // Before the first row, or, without rows, both before and after it.
    bool BeforeFirst(std::size_t rows) const { return rows == 0 || at_ < 0; }
    bool AfterLast(std::size_t rows) const { return rows == 0 || static_cast<std::size_t>(at_) >= rows; }
    // The current row; fails when the position is before the first or after the last.
    std::size_t Row(std::size_t rows) const {
        if (at_ < 0 || static_cast<std::size_t>(at_) >= rows) throw Exception("no current record");
        return static_cast<std::size_t>(at_);
    }
    long At() const { return at_; }

    void Set(std::size_t row) { at_ = static_cast<long>(row); }
    void First() { at_ = 0; }
    void Last(std::size_t rows) { at_ = rows == 0 ? 0 : static_cast<long>(rows) - 1; }
    void Next(std::size_t rows) {
        if (static_cast<std::size_t>(at_ + 1) <= rows) ++at_;
    }
    void Previous() {
        if (at_ >= 0) --at_;
    }
    // `count` rows on from `from` (a row or -1), stopping before the first or after the last.
    void Move(long from, long count, std::size_t rows) {
        const long to = from + count;
        const long n = static_cast<long>(rows);
        at_ = to < -1 ? -1 : (to > n ? n : to);
    }

private:
    long at_ = 0;
};

} // namespace qz::host
