// The pages as ActiveX controls: every member by name through IDispatch with its dispatch
// id (get and put), the font object (tied, copied, followed by reference), the events at an
// advised sink with their dispids (a key the sink rewrites reaches the edit's filter), the
// window handle, ValidateUserData by reference, and a failing member's HRESULT and error info.
#include "dialogs/PageControls.h"

#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/objects/DispatchSink.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/support/TempPattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;
using ::testing::ElementsAre;

// An event sink: records each call's dispid and can rewrite a by-reference key.
class RecordingSink final : public ole::DispatchSink {
public:
    explicit RecordingSink(IID events) : DispatchSink(events) {}
    // Every name lookup is refused, so the page can reach this sink only by dispid through Invoke.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // The dispid is recorded before answer is checked, so a sink set to fail still shows that it
    // was called. A failing answer is returned with the arguments untouched. Only a call with
    // exactly one by-reference VT_I2 argument counts as a key: the key as the page sent it is kept
    // in keys, and a nonzero rewrite is written back through the pointer, so the page continues
    // with the new key.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        calls.push_back(id);
        if (FAILED(answer)) return answer;
        if (params->cArgs == 1 && params->rgvarg[0].vt == (VT_BYREF | VT_I2)) {
            keys.push_back(*params->rgvarg[0].piVal);
            if (rewrite) *params->rgvarg[0].piVal = rewrite;
        }
        return S_OK;
    }
    // Dispids in the order the calls arrived; tests clear or swap this between actions.
    std::vector<DISPID> calls;
    std::vector<SHORT> keys;
    // Zero leaves the key as sent; any other value replaces it.
    SHORT rewrite = 0;
    // S_OK lets Invoke handle the call; any failure code is returned from every call.
    HRESULT answer = S_OK;
};

// Chooses which of the two page controls Make builds.
enum class Kind { Oracle, SQLServer };

// Wraps one VARIANT as a one-element span without copying it, so the variant must outlive the call
// it is passed to.
std::span<const VARIANT> One(const VARIANT& v) {
    return {&v, 1};
}

// Converts any variant to BSTR and then to UTF-8, so values of different VARTYPEs can be compared
// by their text. A value that cannot be converted gives "(no text)" instead of failing.
std::string Text(const VARIANT& v) {
    Variant text;
    if (VariantChangeType(&text, &v, 0, VT_BSTR) != S_OK) return "(no text)";
    return ole::Utf8FromBstr(text.bstrVal);
}

// What each test needs from a built page: its dispatch interface, its form for checking the effect
// of calls directly, and the events IID to advise a sink on.
struct Made {
    ComPtr<IDispatch> page;
    vcl::TCustomForm* form = nullptr;
    IID events{};
};

// The control is cast to the page's own dual interface before it becomes an IDispatch pointer.
// This picks that interface's IDispatch base, so dispatch calls go through the page's members. The
// form pointer is taken while the control is still known by its concrete type.
Made Make(Kind kind) {
    Made m;
    if (kind == Kind::Oracle) {
        auto p = ole::MakeComObject<TOracleConnectionPropertiesControl>();
        m.form = &p->Form();
        m.page = static_cast<IOracleConnectionProperties*>(p.get());
        m.events = DIID_IOracleConnectionPropertiesEvents;
    } else {
        auto p = ole::MakeComObject<TSQLServerConPropControl>();
        m.form = &p->Form();
        m.page = static_cast<ISQLServerConProp*>(p.get());
        m.events = DIID_ISQLServerConPropEvents;
    }
    return m;
}

class PageControlTest : public ::testing::Test {
protected:
    // Each test gets a new directory from mkdtemp, which fills in the pattern in place;
    // QZ_REGISTRY_DIR is set to it and overwrites any earlier value. The shared responder is reset
    // so that messages from earlier tests are not counted.
    void SetUp() override {
        std::string name = qz::test::TempPattern("qz_pages_reg_");
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        registryDir_ = name;
        ::setenv("QZ_REGISTRY_DIR", registryDir_.c_str(), 1);
        responder.Reset();
    }
    // Undoes SetUp: the responder is cleared, the variable is removed, and the directory is
    // deleted with everything in it.
    void TearDown() override {
        responder.Reset();
        ::unsetenv("QZ_REGISTRY_DIR");
        std::filesystem::remove_all(registryDir_);
    }
    // A process-wide singleton that outlives each test, which is why it is reset both before and
    // after each test.
    vcl::UIResponder& responder = vcl::UIResponder::Instance();

private:
    std::string registryDir_;
};

// ---- members by name, with their dispids, put then get

struct MemberCase {
    const char* name;
    Kind kind;
    const char* member;
    DISPID dispid;
    // A get-only member is still read, so that its getter runs.
    Variant value; // put, then read back; VT_EMPTY: get only
};
// gtest prints a case by its name instead of its bytes.
void PrintTo(const MemberCase& c, std::ostream* os) {
    *os << c.name;
}

class PageMembers : public PageControlTest, public ::testing::WithParamInterface<MemberCase> {};

// The name must map to the expected dispid. A get-only case ends after one read that must not
// throw. Otherwise the value is put and read back by dispid. The expected value is converted to
// whatever VARTYPE the get returned, and both sides are compared as text. For example, if a get
// answered VT_I4 for a VT_I2 put of -11, both sides would become "-11".
TEST_P(PageMembers, AnswerByNameAndDispid) {
    const MemberCase& c = GetParam();
    Made m = Make(c.kind);
    EXPECT_EQ(ole::DispIdOf(m.page.get(), c.member), c.dispid);
    if (c.value.vt == VT_EMPTY) {
        EXPECT_NO_THROW(ole::GetProperty(m.page.get(), c.member));
        return;
    }
    ole::DispatchInvoke(m.page.get(), c.dispid, DISPATCH_PROPERTYPUT, One(c.value));
    const Variant got = ole::DispatchInvoke(m.page.get(), c.dispid, DISPATCH_PROPERTYGET, {});
    Variant want;
    // A failed conversion means the get returned a type the put value cannot take, and the text
    // comparison would be meaningless.
    ASSERT_EQ(VariantChangeType(&want, &c.value, 0, got.vt), S_OK);
    EXPECT_EQ(Text(got), Text(want));
}

// Builds the case and its test name by stringizing the kind and joining it to the member literal:
// QZ_CASE(Oracle, "AutoSize", 3, ...) is named "Oracle_AutoSize".
#define QZ_CASE(kind, member, id, value)                                                                     \
    MemberCase {                                                                                             \
#kind "_" member, Kind::kind, member, id, value                                                      \
    }

// Oracle's own members count up from 1 and SQLServer's from 201. Caption, Color and Enabled use
// the stock OLE dispids on both pages. ConnectionType through hWnd share 15 to 21 on both.
// ScreenSnap, SnapBuffer and AlignDisabled exist only on SQLServer, and Cursor only on Oracle.
INSTANTIATE_TEST_SUITE_P(
    Members, PageMembers,
    ::testing::Values(QZ_CASE(Oracle, "AutoScroll", 2, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "AutoScroll", 202, Variant::FromBool(true)),
                      QZ_CASE(Oracle, "AutoSize", 3, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "AutoSize", 203, Variant::FromBool(true)),
                      QZ_CASE(Oracle, "AxBorderStyle", 4, Variant::FromI4(3)),
                      QZ_CASE(SQLServer, "AxBorderStyle", 204, Variant::FromI4(2)),
                      QZ_CASE(Oracle, "Caption", -518, Variant::FromString("Seite")),
                      QZ_CASE(SQLServer, "Caption", -518, Variant::FromString("Seite")),
                      QZ_CASE(Oracle, "Color", -501, Variant::FromI4(0x123456)),
                      QZ_CASE(SQLServer, "Color", -501, Variant::FromI4(0x654321)),
                      QZ_CASE(Oracle, "KeyPreview", 5, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "KeyPreview", 205, Variant::FromBool(true)),
                      QZ_CASE(Oracle, "PixelsPerInch", 6, Variant::FromI4(120)),
                      QZ_CASE(SQLServer, "PixelsPerInch", 206, Variant::FromI4(144)),
                      QZ_CASE(Oracle, "PrintScale", 7, Variant::FromI4(2)),
                      QZ_CASE(SQLServer, "PrintScale", 207, Variant::FromI4(1)),
                      QZ_CASE(Oracle, "Scaled", 8, Variant::FromBool(false)),
                      QZ_CASE(SQLServer, "Scaled", 208, Variant::FromBool(false)),
                      QZ_CASE(Oracle, "Active", 9, Variant()), QZ_CASE(SQLServer, "Active", 209, Variant()),
                      QZ_CASE(Oracle, "DropTarget", 10, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "DropTarget", 210, Variant::FromBool(true)),
                      QZ_CASE(Oracle, "HelpFile", 11, Variant::FromString("hilfe.chm")),
                      QZ_CASE(SQLServer, "HelpFile", 211, Variant::FromString("hilfe.chm")),
                      QZ_CASE(SQLServer, "ScreenSnap", 212, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "SnapBuffer", 213, Variant::FromI4(7)),
                      QZ_CASE(Oracle, "DoubleBuffered", 12, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "DoubleBuffered", 214, Variant::FromBool(true)),
                      QZ_CASE(SQLServer, "AlignDisabled", 215, Variant()),
                      QZ_CASE(Oracle, "VisibleDockClientCount", 13, Variant()),
                      QZ_CASE(SQLServer, "VisibleDockClientCount", 216, Variant()),
                      QZ_CASE(Oracle, "Enabled", -514, Variant::FromBool(false)),
                      QZ_CASE(SQLServer, "Enabled", -514, Variant::FromBool(false)),
                      QZ_CASE(Oracle, "Cursor", 14, Variant::FromI2(-11)),
                      QZ_CASE(Oracle, "ConnectionType", 15, Variant::FromString("QZGDO.OracleO")),
                      QZ_CASE(SQLServer, "ConnectionType", 15, Variant::FromString("QZGDO.SQLServer")),
                      QZ_CASE(Oracle, "AuxiliaryPath", 16, Variant::FromString("aux")),
                      QZ_CASE(SQLServer, "AuxiliaryPath", 16, Variant::FromString("aux")),
                      QZ_CASE(Oracle, "ConnectInfo", 17, Variant::FromString("gis/pw@orcl@S")),
                      QZ_CASE(SQLServer, "ConnectInfo", 17, Variant::FromString("srv@@@db@gis@0,5@X Y")),
                      QZ_CASE(Oracle, "Location", 18, Variant::FromString("gis@orcl@S")),
                      QZ_CASE(SQLServer, "Location", 18, Variant::FromString("srv@@db@gis")),
                      QZ_CASE(Oracle, "hWnd", 21, Variant()), QZ_CASE(SQLServer, "hWnd", 21, Variant())),
    [](const auto& p) { return std::string(p.param.name); });

// Members that are checked here by name only; Visible and Font are exercised by the tests further
// down.
struct MethodCase {
    const char* name;
    Kind kind;
    const char* member;
    DISPID dispid;
};
void PrintTo(const MethodCase& c, std::ostream* os) {
    *os << c.name;
}
class PageMethods : public PageControlTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(PageMethods, HaveTheirDispids) {
    Made m = Make(GetParam().kind);
    EXPECT_EQ(ole::DispIdOf(m.page.get(), GetParam().member), GetParam().dispid);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, PageMethods,
    ::testing::Values(MethodCase{"Oracle_Visible", Kind::Oracle, "Visible", 1},
                      MethodCase{"SQLServer_Visible", Kind::SQLServer, "Visible", 201},
                      MethodCase{"Oracle_Font", Kind::Oracle, "Font", -512},
                      MethodCase{"SQLServer_Font", Kind::SQLServer, "Font", -512},
                      MethodCase{"Oracle_RestoreDefaults", Kind::Oracle, "RestoreDefaults", 19},
                      MethodCase{"SQLServer_RestoreDefaults", Kind::SQLServer, "RestoreDefaults", 19},
                      MethodCase{"Oracle_StoreDefaults", Kind::Oracle, "StoreDefaults", 20},
                      MethodCase{"SQLServer_StoreDefaults", Kind::SQLServer, "StoreDefaults", 20},
                      MethodCase{"Oracle_ValidateUserData", Kind::Oracle, "ValidateUserData", 22},
                      MethodCase{"SQLServer_ValidateUserData", Kind::SQLServer, "ValidateUserData", 22}),
    [](const auto& p) { return std::string(p.param.name); });

// A member that only the other page has must not resolve: DispIdOf throws for it.
TEST_F(PageControlTest, MembersAPageLacksAreUnknownNames) {
    Made oracle = Make(Kind::Oracle);
    Made sql = Make(Kind::SQLServer);
    EXPECT_THROW(ole::DispIdOf(oracle.page.get(), "ScreenSnap"), std::exception);
    EXPECT_THROW(ole::DispIdOf(sql.page.get(), "Cursor"), std::exception);
}

// ---- Visible, hWnd and ValidateUserData by reference

class EachPage : public PageControlTest, public ::testing::WithParamInterface<Kind> {};

// Putting Visible shows the form, and the VT_I4 handle from hWnd is the form's own handle. A
// FormDriver built from that handle alone finds the same form, which is how a host can reach the
// page. A shown page reports Active as true.
TEST_P(EachPage, ShownPageIsDrivenByItsWindowHandle) {
    Made m = Make(GetParam());
    ole::PutProperty(m.page.get(), "Visible", Variant::FromBool(true));
    EXPECT_TRUE(m.form->Visible());
    const Variant handle = ole::GetProperty(m.page.get(), "hWnd");
    ASSERT_EQ(handle.vt, VT_I4);
    EXPECT_EQ(static_cast<vcl::HWND>(handle.lVal), m.form->Handle());
    EXPECT_EQ(&vcl::FormDriver(static_cast<vcl::HWND>(handle.lVal)).Form(), m.form);
    EXPECT_EQ(ole::GetProperty(m.page.get(), "Active").boolVal, VARIANT_TRUE);
}

// The page answers through a VT_BYREF|VT_BOOL argument that points at valid. valid starts as
// VARIANT_TRUE, so the first check proves the page wrote VARIANT_FALSE: an empty page fails and
// shows one message. After a minimal ConnectInfo is put on either page, the same call writes
// VARIANT_TRUE.
TEST_P(EachPage, ValidateUserDataAnswersByReference) {
    Made m = Make(GetParam());
    VARIANT_BOOL valid = VARIANT_TRUE;
    Variant arg;
    arg.vt = VT_BYREF | VT_BOOL;
    arg.pboolVal = &valid;
    // Dispid 22 is ValidateUserData, as PageMethods checks.
    ole::DispatchInvoke(m.page.get(), 22, DISPATCH_METHOD, One(arg));
    EXPECT_EQ(valid, VARIANT_FALSE); // nothing entered
    EXPECT_EQ(responder.Messages().size(), 1u);
    ole::PutProperty(m.page.get(), "ConnectInfo",
                     Variant::FromString(GetParam() == Kind::Oracle ? "gis/pw@orcl@" : "srv@@@db@@@"));
    ole::DispatchInvoke(m.page.get(), 22, DISPATCH_METHOD, One(arg));
    EXPECT_EQ(valid, VARIANT_TRUE);
    arg.vt = VT_EMPTY; // the pointer is not ours to free
}

INSTANTIATE_TEST_SUITE_P(Pages, EachPage, ::testing::Values(Kind::Oracle, Kind::SQLServer),
                         [](const auto& p) { return p.param == Kind::Oracle ? "Oracle" : "SQLServer"; });

// ---- the font object

TEST_F(PageControlTest, FontGetIsTiedPutCopiesPutByReferenceFollows) {
    // A font got from the page is tied to the form, so setting its Name changes the form's font.
    Made m = Make(Kind::SQLServer);
    Variant tied = ole::GetProperty(m.page.get(), "Font");
    ASSERT_EQ(tied.vt, VT_DISPATCH);
    ole::PutProperty(tied.pdispVal, "Name", Variant::FromString("Arial"));
    EXPECT_EQ(m.form->Font.Name, "Arial");

    // A separate font object, used to compare a put by value with a put by reference.
    auto own = ole::MakeComObject<TOleFont>();
    ole::PutProperty(own.get(), "Name", Variant::FromString("Courier"));
    ole::PutProperty(own.get(), "Bold", Variant::FromBool(true));
    Variant byValue = Variant::FromDispatch(static_cast<IFontDisp*>(own.get()));
    // A plain put copies the font's properties into the form once; later changes to own do not
    // follow.
    ole::DispatchInvoke(m.page.get(), -512, DISPATCH_PROPERTYPUT, One(byValue));
    EXPECT_EQ(m.form->Font.Name, "Courier");
    EXPECT_TRUE(m.form->Font.Bold);
    ole::PutProperty(own.get(), "Name", Variant::FromString("Verdana"));
    EXPECT_EQ(m.form->Font.Name, "Courier"); // a copy does not follow

    // A put by reference takes own's current Name at once, and later changes such as Size reach
    // the form.
    ole::DispatchInvoke(m.page.get(), -512, DISPATCH_PROPERTYPUTREF, One(byValue));
    EXPECT_EQ(m.form->Font.Name, "Verdana");
    ole::PutProperty(own.get(), "Size", Variant::FromI4(12));
    EXPECT_EQ(m.form->Font.Size, 12); // by reference it follows
    m.page = nullptr;                 // the page goes first: the font no longer reaches it
    // With the page released, changes to either font must not reach the dead form, and the tied
    // font still answers on its own.
    ole::PutProperty(own.get(), "Italic", Variant::FromBool(true));
    ole::PutProperty(tied.pdispVal, "Name", Variant::FromString("Tahoma"));
    EXPECT_EQ(Text(ole::GetProperty(tied.pdispVal, "Name")), "Tahoma");
}

// ---- events

struct EventCase {
    const char* name;
    Kind kind;
    std::vector<DISPID> show, click, dblClick, paint, hide, destroy;
};
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}
class PageEvents : public PageControlTest, public ::testing::WithParamInterface<EventCase> {};

// A sink is advised on the page's events. After each action, take swaps the recorded calls out, so
// each expectation sees only the events of that one action.
TEST_P(PageEvents, ReachTheSinkWithTheirDispids) {
    const EventCase& c = GetParam();
    Made m = Make(c.kind);
    ComPtr<RecordingSink> sink(new RecordingSink(m.events));
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    ASSERT_EQ(ole::AdviseSink(m.page.get(), m.events, static_cast<IDispatch*>(sink.get()), point, cookie),
              S_OK);
    auto take = [&] { return std::exchange(sink->calls, {}); };
    m.form->Show();
    EXPECT_EQ(take(), c.show);
    vcl::FormDriver(*m.form).Click("");
    EXPECT_EQ(take(), c.click);
    vcl::FormDriver(*m.form).DblClick(m.form->Name());
    EXPECT_EQ(take(), c.dblClick);
    m.form->Repaint();
    EXPECT_EQ(take(), c.paint);
    m.form->Hide();
    EXPECT_EQ(take(), c.hide);
    point = nullptr; // still advised when the page goes
    // Releasing the last reference to the page fires its destroy event to the sink that is still
    // connected.
    m.page = nullptr;
    EXPECT_EQ(take(), c.destroy);
}

// Show fires its own event and then the paint event (16 on Oracle, 208 on SQLServer), so show
// lists two dispids and paint lists one.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageEvents,
    ::testing::Values(EventCase{"Oracle", Kind::Oracle, {1, 16}, {2}, {5}, {16}, {7}, {6}},
                      EventCase{"SQLServer", Kind::SQLServer, {201, 208}, {202}, {204}, {208}, {206}, {205}}),
    [](const auto& p) { return std::string(p.param.name); });

struct KeyCase {
    const char* name;
    Kind kind;
    // Empty when the edit is on the first tab.
    std::vector<std::string> tab; // the tab to click first, if any
    const char* edit;
    SHORT rewrite;
    // An empty string means the edit's filter refused the key.
    std::string text; // the edit's text after typing "a"
    DISPID dispid;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}
class PageKeys : public PageControlTest, public ::testing::WithParamInterface<KeyCase> {};

// With KeyPreview on, the form sees each key first and fires a key event whose by-reference key
// the sink may rewrite. Tab clicks bring the edit into view, and calls is cleared afterwards so
// that only the typing is counted. Typing "a" must give exactly one event with the page's key
// dispid, and the sink must see 'a'. The edit then shows the key after the sink's rewrite and the
// edit's own filter.
TEST_P(PageKeys, KeyRewrittenByTheSinkReachesTheEdit) {
    const KeyCase& c = GetParam();
    Made m = Make(c.kind);
    ComPtr<RecordingSink> sink(new RecordingSink(m.events));
    sink->rewrite = c.rewrite;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    ASSERT_EQ(ole::AdviseSink(m.page.get(), m.events, static_cast<IDispatch*>(sink.get()), point, cookie),
              S_OK);
    ole::PutProperty(m.page.get(), "KeyPreview", Variant::FromBool(true));
    ole::PutProperty(m.page.get(), "Visible", Variant::FromBool(true));
    vcl::FormDriver user(*m.form);
    for (const std::string& tab : c.tab) user.Click("PageControl1", tab);
    sink->calls.clear();
    user.Type(c.edit, "a");
    EXPECT_THAT(sink->calls, ElementsAre(c.dispid));
    EXPECT_THAT(sink->keys, ElementsAre(SHORT{'a'}));
    EXPECT_EQ(static_cast<vcl::TEdit*>(m.form->FindControl(c.edit))->Text(), c.text);
    // Unadvised explicitly, so that the page is not released with the sink still connected.
    point->Unadvise(cookie);
}

// Typing 'a' into edUser gives "Z" when the sink rewrites it and "a" when it does not. The
// tolerance edit takes a digit rewritten to '5' but drops the letter 'a' unchanged.
INSTANTIATE_TEST_SUITE_P(
    Keys, PageKeys,
    ::testing::Values(
        KeyCase{"OracleUserTakesTheRewrittenKey", Kind::Oracle, {}, "edUser", 'Z', "Z", 11},
        KeyCase{"OracleUnchangedKey", Kind::Oracle, {}, "edUser", 0, "a", 11},
        KeyCase{"ToleranceTakesADigit", Kind::SQLServer, {"Options"}, "edTolerance", '5', "5", 207},
        KeyCase{"ToleranceFilterRefusesTheLetter", Kind::SQLServer, {"Options"}, "edTolerance", 0, "", 207},
        KeyCase{"SinkCancelsTheKey", Kind::SQLServer, {}, "edUser", 0, "a", 207}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the boundary

TEST_F(PageControlTest, FailingMemberGivesItsHResultAndErrorInfo) {
    // The object passed as a font answers DISP_E_MEMBERNOTFOUND to every call. put_Font turns that
    // into E_UNEXPECTED and sets error info whose source is the page's ProgID and whose
    // description is not empty.
    auto page = ole::MakeComObject<TSQLServerConPropControl>();
    ComPtr<RecordingSink> notAFont(new RecordingSink(IID_IDispatch));
    notAFont->answer = DISP_E_MEMBERNOTFOUND;
    EXPECT_EQ(page->put_Font(static_cast<IDispatch*>(notAFont.get())), E_UNEXPECTED);
    ole::ErrorText text;
    ASSERT_TRUE(ole::TakeErrorText(text));
    EXPECT_EQ(text.source, cSQLServerConPropProgID);
    EXPECT_FALSE(text.description.empty());
    // Through IDispatch the failure travels in EXCEPINFO.
    Variant arg = Variant::FromDispatch(static_cast<IDispatch*>(notAFont.get()));
    // A property put through Invoke needs the named DISPID_PROPERTYPUT argument. Here there is one
    // argument, and it is that named one.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    EXCEPINFO info{};
    // Called directly on the page's interface, so the failure arrives in EXCEPINFO as
    // DISP_E_EXCEPTION, with the member's own HRESULT in scode.
    EXPECT_EQ(static_cast<ISQLServerConProp*>(page.get())
                  ->Invoke(-512, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_UNEXPECTED);
    EXPECT_EQ(ole::Utf8FromBstr(info.bstrSource), cSQLServerConPropProgID);
    // The BSTRs in EXCEPINFO belong to the caller. SysFreeString ignores the fields that were left
    // null.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    // Pointers the member writes to must be there.
    EXPECT_EQ(page->get_hWnd(nullptr), E_POINTER);
    EXPECT_EQ(page->ValidateUserData(nullptr), E_POINTER);
    // The page declares error info for its interface, so clients are allowed to read the error
    // info set above.
    EXPECT_EQ(page->InterfaceSupportsErrorInfo(ISQLServerConProp::kIid), S_OK);
}

} // namespace
} // namespace qz
