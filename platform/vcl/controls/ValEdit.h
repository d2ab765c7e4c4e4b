#pragma once
// The value list: name=value lines under two title captions, one selected row.
#include "platform/vcl/forms/Classes.h"
#include "platform/vcl/forms/Controls.h"

namespace qz::vcl {

// Changes in code (Strings, Values, Row) fire nothing; the user's click on a row selects
// it and fires OnClick.
class TValueListEditor : public TWinControl {
public:
    TValueListEditor(TWinControl& parent, std::string name);

    TStrings Strings;
    TStrings TitleCaptions{"Key", "Value"};

    // Rows count from 1 (row 0 is the title row); Row is 0 when there are no lines.
    int RowCount() const { return static_cast<int>(Strings.Count()) + 1; }
    int Row() const { return row_; }
    void SetRow(int row);
    std::string Keys(int row) const;
    std::string Cells(int column, int row) const; // column 0 the name, 1 the value
    std::string Values(std::string_view name) const { return Strings.Values(name); }
    void SetValue(std::string_view name, std::string value) { Strings.SetValue(name, std::move(value)); }

    TNotifyEvent OnClick;

protected:
    void UserSelectRow(int row, bool extend) override;
    void UserCellClick(int row, std::string_view column) override;

private:
    int row_ = 0;
};

} // namespace qz::vcl
