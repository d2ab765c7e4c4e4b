// The host's dialogs around the libraries' pages: the connection dialog and the native-query
// dialog call a page by dispatch id in a fixed order, and the filter dialog takes a filter only
// when the user confirms it. The pages here are recording stand-ins registered in this process,
// so a test sees every call the host makes and answers it as a page would.
#include "host/dialogs/ConnectionDialog.h"
#include "host/dialogs/FilterDialog.h"
#include "host/dialogs/NativeQueryDialog.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/ComObject.h"
#include "platform/ole/objects/ConnectionPoint.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/ole/values/Bstr.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/platform/registry/RegistryTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qz::host {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Both test ProgIDs map to this one CLSID, so either dialog gets whichever page CurrentPage holds.
constexpr CLSID CLSID_RecordingPage = MakeGuid("{3C9B1E52-7A41-4D6F-9E28-5B0A7C3D1F84}");
// The single event interface that the page's connection point serves; the dialogs advise on it
// while the page is shown.
constexpr IID IID_RecordingPageEvents = MakeGuid("{3C9B1E53-7A41-4D6F-9E28-5B0A7C3D1F84}");
// Only the name "Visible" resolves through GetIDsOfNames, so every "put 1000" line is the host
// setting Visible.
constexpr DISPID kVisible = 1000;       // the page's Visible, found by name as the host finds it
// The host reads this value back from the page's handle property and hands it to the show
// callback.
constexpr vcl::HWND kPageHandle = 4711; // what the page answers for hWnd
constexpr DISPID kEventChange = 3;      // an event the page fires while the user acts

std::string ArgText(const VARIANT& v) {
    if (v.vt == VT_BSTR) return "'" + ole::Utf8FromBstr(v.bstrVal) + "'";
    if (v.vt == VT_BOOL) return v.boolVal ? "true" : "false";
    // A null object argument is shown as "nothing", as in "call 19 '' nothing".
    if (v.vt == VT_DISPATCH) return v.pdispVal ? "object" : "nothing";
    // A by-reference Boolean is shown as "&bool" because the page writes its answer through it.
    if (v.vt == (VT_BOOL | VT_BYREF)) return "&bool";
    return "vt" + std::to_string(v.vt);
}

std::string FlagText(WORD flags) {
    // PUTREF is tested before PUT, and METHOD before the get fallback, so a call sent with METHOD
    // and PROPERTYGET together is recorded as "call".
    if (flags & DISPATCH_PROPERTYPUTREF) return "putref";
    if (flags & DISPATCH_PROPERTYPUT) return "put";
    if (flags & DISPATCH_METHOD) return "call";
    return "get";
}

// A page as the host sees it: every call is written down as "<kind> <dispid> <args>", and
// the answers come from `gets` (by dispatch id). ValidateUserData (22) answers `valid`; a
// dispatch id in `fails` fails with E_FAIL.
class TRecordingPage final : public IDispatch, public IConnectionPointContainer {
public:
    // One connection point exists from construction on, and Sinks and FireChange work on it.
    TRecordingPage() { points_.Add(IID_RecordingPageEvents); }
    static ole::ComPtr<TRecordingPage> Make() { return ole::ComPtr<TRecordingPage>(new TRecordingPage); }

    // IUnknown and IDispatch share one pointer; any other interface but IConnectionPointContainer
    // is refused, so the host can reach the page only by dispatch.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == IID_IConnectionPointContainer)
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // The destructor is private, so the object is freed only here, when the last reference goes.
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // One line per Invoke, in call order, written before the failure check, so a failing member
    // still shows as the last line.
    std::vector<std::string> calls;
    // Answers for property gets; an id with no entry leaves the result empty.
    std::map<DISPID, ole::Variant> gets;
    std::vector<DISPID> fails;
    bool valid = true;
    ole::ComPtr<IDispatch> callback; // given by AddToCallbackList

    std::size_t Sinks() { return points_.Get(IID_RecordingPageEvents)->Sinks().size(); }
    void FireChange() { points_.Get(IID_RecordingPageEvents)->Fire(kEventChange); }

    // Without type information the host must find ids by name or already know them.
    HRESULT GetTypeInfoCount(UINT* n) override {
        if (!n) return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only a single name is resolved; a batch of names or any other name gets DISP_E_UNKNOWNNAME.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1 || ole::Utf16ToUtf8(std::u16string_view(names[0])) != "Visible")
            return DISP_E_UNKNOWNNAME;
        ids[0] = kVisible;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        std::string line = FlagText(flags) + " " + std::to_string(id);
        // rgvarg holds the arguments last to first.
        for (UINT i = params ? params->cArgs : 0; i > 0; --i) line += " " + ArgText(params->rgvarg[i - 1]);
        calls.push_back(line);
        for (DISPID f : fails)
            if (f == id) return E_FAIL;
        // The valid answer is written only when there is exactly one by-reference Boolean
        // argument; other shapes of call 22 are just recorded.
        if (id == 22 && params && params->cArgs == 1 && params->rgvarg[0].vt == (VT_BOOL | VT_BYREF))
            *params->rgvarg[0].pboolVal = valid ? VARIANT_TRUE : VARIANT_FALSE;
        // Member 217 keeps the object it is given, and member 218 drops it whatever its arguments,
        // so the tests can check that the host left the callback list.
        if (id == 217 && params && params->cArgs == 1 && params->rgvarg[0].vt == VT_DISPATCH)
            callback = ole::ComPtr<IDispatch>(params->rgvarg[0].pdispVal);
        if (id == 218) callback.Reset();
        // The result is set only for property gets; it is cleared first, so an unknown id yields
        // VT_EMPTY.
        if (result && (flags & DISPATCH_PROPERTYGET)) {
            VariantInit(result);
            if (auto it = gets.find(id); it != gets.end()) VariantCopy(result, &it->second);
        }
        return S_OK;
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override { return points_.Enum(pp); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
        return points_.Find(riid, pp);
    }

private:
    ~TRecordingPage() = default;
    ole::ConnectionPoints points_{this};
    ULONG refs_ = 0;
};

// The page the next creation hands out.
ole::ComPtr<TRecordingPage>& CurrentPage() {
    // Shared between the tests and the factory. SetUp puts each test's page here and TearDown
    // resets it, so no page reaches the next test.
    static ole::ComPtr<TRecordingPage> page;
    return page;
}

class RecordingPageFactory final : public ole::ComObject<RecordingPageFactory, IClassFactory> {
public:
    // Every creation hands out the same page through QueryInterface, so the object the host
    // creates is the test's page; aggregation is refused, and with no page creation fails with
    // E_FAIL.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return CurrentPage() ? CurrentPage()->QueryInterface(riid, ppv) : E_FAIL;
    }
    HRESULT LockServer(int) { return S_OK; }
};

void RegisterRecordingPage(const char* progId) {
    // The class object is registered once per process, through a static initialised by a lambda,
    // because CoRegisterClassObject must not be repeated for the same class.
    static const bool once = [] {
        DWORD cookie = 0;
        return SUCCEEDED(CoRegisterClassObject(CLSID_RecordingPage,
                                               ole::MakeComObject<RecordingPageFactory>()->GetUnknown(),
                                               CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
    }();
    ASSERT_TRUE(once);
    // The ProgID's CLSID key is written on every call, into the temporary registry of the running
    // test.
    registry::TRegistry reg(registry::HKey::ClassesRoot);
    reg.OpenKey(std::string("\\") + progId + "\\CLSID", true);
    reg.WriteString("", ole::GuidToString(CLSID_RecordingPage));
}

class PageDialogTest : public registry::test::TempRegistry {
protected:
    // The registry is set up before the ProgIDs are written so that they land in the temporary
    // one; the responder is a process-wide instance and is reset so Records holds only this test's
    // forms.
    void SetUp() override {
        TempRegistry::SetUp();
        RegisterRecordingPage("Test.ConnectionPage");
        RegisterRecordingPage("Test.QueryPage");
        page = TRecordingPage::Make();
        CurrentPage() = page;
        responder.Reset();
    }
    void TearDown() override {
        CurrentPage().Reset();
        responder.Reset();
        TempRegistry::TearDown();
    }
    // An entry that is not file-based and names both recording pages.
    static DataServerEntry Entry() {
        return {"Test Server", "Test.DataServer", false, "Test.ConnectionPage", "Test.QueryPage"};
    }

    ole::ComPtr<TRecordingPage> page;
    vcl::UIResponder& responder = vcl::UIResponder::Instance();
};

// ---- the connection dialog

struct ConnectionCase {
    const char* name;
    // edited decides whether existing settings go to Run; calls is the exact list of page calls
    // expected.
    bool edited;
    bool valid;
    std::vector<std::string> calls;
};
void PrintTo(const ConnectionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectionDialogOrder : public PageDialogTest, public ::testing::WithParamInterface<ConnectionCase> {};

TEST_P(ConnectionDialogOrder, CallsThePageInTheHostsOrderAndReadsItOnlyWhenValid) {
    const ConnectionCase& c = GetParam();
    page->valid = c.valid;
    // Page members 17, 18 and 21 answer the connect info, the location and the handle.
    page->gets[17] = ole::Variant::FromString("srv@u@secret@db");
    page->gets[18] = ole::Variant::FromString("srv@u@db");
    page->gets[21] = ole::Variant::FromI4(static_cast<LONG>(kPageHandle));
    ConnectionSettings edited;
    edited.connectInfo = "old@info";
    edited.location = "old-location";
    ConnectionDialog dialog(Entry());
    vcl::HWND shown = 0;
    std::size_t sinksWhileShown = 0;
    const ConnectionDialogResult result = dialog.Run(
        [&](vcl::HWND handle) {
            shown = handle;
            sinksWhileShown = page->Sinks();
            page->FireChange();
        },
        c.edited ? &edited : nullptr);

    EXPECT_EQ(page->calls, c.calls);
    EXPECT_EQ(shown, kPageHandle);
    EXPECT_EQ(sinksWhileShown, 1u);
    EXPECT_EQ(page->Sinks(), 0u); // unadvised after the dialog
    EXPECT_THAT(dialog.Events(), ElementsAre(kEventChange));
    EXPECT_EQ(result.valid, c.valid);
    EXPECT_EQ(result.type, "Test.DataServer");
    // Connect info and location are read from the page only for a valid result; otherwise they
    // stay empty.
    EXPECT_EQ(result.connectInfo, c.valid ? "srv@u@secret@db" : "");
    EXPECT_EQ(result.location, c.valid ? "srv@u@db" : "");
}

// A new connection calls member 19 with '' and nothing, while an edited one puts the old values
// into 17 and 18 instead. An invalid page stops after call 22, with no reads of 17 and 18 and no
// call 20, yet Visible is still set back to false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionDialogOrder,
    ::testing::Values(ConnectionCase{"NewAndValid",
                                     false,
                                     true,
                                     {"put 15 'Test.DataServer'", "put 16 ''", "call 19 '' nothing",
                                      "put 1000 true", "get 21", "call 22 &bool", "get 17", "get 18",
                                      "call 20 '' nothing", "put 1000 false"}},
                      ConnectionCase{"NewAndInvalid",
                                     false,
                                     false,
                                     {"put 15 'Test.DataServer'", "put 16 ''", "call 19 '' nothing",
                                      "put 1000 true", "get 21", "call 22 &bool", "put 1000 false"}},
                      ConnectionCase{"EditedAndValid",
                                     true,
                                     true,
                                     {"put 15 'Test.DataServer'", "put 16 ''", "put 17 'old@info'",
                                      "put 18 'old-location'", "put 1000 true", "get 21", "call 22 &bool",
                                      "get 17", "get 18", "call 20 '' nothing", "put 1000 false"}}),
    [](const ::testing::TestParamInfo<ConnectionCase>& i) { return std::string(i.param.name); });

TEST_F(PageDialogTest, AFailingPageMemberEndsTheDialogWithItsErrorAndUnadvises) {
    page->fails = {22};
    ConnectionDialog dialog(Entry());
    EXPECT_THROW(dialog.Run({}), Exception);
    EXPECT_EQ(page->Sinks(), 0u);
    // Call 22 is the last one recorded, so after the failure not even Visible is set back; the
    // advise is still undone.
    EXPECT_EQ(page->calls.back(), "call 22 &bool");
}

TEST_F(PageDialogTest, AnEntryWithoutAPageNamesAFileOrHasNoDialog) {
    DataServerEntry file{"Test File", "Test.DataServer", true, "", ""};
    // A file-based entry has no page: Run's third argument is the chosen file, an edited entry
    // keeps its location, and with neither the result is invalid.
    const ConnectionDialogResult chosen = ConnectionDialog(file).Run({}, nullptr, "/data/a.gpkg");
    EXPECT_TRUE(chosen.valid);
    EXPECT_EQ(chosen.location, "/data/a.gpkg");
    ConnectionSettings edited;
    edited.location = "/data/b.gpkg";
    EXPECT_EQ(ConnectionDialog(file).Run({}, &edited).location, "/data/b.gpkg");
    EXPECT_FALSE(ConnectionDialog(file).Run({}).valid); // no file chosen

    DataServerEntry none{"Test None", "Test.DataServer", false, "", ""};
    // An entry with neither a page nor a file throws before the page is touched.
    EXPECT_THROW(ConnectionDialog(none).Run({}), Exception);
    EXPECT_TRUE(page->calls.empty());
}

TEST_F(PageDialogTest, TheEntryIsReadFromTheRegistryAsTheDataServerWroteIt) {
    {
        registry::TRegistry reg(registry::HKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\GDO\\Test Server\\1.0\\DatabaseClass", true));
        reg.WriteString("", "Test.DataServer");
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\GDO\\Test Server\\1.0\\NameIsFile", true));
        reg.WriteString("", "1");
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\GDO\\Test Server\\1.0\\NativeControls", true));
        reg.WriteString("ConnectionPropertiesControlProgID", "Test.ConnectionPage");
        reg.WriteString("QueryPropertiesControl", "Test.QueryPage");
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\GDO\\No Class\\1.0\\NameIsFile", true));
        reg.WriteString("", "0");
    }
    const DataServerEntry entry = ReadDataServerEntry("Test Server");
    EXPECT_EQ(entry.databaseClass, "Test.DataServer");
    EXPECT_TRUE(entry.nameIsFile);
    EXPECT_EQ(entry.connectionControl, "Test.ConnectionPage");
    EXPECT_EQ(entry.queryControl, "Test.QueryPage");
    EXPECT_THROW(ReadDataServerEntry("Missing"), Exception);
    // "No Class" has a NameIsFile key but no DatabaseClass, and reading it throws, as it does for
    // a name that is not there at all.
    EXPECT_THROW(ReadDataServerEntry("No Class"), Exception);
}

TEST_F(PageDialogTest, OnlyAValidResultMakesAConnection) {
    ConnectionDialogResult result;
    result.type = "Test.DataServer";
    result.location = "srv@u@db";
    result.connectInfo = "srv@u@pw@db";
    // An invalid result throws; a valid one is copied field by field, takes the given name and is
    // opened read-write.
    EXPECT_THROW(ConnectionFromDialog(result, "c"), Exception);
    result.valid = true;
    const ConnectionSettings settings = ConnectionFromDialog(result, "c");
    EXPECT_EQ(settings.name, "c");
    EXPECT_EQ(settings.type, "Test.DataServer");
    EXPECT_EQ(settings.location, "srv@u@db");
    EXPECT_EQ(settings.connectInfo, "srv@u@pw@db");
    EXPECT_EQ(settings.mode, gmapi::kConnectionReadWrite);
}

// ---- the native-query dialog

TEST_F(PageDialogTest, TheQueryPageIsSetUpShownReadAndReleasedFromTheCallbackList) {
    // Member 223 answers the handle. Member 219 has no answer, so the dialog's output stays empty.
    page->gets[223] = ole::Variant::FromI4(static_cast<LONG>(kPageHandle));
    NativeQueryDialog dialog(Entry());
    auto connection = TRecordingPage::Make(); // any object stands for the connection
    auto coordSystems = TRecordingPage::Make();
    const ole::ComPtr<gdo::GRecordset> output =
        dialog.Run(connection.get(), coordSystems.get(), [&](vcl::HWND handle) {
            EXPECT_EQ(handle, kPageHandle);
            // The user changes something twice: the page tells the host's command.
            ASSERT_TRUE(page->callback);
            ole::CallMethod(page->callback.get(), "Change");
            ole::CallMethod(page->callback.get(), "Change");
        });
    EXPECT_FALSE(output); // this page gave no recordset
    EXPECT_EQ(dialog.Changes(), 2);
    // The connection and coordinate systems go by reference to 220 and 221; after the page is
    // hidden, 218 removes the host's object from the callback list.
    EXPECT_THAT(page->calls, ElementsAreArray({"call 217 object", "putref 220 object", "putref 221 object",
                                               "put 1000 true", "get 223", "get 219", "call 20 '' nothing",
                                               "put 1000 false", "call 218 object"}));
    EXPECT_FALSE(page->callback);
}

TEST_F(PageDialogTest, AFailingQueryPageStillLeavesTheCallbackList) {
    page->fails = {219};
    NativeQueryDialog dialog(Entry());
    auto connection = TRecordingPage::Make();
    // No coordinate systems are given here; the failure in 219 still ends with call 218.
    EXPECT_THROW(dialog.Run(connection.get(), nullptr, {}), Exception);
    EXPECT_EQ(page->calls.back(), "call 218 object");
    EXPECT_FALSE(page->callback);
}

TEST_F(PageDialogTest, AnEntryWithoutAQueryPageHasNoQueryDialog) {
    DataServerEntry entry = Entry();
    entry.queryControl.clear();
    auto connection = TRecordingPage::Make();
    // Without a query page the dialog throws before any page call.
    EXPECT_THROW(NativeQueryDialog(entry).Run(connection.get(), nullptr, {}), Exception);
    EXPECT_TRUE(page->calls.empty());
}

// ---- the filter dialog

struct FilterCase {
    const char* name;
    const char* typed;  // null: the user types nothing
    const char* button; // null: no user at all (the form closes as cancelled)
    const char* filter; // afterwards
};
void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterDialogAnswer : public PageDialogTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterDialogAnswer, TakesTheTextOnlyWhenConfirmed) {
    const FilterCase& c = GetParam();
    std::string table, shownText;
    // A modal handler is queued only when there is a button to press; it reads the caption and the
    // shown text before typing anything.
    if (c.button) {
        responder.QueueModalHandler([&](vcl::TCustomForm& form) {
            auto& filterForm = dynamic_cast<TFilterForm&>(form);
            table = filterForm.lbTable.Caption;
            shownText = filterForm.edFilter.Text();
            vcl::FormDriver driver(form);
            // With no typed text the edit keeps the filter that was put.
            if (c.typed) driver.Text("edFilter", c.typed);
            driver.Click(c.button);
        });
    }
    auto dialog = ole::MakeComObject<TFilterDialog>();
    ASSERT_EQ(dialog->put_Table(ole::Bstr("PARCELS").get()), S_OK);
    ASSERT_EQ(dialog->put_Filter(ole::Bstr("KG = '01001'").get()), S_OK);
    // Show succeeds whether the user confirms or cancels; only the filter that is read back shows
    // the difference.
    ASSERT_EQ(dialog->raw_Show(), S_OK);
    BSTR filter = nullptr;
    ASSERT_EQ(dialog->get_Filter(&filter), S_OK);
    // Attach takes ownership of the returned BSTR, so it is freed after the comparison.
    EXPECT_EQ(ole::Bstr::Attach(filter).utf8(), c.filter);
    if (c.button) {
        EXPECT_EQ(table, "PARCELS");
        EXPECT_EQ(shownText, "KG = '01001'");
    }
    // Even when nobody answers, the form is shown and recorded exactly once.
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(responder.Records()[0].kind, vcl::UIRecord::Kind::ModalForm);
    EXPECT_EQ(responder.Records()[0].text, cFilterDialogCaption);
}

// An emptied and confirmed filter becomes ""; a cancelled dialog or no user at all keeps the
// filter that was put.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterDialogAnswer,
    ::testing::Values(FilterCase{"TypedAndConfirmed", "ID > 3", "btOK", "ID > 3"},
                      FilterCase{"EmptiedAndConfirmed", "", "btOK", ""},
                      FilterCase{"TypedAndCancelled", "ID > 3", "btCancel", "KG = '01001'"},
                      FilterCase{"ConfirmedUnchanged", nullptr, "btOK", "KG = '01001'"},
                      FilterCase{"NobodyAnswers", nullptr, nullptr, "KG = '01001'"}),
    [](const ::testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

TEST_F(PageDialogTest, TheFilterDialogKeepsTheConnectionItIsGiven) {
    auto dialog = ole::MakeComObject<TFilterDialog>();
    auto connection = TRecordingPage::Make();
    // The connection given by reference is returned as the same pointer.
    ASSERT_EQ(dialog->putref_Connection(connection.get()), S_OK);
    ole::ComPtr<IDispatch> back;
    ASSERT_EQ(dialog->get_Connection(back.out()), S_OK);
    EXPECT_EQ(back.get(), static_cast<IDispatch*>(connection.get()));
}

} // namespace
} // namespace qz::host
