// The view management and the time reference over the host: which connections they hand to
// the outside application, what the view management reconnects afterwards, and how both
// fail.
#include "commands/orvada/outside/WaitForCallback.h"
#include "commands/orvada/transfer/OVGM_ViewVerwaltung.h"
#include "commands/orvada/transfer/OV_Zeitbezug.h"
#include "platform/ole/objects/ErrorInfo.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/commands/orvada/OrvadaFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives the view management and time reference commands against scripted outside components and
// checks the host journal and any message boxes.
class ConnectionCommandTest : public OutsideCommandTest {
protected:
    // A and B connected data-server connections around a closed one, and connections of
    // other data servers.
    void Workspace() {
        // A and Zu are SQL Server connections, open and closed; B is Oracle; GP and Acc belong to
        // other data servers.
        Connect("A", "QZGDO.SQLServer", "kataster?a", 1, 1, "srv@amt@geheim@kat@dbo@@");
        Connect("Zu", "QZGDO.SQLServer", "kataster?zu", 0, 1, "srv@amt@geheim@kat@dbo@@");
        Connect("GP", "QZGDO.GeoPackage", "kataster?gp", 1, 1);
        Connect("B", "QZGDO.OracleO", "kataster?b", 1, 1, "ov/geheim2@orcl@OV");
        Connect("Acc", "Access.GDatabase", "parcel");
    }

    // Clears the journal after Initialize so that Journal() holds only what Activate writes.
    template <class T> HRESULT Activate(const ole::ComPtr<T>& command) {
        EXPECT_EQ(command->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
        app->Journal()->Clear();
        return command->Activate();
    }

    // Collects the texts of the message boxes the UI responder recorded.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages()) texts.push_back(r.text);
        return texts;
    }
};

// Only the open data-server connections A and B are passed on, with passwords masked as ***.
// Changed views are read until GetChangedView returns False. The two views of A reconnect A once,
// "Z" names no connection and is skipped, and each reconnection runs disconnect, connect and
// metadata reload in that order.
TEST_F(ConnectionCommandTest, TheViewManagementGetsTheConnectedConnectionsAndReconnectsTheChangedOnes) {
    Workspace();
    host::OutsideScript script;
    script.callback = {{1, 1}};
    script.changedViews = {"A\tV_PARZ", "A\tV_GRENZE", "B", "Z"};
    Install(script);
    const auto command = ole::MakeComObject<TOVGM_ViewVerwaltung>();
    ASSERT_EQ(Activate(command), S_OK);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{
                  "begin work (29)",
                  "outside: ViewVerwaltung.Init()",
                  "outside: ViewVerwaltung.SetCallback(<object>)",
                  "outside: ViewVerwaltung.ResetConnections()",
                  "outside: ViewVerwaltung.AddConnectionDB(\"A\", \"amt\", ***, \"srv\", \"dbo\", \"kat\")",
                  "outside: ViewVerwaltung.AddConnectionDB(\"B\", \"ov\", ***, \"orcl\", \"OV\", \"\")",
                  "outside: Callback.SetState(0)",
                  "outside: ViewVerwaltung.StartDialog()",
                  "idle (30)",
                  "outside: Callback.GetState() -> 1 after 1 polls",
                  "outside: ViewVerwaltung.Finish()",
                  "outside: ViewVerwaltung.GetChangedView(0) -> \"A\tV_PARZ\"",
                  "outside: ViewVerwaltung.GetChangedView(0) -> \"A\tV_PARZ\"",
                  "outside: ViewVerwaltung.GetChangedView(1) -> \"A\tV_GRENZE\"",
                  "outside: ViewVerwaltung.GetChangedView(2) -> \"B\"",
                  "outside: ViewVerwaltung.GetChangedView(3) -> \"Z\"",
                  "outside: ViewVerwaltung.GetChangedView(4) -> False",
                  "status: lade Metadaten für A...",
                  "connection A: disconnect (33)",
                  "idle (30)",
                  "connection A: connect (32)",
                  "connection A: reload metadata (36)",
                  "status: lade Metadaten für B...",
                  "connection B: disconnect (33)",
                  "idle (30)",
                  "connection B: connect (32)",
                  "connection B: reload metadata (36)",
                  "status cleared",
                  "end work (31)",
              }));
    EXPECT_TRUE(Boxes().empty());
    // a second run resets the connections without a second Init
    app->Journal()->Clear();
    // On the same command, entry 1 is ResetConnections right after begin work, so Init is not
    // repeated.
    ASSERT_EQ(command->Activate(), S_OK);
    EXPECT_EQ(Journal()[1], "outside: ViewVerwaltung.ResetConnections()");
    ASSERT_EQ(command->Terminate(), S_OK);
}

// When AddConnectionDB fails with E_NOTIMPL, each connection is offered again through
// AddConnection, which has no database argument, directly after its failed call.
TEST_F(ConnectionCommandTest, AViewManagementWithoutAddConnectionDbTakesEachConnectionWithoutDatabase) {
    Workspace();
    host::OutsideScript script;
    script.callback = {{1, 1}};
    script.failures["ViewVerwaltung.AddConnectionDB"] = E_NOTIMPL;
    Install(script);
    ASSERT_EQ(Activate(ole::MakeComObject<TOVGM_ViewVerwaltung>()), S_OK);
    std::vector<std::string> adds;
    for (const std::string& l : Outside())
        if (l.find("AddConnection") != std::string::npos) adds.push_back(l);
    EXPECT_THAT(adds, ElementsAre(HasSubstr("AddConnectionDB(\"A\""),
                                  "ViewVerwaltung.AddConnection(\"A\", \"amt\", ***, \"srv\", \"dbo\")",
                                  HasSubstr("AddConnectionDB(\"B\""),
                                  "ViewVerwaltung.AddConnection(\"B\", \"ov\", ***, \"orcl\", \"OV\")"));
    EXPECT_TRUE(Boxes().empty());
}

// The script lists no changed views, so the run writes no connection line at all.
TEST_F(ConnectionCommandTest, NoChangedViewTouchesNoConnection) {
    Workspace();
    host::OutsideScript script;
    script.callback = {{2, 1}};
    Install(script);
    ASSERT_EQ(Activate(ole::MakeComObject<TOVGM_ViewVerwaltung>()), S_OK);
    for (const std::string& l : Journal()) EXPECT_EQ(l.rfind("connection ", 0), std::string::npos) << l;
}

// A fails to reopen. It gets one message box headed "A: " that hides the password, while B is
// still reloaded and the run ends with status cleared and end work.
TEST_F(ConnectionCommandTest, AConnectionThatDoesNotComeBackIsReportedAndTheOthersAreReloaded) {
    Connect("A", "QZGDO.SQLServer", "kataster?a&reopen=fail", 1, 1, "srv@amt@geheim@kat@dbo@@");
    Connect("B", "QZGDO.SQLServer", "kataster?b", 1, 1, "srv@amt@geheim@kat@dbo@@");
    host::OutsideScript script;
    script.callback = {{1, 1}};
    script.changedViews = {"A", "B"};
    Install(script);
    ASSERT_EQ(Activate(ole::MakeComObject<TOVGM_ViewVerwaltung>()), S_OK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(Boxes()[0], HasSubstr("A: "));
    EXPECT_THAT(Boxes()[0], ::testing::Not(HasSubstr("geheim")));
    const auto& j = Journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "connection B: reload metadata (36)"), j.end());
    EXPECT_EQ(j[j.size() - 2], "status cleared");
    EXPECT_EQ(j.back(), "end work (31)");
}

// If the component cannot be created, one box names it and the error code, and the journal holds
// only begin work, status cleared and end work.
TEST_F(ConnectionCommandTest, WithoutComponentsTheViewManagementSaysSoAndChangesNothing) {
    Workspace();
    host::OutsideScript script;
    script.missing = true;
    Install(script);
    ASSERT_EQ(Activate(ole::MakeComObject<TOVGM_ViewVerwaltung>()), S_OK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_THAT(
        Boxes()[0],
        HasSubstr("Die Orvada-Komponente \"View-Verwaltung\" ist nicht installiert (Fehler 0x80040154)!"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"begin work (29)", "status cleared", "end work (31)"}));
}

// One state: whether A is open, whether an edit transaction runs, and the CanEnable answer
// expected from each command.
struct EnableCase {
    const char* name;
    bool connected;
    bool editRunning;
    bool views;   // the view management's answer
    bool timeRef; // the time reference's answer
};
void PrintTo(const EnableCase& c, std::ostream* os) {
    *os << c.name;
}

class EnableTest : public ConnectionCommandTest, public ::testing::WithParamInterface<EnableCase> {};

// The view management is enabled only for an open connection with no edit running. The time
// reference here is enabled only while an edit runs on an open connection; a closed connection
// enables neither.
TEST_P(EnableTest, ViewsWantAnIdleConnectionTheTimeReferenceARunningEdit) {
    const EnableCase& c = GetParam();
    Connect("A", "QZGDO.SQLServer", "kataster?a", c.connected ? 1 : 0, 1, "srv@amt@geheim@kat@dbo@@");
    const auto views = ole::MakeComObject<TOVGM_ViewVerwaltung>();
    const auto time = ole::MakeComObject<TOV_Zeitbezug>();
    ASSERT_EQ(views->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
    ASSERT_EQ(time->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
    // The flag is set after Initialize and before CanEnable reads it.
    EditTransactionRunning() = c.editRunning;
    VARIANT_BOOL v = VARIANT_FALSE, t = VARIANT_FALSE;
    ASSERT_EQ(views->CanEnable(&v), S_OK);
    ASSERT_EQ(time->CanEnable(&t), S_OK);
    EXPECT_EQ(v != VARIANT_FALSE, c.views);
    EXPECT_EQ(t != VARIANT_FALSE, c.timeRef);
}

INSTANTIATE_TEST_SUITE_P(States, EnableTest,
                         ::testing::Values(EnableCase{"Connected", true, false, true, false},
                                           EnableCase{"Closed", false, false, false, false},
                                           EnableCase{"ConnectedEditRunning", true, true, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Only A, the first open connection, is passed, with the password masked and an empty last
// argument. No edit runs, so the run writes no begin or end work, and the final state 2 leaves A's
// store unmarked.
TEST_F(ConnectionCommandTest, TheTimeReferenceHandsOverTheFirstConnectedConnectionWithoutTokenWhenIdle) {
    Workspace();
    host::OutsideScript script;
    script.callback = {{2, 3}};
    Install(script);
    Setting("cOV_TRANSACTIONEDIT", "True");
    ASSERT_EQ(Activate(ole::MakeComObject<TOV_Zeitbezug>()), S_OK);
    EXPECT_EQ(Outside(), (std::vector<std::string>{
                             "Zeitbezug.SetCallback(<object>)",
                             "Zeitbezug.SetConnection(\"amt\", ***, \"srv\", \"dbo\", \"kat\", \"\")",
                             "Callback.SetState(0)",
                             "Zeitbezug.StartDialog()",
                             "Callback.GetState() -> 2 after 3 polls",
                         }));
    // neither 29 nor 31, and the state 2 marks nothing without a running edit
    for (const std::string& l : Journal()) EXPECT_EQ(l.find("work"), std::string::npos) << l;
    EXPECT_FALSE(Store("kataster?a")->uncommited);
}

struct TimeFailureCase {
    const char* name;
    bool connections;
    const char* failure; // "Component.Method" that fails, or ""
    bool missing;
    const char* description;
};
void PrintTo(const TimeFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeReferenceFailureTest : public ConnectionCommandTest,
                                 public ::testing::WithParamInterface<TimeFailureCase> {};

// The time reference shows nothing: its failure is Activate's, with the message as error info.
TEST_P(TimeReferenceFailureTest, FailsActivateWithTheMessage) {
    const TimeFailureCase& c = GetParam();
    if (c.connections) Workspace();
    host::OutsideScript script;
    script.callback = {{1, 1}};
    script.missing = c.missing;
    // An empty failure string leaves every scripted method working.
    if (*c.failure) script.failures[c.failure] = E_FAIL;
    Install(script);
    EXPECT_EQ(Activate(ole::MakeComObject<TOV_Zeitbezug>()), E_UNEXPECTED);
    ole::ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.out()), S_OK);
    ole::Bstr description;
    info->GetDescription(description.out());
    EXPECT_THAT(description.utf8(), HasSubstr(c.description));
    EXPECT_THAT(description.utf8(), ::testing::Not(HasSubstr("geheim")));
    EXPECT_TRUE(Boxes().empty());
}

// The three causes are no open data-server connection, a component that is not installed, and
// SetConnection failing.
INSTANTIATE_TEST_SUITE_P(
    Failures, TimeReferenceFailureTest,
    ::testing::Values(
        TimeFailureCase{"NoConnection", false, "", false, "keine RW-OrvadaVerbindung gefunden!"},
        TimeFailureCase{"NotInstalled", true, "", true,
                        "Die Orvada-Komponente \"Zeitbezug\" ist nicht installiert (Fehler 0x80040154)!"},
        TimeFailureCase{"SetConnectionRefused", true, "Zeitbezug.SetConnection", false,
                        "Zeitbezug.SetConnection failed"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
