// The list controls keep their marks on the items they belong to, the string grid keeps its
// cells through resizing, and the file dialogs take their answers from the responder.
#include "platform/vcl/forms/Dialogs.h"
#include "tests/platform/vcl/TestForms.h"

#include <gmock/gmock.h>

#include <optional>
#include <ostream>

namespace qz::vcl {
namespace {

using ::testing::ElementsAre;

// The items with their marks, as "text[s][c]#object".
std::vector<std::string> Marks(const TStrings& items) {
    // Each entry joins text, the selection and check flags and the object number, so one
    // comparison shows whether all three moved together; a selected, unchecked "a" with object 1
    // gives "a[s]#1".
    std::vector<std::string> out;
    for (std::size_t i = 0; i < items.Count(); ++i)
        out.push_back(items[i] + (items.Selected(i) ? "[s]" : "") + (items.State(i) ? "[c]" : "") + "#" +
                      std::to_string(items.Objects(i)));
    return out;
}

TEST(ItemMarks, MoveWithTheirItems) {
    TStrings items;
    items.AddObject("b", 2);
    items.AddObject("a", 1);
    items.SetState(0, true);    // b
    items.SetSelected(1, true); // a
    // "c" goes between b and a; the marks on b and a stay on their items, and the new item has no
    // object, shown as #0.
    items.Insert(1, "c");
    EXPECT_THAT(Marks(items), ElementsAre("b[c]#2", "c#0", "a[s]#1"));
    // Sorting reorders by text and carries each item's check mark, selection and object with it.
    items.SetSorted(true);
    EXPECT_THAT(Marks(items), ElementsAre("a[s]#1", "b[c]#2", "c#0"));
    // Compared without case, "b" sorts before "b2", so B2 lands after b; deleting index 0 then
    // removes "a".
    items.AddObject("B2", 5); // sorted place, case-blind
    items.Delete(0);
    EXPECT_THAT(Marks(items), ElementsAre("b[c]#2", "B2#5", "c#0"));
    // Assign replaces every item and drops all marks and objects; the list is still sorted, so
    // "z","y" come out as y, z.
    items.Assign({"z", "y"});
    EXPECT_THAT(Marks(items), ElementsAre("y#0", "z#0"));
}

TEST_F(ResponderTest, ListBoxSelectionFollowsItsItem) {
    auto form = CreateForm<EventForm>();
    form->Show();
    FormDriver user(form->Handle());
    TListBox& list = form->list;
    // ItemIndex counts from zero, so "three" is index 2.
    user.Click("list", "three");
    EXPECT_EQ(list.ItemIndex(), 2);
    // Deleting "one" shifts "three" from 2 to 1, and the index follows it.
    list.Items.Delete(0);
    EXPECT_EQ(list.ItemIndex(), 1) << "the selection stays on 'three'";
    // Index 1 is now "three" itself, so nothing stays selected.
    list.Items.Delete(1);
    EXPECT_EQ(list.ItemIndex(), -1) << "the selected item is gone";

    list.Items.Assign({"a", "b", "c"});
    list.MultiSelect = true;
    // GridSelect counts rows from one: row 1 is "a", row 3 is "c", and row 4 does not exist with
    // three items.
    user.GridSelect("list", 1);
    user.GridSelect("list", 3, true);
    EXPECT_EQ(list.SelCount(), 2);
    // A Ctrl-click on a selected row deselects it, leaving "c", index 2.
    user.GridSelect("list", 1, true);
    EXPECT_EQ(list.ItemIndex(), 2);
    user.GridSelect("list", 2);
    EXPECT_EQ(list.SelCount(), 1) << "a click without Ctrl selects only that item";

    // Refused: an item that is not in the list, a row past the three items, and a check mark on a
    // plain list box.
    EXPECT_THROW(user.Click("list", "missing"), EUserActionRefused);
    EXPECT_THROW(user.GridSelect("list", 4), EUserActionRefused);
    EXPECT_THROW(user.Check("list", true, "a"), EUserActionRefused);
}

TEST_F(ResponderTest, CheckMarksStayWithTheirItemsAndNeedOne) {
    auto form = CreateForm<EventForm>();
    form->Show();
    FormDriver user(form->Handle());
    TCheckListBox& checks = form->checks;
    user.Check("checks", true, "area"); // items are found without regard to case
    EXPECT_EQ(checks.ItemIndex(), 1);
    // Sorting moves the check mark with AREA to index 0.
    checks.SetSorted(true);
    EXPECT_THAT(checks.Items.Items(), ElementsAre("AREA", "NAME"));
    EXPECT_TRUE(checks.Checked(0));
    EXPECT_FALSE(checks.Checked(1));
    // A check-list box needs the item named.
    EXPECT_THROW(user.Check("checks", true), EUserActionRefused);
    EXPECT_THROW(user.Check("check", true, "AREA"), EUserActionRefused) << "a check box has no items";
}

TEST_F(ResponderTest, StringGridKeepsItsCellsThroughResizing) {
    auto form = CreateForm<EventForm>();
    form->Show();
    TStringGrid& grid = form->grid;
    // A new string grid is 5 columns by 5 rows.
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    grid.SetCell(1, 1, "x");
    grid.SetCell(4, 4, "corner");
    // Shrinking to 2 rows drops rows 2 to 4; growing back gives empty cells there, while row 1
    // survives.
    grid.SetRowCount(2);
    grid.SetRowCount(6);
    EXPECT_EQ(grid.Cells(1, 1), "x");
    EXPECT_EQ(grid.Cells(4, 4), "") << "cells outside a shrunk grid are gone";
    EXPECT_EQ(grid.Cells(9, 9), "");
    // Reading a cell outside the grid returns an empty text, but writing one throws; column 5 is
    // past the columns 0 to 4.
    EXPECT_THROW(grid.SetCell(5, 0, "no"), EInvalidOperation);
    EXPECT_THROW(grid.SetRowCount(0), EInvalidOperation);
    grid.SetColCount(2);
    // A column with no width set is 64 wide; index 2 is past the two columns left.
    EXPECT_EQ(grid.ColWidths(1), 64);
    EXPECT_THROW(grid.ColWidths(2), EInvalidOperation);

    FormDriver user(form->Handle());
    // The driver counts rows from one and the grid from zero, so row 3 lands on Row 2; row 1 is
    // the header row and does not take the selection.
    user.CellClick("grid", 1, "1");
    EXPECT_EQ(grid.Row, 1) << "a header cell takes no selection";
    user.CellClick("grid", 3, "1");
    EXPECT_EQ(grid.Row, 2);
    EXPECT_EQ(grid.Col, 1);
    // Refused: column "2" after the grid shrank to two columns, a column named "x", and row 7 past
    // the six rows.
    EXPECT_THROW(user.CellClick("grid", 3, "2"), EUserActionRefused);
    EXPECT_THROW(user.CellClick("grid", 3, "x"), EUserActionRefused);
    EXPECT_THROW(user.CellClick("grid", 7, "0"), EUserActionRefused);
}

// One file-dialog scenario: what is queued, whether Execute confirms, and the FileName it must
// leave.
struct FileCase {
    const char* name;
    bool save;
    std::string defaultExt;
    // In order of answering; std::nullopt is a cancel.
    std::vector<std::optional<std::string>> queued;
    bool confirmed;
    std::string fileName; // after Execute
};
// gtest prints the case by its name.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class FileDialogs : public ResponderTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileDialogs, TakeTheOldestQueuedAnswer) {
    const FileCase& c = GetParam();
    // Queued before the dialog exists, so Execute finds them on the responder.
    for (const auto& answer : c.queued) responder.QueueFileAnswer(answer);
    // TSaveDialog is used through a TOpenDialog pointer, so one test body covers both dialogs.
    std::unique_ptr<TOpenDialog> dialog =
        c.save ? std::make_unique<TSaveDialog>() : std::make_unique<TOpenDialog>();
    dialog->FileName = "start.txt";
    dialog->Filter = "Text-Dateien (*.txt)|*.txt|Alle Dateien (*.*)|*.*";
    // DefaultExt only changes the result for a save: OpenConfirmed with "txt" keeps "/data/pairs".
    dialog->DefaultExt = c.defaultExt;
    dialog->FilterIndex = 2;
    dialog->InitialDir = "/data";
    dialog->Title = "Liste laden";
    EXPECT_EQ(dialog->Execute(), c.confirmed);
    // On cancel FileName stays at the preset "start.txt".
    EXPECT_EQ(dialog->FileName, c.fileName);
    ASSERT_EQ(responder.Records().size(), 1u);
    const UIRecord& rec = responder.Records()[0];
    EXPECT_EQ(rec.kind, UIRecord::Kind::FileDialog);
    EXPECT_EQ(rec.save, c.save);
    EXPECT_EQ(rec.text, "Liste laden");
    // The record carries the Filter string in its caption field.
    EXPECT_EQ(rec.caption, dialog->Filter);
    EXPECT_EQ(rec.filterIndex, 2);
    EXPECT_EQ(rec.initialDir, "/data");
    EXPECT_EQ(rec.presetFile, "start.txt");
    EXPECT_EQ(rec.answer, c.confirmed ? mrOk : mrCancel);
    EXPECT_TRUE(responder.Messages().empty());
}

// One Execute takes one answer. An empty queue cancels. A save adds ".txt" only when the chosen
// name has no extension of its own, and a dot in a folder name does not count: "/data.v2/pairs"
// becomes "/data.v2/pairs.txt". OldestFirst confirms "/a" and leaves the queued cancel unused.
INSTANTIATE_TEST_SUITE_P(
    Responder, FileDialogs,
    ::testing::Values(
        FileCase{"OpenConfirmed", false, "txt", {"/data/pairs"}, true, "/data/pairs"},
        FileCase{"OpenCancelled", false, "", {std::nullopt}, false, "start.txt"},
        FileCase{"NoAnswerCancels", true, "txt", {}, false, "start.txt"},
        FileCase{"SaveAddsTheExtension", true, "txt", {"/data/pairs"}, true, "/data/pairs.txt"},
        FileCase{"SaveKeepsAnExtension", true, "txt", {"/data/pairs.csv"}, true, "/data/pairs.csv"},
        FileCase{"DotInTheFolderOnly", true, "txt", {"/data.v2/pairs"}, true, "/data.v2/pairs.txt"},
        FileCase{"OldestFirst", false, "", {"/a", std::nullopt}, true, "/a"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::vcl
