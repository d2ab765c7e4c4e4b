#pragma once
// The data grid over a dataset: columns with field, title, width, maximum width and pick
// list; title sort markers kept in the order they were set; several rows selected by
// bookmark; cell edits written through the dataset; delete after a question.
#include "platform/vcl/data/DB.h"
#include "platform/vcl/forms/Classes.h"

#include <deque>
#include <string>

namespace qz::vcl {

// smDownEh is ascending, smUpEh descending, as the grid library names its arrows.
enum class TSortMarkerEh { smNoneEh, smDownEh, smUpEh };

class TDBGridEh;

class TColumnEh {
public:
    std::string FieldName;
    struct {
        std::string Caption; // the field name when empty
        TSortMarkerEh SortMarker = TSortMarkerEh::smNoneEh;
    } Title;
    int MaxWidth = 0; // 0 for no maximum
    TStrings PickList;
    bool ReadOnly = false;

    // A width set, else what the field needs (its display characters), else 64.
    int Width() const;
    void SetWidth(int width) { width_ = width; }
    // The dataset's field of this column; nullptr when the dataset is closed or has none.
    dac::Field* Field() const;
    std::string TitleCaption() const { return Title.Caption.empty() ? FieldName : Title.Caption; }

private:
    friend class TDBGridEh;
    explicit TColumnEh(TDBGridEh& grid) : grid_(&grid) {}
    TDBGridEh* grid_;
    int width_ = -1;
};

struct TDBGridEhOptions {
    bool Editing = true;
    bool Titles = true;
    bool Indicator = true;
    bool ColumnResize = true;
    bool ColLines = true;
    bool RowLines = true;
    bool Tabs = false;
    bool AlwaysShowSelection = false;
    bool ConfirmDelete = true;
    bool CancelOnExit = true;
    bool MultiSelect = false;
};

// Changes of the selection in code (SelectRow, UnselectRow, ClearSelection, and the
// selection dropped when the dataset is read again) fire OnSelectionChanged as the user's
// do; sort markers set in code fire nothing, a title click fires OnSortMarkingChanged.
class TDBGridEh : public TWinControl, public TDataLink {
public:
    TDBGridEh(TWinControl& parent, std::string name) : TWinControl(parent, std::move(name)) {}

    TDBGridEhOptions Options;
    bool TitleSortMarking = false; // a title click sets the sort markers
    TNotifyEvent OnSelectionChanged;
    TNotifyEvent OnSortMarkingChanged;

    TColumnEh& AddColumn(std::string fieldName);
    std::size_t ColumnCount() const { return columns_.size(); }
    TColumnEh& Columns(std::size_t i) { return columns_.at(i); }
    TColumnEh* FindColumn(std::string_view fieldName);
    TColumnEh* SelectedColumn() const { return selectedColumn_; }

    // The columns with a sort marker, in the order they got it.
    const std::vector<TColumnEh*>& SortMarkedColumns() const { return sortMarked_; }
    void SetSortMarker(TColumnEh& column, TSortMarkerEh marker);

    const std::vector<std::string>& SelectedRows() const { return selected_; }
    bool RowSelected(const std::string& bookmark) const;
    bool CurrentRowSelected() const;
    void SelectRow(const std::string& bookmark);
    void UnselectRow(const std::string& bookmark);
    void ClearSelection();

protected:
    void ActiveChanged() override;
    void UserSelectRow(int row, bool extend) override;
    void UserCellClick(int row, std::string_view field) override;
    void UserTitleClick(std::string_view field, bool extend) override;
    void UserText(std::string_view text) override;
    void UserPick(std::string_view item) override;
    void UserDelete() override;

private:
    dac::DataSet& OpenDataSet() const;
    void GoToRow(int row);
    TColumnEh& ColumnOf(std::string_view field);
    void SelectionChanged();

    std::deque<TColumnEh> columns_;
    std::vector<TColumnEh*> sortMarked_;
    std::vector<std::string> selected_;
    TColumnEh* selectedColumn_ = nullptr;
};

} // namespace qz::vcl
