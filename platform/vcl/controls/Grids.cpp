/*
 * Holds the grid's texts as rows of cells, plus one width per column, and checks indexes against
 * the current size. A user's click on a cell becomes the selected Col and Row.
 */
#include "platform/vcl/controls/Grids.h"

#include <charconv>

namespace qz::vcl {

namespace {
// A static empty string lets Cells return a reference for a cell outside the grid.
const std::string kEmpty;
}

TStringGrid::TStringGrid(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {
    // Columns are set first because SetRowCount sizes each new row by colCount_. The grid starts 5
    // by 5, with five widths of 64.
    SetColCount(5);
    SetRowCount(5);
}

void TStringGrid::SetColCount(int n) {
    if (n < 1) throw EInvalidOperation("Grid index out of range");
    colCount_ = n;
    for (auto& row : cells_) row.resize(static_cast<std::size_t>(n));
    // Existing widths stay; new columns take DefaultColWidth as it is at this moment.
    widths_.resize(static_cast<std::size_t>(n), DefaultColWidth);
}

void TStringGrid::SetRowCount(int n) {
    if (n < 1) throw EInvalidOperation("Grid index out of range");
    cells_.resize(static_cast<std::size_t>(n), std::vector<std::string>(static_cast<std::size_t>(colCount_)));
}

int TStringGrid::ColWidths(int col) const {
    if (col < 0 || col >= colCount_) throw EInvalidOperation("Grid index out of range");
    return widths_[static_cast<std::size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0 || col >= colCount_) throw EInvalidOperation("Grid index out of range");
    widths_[static_cast<std::size_t>(col)] = width;
}

const std::string& TStringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= RowCount()) return kEmpty;
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= RowCount())
        throw EInvalidOperation("Grid index out of range");
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(text);
}

void TStringGrid::UserCellClick(int row, std::string_view column) {
    int col = -1;
    // The column must be all decimal digits: "2" gives 2, while "2a" or an empty text is refused.
    const auto [end, ec] = std::from_chars(column.data(), column.data() + column.size(), col);
    if (ec != std::errc() || end != column.data() + column.size() || col < 0 || col >= colCount_)
        throw EUserActionRefused("'" + Name() + "' has no column " + std::string(column));
    if (row < 1 || row > RowCount())
        throw EUserActionRefused("'" + Name() + "' has no row " + std::to_string(row));
    // Fixed cells take no selection, as on the desktop.
    if (row - 1 >= FixedRows && col >= FixedCols) {
        // Row keeps the index from 0, so with one fixed row a click on row 2 selects Row 1. A
        // click on a fixed cell still fires OnClick.
        Row = row - 1;
        Col = col;
    }
    Fire(OnClick);
}

} // namespace qz::vcl
