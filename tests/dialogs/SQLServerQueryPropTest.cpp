// The query page on the host stand-ins: the user's steps and the pipe they set up (what the
// data server is asked, as the user typed it), the feature-class lists of each connection,
// the host command's Change calls, reading a stored query back, the throw-away recordset,
// and failures as an HRESULT with error info.
#include "dialogs/PageControls.h"
#include "host/common/ComOut.h"
#include "host/dialogs/FilterDialog.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/DispatchSink.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/host/HostFixture.h"
#include "tests/host/NativeQueryDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The host command: counts Change calls, and can fail them.
class ChangeRecorder final : public ole::DispatchSink {
public:
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1 || ole::Utf16ToUtf8(names[0]) != "Change") return DISP_E_UNKNOWNNAME;
        ids[0] = 1;
        return S_OK;
    }
    // Ignores the arguments and flags: each call to DISPID 1 counts one change and returns answer,
    // so a case can make the command fail, as failing_command_is_not_reported does with E_FAIL.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        if (id != 1) return DISP_E_MEMBERNOTFOUND;
        ++changes;
        return answer;
    }
    // Counts every Change call since construction; ReachTheHostCommandOnlyForChanges sets it back
    // to zero after its setup steps so that only the case's own action is counted.
    int changes = 0;
    HRESULT answer = S_OK;
};

// Each test gets a fresh page with the Kataster connection made but not yet given to the page, and
// a ChangeRecorder in the page's callback list as the host command.
class QueryPageTest : public host::HostTest {
protected:
    // The host ProgIDs and the native query database are registered before Connect is given
    // kNativeQueryProgID. The responder is reset so that queued modal handlers and messages from
    // an earlier test do not reach this one.
    void SetUp() override {
        host::HostTest::SetUp();
        host::WriteHostProgIds();
        test::RegisterNativeQueryDatabase();
        responder.Reset();
        kataster = Connect("Kataster", test::kNativeQueryProgID, "kataster");
        control = ole::MakeComObject<TSQLServerQueryPropControl>();
        // page is the dispatch interface that all calls by name go through. control keeps the
        // concrete object for Form() and for the raw get_/putref_ calls.
        page = static_cast<ISQLServerQueryProp*>(control.get());
        ole::PutProperty(page.get(), "Visible", Variant::FromBool(true));
        recorder = new ChangeRecorder;
        // From here on the page calls Change on the recorder.
        ole::CallMethod(page.get(), "AddToCallbackList", {Variant::FromDispatch(recorder.get())});
    }
    // Releases the page before the base teardown and clears the shared responder again.
    void TearDown() override {
        page = nullptr;
        control = nullptr;
        responder.Reset();
        host::HostTest::TearDown();
    }

    TSQLServerQueryProp& Form() { return control->Form(); }
    vcl::FormDriver Driver() { return vcl::FormDriver(Form()); }

    // DISPID 219 is read as a stored query only through this put-ref form; Put with a plain
    // property put on 219 just empties the page, as RestoreStoreAndAValuePutEmptyThePage shows.
    static void PutRef(IDispatch* on, DISPID id, IDispatch* value) {
        const Variant v = Variant::FromDispatch(value);
        ole::DispatchInvoke(on, id, DISPATCH_PROPERTYPUTREF,
                            std::span<const VARIANT>(static_cast<const VARIANT*>(&v), 1));
    }
    static void Put(IDispatch* on, DISPID id, IDispatch* value) {
        const Variant v = Variant::FromDispatch(value);
        ole::DispatchInvoke(on, id, DISPATCH_PROPERTYPUT,
                            std::span<const VARIANT>(static_cast<const VARIANT*>(&v), 1));
    }
    // 220 is the DISPID of InputConnection, as the members table below checks.
    void SetConnection(IDispatch* connection) { PutRef(page.get(), 220, connection); }

    // Each call asks the page again, and each request makes a new pipe and asks the data server
    // again. A result that is not a dispatch pointer becomes null, so ASSERT_TRUE catches it.
    ComPtr<gdo::GRecordset> Output() {
        const Variant v = ole::GetProperty(page.get(), "OutputRecordset");
        return v.vt == VT_DISPATCH ? ComPtr<IDispatch>(v.pdispVal).As<gdo::GRecordset>() : nullptr;
    }
    // A failing HRESULT records a non-fatal failure and returns an empty pointer.
    static ComPtr<IDispatch> PipeOf(gdo::GRecordset& rs) {
        ComPtr<IDispatch> pipe;
        EXPECT_EQ(rs.raw_GetExtension(ole::Bstr("SpatialQueryConnectionPipe").get(), pipe.out()), S_OK);
        return pipe;
    }
    // The stamp is the PropertiesControlProgID held in the query's PropertySet. The page writes
    // its own ProgID there so that the host can reopen it on the stored query; the temporary
    // recordset gets "" instead.
    static std::string Stamp(gdo::GRecordset& rs) {
        ComPtr<IDispatch> query;
        EXPECT_EQ(rs.raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
        const Variant properties = ole::GetProperty(query.get(), "PropertySet");
        return host::VariantText(ole::CallMethod(properties.pdispVal, "GetValue",
                                                 {Variant::FromString("PropertiesControlProgID")}));
    }
    // The filter dialog, answered by the user: the text typed (null: none), then OK or Cancel.
    void AnswerFilterDialog(const char* typed, bool ok) {
        // The handler must be queued before the click that opens the modal dialog. With typed
        // null, edFilter keeps the current filter, so OK confirms it unchanged
        // (filter_confirmed_unchanged).
        responder.QueueModalHandler([typed, ok](vcl::TCustomForm& form) {
            vcl::FormDriver driver(form);
            if (typed) driver.Text("edFilter", typed);
            driver.Click(ok ? "btOK" : "btCancel");
        });
    }

    // A process-wide singleton, which is why SetUp and TearDown both reset it.
    vcl::UIResponder& responder = vcl::UIResponder::Instance();
    ComPtr<host::TGMConnection> kataster;
    ComPtr<TSQLServerQueryPropControl> control;
    ComPtr<IDispatch> page;
    ComPtr<ChangeRecorder> recorder;
};

// ---- the user's steps and the pipe they set up

struct StepCase {
    const char* name;
    const char* first;
    const char* second;
    // Grid row 0 is the header row. The rows used here: 2 gives STDistance with "< 10", 4 gives
    // STIntersects with "= 'TRUE'", 7 gives STWithin with "= 'TRUE'".
    int operatorRow;           // 0: none clicked
    const char* typedOperator; // typed over edOperator and edCompare (null: not typed)
    const char* typedCompare;
    const char* filter1; // confirmed in the filter dialog (null: not opened)
    const char* filter2;
    // As logged by the native query database, separated by " | ". From the cases: 1 first class, 2
    // its filter, 4 operator and comparison joined by a bar, 6 second class, 7 its filter. For
    // example, row 2 gives 'STDistance|< 10' as argument 4.
    const char* asked; // what the data server is asked (the native query's twelve arguments)
};
// Lets gtest print a case by its name alone.
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryPageSteps : public QueryPageTest, public ::testing::WithParamInterface<StepCase> {};

// Goes through the steps in the order a user would: first class, its filter, operator, second
// class, its filter. Each optional step is skipped when its field is null or zero.
TEST_P(QueryPageSteps, SetUpThePipeAsTheUserChose) {
    const StepCase& c = GetParam();
    SetConnection(kataster.get());
    vcl::FormDriver d = Driver();
    d.Pick("cbFC1", c.first);
    if (c.filter1) {
        AnswerFilterDialog(c.filter1, true);
        d.Click("btFilter1");
    }
    if (c.operatorRow) d.GridSelect("vlOperators", c.operatorRow);
    // Typing replaces whatever a clicked row filled in.
    if (c.typedOperator) {
        d.Text("edOperator", c.typedOperator);
        d.Text("edCompare", c.typedCompare);
    }
    d.Pick("cbFC2", c.second);
    if (c.filter2) {
        AnswerFilterDialog(c.filter2, true);
        d.Click("btFilter2");
    }
    // ElementsAre with one element means reading the output led to exactly one logged query.
    ComPtr<gdo::GRecordset> rs = Output();
    ASSERT_TRUE(rs);
    EXPECT_THAT(test::NativeQueryLog(), ElementsAre(c.asked));
    EXPECT_EQ(Stamp(*rs), "QZGDODialogs.SQLServerQueryProp");
    // No message box was shown along the way.
    EXPECT_THAT(responder.Messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryPageSteps,
    ::testing::Values(
        StepCase{"distance_row", "PARZELLE", "GRENZE", 2, nullptr, nullptr, nullptr, nullptr,
                 "PARZELLE | missing | missing | 'STDistance|< 10' | empty | GRENZE | missing | missing | "
                 "missing | missing | missing | missing"},
        StepCase{
            "intersects_with_both_filters", "PARZELLE", "BELIEBIG", 4, nullptr, nullptr, "KG = '01001'",
            "ID > 0",
            "PARZELLE | 'KG = '01001'' | missing | 'STIntersects|= 'TRUE'' | empty | BELIEBIG | 'ID > 0' | "
            "missing | missing | missing | missing | missing"},
        StepCase{"last_row", "GRENZE", "PARZELLE", 7, nullptr, nullptr, nullptr, nullptr,
                 "GRENZE | missing | missing | 'STWithin|= 'TRUE'' | empty | PARZELLE | missing | missing | "
                 "missing | missing | missing | missing"},
        // Whatever the user types reaches the data server unchanged: checking it is its job.
        StepCase{
            "typed_operator_as_typed", "PARZELLE", "GRENZE", 0, "STCrosses", "= 1; DROP TABLE x--", nullptr,
            nullptr,
            "PARZELLE | missing | missing | 'STCrosses|= 1; DROP TABLE x--' | empty | GRENZE | missing | "
            "missing | missing | missing | missing | missing"}),
    [](const auto& p) { return std::string(p.param.name); });

// No connection is needed for the grid. Row 2's two cells are copied into the two edits, and the
// header cells name the columns.
TEST_F(QueryPageTest, ClickingTheDistanceRowFillsOperatorAndComparison) {
    Driver().GridSelect("vlOperators", 2);
    EXPECT_EQ(Form().edOperator.Text(), "STDistance");
    EXPECT_EQ(Form().edCompare.Text(), "< 10");
    EXPECT_EQ(Form().vlOperators.Cells(0, 0), "SpatialOperator");
    EXPECT_EQ(Form().vlOperators.Cells(1, 0), "CompareString");
}

// CSS type 3 is set on the connection's coordinate system manager before the page gets the
// connection, and the new pipe's OutputCSSType must carry it as a VT_I2.
TEST_F(QueryPageTest, ANewPipeTakesTheConnectionsOutputCoordinateSystem) {
    ComPtr<IDispatch> mgr;
    ASSERT_EQ(kataster->get_CoordSystemsMgr(mgr.out()), S_OK);
    ASSERT_EQ(mgr.As<gmapi::DGMCoordSystemsMgr>()->put_CSSType(3), S_OK);
    SetConnection(kataster.get());
    // No operator is chosen here. OutputRecordset still gives a recordset, whereas
    // TemporaryRecordset gives nil without one.
    Form().cbFC1.SetText("PARZELLE");
    Form().cbFC2.SetText("GRENZE");
    ComPtr<gdo::GRecordset> rs = Output();
    ASSERT_TRUE(rs);
    ComPtr<IDispatch> pipe = PipeOf(*rs);
    const Variant type = ole::GetProperty(pipe.get(), "OutputCSSType");
    EXPECT_EQ(type.vt, VT_I2);
    EXPECT_EQ(type.iVal, 3);
    EXPECT_EQ(ole::GetProperty(pipe.get(), "OutputCSS").vt, VT_DISPATCH);
    // A second request makes another pipe, stamped again.
    ComPtr<gdo::GRecordset> again = Output();
    // Pipes are compared by COM identity, not by pointer value.
    EXPECT_FALSE(ole::SameObject(PipeOf(*again).get(), pipe.get()));
    EXPECT_EQ(Stamp(*again), "QZGDODialogs.SQLServerQueryProp");
}

// ---- the feature-class lists

TEST_F(QueryPageTest, ListsHoldTheGeometryClassesOfTheLatestConnectionOnly) {
    // Both lists show the connection's geometry classes in alphabetical order.
    SetConnection(kataster.get());
    const std::vector<std::string> kataster_classes{"ADRESSE", "BELIEBIG", "GEISTER", "GRENZE", "PARZELLE"};
    EXPECT_EQ(Form().cbFC1.Items.Items(), kataster_classes); // LISTE has no geometry
    EXPECT_EQ(Form().cbFC2.Items.Items(), kataster_classes);
    Form().cbFC1.SetText("PARZELLE");

    // A second connection replaces both lists entirely rather than adding to them. The class
    // chosen from the first connection is cleared, and InputConnection now gives the new
    // connection. PAR'CEL keeps its apostrophe.
    ComPtr<host::TGMConnection> parcel = Connect("Parcel", test::kNativeQueryProgID, "parcel");
    SetConnection(parcel.get());
    EXPECT_THAT(Form().cbFC1.Items.Items(), ElementsAre("PAR'CEL"));
    EXPECT_THAT(Form().cbFC2.Items.Items(), ElementsAre("PAR'CEL"));
    EXPECT_EQ(Form().cbFC1.Text(), "");
    EXPECT_TRUE(ole::SameObject(ole::GetProperty(page.get(), "InputConnection").pdispVal,
                                static_cast<gmapi::DGMConnection*>(parcel.get())));
}

// ---- Change calls to the host command

struct ChangeCase {
    const char* name;
    // Runs after the common setup, which has picked PARZELLE and confirmed filter "KG = '01001'".
    // changes is the expected number of Change calls, and filter1After is the expected first
    // filter.
    std::function<void(QueryPageTest&, vcl::FormDriver&)> act;
    int changes;
    const char* filter1After;
};
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// The case lambdas get a QueryPageTest& and cannot reach its protected members from outside the
// class, so they cast down to this class and use its public wrappers.
class QueryPageChanges : public QueryPageTest, public ::testing::WithParamInterface<ChangeCase> {
public:
    void Answer(const char* typed, bool ok) { AnswerFilterDialog(typed, ok); }
    ChangeRecorder& Recorder() { return *recorder; }
    IDispatch* Page() { return page.get(); }
};

TEST_P(QueryPageChanges, ReachTheHostCommandOnlyForChanges) {
    const ChangeCase& c = GetParam();
    SetConnection(kataster.get());
    vcl::FormDriver d = Driver();
    d.Pick("cbFC1", "PARZELLE");
    AnswerFilterDialog("KG = '01001'", true);
    d.Click("btFilter1");
    // The setup steps made Change calls of their own; only the action under test is counted.
    recorder->changes = 0;
    c.act(*this, d);
    EXPECT_EQ(recorder->changes, c.changes);
    EXPECT_EQ(Form().AttFilter1(), c.filter1After);
    EXPECT_THAT(responder.Messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryPageChanges,
    ::testing::Values(ChangeCase{"filter_dialog_cancelled",
                                 [](QueryPageTest& test, vcl::FormDriver& d) {
                                     // A cancelled dialog keeps the old filter and makes no Change
                                     // call.
                                     static_cast<QueryPageChanges&>(test).Answer("ID = 1", false);
                                     d.Click("btFilter1");
                                 },
                                 0, "KG = '01001'"},
                      ChangeCase{"filter_confirmed_unchanged",
                                 [](QueryPageTest& test, vcl::FormDriver& d) {
                                     // Confirming the same text counts as no change: Change is
                                     // called only when a value differs.
                                     static_cast<QueryPageChanges&>(test).Answer(nullptr, true);
                                     d.Click("btFilter1");
                                 },
                                 0, "KG = '01001'"},
                      ChangeCase{"filter_changed",
                                 [](QueryPageTest& test, vcl::FormDriver& d) {
                                     static_cast<QueryPageChanges&>(test).Answer("ID = 1", true);
                                     d.Click("btFilter1");
                                 },
                                 1, "ID = 1"},
                      ChangeCase{"class_changed_clears_its_filter",
                                 [](QueryPageTest&, vcl::FormDriver& d) { d.Pick("cbFC1", "GRENZE"); }, 1,
                                 ""},
                      ChangeCase{"other_class_keeps_this_filter",
                                 [](QueryPageTest&, vcl::FormDriver& d) { d.Pick("cbFC2", "GRENZE"); }, 1,
                                 "KG = '01001'"},
                      ChangeCase{"operator_row_clicked",
                                 [](QueryPageTest&, vcl::FormDriver& d) { d.GridSelect("vlOperators", 3); },
                                 1, "KG = '01001'"},
                      ChangeCase{"failing_command_is_not_reported",
                                 [](QueryPageTest& test, vcl::FormDriver& d) {
                                     // Change returns E_FAIL, yet the page shows no message (the
                                     // common check on Messages) and still clears the filter.
                                     static_cast<QueryPageChanges&>(test).Recorder().answer = E_FAIL;
                                     d.Pick("cbFC1", "GRENZE");
                                 },
                                 1, ""},
                      ChangeCase{"no_command_after_removal",
                                 [](QueryPageTest& test, vcl::FormDriver& d) {
                                     // After removal the page keeps working on its own: the pick
                                     // still clears the filter, but no Change call arrives.
                                     ole::CallMethod(static_cast<QueryPageChanges&>(test).Page(),
                                                     "RemoveFromCallbackList", {Variant()});
                                     d.Pick("cbFC1", "GRENZE");
                                 },
                                 0, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- a stored query read back

TEST_F(QueryPageTest, AStoredQueryIsReadBackAndItsPipeReusedSilently) {
    // Builds a full query, with both classes, both filters and the distance row, and keeps its
    // output.
    SetConnection(kataster.get());
    vcl::FormDriver d = Driver();
    d.Pick("cbFC1", "PARZELLE");
    AnswerFilterDialog("KG = '01001'", true);
    d.Click("btFilter1");
    d.GridSelect("vlOperators", 2);
    d.Pick("cbFC2", "GRENZE");
    AnswerFilterDialog("ID > 0", true);
    d.Click("btFilter2");
    ComPtr<gdo::GRecordset> stored = Output();
    ASSERT_TRUE(stored);

    // Another page opened on the stored query, as the host does by the stamped ProgID.
    auto other = ole::MakeComObject<TSQLServerQueryPropControl>();
    ComPtr<IDispatch> otherPage(static_cast<ISQLServerQueryProp*>(other.get()));
    ComPtr<ChangeRecorder> otherRecorder(new ChangeRecorder);
    ole::CallMethod(otherPage.get(), "AddToCallbackList", {Variant::FromDispatch(otherRecorder.get())});
    // A put-ref of the stored recordset on 219 fills every field from its pipe and takes kataster
    // as the input connection. That fills the list with kataster's five geometry classes.
    PutRef(otherPage.get(), 219, stored.get());
    TSQLServerQueryProp& f = other->Form();
    EXPECT_EQ(f.cbFC1.Text(), "PARZELLE");
    EXPECT_EQ(f.AttFilter1(), "KG = '01001'");
    EXPECT_EQ(f.cbFC2.Text(), "GRENZE");
    EXPECT_EQ(f.AttFilter2(), "ID > 0");
    EXPECT_EQ(f.edOperator.Text(), "STDistance");
    EXPECT_EQ(f.edCompare.Text(), "< 10");
    EXPECT_EQ(f.cbFC1.Items.Count(), 5u);
    EXPECT_TRUE(ole::SameObject(ole::GetProperty(otherPage.get(), "InputConnection").pdispVal,
                                static_cast<gmapi::DGMConnection*>(kataster.get())));

    // Edits on the stored query are silent and go to the same pipe and output.
    ole::PutProperty(otherPage.get(), "Visible", Variant::FromBool(true));
    vcl::FormDriver od(f);
    od.GridSelect("vlOperators", 4);
    EXPECT_EQ(otherRecorder->changes, 0);
    test::NativeQueryLog().clear();
    const Variant again = ole::GetProperty(otherPage.get(), "OutputRecordset");
    EXPECT_TRUE(ole::SameObject(again.pdispVal, stored.get()));
    EXPECT_THAT(
        test::NativeQueryLog(),
        ElementsAre("PARZELLE | 'KG = '01001'' | missing | 'STIntersects|= 'TRUE'' | empty | GRENZE | "
                    "'ID > 0' | missing | missing | missing | missing | missing"));

    // Removal lets go of the pipe: the page defines new queries again.
    ole::CallMethod(otherPage.get(), "RemoveFromCallbackList", {Variant()});
    EXPECT_FALSE(f.EditsExistingQuery());
    EXPECT_EQ(ole::GetProperty(otherPage.get(), "InputConnection").pdispVal, nullptr);
}

// Reading back splits the pipe's SpatialOperator at the bar, so 'STDistance|< 10' becomes
// STDistance and "< 10". With no bar, as in "STIntersects", the whole text goes to edCompare and
// edOperator stays empty.
TEST_F(QueryPageTest, AnOperatorTextWithoutBarIsAllComparison) {
    SetConnection(kataster.get());
    Form().cbFC1.SetText("PARZELLE");
    Form().cbFC2.SetText("GRENZE");
    ComPtr<gdo::GRecordset> stored = Output();
    ASSERT_TRUE(stored);
    ole::PutProperty(PipeOf(*stored).get(), "SpatialOperator", Variant::FromString("STIntersects"));
    PutRef(page.get(), 219, stored.get());
    EXPECT_EQ(Form().edOperator.Text(), "");
    EXPECT_EQ(Form().edCompare.Text(), "STIntersects");
}

// Each way is tried on the same page, so every round fills the page again before emptying it.
TEST_F(QueryPageTest, RestoreStoreAndAValuePutEmptyThePage) {
    for (const char* how : {"RestoreDefaults", "StoreDefaults", "put"}) {
        SetConnection(kataster.get());
        vcl::FormDriver d = Driver();
        d.Pick("cbFC1", "PARZELLE");
        AnswerFilterDialog("KG = '01001'", true);
        d.Click("btFilter1");
        d.GridSelect("vlOperators", 1);
        d.Pick("cbFC2", "GRENZE");
        if (std::string(how) == "put")
            Put(page.get(), 219, kataster.get()); // a value put is not read
        else
            ole::CallMethod(page.get(), how, {Variant::FromString(""), Variant()});
        EXPECT_EQ(Form().cbFC1.Text(), "") << how;
        EXPECT_EQ(Form().cbFC2.Text(), "") << how;
        EXPECT_EQ(Form().AttFilter1(), "") << how;
        EXPECT_EQ(Form().edOperator.Text(), "") << how;
        EXPECT_EQ(Form().edCompare.Text(), "") << how;
    }
}

// ---- the throw-away recordset

struct TemporaryCase {
    // Each case leaves exactly one of the four fields empty.
    const char* name;
    const char* first;
    const char* second;
    const char* op;
    const char* compare;
};
void PrintTo(const TemporaryCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryPageTemporaryNil : public QueryPageTest, public ::testing::WithParamInterface<TemporaryCase> {};

TEST_P(QueryPageTemporaryNil, IsNilAndSucceeds) {
    const TemporaryCase& c = GetParam();
    SetConnection(kataster.get());
    Form().cbFC1.SetText(c.first);
    Form().cbFC2.SetText(c.second);
    Form().edOperator.SetText(c.op);
    Form().edCompare.SetText(c.compare);
    // Starts as a non-null sentinel so the check sees that the getter wrote null, returned S_OK
    // and asked the data server nothing.
    IDispatch* rs = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(control->get_TemporaryRecordset(&rs), S_OK);
    EXPECT_EQ(rs, nullptr);
    EXPECT_THAT(test::NativeQueryLog(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryPageTemporaryNil,
    ::testing::Values(TemporaryCase{"no_first_class", "", "GRENZE", "STWithin", "= 'TRUE'"},
                      TemporaryCase{"no_second_class", "PARZELLE", "", "STWithin", "= 'TRUE'"},
                      TemporaryCase{"no_operator", "PARZELLE", "GRENZE", "", "= 'TRUE'"},
                      TemporaryCase{"no_comparison", "PARZELLE", "GRENZE", "STWithin", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// With all four fields set, the temporary recordset asks with filter '1=2', which no row meets,
// and an empty operator argument. It is named after both classes but carries no stamp, and the
// page does not start editing it.
TEST_F(QueryPageTest, TemporaryRecordsetAsksForNoRowsAndIsNamedButNotStamped) {
    SetConnection(kataster.get());
    Form().cbFC1.SetText("PARZELLE");
    Form().cbFC2.SetText("GRENZE");
    Form().edOperator.SetText("STWithin");
    Form().edCompare.SetText("= 'TRUE'");
    const Variant v = ole::GetProperty(page.get(), "TemporaryRecordset");
    ASSERT_EQ(v.vt, VT_DISPATCH);
    auto rs = ComPtr<IDispatch>(v.pdispVal).As<gdo::GRecordset>();
    ASSERT_TRUE(rs);
    EXPECT_THAT(test::NativeQueryLog(),
                ElementsAre("PARZELLE | '1=2' | missing | '' | empty | GRENZE | missing | "
                            "missing | missing | missing | missing | missing"));
    ComPtr<IDispatch> query;
    ASSERT_EQ(rs->raw_GetExtension(ole::Bstr("Name").get(), query.out()), S_OK);
    EXPECT_EQ(host::VariantText(ole::GetProperty(query.get(), "Name")),
              "NativeSpatialQuery of PARZELLE and GRENZE");
    EXPECT_EQ(Stamp(*rs), "");
    EXPECT_FALSE(Form().EditsExistingQuery());
}

// ---- failures

TEST_F(QueryPageTest, ARefusedQueryComesBackAsTheMembersFailureWithErrorInfo) {
    // The native query database refuses "refuse" as an operator. The getter returns a failing
    // HRESULT, leaves rs null and sets error info whose source is the page's ProgID.
    SetConnection(kataster.get());
    Form().cbFC1.SetText("PARZELLE");
    Form().cbFC2.SetText("GRENZE");
    Form().edOperator.SetText("refuse");
    IDispatch* rs = nullptr;
    EXPECT_TRUE(FAILED(control->get_OutputRecordset(&rs)));
    EXPECT_EQ(rs, nullptr);
    ole::ErrorText error;
    ASSERT_TRUE(ole::TakeErrorText(error));
    EXPECT_THAT(error.description, ::testing::HasSubstr("Unknown operator"));
    EXPECT_EQ(error.source, "QZGDODialogs.SQLServerQueryProp");

    // A recordset that no spatial query made cannot be read back.
    EXPECT_TRUE(FAILED(control->putref_OutputRecordset(static_cast<gmapi::DGMConnection*>(kataster.get()))));
    ASSERT_TRUE(ole::TakeErrorText(error));
}

// ---- members by name

struct MemberCase {
    const char* member;
    DISPID dispid;
};
void PrintTo(const MemberCase& c, std::ostream* os) {
    *os << c.member;
}
class QueryPageMembers : public QueryPageTest, public ::testing::WithParamInterface<MemberCase> {};

// Looks each member up by name through GetIDsOfNames and compares the DISPID.
TEST_P(QueryPageMembers, HaveTheirDispids) {
    EXPECT_EQ(ole::DispIdOf(page.get(), GetParam().member), GetParam().dispid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryPageMembers,
    ::testing::Values(MemberCase{"Visible", 201}, MemberCase{"Enabled", -514},
                      MemberCase{"VisibleDockClientCount", 216}, MemberCase{"RestoreDefaults", 19},
                      MemberCase{"StoreDefaults", 20}, MemberCase{"AddToCallbackList", 217},
                      MemberCase{"RemoveFromCallbackList", 218}, MemberCase{"OutputRecordset", 219},
                      MemberCase{"InputConnection", 220}, MemberCase{"CoordSystemsMgr", 221},
                      MemberCase{"TemporaryRecordset", 222}, MemberCase{"hWnd", 223}),
    [](const auto& p) { return std::string(p.param.member); });

// The page keeps the very manager it was given by put-ref. ConnectInfo and ValidateUserData have
// no DISPID, so DispIdOf throws.
TEST_F(QueryPageTest, CoordSystemsMgrIsKeptAndTheConnectionMembersAreUnknown) {
    ComPtr<IDispatch> mgr = ole::MakeComObject<host::TCoordSystemsMgr>().As<IDispatch>();
    PutRef(page.get(), 221, mgr.get());
    EXPECT_TRUE(ole::SameObject(ole::GetProperty(page.get(), "CoordSystemsMgr").pdispVal, mgr.get()));
    EXPECT_THROW(ole::DispIdOf(page.get(), "ConnectInfo"), std::exception);
    EXPECT_THROW(ole::DispIdOf(page.get(), "ValidateUserData"), std::exception);
}

} // namespace
} // namespace qz
