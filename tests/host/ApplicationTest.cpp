// The application object as the commands call it: every dispatch id through Invoke, the
// names late-bound clients use, and the events it sends to advised sinks.
#include <gtest/gtest.h>

#include "platform/gmapi/Geometries.h"
#include "platform/gmapi/Services.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "tests/host/HostFixture.h"

#include <ostream>
#include <thread>

namespace qz::host {
namespace {

using ole::Variant;

// A late-bound call by dispatch id, arguments first to last.
Variant Invoke(IDispatch* object, DISPID id, WORD flags, const std::vector<Variant>& args = {}) {
    // Each Variant is copied into its VARIANT base without VariantCopy, so no reference counts or
    // strings are duplicated.
    const std::vector<VARIANT> raw(args.begin(), args.end()); // borrowed: args outlive the call
    return ole::DispatchInvoke(object, id, flags, raw);
}

// The host journals each call as a line; journal is the line expected last after the invoke.
struct InvokeCase {
    const char* name;
    DISPID id;
    WORD flags;
    std::vector<Variant> args;
    std::string journal; // the last journal line afterwards
};

// Prints only the name, so failures name the case and not its Variant arguments.
void PrintTo(const InvokeCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplicationInvokeTest : public HostTest, public ::testing::WithParamInterface<InvokeCase> {};

// The result is dropped; each case is judged only by what it leaves in the journal.
TEST_P(ApplicationInvokeTest, DispatchIdDoesWhatItsCallersRelyOn) {
    const InvokeCase& c = GetParam();
    Invoke(app.get(), c.id, c.flags, c.args);
    EXPECT_EQ(LastLine(), c.journal);
}

const WORD kMethod = DISPATCH_METHOD;
// An empty status text journals "status cleared" in place of an empty status line. Id 28 is the
// one case sent as a property put, and the command number reaches the journal unchanged.
INSTANTIATE_TEST_SUITE_P(
    Journal, ApplicationInvokeTest,
    ::testing::Values(
        InvokeCase{"StatusText",
                   24,
                   kMethod,
                   {Variant::FromString("lade Metadaten für A..."), Variant::FromI4(1)},
                   "status: lade Metadaten für A..."},
        InvokeCase{
            "StatusCleared", 24, kMethod, {Variant::FromString(""), Variant::FromI4(1)}, "status cleared"},
        InvokeCase{"Working", 28, DISPATCH_PROPERTYPUT, {Variant::FromBool(true)}, "working = True (28)"},
        InvokeCase{"BeginWork", 29, kMethod, {}, "begin work (29)"},
        InvokeCase{"Idle", 30, kMethod, {}, "idle (30)"},
        InvokeCase{"EndWork", 31, kMethod, {}, "end work (31)"},
        InvokeCase{"ProgressBegin", 32, kMethod, {}, "progress begin (32)"},
        InvokeCase{"ProgressRange",
                   33,
                   kMethod,
                   {Variant::FromI4(0), Variant::FromI4(120)},
                   "progress range 0..120 (33)"},
        InvokeCase{"ProgressPosition", 34, kMethod, {Variant::FromI4(3)}, "progress 3 (34)"},
        InvokeCase{"ProgressEnd", 35, kMethod, {}, "progress end (35)"},
        InvokeCase{"RunCommand", 46, kMethod, {Variant::FromI4(40059)}, "run command 40059 (46)"}),
    [](const auto& p) { return std::string(p.param.name); });

// The three SetMainWindow values come back in order through dispids 7, 11 and 26 as property gets.
TEST_F(HostTest, ApplicationAnswersItsPropertiesByDispatchId) {
    app->SetMainWindow(10, 20, 0x1234);
    EXPECT_EQ(Invoke(app.get(), 7, DISPATCH_PROPERTYGET).lVal, 10);
    EXPECT_EQ(Invoke(app.get(), 11, DISPATCH_PROPERTYGET).lVal, 20);
    EXPECT_EQ(Invoke(app.get(), 26, DISPATCH_PROPERTYGET).lVal, 0x1234);

    // dispid 3: the document, which answers to the document's interface.
    Variant document = Invoke(app.get(), 3, DISPATCH_PROPERTYGET);
    ASSERT_EQ(document.vt, VT_DISPATCH);
    // The object must answer a query for the document interface, not just be an IDispatch.
    EXPECT_TRUE(ole::ComPtr<IDispatch>(document.pdispVal).As<gmapi::DGMDocument>());

    // dispid 19: the active window, whose "Type" and dispid 2 lead to its view.
    app->OpenMapWindow();
    // A map window is opened first, so dispid 19 has an active window to return.
    Variant window = Invoke(app.get(), 19, DISPATCH_PROPERTYGET);
    EXPECT_EQ(VariantText(ole::GetProperty(window.pdispVal, "Type")), "MapWindow");
    Variant view = Invoke(window.pdispVal, 2, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(ole::ComPtr<IDispatch>(view.pdispVal).As<gmapi::_DMapview>());
}

TEST_F(HostTest, WithoutDocumentTheDocumentIsNothing) {
    app->CloseDocument();
    Variant document = Invoke(app.get(), 3, DISPATCH_PROPERTYGET);
    // Without a document, dispid 3 still gives VT_DISPATCH, but with a null pointer rather than an
    // empty value.
    EXPECT_EQ(document.vt, VT_DISPATCH);
    EXPECT_EQ(document.pdispVal, nullptr);
    EXPECT_EQ(Invoke(app.get(), 19, DISPATCH_PROPERTYGET).pdispVal, nullptr);
}

TEST_F(HostTest, CreateServiceMakesHostObjectsByProgIdAndRefusesOthers) {
    // Dispid 25 creates by ProgID, and the result must query to the point interface.
    Variant point = Invoke(app.get(), 25, DISPATCH_METHOD, {Variant::FromString("GeoMedia.Point")});
    ASSERT_EQ(point.vt, VT_DISPATCH);
    EXPECT_TRUE(ole::ComPtr<IDispatch>(point.pdispVal).As<gmapi::_DGMPoint>());
    // The style's ProgID as the map commands spell it.
    Variant style = Invoke(app.get(), 25, DISPATCH_METHOD, {Variant::FromString("Geomedia.LinearStyle")});
    EXPECT_TRUE(ole::ComPtr<IDispatch>(style.pdispVal).As<gmapi::DGMLinearStyle2>());
    // An unknown ProgID throws EOleException naming the ProgID in its message.
    try {
        Invoke(app.get(), 25, DISPATCH_METHOD, {Variant::FromString("GeoMedia.NoSuchPipe")});
        FAIL() << "a class the host does not make was made";
    } catch (const EOleException& e) {
        EXPECT_EQ(std::string(e.what()), "the host has no object \"GeoMedia.NoSuchPipe\"");
    }
}

TEST_F(HostTest, EveryHostProgIdResolvesForPlainComCreation) {
    // Writes the ProgIDs into the registry first, so each table entry can be created through
    // ordinary CreateObject.
    WriteHostProgIds();
    for (const HostClass& c : HostClassTable()) {
        ole::ComPtr<IDispatch> object;
        EXPECT_EQ(ole::CreateObject(c.progId, object), S_OK) << c.progId;
        EXPECT_TRUE(object) << c.progId;
    }
}

TEST_F(HostTest, WaitPassesCollapseAndFailPastTheWaitLimit) {
    // Three idle passes in a row share one journal line, counted as " x3".
    for (int i = 0; i < 3; ++i) Invoke(app.get(), 30, DISPATCH_METHOD);
    EXPECT_EQ(LastLine(), "idle (30) x3");

    app->SetWaitLimit(std::chrono::milliseconds(20));
    Invoke(app.get(), 30, DISPATCH_METHOD); // the clock starts at the first pass
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // 40 ms after the first pass the 20 ms limit has passed, so this pass throws and journals the
    // limit in seconds.
    EXPECT_THROW(Invoke(app.get(), 30, DISPATCH_METHOD), EOleException);
    EXPECT_EQ(LastLine(), "the host stopped waiting (wait limit of 0.02 s reached)");
}

// A sink that counts the events it gets and answers the fifth with its cancel flag.
class TSink final : public ole::ComObject<TSink, gmapi::IGMApplicationEvents> {
public:
    // Dispids in the order they arrived, one entry per event.
    std::vector<DISPID> calls;
    std::optional<bool> answer; // what the fifth event writes into the cancel flag

    HRESULT Event1(VARIANT, VARIANT) override { return Note(1); }
    HRESULT Event2(VARIANT) override { return Note(2); }
    HRESULT Event3(VARIANT, VARIANT) override { return Note(3); }
    HRESULT Event4(VARIANT) override { return Note(4); }
    // The flag may arrive as VT_BOOL|VT_BYREF or wrapped one level in VT_VARIANT|VT_BYREF; both
    // are followed to the bool. With no answer set, the flag is not touched.
    HRESULT Event5(VARIANT* cancel) override {
        if (answer) {
            VARIANT* v = cancel->vt == (VT_VARIANT | VT_BYREF) ? cancel->pvarVal : cancel;
            *v->pboolVal = *answer ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return Note(5);
    }
    HRESULT Event6(VARIANT) override { return Note(6); }
    HRESULT Event7(VARIANT) override { return Note(7); }
    HRESULT Event8() override { return Note(8); }
    HRESULT Event9(VARIANT) override { return Note(9); }
    HRESULT Event10(VARIANT, VARIANT) override { return Note(10); }
    HRESULT Event11(VARIANT, VARIANT) override { return Note(11); }
    HRESULT Event12(VARIANT, VARIANT) override { return Note(12); }
    HRESULT Event13(VARIANT, VARIANT) override { return Note(13); }
    HRESULT Event14(VARIANT, VARIANT) override { return Note(14); }
    HRESULT Event15(VARIANT, VARIANT) override { return Note(15); }
    HRESULT Event16(VARIANT, VARIANT) override { return Note(16); }
    HRESULT Event17(VARIANT) override { return Note(17); }
    HRESULT Event18(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT) override { return Note(18); }
    HRESULT Event19(VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT, VARIANT,
                    VARIANT) override {
        return Note(19);
    }
    HRESULT Event20(VARIANT, VARIANT) override { return Note(20); }
    HRESULT Event21(VARIANT, VARIANT) override { return Note(21); }
    HRESULT Event22(VARIANT, VARIANT) override { return Note(22); }
    HRESULT Event23() override { return Note(23); }

private:
    // Always returns S_OK, so a failing FireEvent would come from the delivery and not from the
    // sink.
    HRESULT Note(DISPID id) {
        calls.push_back(id);
        return S_OK;
    }
};

TEST_F(HostTest, EventsReachAdvisedSinksWithTheirArguments) {
    auto sink = ole::MakeComObject<TSink>();
    ole::ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    // The cookie from the advise is kept for the Unadvise at the end.
    ASSERT_EQ(ole::AdviseSink(static_cast<gmapi::DGMApplication*>(app.get()),
                              gmapi::IGMApplicationEvents::kIid, sink->GetUnknown(), point, cookie),
              S_OK);

    // Every event goes through with the number of arguments its table gives.
    for (DISPID id = 1; id <= 23; ++id) {
        // Each argument is VT_EMPTY except the fifth event's first, which points to a local bool
        // as the cancel flag.
        std::vector<VARIANT> args(static_cast<std::size_t>(gmapi::ApplicationEventArgumentCount(id)));
        VARIANT_BOOL flag = VARIANT_FALSE;
        for (VARIANT& a : args) VariantInit(&a);
        if (id == gmapi::AppEvent::Fifth) {
            args[0].vt = VT_BOOL | VT_BYREF;
            args[0].pboolVal = &flag;
        }
        EXPECT_EQ(app->FireEvent(id, args), S_OK) << "event " << id;
    }
    // One call for each of the 23 events.
    EXPECT_EQ(sink->calls.size(), 23u);

    // The fifth carries the cancel flag back by reference; a sink that leaves it leaves it.
    for (std::optional<bool> answer :
         {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        // Answers true, false and none in turn; the flag starts false, so with no answer it must
        // stay false.
        sink->answer = answer;
        VARIANT_BOOL flag = VARIANT_FALSE;
        VARIANT arg;
        arg.vt = VT_BOOL | VT_BYREF;
        arg.pboolVal = &flag;
        // One argument, passed as a pointer and count.
        ASSERT_EQ(app->FireEvent(gmapi::AppEvent::Fifth, {&arg, 1}), S_OK);
        EXPECT_EQ(flag != VARIANT_FALSE, answer.value_or(false));
    }

    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    const std::size_t before = sink->calls.size();
    VARIANT arg;
    VariantInit(&arg);
    app->FireEvent(gmapi::AppEvent::Fourth, {&arg, 1});
    // After Unadvise the sink gets nothing more, so its call count stays the same.
    EXPECT_EQ(sink->calls.size(), before);
}

} // namespace
} // namespace qz::host
