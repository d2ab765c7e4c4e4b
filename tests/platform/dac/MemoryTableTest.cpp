// The in-memory table: rows that outlive Close, copies, auto-increment, filter, bookmarks.
#include "platform/dac/MemoryTable.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace qz::dac {
namespace {

// Appends one row, sets both string fields and posts it, so the table's current row is left on the
// new row.
MemoryTable& AddRow(MemoryTable& t, const std::string& type, const std::string& name) {
    t.Append();
    t.FieldByName("TableType").SetAsString(type);
    t.FieldByName("TableName").SetAsString(name);
    t.Post();
    return t;
}

class MemoryTableTest : public ::testing::Test {
protected:
    // The fourth argument marks TableType as required, which the required-field test relies on.
    // The three rows are posted in order, so their positions are fixed for the other tests.
    void SetUp() override {
        alias.FieldDefs().Add("TableType", FieldKind::String, 255, true);
        alias.FieldDefs().Add("TableName", FieldKind::String, 255);
        alias.CreateDataSet();
        AddRow(alias, "INGRFeatures", "GFeatures");
        AddRow(alias, "INGRFieldLookup", "FieldLookup");
        AddRow(alias, "GCoordSystemTable", "GCoordSystem");
    }
    MemoryTable alias;
};

TEST_F(MemoryTableTest, RowsOutliveCloseAndOpen) {
    // The comma operator runs First and Next, then takes the bookmark of the second row,
    // FieldLookup.
    const std::string second = (alias.First(), alias.Next(), alias.GetBookmark());
    alias.Close();
    alias.Open();
    EXPECT_EQ(alias.RecordCount(), 3);
    EXPECT_TRUE(alias.BookmarkValid(second));
    alias.GotoBookmark(second);
    EXPECT_EQ(alias.FieldByName("TableName").AsString(), "FieldLookup");
}

// A Post that fails the required check throws and keeps the append pending. Cancel discards it, so
// the count stays 3.
TEST_F(MemoryTableTest, RequiredFieldIsChecked) {
    alias.Append();
    alias.FieldByName("TableName").SetAsString("x");
    try {
        alias.Post();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Field 'TableType' must have a value");
    }
    alias.Cancel();
    EXPECT_EQ(alias.RecordCount(), 3);
}

TEST_F(MemoryTableTest, FilteredCopyServesTheMatchingRows) {
    MemoryTable copy;
    // The filter is set while the copy is closed and takes effect on Open. It keeps GFeatures by
    // type and GCoordSystem by the LIKE pattern, and drops FieldLookup.
    copy.CopyFrom(alias);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 3);
    copy.Close();
    copy.SetFilter("TableType = 'INGRFeatures' OR TableName LIKE 'GCoord%'");
    copy.SetFiltered(true);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.FieldByName("TableName").AsString(), "GFeatures");
    copy.Next();
    EXPECT_EQ(copy.FieldByName("TableName").AsString(), "GCoordSystem");
    EXPECT_EQ(alias.RecordCount(), 3) << "the source is untouched";

    // The copy's row is the source's row: its bookmark positions the source there.
    alias.First();
    // After the Next above, the copy is on GCoordSystem. Its bookmark positions the source on the
    // same row, because the copied rows keep their ids.
    alias.GotoBookmark(copy.GetBookmark());
    EXPECT_EQ(alias.FieldByName("TableName").AsString(), "GCoordSystem");
    alias.First();
    alias.Next();
    EXPECT_FALSE(copy.BookmarkValid(alias.GetBookmark())) << "FieldLookup is hidden by the copy's filter";

    AddRow(copy, "Other", "NotShown"); // row id 3 of the copy
    EXPECT_EQ(copy.RecordCount(), 2) << "a new row that does not match stays hidden";
    AddRow(alias, "INGRFeatures", "SourceOnly"); // row id 3 of the source
    // Unfiltered, the copy has its three copied rows plus NotShown, which makes 4. SourceOnly was
    // added to the source only.
    copy.SetFiltered(false);
    EXPECT_EQ(copy.RecordCount(), 4);
    copy.Last();
    EXPECT_FALSE(alias.BookmarkValid(copy.GetBookmark())) << "rows added after the copy are each table's own";
    EXPECT_FALSE(copy.BookmarkValid(alias.GetBookmark()));
    alias.Delete();
    // A malformed filter is refused even while filtering is off. An unknown column is refused
    // while it is on. Either way the previous filter text and the two visible rows stay.
    EXPECT_THROW(copy.SetFilter("TableType = "), Exception);
    copy.SetFiltered(true);
    EXPECT_THROW(copy.SetFilter("NoSuchColumn = 1"), Exception);
    EXPECT_EQ(copy.Filter(), "TableType = 'INGRFeatures' OR TableName LIKE 'GCoord%'")
        << "a failed filter changes nothing";
    EXPECT_EQ(copy.RecordCount(), 2);
}

// New rows are numbered 1, 2 and 3 and read as 32-bit integers. An explicit 10 is kept and raises
// the counter, so the next row gets 11.
TEST_F(MemoryTableTest, AutoIncrementNumbersNewRows) {
    MemoryTable lookup;
    lookup.FieldDefs().Add("IndexID", FieldKind::AutoInc);
    lookup.FieldDefs().Add("FeatureName", FieldKind::String, 255);
    lookup.CreateDataSet();
    for (const char* name : {"A", "B", "C"}) {
        lookup.Append();
        lookup.FieldByName("FeatureName").SetAsString(name);
        lookup.Post();
    }
    EXPECT_EQ(lookup.FieldByName("IndexID").AsInteger(), 3);
    EXPECT_EQ(lookup.FieldByName("IndexID").Value().vt, VT_I4);
    lookup.Append();
    lookup.FieldByName("IndexID").SetAsInteger(10); // a number given is kept and counted
    lookup.Post();
    lookup.Append();
    lookup.FieldByName("FeatureName").SetAsString("E");
    lookup.Post();
    EXPECT_EQ(lookup.FieldByName("IndexID").AsInteger(), 11);
}

TEST_F(MemoryTableTest, ManyInsertsAtOnePlaceKeepOrderAndBookmarks) {
    // Each insert halves the room before the row it precedes, until the order is renumbered.
    alias.Last();
    const std::string last = alias.GetBookmark();
    std::vector<std::string> marks;
    // Each Insert goes before the original last row, so T0 to T59 land in order between the first
    // two rows and it. That makes them RecNo 3 to 62, and the last row 63. Sixty halvings of the
    // same gap force at least one renumbering, which the bookmark checks below must survive.
    for (int i = 0; i < 60; ++i) {
        alias.GotoBookmark(last);
        alias.Insert();
        alias.FieldByName("TableType").SetAsString("T" + std::to_string(i));
        alias.Post();
        marks.push_back(alias.GetBookmark());
    }
    EXPECT_EQ(alias.RecordCount(), 63);
    alias.GotoBookmark(last);
    EXPECT_EQ(alias.RecNo(), 63);
    for (int i = 0; i < 60; ++i) {
        alias.GotoBookmark(marks[static_cast<std::size_t>(i)]);
        EXPECT_EQ(alias.FieldByName("TableType").AsString(), "T" + std::to_string(i));
        EXPECT_EQ(alias.RecNo(), 3 + i);
    }
}

// A bookmark taken from a different table is refused by this one.
TEST_F(MemoryTableTest, BookmarkOfAnotherTableIsRefused) {
    MemoryTable other;
    other.FieldDefs().Add("X", FieldKind::Integer);
    other.CreateDataSet();
    other.Append();
    other.FieldByName("X").SetAsInteger(1);
    other.Post();
    EXPECT_FALSE(alias.BookmarkValid(other.GetBookmark()));
    alias.Last();
    alias.Delete();
    EXPECT_EQ(alias.RecordCount(), 2);
    // After deleting the last row, the table is either at its end or on the row before,
    // FieldLookup.
    EXPECT_TRUE(alias.Eof() || alias.FieldByName("TableName").AsString() == "FieldLookup");
}

} // namespace
} // namespace qz::dac
