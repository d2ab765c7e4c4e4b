/*
 * Shows Strings as name=value rows under the title captions, with row 0 as the title row. Keeps
 * the selected row within the lines as they change.
 */
#include "platform/vcl/controls/ValEdit.h"

namespace qz::vcl {

TValueListEditor::TValueListEditor(TWinControl& parent, std::string name)
    : TWinControl(parent, std::move(name)) {
    Strings.OnChange = [this] {
        const int rows = static_cast<int>(Strings.Count());
        // A row past the end falls back to row 1, not to the last row: 3 lines with row 3, cut to
        // 2, give row 1. The first line added to none selects row 1.
        if (row_ > rows || (row_ == 0 && rows > 0)) row_ = rows > 0 ? 1 : 0;
        if (rows == 0) row_ = 0;
    };
}

void TValueListEditor::SetRow(int row) {
    // Only line rows can be selected: 1 to Strings.Count(), never the title row.
    if (row < 1 || row >= RowCount()) throw EInvalidOperation("Grid index out of range");
    row_ = row;
}

std::string TValueListEditor::Keys(int row) const {
    return row >= 1 && row < RowCount() ? Strings.Names(static_cast<std::size_t>(row - 1)) : std::string();
}

std::string TValueListEditor::Cells(int column, int row) const {
    if (row == 0)
        return column >= 0 && static_cast<std::size_t>(column) < TitleCaptions.Count()
                   ? TitleCaptions[static_cast<std::size_t>(column)]
                   : std::string();
    // Rows past the last line, and columns other than 0 and 1, read empty.
    if (row < 1 || row >= RowCount()) return {};
    const auto i = static_cast<std::size_t>(row - 1);
    return column == 0 ? Strings.Names(i) : column == 1 ? Strings.ValueFromIndex(i) : std::string();
}

void TValueListEditor::UserSelectRow(int row, bool) {
    if (row < 1 || row >= RowCount())
        throw EUserActionRefused("'" + Name() + "' has no row " + std::to_string(row));
    row_ = row;
    Fire(OnClick);
}

void TValueListEditor::UserCellClick(int row, std::string_view) {
    UserSelectRow(row, false);
}

} // namespace qz::vcl
