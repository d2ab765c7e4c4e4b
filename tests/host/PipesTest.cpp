// Pipes over a connection's data: the originating pipe's output over the data server's
// recordset, every other kind over its input, each output answering its kind and its query,
// and filters evaluated on the host, never sent to the data server.
#include <gtest/gtest.h>

#include "host/connections/Pipes.h"
#include "platform/ole/objects/DispatchCall.h"
#include "tests/host/KatasterPipeTest.h"

#include <ostream>

namespace qz::host {
namespace {

using ole::ComPtr;
using ole::Variant;

// Test fixture for the pipe tests; each test builds its own pipes over the fake data server
// registered as "kataster".
class PipesTest : public KatasterPipeTest {
protected:
    // Returns the originating pipe's output over table PARZELLE; a filter text is handed to
    // TableOutput, and the first test shows that without one the output holds rows 1, 2 and 3.
    ComPtr<gdo::GRecordset> Parcels(const std::string& filter = {}) {
        return TableOutput("PARZELLE", filter);
    }

    // The values of one field, row by row.
    static std::vector<std::string> Column(gdo::GRecordset& rs, const char* field) {
        std::vector<std::string> values;
        // Rewinds first, so a cursor left mid-table by an earlier read or bookmark does not
        // shorten the list; on return the recordset stands at EOF.
        ole::OleCheck(rs.raw_MoveFirst());
        VARIANT_BOOL eof = VARIANT_FALSE;
        // EOF is read before the first row, so an empty recordset yields an empty vector, and EOF
        // is read again after each MoveNext.
        for (ole::OleCheck(rs.get_EOF(&eof)); !eof; ole::OleCheck(rs.get_EOF(&eof))) {
            values.push_back(VariantText(Value(rs, field)));
            ole::OleCheck(rs.raw_MoveNext());
        }
        return values;
    }

    // The fake data server; its log holds one entry per request the pipes send, which the tests
    // count and inspect.
    std::shared_ptr<test::FakeStore> Store() { return test::FakeStoreAt("kataster"); }
};

using Values = std::vector<std::string>;

// One unfiltered read must reach the store exactly once, and the output must lead back to its pipe
// and its connection.
TEST_F(PipesTest, OriginatingPipeShowsTheDataServersRowsAndAnswersItsKindAndQuery) {
    ComPtr<gdo::GRecordset> rs = Parcels();
    EXPECT_EQ(Column(*rs, "ID"), (Values{"1", "2", "3"}));
    // The data server was asked for the table by name, nothing else.
    ASSERT_EQ(Store()->log.size(), 1u);
    EXPECT_EQ(Store()->log[0].text, "PARZELLE");

    ComPtr<IDispatch> pipe;
    // GetExtension, given a kind name, returns the pipe that produced this output.
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("OriginatingPipe").get(), pipe.out()), S_OK);
    ASSERT_TRUE(pipe.As<gmapi::OriginatingPipe>());
    ComPtr<IDispatch> connection;
    ASSERT_EQ(pipe.As<gmapi::OriginatingPipe>()->get_Connection(connection.out()), S_OK);
    EXPECT_EQ(VariantText(ole::GetProperty(connection.get(), "ConnectionName")), "Kataster");

    // The "Name" extension is the output's query; its name is kept by the output.
    ComPtr<IDispatch> query;
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
    ole::PutProperty(query.get(), "Name", Variant::FromString("Kataster\tPARZELLE"));
    // Releasing the extension object before asking again shows the name is held by the output, not
    // only by that one object.
    query.Reset();
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
    EXPECT_EQ(VariantText(ole::GetProperty(query.get(), "Name")), "Kataster\tPARZELLE");
    // An originating output refuses the extension of any other kind.
    EXPECT_NE(rs->raw_GetExtension(ole::Bstr("AttributeFilterPipe").get(), pipe.out()), S_OK);
}

TEST_F(PipesTest, AChainOfEveryKindIsWalkedBackToTheOriginatingPipe) {
    // originating -> attribute filter -> each pass-through kind -> equijoin -> union
    ComPtr<gdo::GRecordset> current = Parcels();
    // Pairs each kind name with the output its pipe made; entry 0 is the originating output, which
    // has no input to check.
    std::vector<std::pair<std::string, ComPtr<gdo::GRecordset>>> chain{{"OriginatingPipe", current}};

    auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
    ASSERT_EQ(filter->putref_InputRecordset(current.get()), S_OK);
    // Only rows 1 and 2 have KG '01001', which is why the end of the chain expects exactly those
    // two IDs.
    ASSERT_EQ(filter->put_Filter(ole::Bstr("KG = '01001'").get()), S_OK);
    ASSERT_EQ(filter->get_OutputRecordset(current.out()), S_OK);
    chain.emplace_back("AttributeFilterPipe", current);

    // Each pass-through kind is wired only through late-bound property calls, and its output
    // becomes the next pipe's input.
    for (std::string_view kind : gmapi::kPassThroughPipes) {
        ComPtr<IDispatch> pipe = Service("GeoMedia." + std::string(kind));
        ole::PutProperty(pipe.get(), "InputRecordset", Variant::FromDispatch(current.get()));
        // OutputRecordset arrives as a VARIANT; its dispatch pointer is queried for GRecordset,
        // and a null result is reported with the kind's name.
        current = ole::ComPtr<IDispatch>(ole::GetProperty(pipe.get(), "OutputRecordset").pdispVal)
                      .As<gdo::GRecordset>();
        ASSERT_TRUE(current) << kind;
        chain.emplace_back(std::string(kind), current);
    }
    auto join = Service("GeoMedia.EquijoinPipe").As<gmapi::EquijoinPipe>();
    // The equijoin is given only its left side, yet the filtered rows still reach its output.
    ASSERT_EQ(join->putref_LeftRecordSet(current.get()), S_OK);
    ASSERT_EQ(join->get_OutputRecordset(current.out()), S_OK);
    chain.emplace_back("EquijoinPipe", current);

    // The rows the filter let through reach the end of the chain.
    EXPECT_EQ(Column(*current, "ID"), (Values{"1", "2"}));

    // Walking back: each output answers its own kind with the pipe that made it, whose input
    // is the output before it; and it answers no other kind.
    for (std::size_t i = chain.size() - 1; i > 0; --i) {
        // Walks from the last output down to index 1; each step compares against entry i - 1.
        const auto& [kind, output] = chain[i];
        ComPtr<IDispatch> pipe;
        ASSERT_EQ(output->raw_GetExtension(ole::Bstr(kind).get(), pipe.out()), S_OK) << kind;
        // The equijoin names its input LeftRecordSet, while every other kind uses InputRecordset.
        const char* input = kind == "EquijoinPipe" ? "LeftRecordSet" : "InputRecordset";
        Variant in = ole::GetProperty(pipe.get(), input);
        // The input the pipe reports must be the very object the previous step produced.
        EXPECT_TRUE(ole::SameObject(in.pdispVal, chain[i - 1].second.get())) << kind;
        ComPtr<IDispatch> other;
        // Asking for the previous output's kind fails, so an output never answers for the pipes
        // upstream of it.
        EXPECT_NE(output->raw_GetExtension(ole::Bstr(chain[i - 1].first).get(), other.out()), S_OK) << kind;
    }
}

TEST_F(PipesTest, UnionShowsTheRowsOfEachInputInTurn) {
    // Each call builds a fresh originating output, so the two union inputs share no cursor.
    auto Filtered = [&](const char* text) {
        auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
        EXPECT_EQ(filter->putref_InputRecordset(Parcels().get()), S_OK);
        EXPECT_EQ(filter->put_Filter(ole::Bstr(text).get()), S_OK);
        ComPtr<gdo::GRecordset> out;
        EXPECT_EQ(filter->get_OutputRecordset(out.out()), S_OK);
        return out;
    };
    auto unionPipe = Service("GeoMedia.UnionPipe").As<gmapi::UnionPipe>();
    ComPtr<IDispatch> inputs;
    ASSERT_EQ(unionPipe->get_InputRecordsets(inputs.out()), S_OK);
    // Append order sets row order: the first input contributes ID 3, the second contributes IDs 1
    // and 2.
    ole::CallMethod(inputs.get(), "Append", {Variant::FromDispatch(Filtered("ID in(3)").get())});
    ole::CallMethod(inputs.get(), "Append", {Variant::FromDispatch(Filtered("ID in(1,2)").get())});
    ComPtr<gdo::GRecordset> rs;
    ASSERT_EQ(unionPipe->get_OutputRecordset(rs.out()), S_OK);
    EXPECT_EQ(Column(*rs, "ID"), (Values{"3", "1", "2"}));
    // INTERN follows the IDs, with 1 to a, 2 to b and 3 to c, so this confirms the fields switch
    // inputs along with the rows.
    EXPECT_EQ(Column(*rs, "INTERN"), (Values{"c", "a", "b"}));

    // A bookmark taken on a row of the second input brings that row back.
    ole::OleCheck(rs->raw_MoveFirst());
    // The second union row is ID 1, the first row of the second input.
    ole::OleCheck(rs->raw_MoveNext());
    Variant bookmark;
    ole::OleCheck(rs->get_Bookmark(&bookmark));
    // Moving to the last row and then back by bookmark checks that the bookmark itself records
    // which input its row came from.
    ole::OleCheck(rs->raw_MoveLast());
    ole::OleCheck(rs->put_Bookmark(bookmark));
    // Column rewinds and runs to EOF, so the bookmark is applied a second time before the field is
    // read.
    EXPECT_EQ(Column(*rs, "ID").size(), 3u);
    ole::OleCheck(rs->put_Bookmark(bookmark));
    ComPtr<gdo::GFields> fields;
    ole::OleCheck(rs->get_GFields(fields.out()));
    ComPtr<gdo::GField> id;
    ole::OleCheck(fields->get_Item(Variant::FromString("ID"), id.out()));
    Variant v;
    ole::OleCheck(id->get_Value(&v));
    EXPECT_EQ(VariantText(v), "1");
}

TEST_F(PipesTest, OutputsOverOneInputKeepTheirOwnRows) {
    ComPtr<gdo::GRecordset> parcels = Parcels();
    // Both filters share the one `parcels` output as their input.
    auto Over = [&](const char* text) {
        auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
        EXPECT_EQ(filter->putref_InputRecordset(parcels.get()), S_OK);
        EXPECT_EQ(filter->put_Filter(ole::Bstr(text).get()), S_OK);
        ComPtr<gdo::GRecordset> out;
        EXPECT_EQ(filter->get_OutputRecordset(out.out()), S_OK);
        return out;
    };
    // `first` sees row ID 1 (INTERN a) and `third` sees row ID 3 (INTERN c).
    ComPtr<gdo::GRecordset> first = Over("ID = 1"), third = Over("ID = 3");
    ComPtr<gdo::GFields> firstFields, thirdFields;
    ole::OleCheck(first->get_GFields(firstFields.out()));
    ole::OleCheck(third->get_GFields(thirdFields.out()));
    ComPtr<gdo::GField> a, b;
    ole::OleCheck(firstFields->get_Item(Variant::FromString("INTERN"), a.out()));
    ole::OleCheck(thirdFields->get_Item(Variant::FromString("INTERN"), b.out()));
    // Reading one output moves the shared input; the other still reads its own row.
    Variant va, vb, va2;
    ole::OleCheck(a->get_Value(&va));
    ole::OleCheck(b->get_Value(&vb));
    // Reading `a` again after `b` must still give "a", so each output's current row belongs to
    // that output, not to the shared input.
    ole::OleCheck(a->get_Value(&va2));
    EXPECT_EQ(VariantText(va), "a");
    EXPECT_EQ(VariantText(vb), "c");
    EXPECT_EQ(VariantText(va2), "a");
}

// One case: a test name, a filter text that put_Filter must refuse, and a fragment the error
// description must contain.
struct HostileFilter {
    const char* name;
    std::string text;
    const char* error; // a part of the error text
};

// Lets gtest print a case by its name alone, so failure output does not show texts such as 300
// parentheses.
void PrintTo(const HostileFilter& f, std::ostream* os) {
    *os << f.name;
}

class HostileFilterTest : public PipesTest, public ::testing::WithParamInterface<HostileFilter> {};

TEST_P(HostileFilterTest, IsRefusedClearlyAndChangesNothing) {
    ComPtr<gdo::GRecordset> parcels = Parcels();
    auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
    ASSERT_EQ(filter->putref_InputRecordset(parcels.get()), S_OK);
    // A valid filter comes first so the test can show the refused one leaves it in place; KG
    // '01002' keeps only row 3.
    ASSERT_EQ(filter->put_Filter(ole::Bstr("KG = '01002'").get()), S_OK);
    // Counted after the valid filter, so any request caused by the refused text would raise the
    // count.
    const std::size_t requests = Store()->log.size();

    // Clears the thread's error info, so TakeErrorText can only find what the failing put_Filter
    // set.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(filter->put_Filter(ole::Bstr(GetParam().text).get()), E_FAIL);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_NE(error.description.find(GetParam().error), std::string::npos) << error.description;

    ole::Bstr kept;
    ASSERT_EQ(filter->get_Filter(kept.out()), S_OK);
    EXPECT_EQ(kept.utf8(), "KG = '01002'");
    ComPtr<gdo::GRecordset> out;
    ASSERT_EQ(filter->get_OutputRecordset(out.out()), S_OK);
    // The output still applies the earlier filter, so the refusal changed neither the text nor the
    // rows.
    EXPECT_EQ(Column(*out, "ID"), (Values{"3"}));
    // Nothing of the text reached the data server.
    EXPECT_EQ(Store()->log.size(), requests);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileFilterTest,
    ::testing::Values(HostileFilter{"StatementAfterIt", "KG = '1'; DELETE FROM PARZELLE", "position"},
                      HostileFilter{"CommentedTail", "KG = '1' OR 1 = 1 --", "position"},
                      HostileFilter{"OpenQuote", "KG = '01001", "position"},
                      HostileFilter{"UnknownField", "PASSWORT = 'x'", "PASSWORT"},
                      HostileFilter{"SubSelect", "ID IN (SELECT ID FROM PARZELLE)", "position"},
                      HostileFilter{"DeepNesting", std::string(300, '(') + "ID = 1", "deeper"}),
    [](const auto& p) { return std::string(p.param.name); });

// A filter with no input hands out its output, which then becomes its own input; reading it fails
// with E_FAIL rather than succeeding.
TEST_F(PipesTest, AnOutputThatIsItsOwnInputIsRefusedWhenRead) {
    auto filter = Service("GeoMedia.AttributeFilterPipe").As<gmapi::AttributeFilterPipe>();
    ComPtr<gdo::GRecordset> out;
    ASSERT_EQ(filter->get_OutputRecordset(out.out()), S_OK);
    ASSERT_EQ(filter->putref_InputRecordset(out.get()), S_OK);
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_EQ(out->get_EOF(&eof), E_FAIL);
    ComPtr<gdo::GFields> fields;
    // Getting the field collection still succeeds; only counting the fields, which needs the
    // input, fails.
    ASSERT_EQ(out->get_GFields(fields.out()), S_OK);
    LONG n = 0;
    EXPECT_EQ(fields->get_Count(&n), E_FAIL);
    ASSERT_EQ(filter->putref_InputRecordset(nullptr), S_OK); // lets the pair go
}

TEST_F(PipesTest, AFieldTheTableLacksFailsTheOriginatingPipesFirstRead) {
    // The unknown field NICHTDA is not refused when the output is made; the first read fails and
    // names the field.
    ComPtr<gdo::GRecordset> rs = Parcels("NICHTDA = 1");
    VARIANT_BOOL eof = VARIANT_FALSE;
    EXPECT_NE(rs->get_EOF(&eof), S_OK);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_NE(error.description.find("NICHTDA"), std::string::npos) << error.description;
}

TEST_F(PipesTest, NewRowsThroughTheOriginatingPipeReachTheDataServer) {
    ComPtr<gdo::GRecordset> rs = Parcels();
    ASSERT_EQ(rs->raw_AddNew(), S_OK);
    ComPtr<gdo::GFields> fields;
    ASSERT_EQ(rs->get_GFields(fields.out()), S_OK);
    ComPtr<gdo::GField> id;
    ASSERT_EQ(fields->get_Item(Variant::FromString("ID"), id.out()), S_OK);
    // Only ID is set on the new row before Update.
    ASSERT_EQ(id->put_Value(Variant::FromI4(4)), S_OK);
    ASSERT_EQ(rs->raw_Update(), S_OK);
    // The fake store's table grows to four rows, so Update wrote through to the data server.
    EXPECT_EQ(Store()->Table("PARZELLE")->rows.size(), 4u);
    EXPECT_EQ(Column(*rs, "ID"), (Values{"1", "2", "3", "4"}));
    Variant last;
    // LastModified gives a bookmark for the new row; the cursor stands at EOF after Column, so it
    // must be moved back before reading.
    ASSERT_EQ(rs->get_LastModified(&last), S_OK);
    ASSERT_EQ(rs->put_Bookmark(last), S_OK);
    Variant v;
    ASSERT_EQ(id->get_Value(&v), S_OK);
    EXPECT_EQ(VariantText(v), "4");
}

} // namespace
} // namespace qz::host
