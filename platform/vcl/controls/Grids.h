#pragma once
// The string grid: a table of texts with fixed header rows and columns.
#include "platform/vcl/forms/Controls.h"

#include <string>
#include <vector>

namespace qz::vcl {

// Cells outside the grid read empty; writing one is refused as the desktop grid refuses an
// index out of range. Shrinking the grid drops the cells outside it; growing it adds empty
// ones. Changes in code fire nothing; the user's click on a cell selects it and fires
// OnClick.
class TStringGrid : public TWinControl {
public:
    TStringGrid(TWinControl& parent, std::string name);

    int ColCount() const { return colCount_; }
    void SetColCount(int n);
    int RowCount() const { return static_cast<int>(cells_.size()); }
    void SetRowCount(int n);
    int FixedCols = 1, FixedRows = 1;
    int DefaultColWidth = 64;
    int ColWidths(int col) const;
    void SetColWidth(int col, int width);

    const std::string& Cells(int col, int row) const;
    void SetCell(int col, int row, std::string text);

    // The selected cell.
    int Col = 1, Row = 1;
    TNotifyEvent OnClick;

protected:
    // Rows count from 1 in the order shown (row 1 is row index 0, a header row included);
    // `column` is the column's number from 0.
    void UserCellClick(int row, std::string_view column) override;

private:
    int colCount_ = 0;
    std::vector<std::vector<std::string>> cells_; // by row, then column
    std::vector<int> widths_;
};

} // namespace qz::vcl
