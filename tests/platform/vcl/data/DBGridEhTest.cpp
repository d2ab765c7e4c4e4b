// The data grid and navigator over a dataset: column widths, sort markers in marking order,
// rows selected by bookmark, cell edits posted through the dataset, delete after a question.
#include "platform/vcl/data/DBGridEh.h"
#include "platform/vcl/data/DBCtrls.h"

#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/controls/StdCtrls.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz::vcl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A form holding a grid and a navigator, both fed by one data source over the test query. Each of
// the four columns carries the one setting its test checks: id read-only, name a width cap, value
// a title caption, kind a pick list. The counters count the two grid events.
class GridForm : public TForm {
public:
    explicit GridForm(dac::Query& q) : TForm("frmGrid") {
        source.DataSet = &q;
        grid.SetDataSource(&source);
        navigator.SetDataSource(&source);
        // The Ctrl-click row selection and the title-click sort markers in the tests below depend
        // on these two options.
        grid.Options.MultiSelect = true;
        grid.TitleSortMarking = true;
        grid.AddColumn("id").ReadOnly = true;
        grid.AddColumn("name").MaxWidth = 100;
        grid.AddColumn("value").Title.Caption = "Wert";
        grid.AddColumn("kind").PickList.Assign({"POINT", "POLYGON"});
        grid.OnSelectionChanged = [this](TComponent&) { ++selectionChanged; };
        grid.OnSortMarkingChanged = [this](TComponent&) { ++sortChanged; };
    }
    TDataSource source{*this, "source"};
    TDBGridEh grid{*this, "grid"};
    TDBNavigator navigator{*this, "navigator"};
    TEdit other{*this, "other"};
    int selectionChanged = 0;
    int sortChanged = 0;
};

class GridTest : public ::testing::Test {
protected:
    // Row 2 holds NULL in value and kind, which the edit and pick tests start from.
    void SetUp() override {
        UIResponder::Instance().Reset();
        db.Connect();
        db.ExecSQL(
            "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(128), value FLOAT, kind VARCHAR(30))");
        db.ExecSQL(
            "INSERT INTO t VALUES (1, 'a', 1.5, 'POINT'), (2, 'b', NULL, NULL), (3, 'c', 3, 'POLYGON')");
        // Ordering by id makes row n hold id n, which Bookmark and ValueOf rely on.
        query.SQL().Add("SELECT * FROM t ORDER BY id");
        query.Open();
        // The query is already open, so the grid's columns find their fields.
        form = CreateForm<GridForm>(query);
        form->Show();
    }
    void TearDown() override {
        // Restores the global format settings that CellEditsArePostedThroughTheDataSet switches to
        // de_AT.
        rtl::FormatSettings() = saved;
        UIResponder::Instance().Reset();
    }
    // Walks the shared query from its first row, counting from one, so it leaves the grid's cursor
    // on that row.
    std::string Bookmark(int row) {
        query.First();
        for (int i = 1; i < row; ++i) query.Next();
        return query.GetBookmark();
    }
    // Reads through a second query so the grid's cursor does not move; gives -1 when the row is
    // gone and 0 when value is NULL.
    double ValueOf(int id) {
        dac::Query q(db);
        q.SQL().Add("SELECT value FROM t WHERE id = " + std::to_string(id));
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields(0).IsNull() ? 0 : q.Fields(0).AsFloat();
    }

    // Captured when the fixture is built, before any test body changes the settings.
    rtl::TFormatSettings saved = rtl::FormatSettings();
    dac::SQLiteConnection db{":memory:"};
    dac::Query query{db};
    FormPtr<GridForm> form;
    UIResponder& responder = UIResponder::Instance();
};

TEST_F(GridTest, ColumnsTakeTheirWidthFromTheFieldUnlessSet) {
    TDBGridEh& g = form->grid;
    // The width derived from a 128-character field is larger than the MaxWidth of 100 on this
    // column.
    EXPECT_GT(g.Columns(1).Width(), g.Columns(1).MaxWidth) << "a text of 128 characters is wide";
    EXPECT_EQ(g.Columns(2).TitleCaption(), "Wert");
    EXPECT_EQ(g.Columns(1).TitleCaption(), "name");
    g.Columns(1).SetWidth(100);
    EXPECT_EQ(g.Columns(1).Width(), 100);
    // With the query closed, value has no field and no width of its own, so it falls back to 64.
    query.Close();
    EXPECT_EQ(g.Columns(2).Width(), 64) << "without a field: the default";
}

TEST_F(GridTest, TitleClicksSetSortMarkersInMarkingOrder) {
    FormDriver user(form->Handle());
    TDBGridEh& g = form->grid;
    // The helper reads smDownEh as ASC and smUpEh as DESC.
    auto markers = [&] {
        std::vector<std::string> r;
        for (TColumnEh* c : g.SortMarkedColumns())
            r.push_back(c->FieldName + (c->Title.SortMarker == TSortMarkerEh::smDownEh ? " ASC" : " DESC"));
        return r;
    };
    user.TitleClick("grid", "name");
    EXPECT_THAT(markers(), ElementsAre("name ASC"));
    user.TitleClick("grid", "name");
    EXPECT_THAT(markers(), ElementsAre("name DESC"));
    // Ctrl-clicks add value, then id; the third turns value to DESC but leaves it second.
    user.TitleClick("grid", "value", true);
    user.TitleClick("grid", "id", true);
    user.TitleClick("grid", "value", true);
    EXPECT_THAT(markers(), ElementsAre("name DESC", "value DESC", "id ASC")) << "a column keeps its place";
    user.TitleClick("grid", "kind");
    EXPECT_THAT(markers(), ElementsAre("kind ASC")) << "a plain click starts over";
    // Six title clicks, one event each.
    EXPECT_EQ(form->sortChanged, 6);
    // Set in code, the marker for id (column 0) joins after kind.
    g.SetSortMarker(g.Columns(0), TSortMarkerEh::smUpEh);
    EXPECT_THAT(markers(), ElementsAre("kind ASC", "id DESC"));
    EXPECT_EQ(form->sortChanged, 6) << "markers set in code fire nothing";
}

TEST_F(GridTest, RowsAreSelectedByBookmark) {
    FormDriver user(form->Handle());
    TDBGridEh& g = form->grid;
    // The driver counts rows from one, matching Bookmark.
    user.GridSelect("grid", 2);
    EXPECT_THAT(g.SelectedRows(), ElementsAre(Bookmark(2)));
    user.GridSelect("grid", 3, true);
    user.GridSelect("grid", 1, true);
    // A Ctrl-click on a selected row removes it; the rest keep the order they were selected in.
    user.GridSelect("grid", 2, true);
    EXPECT_THAT(g.SelectedRows(), ElementsAre(Bookmark(3), Bookmark(1)));
    // Four clicks, four changes.
    EXPECT_EQ(form->selectionChanged, 4);

    g.SelectRow(Bookmark(2));
    EXPECT_EQ(form->selectionChanged, 5) << "a selection made in code fires too";
    g.SelectRow(Bookmark(2));
    EXPECT_EQ(form->selectionChanged, 5) << "but only when it changes";

    // After reopening, the old bookmarks no longer match any row; ActiveChanged tells the grid,
    // which clears its selection and fires once.
    query.Close();
    query.Open();
    form->source.ActiveChanged();
    EXPECT_THAT(g.SelectedRows(), IsEmpty()) << "bookmarks do not outlive the rows read again";
    EXPECT_EQ(form->selectionChanged, 6);

    user.GridSelect("grid", 1);
    // The click also moves the query to record 3.
    user.CellClick("grid", 3, "name");
    EXPECT_THAT(g.SelectedRows(), IsEmpty()) << "a plain cell click ends the selection";
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_THROW(user.GridSelect("grid", 4), EUserActionRefused);
}

TEST_F(GridTest, CellEditsArePostedThroughTheDataSet) {
    // de_AT uses a decimal comma, so "1234,5" is read as 1234.5.
    rtl::FormatSettings() = rtl::FormatSettingsForLocale("de_AT");
    FormDriver user(form->Handle());
    user.CellClick("grid", 2, "value");
    // The edit is posted at once, and the dataset returns to Browse.
    EXPECT_TRUE(user.Text("grid", "1234,5"));
    EXPECT_EQ(ValueOf(2), 1234.5);
    EXPECT_EQ(query.State(), dac::DataSetState::Browse);

    // Text returns false; the failure appears as a message from an exception, and the dataset is
    // back in Browse with the old value kept.
    EXPECT_FALSE(user.Text("grid", "12.5x")) << "not a number: shown, and the edit dropped";
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_TRUE(responder.Messages()[0].fromException);
    EXPECT_EQ(query.State(), dac::DataSetState::Browse);
    EXPECT_EQ(ValueOf(2), 1234.5);
    // An empty text stores NULL, which ValueOf reports as 0.
    user.Text("grid", "");
    EXPECT_EQ(ValueOf(2), 0) << "empty is null";

    user.CellClick("grid", 2, "kind");
    // The pick is matched without case and stored as the list spells it.
    user.Pick("grid", "polygon");
    EXPECT_EQ(query.FieldByName("kind").AsString(), "POLYGON");
    EXPECT_THROW(user.Pick("grid", "LINE"), EUserActionRefused);
    user.CellClick("grid", 1, "id");
    EXPECT_THROW(user.Text("grid", "9"), EUserActionRefused) << "a read-only column";

    // In a row the navigator inserted, cells wait for the post.
    user.Click("navigator", "nbInsert");
    user.CellClick("grid", 1, "name");
    user.Text("grid", "neu");
    EXPECT_EQ(query.State(), dac::DataSetState::Insert);
    user.Click("navigator", "nbPost");
    EXPECT_EQ(query.RecordCount(), 4);
}

TEST_F(GridTest, DeleteAsksFirst) {
    FormDriver user(form->Handle());
    user.CellClick("grid", 2, "name");
    // This queued cancel answers the first question only.
    responder.QueueAnswer(mrCancel);
    user.Delete("grid");
    EXPECT_EQ(query.RecordCount(), 3);
    // With nothing queued, the question comes back as mrOk and the record goes.
    user.Delete("grid");
    EXPECT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(ValueOf(2), -1);
    ASSERT_EQ(responder.Messages().size(), 2u);
    EXPECT_EQ(responder.Messages()[0].text, "Delete record?");
    EXPECT_EQ(responder.Messages()[0].icon, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(responder.Messages()[1].answer, mrOk);

    user.Focus("other");
    // Focus is on the edit, not on the grid, when the navigator deletes.
    user.Click("navigator", "nbDelete");
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(form->ActiveControl(), &form->other) << "navigator buttons take no focus";
}

} // namespace
} // namespace qz::vcl
