// The spatial-query pipe over a connection whose data server evaluates native queries, the
// properties a query keeps, and the host's filter dialog.
#include <gtest/gtest.h>

#include "host/connections/SpatialQueryPipe.h"
#include "host/dialogs/FilterDialog.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/host/HostFixture.h"
#include "tests/host/NativeQueryDatabase.h"

namespace qz::host {
namespace {

using ole::ComPtr;
using ole::Variant;

// Each test starts from a host whose "Kataster" connection opens the native-query data server, so
// every pipe built on it leaves its request in test::NativeQueryLog, which the tests read.
class SpatialQueryPipeTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Registered before Connect, which opens the connection by test::kNativeQueryProgID.
        test::RegisterNativeQueryDatabase();
        kataster = Connect("Kataster", test::kNativeQueryProgID, "kataster");
    }

    // Made through COM directly, not through a host service. A failed creation is reported by the
    // EXPECT and leaves the pipe null, so callers go on and fail at their own checks.
    ComPtr<gmapi::SpatialQueryConnectionPipe> NewPipe() {
        ComPtr<gmapi::SpatialQueryConnectionPipe> pipe;
        EXPECT_EQ(CoCreateInstance(gmapi::CLSID_SpatialQueryConnectionPipe, nullptr, CLSCTX_INPROC_SERVER,
                                   ole::IidOf<gmapi::SpatialQueryConnectionPipe>(), pipe.outVoid()),
                  S_OK);
        return pipe;
    }

    // A pipe set up as the query page sets up a new query.
    ComPtr<gmapi::SpatialQueryConnectionPipe> ParcelsTouchingBorders(gmapi::DGMConnection* connection) {
        auto pipe = NewPipe();
        EXPECT_EQ(pipe->putref_InputConnection(connection), S_OK);
        EXPECT_EQ(pipe->put_TableName(ole::Bstr("PARZELLE").get()), S_OK);
        EXPECT_EQ(pipe->put_Filter(ole::Bstr("KG = '01001'").get()), S_OK);
        // A number rather than a name: 0 stands for the primary geometry field and shows as
        // "missing" in the first test's log.
        EXPECT_EQ(pipe->put_GeometryFieldName(Variant::FromI4(0)), S_OK);
        EXPECT_EQ(pipe->put_CriteriaTableName(ole::Bstr("GRENZE").get()), S_OK);
        // An empty string is logged as "missing", the same as a setting never given.
        EXPECT_EQ(pipe->put_CriteriaFilter(ole::Bstr("").get()), S_OK);
        EXPECT_EQ(pipe->put_CriteriaGeometryFieldName(Variant::FromString("GEOMETRY")), S_OK);
        // The failure cases replace this text after the pipe is built; "refuse" makes the
        // native-query server turn the operator down.
        EXPECT_EQ(pipe->put_SpatialOperator(ole::Bstr("STTouches|= 'TRUE'").get()), S_OK);
        // An empty Variant, logged as "empty" and so told apart from the "missing" text settings.
        EXPECT_EQ(pipe->put_Distance(Variant()), S_OK);
        return pipe;
    }

    // Opened in SetUp and shared by the tests; the failure cases open another connection of their
    // own.
    ComPtr<TGMConnection> kataster;
};

TEST_F(SpatialQueryPipeTest, OutputOpensTheDataServersNativeQueryWithTheSettingsAsGiven) {
    auto pipe = ParcelsTouchingBorders(kataster.get());
    ComPtr<gdo::GRecordset> rs;
    ASSERT_EQ(pipe->get_OutputRecordset(rs.out()), S_OK);
    // Names, filters, geometry fields (0: the primary one, left out), operator and distance.
    ASSERT_EQ(test::NativeQueryLog().size(), 1u);
    // Twelve fields joined by " | ": the table's name, filter, geometry field, operator and
    // distance, then the criteria table's name, filter and geometry field, then four settings not
    // set here.
    EXPECT_EQ(test::NativeQueryLog()[0],
              "PARZELLE | 'KG = '01001'' | missing | 'STTouches|= 'TRUE'' | empty | "
              "GRENZE | missing | 'GEOMETRY' | missing | missing | missing | missing");
    LONG count = 0;
    ASSERT_EQ(rs->get_RecordCount(&count), S_OK);
    // Three is the number of rows the native-query database answers for this request.
    EXPECT_EQ(count, 3);

    // The output answers its kind with the pipe, and "Name" with its query.
    ComPtr<IDispatch> back;
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("SpatialQueryConnectionPipe").get(), back.out()), S_OK);
    // Compared by identity, because the extension comes back as an IDispatch pointer that need not
    // equal the pipe's own interface pointer.
    EXPECT_TRUE(ole::SameObject(back.get(), pipe.get()));
    ComPtr<IDispatch> query;
    // Only the success of the call is checked here; the query object's property set is covered by
    // QueryPropertiesLiveWithTheOutput.
    EXPECT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);

    // A changed setting is asked again at the next request; the same output stays.
    ASSERT_EQ(pipe->put_SpatialOperator(ole::Bstr("STWithin|= 'TRUE'").get()), S_OK);
    ComPtr<gdo::GRecordset> again;
    ASSERT_EQ(pipe->get_OutputRecordset(again.out()), S_OK);
    // The pipe refreshes the recordset it already handed out instead of making a new one, so
    // holders of rs see the new result.
    EXPECT_TRUE(ole::SameObject(again.get(), rs.get()));
    // A second log entry proves the changed operator caused a new request to the server.
    ASSERT_EQ(test::NativeQueryLog().size(), 2u);
    EXPECT_NE(test::NativeQueryLog()[1].find("'STWithin|= 'TRUE''"), std::string::npos);
    // Unchanged settings are not asked again.
    ASSERT_EQ(pipe->get_OutputRecordset(again.out()), S_OK);
    // Still two entries: with nothing changed since the last request, the server is not asked
    // again.
    EXPECT_EQ(test::NativeQueryLog().size(), 2u);
}

TEST_F(SpatialQueryPipeTest, SettingsReadBackAsTheyWereSet) {
    auto pipe = ParcelsTouchingBorders(kataster.get());
    // A coordinate-systems manager serves only as some IDispatch object to store; the pipe must
    // give back that same object.
    const ComPtr<IDispatch> typeSource = ole::MakeComObject<TCoordSystemsMgr>();
    Variant cssType;
    // Built by hand as VT_I2, so the readback below can check that the type is kept as given and
    // not widened.
    cssType.vt = VT_I2;
    cssType.iVal = 2;
    ASSERT_EQ(pipe->put_OutputCSSType(cssType), S_OK);
    ASSERT_EQ(pipe->put_OutputCSS(Variant::FromDispatch(typeSource.get())), S_OK);
    ComPtr<IDispatch> connection;
    ASSERT_EQ(pipe->get_InputConnection(connection.out()), S_OK);
    // Cast to the DGMConnection interface that was passed to putref_InputConnection, so that both
    // sides of the identity check name the same interface.
    EXPECT_TRUE(ole::SameObject(connection.get(), static_cast<gmapi::DGMConnection*>(kataster.get())));
    EXPECT_EQ(VariantText(ole::GetProperty(pipe.get(), "TableName")), "PARZELLE");
    EXPECT_EQ(VariantText(ole::GetProperty(pipe.get(), "Filter")), "KG = '01001'");
    EXPECT_EQ(VariantText(ole::GetProperty(pipe.get(), "CriteriaTableName")), "GRENZE");
    EXPECT_EQ(VariantText(ole::GetProperty(pipe.get(), "CriteriaGeometryFieldName")), "GEOMETRY");
    EXPECT_EQ(VariantText(ole::GetProperty(pipe.get(), "SpatialOperator")), "STTouches|= 'TRUE'");
    Variant type;
    ASSERT_EQ(pipe->get_OutputCSSType(&type), S_OK);
    EXPECT_EQ(type.vt, VT_I2);
    EXPECT_EQ(type.iVal, 2);
    Variant css;
    ASSERT_EQ(pipe->get_OutputCSS(&css), S_OK);
    EXPECT_TRUE(css.vt == VT_DISPATCH && ole::SameObject(css.pdispVal, typeSource.get()));
}

struct FailureCase {
    const char* name;
    // An empty string makes the test pass a null connection to the pipe.
    const char* connectionType; // "" for no connection
    const char* operatorText;
    const char* message; // part of the error description
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SpatialQueryPipeFailure : public SpatialQueryPipeTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SpatialQueryPipeFailure, ComesBackFromTheOutputRequestWithErrorInfo) {
    const FailureCase& c = GetParam();
    // The first character decides whether a connection is opened: an empty type yields a null
    // ComPtr.
    ComPtr<TGMConnection> connection =
        *c.connectionType ? Connect("Other", c.connectionType, "kataster") : ComPtr<TGMConnection>();
    auto pipe = ParcelsTouchingBorders(connection.get());
    ASSERT_EQ(pipe->put_SpatialOperator(ole::Bstr(c.operatorText).get()), S_OK);
    ComPtr<gdo::GRecordset> rs;
    // The failure shows only when the output is requested, not when the settings are given. The
    // out pointer stays null.
    EXPECT_EQ(pipe->get_OutputRecordset(rs.out()), E_FAIL);
    EXPECT_FALSE(rs);
    ole::ErrorText error;
    // The pipe must also leave COM error info, whose description names the cause.
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_NE(error.description.find(c.message), std::string::npos) << error.description;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialQueryPipeFailure,
    ::testing::Values(FailureCase{"no_connection", "", "STTouches|= 'TRUE'", "no connection"},
                      FailureCase{"data_server_without_native_queries", "QZGDO.SQLServer",
                                  "STTouches|= 'TRUE'", "NativeSpatialQuery"},
                      FailureCase{"operator_refused", test::kNativeQueryProgID, "refuse",
                                  "Unknown operator"}),
    [](const auto& p) { return std::string(p.param.name); });

// Several query objects of one output share one property set.
TEST_F(SpatialQueryPipeTest, QueryPropertiesLiveWithTheOutput) {
    auto pipe = ParcelsTouchingBorders(kataster.get());
    ComPtr<gdo::GRecordset> rs;
    ASSERT_EQ(pipe->get_OutputRecordset(rs.out()), S_OK);
    {
        // This query object and its property set are released when the block ends, so the value
        // read below must be kept by the output, not by them.
        ComPtr<IDispatch> query;
        ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
        Variant properties = ole::GetProperty(query.get(), "PropertySet");
        ASSERT_EQ(properties.vt, VT_DISPATCH);
        ole::CallMethod(properties.pdispVal, "SetValue",
                        {Variant::FromString("PropertiesControlProgID"), Variant::FromString("X.Page")});
    }
    // Another query object of the same output sees the value; a name never set is empty.
    ComPtr<IDispatch> query;
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
    Variant properties = ole::GetProperty(query.get(), "PropertySet");
    EXPECT_EQ(VariantText(ole::CallMethod(properties.pdispVal, "GetValue",
                                          {Variant::FromString("PropertiesControlProgID")})),
              "X.Page");
    // An unset name reads as VT_EMPTY rather than failing.
    EXPECT_EQ(ole::CallMethod(properties.pdispVal, "GetValue", {Variant::FromString("Other")}).vt, VT_EMPTY);
}

struct FilterDialogCase {
    const char* name;
    // An empty string clears the edit; null leaves the shown filter as it is.
    const char* typed;        // what the user types after clearing the edit; null: nothing
    vcl::TModalResult button; // the button the user closes with
    const char* filterAfter;
};
void PrintTo(const FilterDialogCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterDialogTest : public HostTest, public ::testing::WithParamInterface<FilterDialogCase> {
protected:
    // Resets the responder so that a handler or record left by one case cannot reach the next
    // test.
    void TearDown() override {
        vcl::UIResponder::Instance().Reset();
        HostTest::TearDown();
    }
};

TEST_P(FilterDialogTest, OnlyAConfirmedTextBecomesTheFilter) {
    const FilterDialogCase& c = GetParam();
    auto& responder = vcl::UIResponder::Instance();
    // Cleared before queueing, so the single record checked below belongs to this dialog.
    responder.Reset();
    std::string shownTable, shownFilter;
    // Runs when the dialog is shown modally. It records the table and filter the form shows before
    // anything is typed, then types and closes it.
    responder.QueueModalHandler([&](vcl::TCustomForm& form) {
        auto& f = dynamic_cast<TFilterForm&>(form);
        shownTable = f.lbTable.Caption;
        shownFilter = f.edFilter.Text();
        vcl::FormDriver driver(form);
        if (c.typed) driver.Text("edFilter", c.typed);
        // Any result other than mrOk closes with the cancel button.
        driver.Click(c.button == vcl::mrOk ? "btOK" : "btCancel");
    });
    ComPtr<IDispatch> dialog = CreateHostObject("GMCmdSupt.FilterDialog", nullptr);
    ASSERT_TRUE(dialog);
    ole::PutProperty(dialog.get(), "Table", Variant::FromString("PARZELLE"));
    ole::PutProperty(dialog.get(), "Filter", Variant::FromString("KG = '01001'"));
    ole::CallMethod(dialog.get(), "Show");
    EXPECT_EQ(shownTable, "PARZELLE");
    EXPECT_EQ(shownFilter, "KG = '01001'");
    // Only a close with OK replaces the filter, even with an empty text; a cancel keeps the old
    // one.
    EXPECT_EQ(VariantText(ole::GetProperty(dialog.get(), "Filter")), c.filterAfter);
    // One record means the dialog was shown modally exactly once; the record holds its caption and
    // the result it was closed with.
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].text, cFilterDialogCaption);
    EXPECT_EQ(responder.Records()[0].answer, c.button);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterDialogTest,
    ::testing::Values(FilterDialogCase{"confirmed", "ID > 1", vcl::mrOk, "ID > 1"},
                      FilterDialogCase{"cleared", "", vcl::mrOk, ""},
                      FilterDialogCase{"cancelled", "ID > 1", vcl::mrCancel, "KG = '01001'"},
                      FilterDialogCase{"confirmed_unchanged", nullptr, vcl::mrOk, "KG = '01001'"}),
    [](const auto& p) { return std::string(p.param.name); });

// No handler is queued here, so the responder closes the modal dialog as cancelled and the filter
// keeps its value.
TEST_F(HostTest, AFilterDialogWithoutAUserIsCancelled) {
    vcl::UIResponder::Instance().Reset();
    ComPtr<IDispatch> dialog = CreateHostObject("GMCmdSupt.FilterDialog", nullptr);
    ole::PutProperty(dialog.get(), "Filter", Variant::FromString("A = 1"));
    ole::CallMethod(dialog.get(), "Show");
    EXPECT_EQ(VariantText(ole::GetProperty(dialog.get(), "Filter")), "A = 1");
}

} // namespace
} // namespace qz::host
