// The outside temporal application's stand-in: what its script makes it answer, failures
// raised in the caller, and a journal of every call with passwords masked.
#include <gtest/gtest.h>

#include "host/outside/OutsideApplication.h"
#include "platform/ole/activation/Activation.h"
#include "platform/ole/objects/DispatchCall.h"
#include "platform/orvadaapi/OV_Callback_TLB.h"
#include "platform/orvadaapi/Orvada_TLB.h"
#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryTestSupport.h"

namespace qz::host {
namespace {

using namespace orvadaapi;
using ole::Bstr;
using ole::ComPtr;

// Each test runs against a temporary registry. Install passes the script and the shared journal to
// InstallOutsideApplication, so a test can read the journal after its calls.
class OutsideTest : public registry::test::TempRegistry {
protected:
    void Install(OutsideScript script) { InstallOutsideApplication(std::move(script), journal); }

    // Creation goes through CoCreateInstance in process. A failure is recorded without stopping
    // the test, and an empty pointer is returned.
    template <class T> ComPtr<T> Create(REFCLSID clsid) {
        ComPtr<T> p;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ole::IidOf<T>(), p.outVoid()), S_OK);
        return p;
    }

    std::shared_ptr<HostJournal> journal = std::make_shared<HostJournal>();
};

TEST_F(OutsideTest, ListsComeInTheValueSeparatorsForm) {
    OutsideScript script;
    script.tables = {"GST", "WIDMUNG"};
    script.fields["GST"] = {"NR", "KG"};
    script.values[{"GST", "NR"}] = {"10", "20"};
    Install(script);
    auto hole = Create<IOV_HoleAuswahl>(CLSID_OV_HoleAuswahl);
    Bstr tables, fields, values, none;
    ASSERT_EQ(hole->GetTables(tables.out()), S_OK);
    ASSERT_EQ(hole->GetFields(Bstr("GST").get(), fields.out()), S_OK);
    ASSERT_EQ(hole->GetValues(Bstr("GST").get(), Bstr("NR").get(), values.out()), S_OK);
    ASSERT_EQ(hole->GetValues(Bstr("GST").get(), Bstr("KG").get(), none.out()), S_OK);
    EXPECT_EQ(tables.utf8(), "GST\tWIDMUNG");
    EXPECT_EQ(fields.utf8(), "NR\tKG");
    // Values carry a separator before and after, "\t10\t20\t", unlike tables and fields; a field
    // with no scripted values gives "" rather than bare separators.
    EXPECT_EQ(values.utf8(), "\t10\t20\t");
    EXPECT_EQ(none.utf8(), "");

    // The temporal product's separator setting changes the form.
    registry::TRegistry reg(registry::HKey::CurrentUser);
    // The separator is read from this current-user value on each GetValues call, since the object
    // created earlier answers with ";" once it is written.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", true));
    reg.WriteString("cOV_VALUES_TRENNER", ";");
    ASSERT_EQ(hole->GetValues(Bstr("GST").get(), Bstr("NR").get(), values.out()), S_OK);
    EXPECT_EQ(values.utf8(), ";10;20;");
}

TEST_F(OutsideTest, CallbackReportsTheScriptedStateAfterItsPolls) {
    OutsideScript script;
    // With these steps the first wait reports 0 on polls one and two and 2 from poll three on;
    // each later wait reports 1 at once.
    script.callback = {{2, 3}, {1, 1}};
    Install(script);
    auto callback = Create<ICallback>(CLSID_CoCallback);
    LONG state = -1;
    // SetState(0) starts a wait; the polls after it follow the current step of the script.
    ASSERT_EQ(callback->SetState(0), S_OK);
    std::vector<LONG> polls;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(callback->GetState(&state), S_OK);
        polls.push_back(state);
    }
    EXPECT_EQ(polls, (std::vector<LONG>{0, 0, 2, 2}));
    // The next wait takes the next step, and the last step stays.
    for (int wait = 0; wait < 2; ++wait) {
        ASSERT_EQ(callback->SetState(0), S_OK);
        ASSERT_EQ(callback->GetState(&state), S_OK);
        EXPECT_EQ(state, 1);
    }
}

TEST_F(OutsideTest, ScriptedFailureReachesTheCallerAsItsResult) {
    OutsideScript script;
    // Failures are keyed "Component.Method". A vtable call returns the scripted HRESULT as its
    // result.
    script.failures["ViewVerwaltung.AddConnectionDB"] = E_NOTIMPL;
    script.failures["ObjektAnalyse.SetConnection"] = static_cast<HRESULT>(0x80040201);
    Install(script);
    auto view = Create<IOV_ViewVerwaltung>(CLSID_OV_ViewVerwaltung);
    const HRESULT hr = view->AddConnectionDB(Bstr("A").get(), Bstr("u").get(), Bstr("pw/1").get(),
                                             Bstr("h").get(), Bstr("s").get(), Bstr("d").get());
    EXPECT_EQ(hr, E_NOTIMPL);
    // AddConnection has no scripted failure, so it succeeds even after AddConnectionDB failed.
    EXPECT_EQ(view->AddConnection(Bstr("A").get(), Bstr("u").get(), Bstr("pw/1").get(), Bstr("h").get(),
                                  Bstr("s").get()),
              S_OK);
    // Late-bound the failure is an exception with the component's HRESULT.
    auto analysis = Create<IDispatch>(CLSID_OV_ObjektAnalyse);
    try {
        ole::CallMethod(analysis.get(), "SetConnection",
                        {ole::Variant::FromString("u"), ole::Variant::FromString("geheim"),
                         ole::Variant::FromString("h"), ole::Variant::FromString("s"),
                         ole::Variant::FromString("d")});
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), static_cast<HRESULT>(0x80040201));
        // The exception text must not carry the password argument either.
        EXPECT_EQ(std::string(e.what()).find("geheim"), std::string::npos);
    }
    // Password arguments are masked as *** in every line, and a failing call ends with "failed"
    // and its HRESULT in hex; E_NOTIMPL is 0x80004001.
    EXPECT_EQ(
        journal->Lines(),
        (std::vector<std::string>{
            "outside: ViewVerwaltung.AddConnectionDB(\"A\", \"u\", ***, \"h\", \"s\", \"d\") failed "
            "0x80004001",
            "outside: ViewVerwaltung.AddConnection(\"A\", \"u\", ***, \"h\", \"s\")",
            "outside: ObjektAnalyse.SetConnection(\"u\", ***, \"h\", \"s\", \"d\") failed 0x80040201"}));
}

TEST_F(OutsideTest, PasswordsNeverReachTheJournal) {
    Install({});
    auto display = Create<IDispatch>(CLSID_OV_ZeigeAttribute);
    ole::PutProperty(display.get(), "UserName", ole::Variant::FromString("amt"));
    ole::PutProperty(display.get(), "Password", ole::Variant::FromString("s3cr3t"));
    auto zeit = Create<IOV_Zeitbezug>(CLSID_OV_Zeitbezug);
    ASSERT_EQ(zeit->SetConnection(Bstr("amt").get(), Bstr("s3cr3t").get(), Bstr("h").get(), Bstr("").get(),
                                  Bstr("").get(), Bstr("tok").get()),
              S_OK);
    for (const std::string& line : journal->Lines())
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    // The line count confirms that calls carrying a password still leave journal lines, with only
    // the value masked.
    EXPECT_EQ(journal->Lines().size(), 3u);
}

TEST_F(OutsideTest, ProtocolResultsBusyPassesAndCountsFollowTheScript) {
    OutsideScript script;
    // Scripted results are given in order and the last one repeats, so three calls give false,
    // true, true.
    script.results["NewProtocol"] = {false, true};
    // With two busy passes, IsBusy answers true twice after AnalyseFeatureClass and false from
    // then on.
    script.busyPasses = 2;
    script.entryCount = 7;
    script.objectCount = 1;
    Install(script);
    auto analysis = Create<IOV_ObjektAnalyse>(CLSID_OV_ObjektAnalyse);
    VARIANT_BOOL r = VARIANT_TRUE;
    std::vector<bool> results;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(analysis->NewProtocol(3, Bstr("A").get(), &r), S_OK);
        results.push_back(r != VARIANT_FALSE);
    }
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
    ASSERT_EQ(analysis->AnalyseFeatureClass(Bstr("F").get(), Bstr("ID").get(), Bstr("01.01.2020").get(), 1, 3,
                                            VARIANT_TRUE, VARIANT_FALSE, Bstr("T").get()),
              S_OK);
    std::vector<bool> busy;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(analysis->IsBusy(&r), S_OK);
        busy.push_back(r != VARIANT_FALSE);
    }
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false}));
    LONG n = 0;
    ASSERT_EQ(analysis->GetEntryCount(&n), S_OK);
    EXPECT_EQ(n, 7);
    // Members the script cannot answer return E_NOTIMPL.
    ASSERT_EQ(analysis->Reserved10(), E_NOTIMPL);
}

TEST_F(OutsideTest, MissingComponentsCannotBeCreated) {
    OutsideScript script;
    // With missing set, the components are left unregistered, so creation fails with
    // REGDB_E_CLASSNOTREG.
    script.missing = true;
    Install(script);
    ComPtr<IDispatch> p;
    EXPECT_EQ(
        CoCreateInstance(CLSID_OV_HoleAuswahl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, p.outVoid()),
        REGDB_E_CLASSNOTREG);
}

} // namespace
} // namespace qz::host
