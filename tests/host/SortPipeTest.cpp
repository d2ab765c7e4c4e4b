// The sort pipe over a data server's recordset: the order of its output (mixed kinds, nulls,
// descending, several keys, ties kept in input order), bookmarks that stay the input's, and
// edits and new rows passed on to the input.
#include <gtest/gtest.h>

#include "host/connections/SortPipe.h"
#include "platform/ole/objects/DispatchCall.h"
#include "tests/host/KatasterPipeTest.h"

#include <ostream>

namespace qz::host {
namespace {

using ole::ComPtr;
using ole::Variant;

struct Key {
    const char* field;
    bool ascending;
};

struct SortCase {
    const char* name;
    std::vector<Key> keys;
    std::vector<std::pair<Variant, Variant>> rows; // (A, B); ID is the row's number from 1
    std::vector<int> expectedIds;
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class SortPipeTest : public KatasterPipeTest {
protected:
    // A table SORTE(ID, A, B) in the fake store, its rows in the order given.
    void MakeTable(const std::vector<std::pair<Variant, Variant>>& rows) {
        test::FakeTable t{"SORTE", {{"ID", 4}, {"A"}, {"B"}}, {}, {}};
        int id = 0;
        for (const auto& [a, b] : rows) t.rows.push_back({Variant::FromI4(++id), a, b});
        test::FakeStoreAt("kataster")->tables.push_back(std::move(t));
    }

    ComPtr<gdo::GRecordset> Table() { return TableOutput("SORTE"); }

    // The input sorted as a command sorts it: keys made through the service, appended to a
    // key list, the list given to the pipe.
    ComPtr<gdo::GRecordset> Sorted(gdo::GRecordset* input, const std::vector<Key>& keys) {
        auto pipe = Service("GeoMedia.SortPipe").As<gmapi::SortPipe>();
        auto list = Service("GeoMedia.SortKeys").As<gmapi::SortKeys>();
        for (const Key& k : keys) {
            auto key = Service("GeoMedia.SortKey").As<gmapi::SortKey>();
            EXPECT_EQ(key->put_FieldName(ole::Bstr(k.field).get()), S_OK);
            EXPECT_EQ(key->put_Ascending(k.ascending ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
            EXPECT_EQ(list->raw_Append(key.get()), S_OK);
        }
        EXPECT_EQ(pipe->putref_SortKeys(list.get()), S_OK);
        EXPECT_EQ(pipe->putref_InputRecordset(input), S_OK);
        ComPtr<gdo::GRecordset> out;
        EXPECT_EQ(pipe->get_OutputRecordset(out.out()), S_OK);
        return out;
    }

    static std::vector<int> Ids(gdo::GRecordset& rs) {
        std::vector<int> ids;
        ole::OleCheck(rs.raw_MoveFirst());
        VARIANT_BOOL eof = VARIANT_FALSE;
        for (ole::OleCheck(rs.get_EOF(&eof)); !eof; ole::OleCheck(rs.get_EOF(&eof))) {
            ids.push_back(Value(rs, "ID").lVal);
            ole::OleCheck(rs.raw_MoveNext());
        }
        return ids;
    }
};

class SortOrderTest : public SortPipeTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortOrderTest, OutputFollowsTheKeys) {
    MakeTable(GetParam().rows);
    ComPtr<gdo::GRecordset> input = Table();
    ComPtr<gdo::GRecordset> sorted = Sorted(input.get(), GetParam().keys);
    EXPECT_EQ(Ids(*sorted), GetParam().expectedIds);
    LONG count = -1;
    ASSERT_EQ(sorted->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, static_cast<LONG>(GetParam().expectedIds.size()));
}

const Variant N = Variant::Null();
Variant I(LONG n) {
    return Variant::FromI4(n);
}
Variant D(double d) {
    return Variant::FromR8(d);
}
Variant S(const char* s) {
    return Variant::FromString(s);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SortOrderTest,
    ::testing::Values(
        SortCase{"NumbersByValueNotByText",
                 {{"A", true}},
                 {{I(10), N}, {I(9), N}, {D(9.5), N}, {I(100), N}},
                 {2, 3, 1, 4}},
        SortCase{"NullsFirst", {{"A", true}}, {{I(2), N}, {N, N}, {I(1), N}}, {2, 3, 1}},
        SortCase{"NumbersBeforeTexts", {{"A", true}}, {{S("1"), N}, {I(2), N}, {S("a"), N}}, {2, 1, 3}},
        SortCase{"TextsByCodePointCaseSensitive",
                 {{"A", true}},
                 {{S("b"), N}, {S("B"), N}, {S("a"), N}, {S("Ä"), N}},
                 {2, 3, 1, 4}},
        SortCase{"Descending", {{"A", false}}, {{I(1), N}, {N, N}, {I(3), N}}, {3, 1, 2}},
        SortCase{"SecondKeyBreaksTies",
                 {{"A", true}, {"B", false}},
                 {{I(1), I(1)}, {I(0), I(5)}, {I(1), I(2)}},
                 {2, 3, 1}},
        SortCase{
            "TiesKeepInputOrder", {{"A", true}}, {{I(2), N}, {I(1), N}, {I(2), N}, {I(1), N}}, {2, 4, 1, 3}},
        SortCase{"NoKeysKeepInputOrder", {}, {{I(3), N}, {I(1), N}}, {1, 2}},
        SortCase{"Empty", {{"A", true}}, {}, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SortPipeTest, BookmarksAreTheInputsAndEditsReachIt) {
    MakeTable({{I(3), S("c")}, {I(1), S("a")}, {I(2), S("b")}});
    ComPtr<gdo::GRecordset> input = Table();
    ComPtr<gdo::GRecordset> sorted = Sorted(input.get(), {{"A", true}});
    // The second sorted row is ID 3 (A = 2); its bookmark finds it in the input.
    ASSERT_EQ(sorted->raw_MoveFirst(), S_OK);
    ASSERT_EQ(sorted->raw_MoveNext(), S_OK);
    Variant bookmark;
    ASSERT_EQ(sorted->get_Bookmark(&bookmark), S_OK);
    ASSERT_EQ(input->put_Bookmark(bookmark), S_OK);
    EXPECT_EQ(Value(*input, "ID").lVal, 3);

    // Moving elsewhere and back by bookmark.
    ASSERT_EQ(sorted->raw_MoveLast(), S_OK);
    ASSERT_EQ(sorted->put_Bookmark(bookmark), S_OK);
    EXPECT_EQ(Value(*sorted, "ID").lVal, 3);

    // An edit through the output changes the input's row.
    ASSERT_EQ(sorted->raw_Edit(), S_OK);
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(sorted->get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> b;
    ASSERT_EQ(fields->get_Item(Variant::FromString("b"), b.out()), S_OK); // letter case ignored
    ASSERT_EQ(b->put_Value(S("neu")), S_OK);
    ASSERT_EQ(sorted->raw_Update(), S_OK);
    EXPECT_EQ(VariantText(test::FakeStoreAt("kataster")->Table("SORTE")->rows[2][2]), "neu");
    Variant last;
    ASSERT_EQ(sorted->get_LastModified(&last), S_OK);
    std::string lastBytes, bookmarkBytes;
    ASSERT_TRUE(ole::VariantToBytes(last, lastBytes) && ole::VariantToBytes(bookmark, bookmarkBytes));
    EXPECT_EQ(lastBytes, bookmarkBytes);

    // A new row goes to the input; the output stands on it through LastModified.
    ASSERT_EQ(sorted->raw_AddNew(), S_OK);
    ASSERT_EQ(fields->get_Item(Variant::FromString("ID"), b.out()), S_OK);
    ASSERT_EQ(b->put_Value(I(4)), S_OK);
    ASSERT_EQ(sorted->raw_Update(), S_OK);
    ASSERT_EQ(sorted->get_LastModified(&last), S_OK);
    ASSERT_EQ(sorted->put_Bookmark(last), S_OK);
    EXPECT_EQ(Value(*sorted, "ID").lVal, 4);
    EXPECT_EQ(test::FakeStoreAt("kataster")->Table("SORTE")->rows.size(), 4u);
}

TEST_F(SortPipeTest, OutputAnswersItsKindAndRefusesUnknownKeys) {
    MakeTable({{I(1), N}});
    ComPtr<gdo::GRecordset> input = Table();
    ComPtr<gdo::GRecordset> sorted = Sorted(input.get(), {{"A", true}});
    ComPtr<IDispatch> pipe;
    ASSERT_EQ(sorted->raw_GetExtension(ole::Bstr("SortPipe").get(), pipe.out()), S_OK);
    ComPtr<gdo::GRecordset> back;
    ASSERT_EQ(pipe.As<gmapi::SortPipe>()->get_InputRecordset(back.out()), S_OK);
    EXPECT_EQ(back.get(), input.get());

    ComPtr<gdo::GRecordset> wrong = Sorted(input.get(), {{"NICHTDA", true}});
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_NE(wrong->get_EOF(&eof), S_OK);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_NE(error.description.find("NICHTDA"), std::string::npos);
}

} // namespace
} // namespace qz::host
