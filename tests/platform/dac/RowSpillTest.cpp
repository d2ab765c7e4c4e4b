// Rows written to a temporary file and read back by their place: every kind of value comes
// back as it went in, in any order of places, across blocks; dates in their column's kind; a
// row the cursor could not hand over leaves nothing behind; memory stays bounded however
// many rows the file holds; the files have no name; a folder that takes no file fails it.
#include "platform/dac/RowSpill.h"

#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qz::dac {

namespace {

using test::TempDirSetting;
using test::TempFolder;

// A cursor over rows given as values; ReadRow fails after `failAfter` values of the row
// `failRow` (0-based), as a cursor fails whose value cannot be handed over.
class ValuesCursor : public Cursor {
public:
    // Takes the rows by value. Columns stays empty, since RowSpill receives the column kinds only
    // when it reads.
    explicit ValuesCursor(std::vector<std::vector<DbValue>> rows) : rows_(std::move(rows)) {}
    const std::vector<ColumnInfo>& Columns() override { return columns_; }
    // at_ starts at the largest size_t, so the first Next wraps it to 0 and returns whether any
    // row exists.
    bool Next() override { return ++at_ < rows_.size(); }
    void ReadRow(RowSink& sink) override {
        std::size_t put = 0;
        for (const DbValue& v : rows_[at_]) {
            // put counts the values already handed to the sink in the failing row. With FailAt(1,
            // 2), row index 1 throws after its first two values have reached the sink.
            if (failRow_ == at_ && put++ == failAfter_) throw Exception("value cannot be read");
            switch (v.type()) {
            case DbValue::Type::Null: sink.PutNull(); break;
            case DbValue::Type::Int: sink.PutInt(v.IntValue()); break;
            case DbValue::Type::Float: sink.PutFloat(v.FloatValue()); break;
            case DbValue::Type::Text: sink.PutText(v.TextValue()); break;
            // Bytes are held in the same string as text, so TextValue returns them.
            case DbValue::Type::Bytes: sink.PutBytes(v.TextValue()); break;
            case DbValue::Type::Object: sink.PutObject(v.ObjectPtr()); break;
            }
        }
    }
    void FailAt(std::size_t row, std::size_t after) {
        failRow_ = row;
        failAfter_ = after;
    }

private:
    std::vector<std::vector<DbValue>> rows_;
    std::vector<ColumnInfo> columns_;
    std::size_t at_ = static_cast<std::size_t>(-1);
    std::optional<std::size_t> failRow_;
    std::size_t failAfter_ = 0;
};

// Every byte value 0 to 255 once, including NUL and bytes that are not valid UTF-8.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// An object holding a named type, an integer attribute and an array with a null element. It is
// compared by content in SameValue.
DbValue AnObject() {
    auto o = std::make_shared<ObjectValue>("MDSYS.SDO_GEOMETRY");
    o->Set("SDO_GTYPE", DbValue::Int(2003));
    o->SetArray("SDO_ORDINATES", {1.5, std::nullopt, -2.25});
    return DbValue::Object(std::move(o));
}

// The value of column 1 of the row at `place`: one of every kind, in turn; every 97th row's
// value is larger than the spill's write buffer.
DbValue ValueAt(int64_t place) {
    // Fifteen kinds, including edge values: the int64 extremes, negative zero, infinity, the
    // smallest denormal double, empty text, text with an embedded NUL, non-ASCII text and empty
    // bytes.
    static const std::vector<DbValue> kinds = {
        DbValue(),
        DbValue::Int(0),
        DbValue::Int(std::numeric_limits<int64_t>::min()),
        DbValue::Int(std::numeric_limits<int64_t>::max()),
        DbValue::Int(-1),
        DbValue::Float(-0.0),
        DbValue::Float(1e308),
        DbValue::Float(-std::numeric_limits<double>::infinity()),
        DbValue::Float(5e-324),
        DbValue::Text(""),
        DbValue::Text(std::string("a\0b", 3)),
        DbValue::Text("Grundstück Nr. 7/3 – Flur 12"),
        DbValue::Bytes(""),
        DbValue::Bytes(AllBytes()),
        AnObject(),
    };
    // This test runs first, so multiples of 97 never take a kind from the table. Place 97, for
    // example, is 300 KiB of byte 97, and place 194 is 300 KiB of byte 194.
    if (place % 97 == 0) return DbValue::Bytes(std::string(300 * 1024, static_cast<char>(place % 251)));
    // Place 16, for example, takes kinds[16 % 15], which is Int(0).
    return kinds[static_cast<std::size_t>(place) % kinds.size()];
}

std::vector<DbValue> RowAt(int64_t place) {
    return {DbValue::Int(place), ValueAt(place), DbValue::Text("row " + std::to_string(place))};
}

// The kinds passed to Read for the three columns of RowAt. Unknown leaves the mixed column's
// values as they were written.
const std::vector<FieldKind> kKinds = {FieldKind::LargeInt, FieldKind::Unknown, FieldKind::Memo};

// Floats also compare sign bits, because -0.0 == 0.0 would otherwise pass a lost sign. Objects
// compare by what they point to.
bool SameValue(const DbValue& a, const DbValue& b) {
    if (a.type() == DbValue::Type::Object && b.type() == DbValue::Type::Object)
        return *a.ObjectPtr() == *b.ObjectPtr();
    if (a.type() == DbValue::Type::Float && b.type() == DbValue::Type::Float)
        return std::signbit(a.FloatValue()) == std::signbit(b.FloatValue()) && a == b;
    return a == b;
}

::testing::AssertionResult IsRowAt(const std::vector<DbValue>& row, int64_t place) {
    const std::vector<DbValue> want = RowAt(place);
    if (row.size() != want.size())
        return ::testing::AssertionFailure() << "place " << place << ": " << row.size() << " values";
    for (std::size_t c = 0; c < want.size(); ++c)
        if (!SameValue(row[c], want[c]))
            return ::testing::AssertionFailure() << "place " << place << ", column " << c << " differs";
    return ::testing::AssertionSuccess();
}

// Places are numbered from 1, matching Count and the places Read accepts.
std::vector<std::vector<DbValue>> Rows(int64_t count) {
    std::vector<std::vector<DbValue>> rows;
    for (int64_t place = 1; place <= count; ++place) rows.push_back(RowAt(place));
    return rows;
}

void AppendAll(RowSpill& spill, ValuesCursor& cursor) {
    while (cursor.Next()) spill.Append(cursor);
}

constexpr int64_t kRows = 1000;

TEST(RowSpill, GivesBackEveryValueByItsPlaceInAnyOrder) {
    RowSpill spill;
    ValuesCursor cursor(Rows(kRows));
    AppendAll(spill, cursor);
    ASSERT_EQ(spill.Count(), kRows);
    // The cases are built from kBlockRows so they cross block boundaries whatever the block size
    // is.
    const int64_t last = kRows, blocks = static_cast<int64_t>(RowSpill::kBlockRows);
    const struct {
        const char* name;
        std::vector<int64_t> places;
    } cases[] = {
        {"each in order",
         [] {
             std::vector<int64_t> all;
             for (int64_t p = 1; p <= kRows; ++p) all.push_back(p);
             return all;
         }()},
        {"backward across blocks", {blocks + 2, blocks + 1, blocks, blocks - 1, 2, 1}},
        {"scattered, some twice", {last, 1, 500, blocks * 3, 500, 97, last - 1, 97, 2 * blocks + 1}},
        {"the last block only", {last, last - 3}},
        {"one", {blocks * 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read returns one row per place, in the order given, repeats included.
        const std::vector<std::vector<DbValue>> rows = spill.Read(c.places, kKinds);
        ASSERT_EQ(rows.size(), c.places.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(IsRowAt(rows[i], c.places[i]));
    }
    // Places outside 1 to Count, including zero and negatives, give an empty row rather than an
    // error.
    const std::vector<std::vector<DbValue>> outside = spill.Read({0, last + 1, -5}, kKinds);
    for (const auto& row : outside) EXPECT_TRUE(row.empty()) << "a place not held gives no row";
}

TEST(RowSpill, RowsAppendedAfterAReadFollowOn) {
    RowSpill spill;
    ValuesCursor cursor(Rows(300));
    for (int64_t place = 1; place <= 300; ++place) {
        ASSERT_TRUE(cursor.Next());
        spill.Append(cursor);
        // Every 37th place reads the newest row and the one before it while appending continues.
        if (place % 37 == 0) { // the block being written is read while it grows
            const auto rows = spill.Read({place, place - 1}, kKinds);
            EXPECT_TRUE(IsRowAt(rows[0], place));
            EXPECT_TRUE(IsRowAt(rows[1], place - 1));
        }
    }
    const auto rows = spill.Read({300, 64, 65, 128}, kKinds);
    EXPECT_TRUE(IsRowAt(rows[0], 300));
    EXPECT_TRUE(IsRowAt(rows[1], 64));
    EXPECT_TRUE(IsRowAt(rows[2], 65));
    EXPECT_TRUE(IsRowAt(rows[3], 128));
}

TEST(RowSpill, ValuesComeBackInTheirColumnsKinds) {
    RowSpill spill;
    ValuesCursor cursor(
        {{DbValue::Text("2024-02-29"), DbValue::Text("2024-02-29"), DbValue::Text("no date")}});
    AppendAll(spill, cursor);
    // The same text read with three kinds: Date turns it into the Float that NormaliseForKind
    // gives, String keeps it, and DateTime keeps text that is not a date.
    const auto row = spill.Read({1}, {FieldKind::Date, FieldKind::String, FieldKind::DateTime})[0];
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], NormaliseForKind(DbValue::Text("2024-02-29"), FieldKind::Date));
    EXPECT_EQ(row[0].type(), DbValue::Type::Float) << "a date as its field reads it";
    EXPECT_EQ(row[1], DbValue::Text("2024-02-29"));
    EXPECT_EQ(row[2], DbValue::Text("no date"));
    // Asking with one kind for a row of three values gives an empty row.
    EXPECT_TRUE(spill.Read({1}, {FieldKind::Date})[0].empty()) << "a row of other columns is no row";
}

TEST(RowSpill, ARowTheCursorCouldNotHandOverLeavesNothingBehind) {
    RowSpill spill;
    ValuesCursor cursor(Rows(3));
    // Row index 1, at place 2, fails after two of its three values. The spill must drop those two,
    // so row 3 becomes place 2.
    cursor.FailAt(1, 2);
    ASSERT_TRUE(cursor.Next());
    spill.Append(cursor);
    ASSERT_TRUE(cursor.Next());
    EXPECT_THROW(spill.Append(cursor), Exception);
    ASSERT_TRUE(cursor.Next());
    spill.Append(cursor);
    ASSERT_EQ(spill.Count(), 2);
    const auto rows = spill.Read({1, 2}, kKinds);
    EXPECT_TRUE(IsRowAt(rows[0], 1));
    EXPECT_TRUE(IsRowAt(rows[1], 3)) << "the next row takes the place";
}

TEST(RowSpill, MemoryStaysBoundedHoweverManyRowsItHolds) {
    // 512 KiB, well under the more than 6 MB of row data held below.
    constexpr std::size_t kMemoryBound = 512 * 1024;
    RowSpill spill;
    const auto plainRows = [](int64_t from, int64_t count) {
        std::vector<std::vector<DbValue>> rows;
        for (int64_t p = from; p < from + count; ++p)
            rows.push_back({DbValue::Int(p), DbValue::Text(std::string(100, 'x')),
                            DbValue::Float(static_cast<double>(p) / 4.0)});
        return rows;
    };
    const std::vector<FieldKind> kinds = {FieldKind::LargeInt, FieldKind::Memo, FieldKind::Float};
    const auto readAround = [&] {
        const int64_t n = spill.Count();
        // Reads the first, middle and last place each time, so the memory measured includes
        // reading.
        for (const int64_t p : {int64_t{1}, n / 2, n})
            EXPECT_EQ(spill.Read({p}, kinds)[0][0], DbValue::Int(p));
    };
    ValuesCursor first(plainRows(1, 2000));
    AppendAll(spill, first);
    readAround();
    // Memory after 2,000 rows. After 62,000 rows it may be at most twice this, so it does not grow
    // with the number of rows.
    const std::size_t small = spill.MemoryBytes();
    ValuesCursor more(plainRows(2001, 60000));
    AppendAll(spill, more);
    readAround();
    EXPECT_LE(spill.MemoryBytes(), kMemoryBound) << "62,000 rows held, over 6 MB";
    EXPECT_LE(spill.MemoryBytes(), 2 * small);
    // A row larger than the buffers takes memory only while it is written or read.
    ValuesCursor large({{DbValue::Int(62001), DbValue::Text(std::string(8 << 20, 'y')), DbValue::Float(0)}});
    AppendAll(spill, large);
    EXPECT_EQ(spill.Read({62001}, kinds)[0][1].TextValue().size(), std::size_t{8} << 20);
    readAround();
    EXPECT_LE(spill.MemoryBytes(), kMemoryBound);
}

TEST(RowSpill, ItsFilesHaveNoNameAndAFolderThatTakesNoFileFailsIt) {
    TempFolder dir;
    const std::string folder = dir.File("spill");
    std::filesystem::create_directory(folder);
    {
        // While the setting is in scope, temporary files go to this folder. The folder staying
        // empty with 200 rows held shows the spill file has no directory entry.
        TempDirSetting tmp(folder);
        RowSpill spill;
        ValuesCursor cursor(Rows(200));
        AppendAll(spill, cursor);
        EXPECT_TRUE(IsRowAt(spill.Read({150}, kKinds)[0], 150));
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing another program could open";
    }
    TempDirSetting missing(dir.File("no such folder"));
    // With the temporary folder missing, constructing a RowSpill already throws ESpillFailed,
    // before any row is appended.
    EXPECT_THROW({ RowSpill spill; }, ESpillFailed);
}

} // namespace

} // namespace qz::dac
