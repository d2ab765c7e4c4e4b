// The attribute display and the selection transfer over the host: what they hand to the
// outside application, in order, for automatic and user-defined link parameters, how they
// wait, and what the user sees when something fails.
#include "commands/orvada/outside/WaitForCallback.h"
#include "commands/orvada/transfer/OVGM_UebertrageAuswahl.h"
#include "commands/orvada/transfer/OVGM_ZeigeAttribute.h"
#include "platform/vcl/forms/FormDriver.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/commands/orvada/OrvadaFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace qz::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every test starts with a SQL Server connection "Kataster" whose connect string gives host "srv",
// user "amt", database "kat" and schema "dbo", as the expected hand-overs show; the third field
// must never show up in the journal.
class SelectionCommandTest : public OutsideCommandTest {
protected:
    void SetUp() override {
        OutsideCommandTest::SetUp();
        Connect("Kataster", "QZGDO.SQLServer", "kataster", 1, 1, "srv@amt@geheim@kat@dbo@@");
    }

    // A script whose callback reports state after afterPolls polls; with the default 2 the journal
    // shows "Callback.GetState() -> 1 after 2 polls".
    static host::OutsideScript Closing(LONG state, int afterPolls = 2) {
        host::OutsideScript s;
        s.callback = {{state, afterPolls}};
        return s;
    }

    // The journal is copied when Activate returns, so checks on activated see the work end without
    // the lines Terminate adds.
    template <class T> void Run(ole::ComPtr<T> command) {
        ASSERT_EQ(command->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
        ASSERT_EQ(command->Activate(), S_OK);
        activated = Journal();
        ASSERT_EQ(command->Terminate(), S_OK);
    }

    // The boxes shown, without the error boxes of the feature-class list (the fixture's
    // metadata names a table the database lacks).
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages())
            if (r.icon != vcl::TMsgDlgType::mtError) texts.push_back(r.text);
        return texts;
    }

    std::vector<std::string> activated; // the host's journal when Activate returned

    // Filters Outside(), whose lines already lack the "outside: " prefix, to those starting with
    // prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& l : Outside())
            if (l.rfind(prefix, 0) == 0) lines.push_back(l);
        return lines;
    }

    // Substring search over every journal line, used to check that a text either never appears or
    // appears somewhere.
    bool JournalHolds(const std::string& text) const {
        return std::any_of(Journal().begin(), Journal().end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // The dialog as the user fills it in: the selection's field, the connection, the feature
    // class and key field, and optionally the OBJEKT and NUMMER fields.
    static vcl::ModalHandler FillIn(std::string gmField, std::string connection, std::string feature,
                                    std::string key, std::string objekt = {}, std::string nummer = {},
                                    std::function<void()> beforeOK = {}) {
        // Captures by copy because the handler runs later, when the dialog opens, after FillIn has
        // returned.
        return [=](vcl::TCustomForm& form) {
            vcl::FormDriver d(form);
            // A reference dynamic_cast throws std::bad_cast if the opened form is not the
            // user-defined dialog.
            auto& dialog = dynamic_cast<TfrmUAUserDefined&>(form);
            // an item of the list is picked, anything else typed
            const auto choose = [&](vcl::TComboBox& combo, const std::string& text) {
                // A text found in the combo's items is picked. Any other text, such as a feature
                // class missing from the list, is typed into the box.
                if (combo.Items.IndexOf(text) >= 0)
                    d.Pick(combo.Name(), text);
                else
                    d.Text(combo.Name(), text);
            };
            d.Pick("cbGMFieldName", gmField);
            choose(dialog.cbConnection, connection);
            choose(dialog.cbFeatureName, feature);
            choose(dialog.cbKeyField, key);
            // The OBJEKT and NUMMER combos are touched only when a field was given, so by default
            // they keep their initial choice.
            if (!objekt.empty()) d.Pick("cbGMObjectField", objekt);
            if (!nummer.empty()) d.Pick("cbGMNummerField", nummer);
            // Runs while the dialog is still open, so the test can change the host just before OK
            // is pressed.
            if (beforeOK) beforeOK();
            d.Click("btOK");
        };
    }
};

TEST_F(SelectionCommandTest, TheAutomaticAttributeDisplayHandsOverInOrderWithThePasswordMasked) {
    AddTable("V_PARZ", 3, "Orvada_View/PARZ_HAUPT");
    SelectFirst(Shown("Kataster", "V_PARZ"), 3);
    Install(Closing(1));
    Run(ole::MakeComObject<TOVGM_ZeigeAttribute>());
    // A waiting run hands everything over before Callback.SetState(0) and StartDialog. It then
    // polls, calls Finish, and unhooks the callback before Shutdown.
    EXPECT_THAT(Outside(),
                ElementsAre("ZeigeAttribute.Reset()", "ZeigeAttribute.SetCallback(<object>)",
                            "ZeigeAttribute.UserName(\"amt\")", "ZeigeAttribute.Password(***)",
                            "ZeigeAttribute.Host(\"srv\")", "ZeigeAttribute.Schema(\"dbo\")",
                            "ZeigeAttribute.Database(\"kat\")", "ZeigeAttribute.SetTableName(\"PARZ_HAUPT\")",
                            "ZeigeAttribute.SetFeatureName(\"V_PARZ\")",
                            "ZeigeAttribute.SetPrimKeyName(\"ID\")", "ZeigeAttribute.SetSingleForm(False)",
                            "ZeigeAttribute.SetReadOnly(False)", "ZeigeAttribute.AddKeyValues(\"1,2,3\")",
                            "Callback.SetState(0)", "ZeigeAttribute.StartDialog()",
                            "Callback.GetState() -> 1 after 2 polls", "ZeigeAttribute.Finish()",
                            "ZeigeAttribute.SetCallback(nil)", "ZeigeAttribute.Shutdown()"));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(JournalHolds("geheim"));
    // one idle call per pass, between begin and end of the work
    EXPECT_TRUE(JournalHolds("idle (30) x2"));
    // Activate opens and closes the work itself: 29 is the first journal line at its return and 31
    // the last.
    EXPECT_EQ(activated.front(), "begin work (29)");
    EXPECT_EQ(activated.back(), "end work (31)");
}

// The data server's connections are refreshed after the display closes only while
// cOV_AUTOREFRESH is exactly "True".
TEST_F(SelectionCommandTest, TheConnectionsAreRefreshedAfterwardsOnlyWithAutoRefresh) {
    AddTable("T", 1);
    SelectFirst(Shown("Kataster", "T"), 1);
    // The setting matches case-sensitively: "True" refreshes and "TRUE" does not.
    for (const auto& [value, refreshed] : {std::pair{"True", true}, std::pair{"TRUE", false}}) {
        SCOPED_TRACE(value);
        // Each pass starts from reset settings so the value of the previous pass does not carry
        // over.
        ResetOrvadaSettings();
        Setting("cOV_AUTOREFRESH", value);
        Install(Closing(1));
        // Cleared so activated holds only this pass's lines.
        app->Journal()->Clear();
        Run(ole::MakeComObject<TOVGM_ZeigeAttribute>());
        const std::vector<std::string> expected =
            refreshed ? std::vector<std::string>{"outside: ZeigeAttribute.Finish()",
                                                 "connection Kataster: refresh (34, False)",
                                                 "document refresh (29)", "end work (31)"}
                      : std::vector<std::string>{"outside: ZeigeAttribute.Finish()", "end work (31)"};
        // Compares only the tail of activated, as long as expected: four lines when refreshed and
        // two otherwise.
        EXPECT_EQ(std::vector<std::string>(activated.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                           activated.end()),
                  expected);
    }
}

// handedOver starts with the first expected line and ends before Callback.SetState(0); state is
// what the callback reports.
struct EditStateCase {
    const char* name;
    int records;
    bool immerFormA;
    bool transactionEdit;
    LONG state;
    std::vector<std::string> handedOver; // SetSingleForm .. the last AddKeyValues
};
void PrintTo(const EditStateCase& c, std::ostream* os) {
    *os << c.name;
}

class AttributeEditStateTest : public SelectionCommandTest,
                               public ::testing::WithParamInterface<EditStateCase> {};

// Without a running edit the display is read-only under transaction editing, and nothing is
// marked as uncommitted whatever the outside application reports.
TEST_P(AttributeEditStateTest, SingleFormReadOnlyAndBindTokenFollowTheSettings) {
    const EditStateCase& c = GetParam();
    // The two settings are written in different letter cases, "TRUE" and "true".
    if (c.immerFormA) Setting("cOV_IMMER_FORM_A", "TRUE");
    if (c.transactionEdit) Setting("cOV_TRANSACTIONEDIT", "true");
    // 1300 rows so that the 1200-record case can select that many.
    AddTable("T", 1300);
    SelectFirst(Shown("Kataster", "T"), c.records);
    Install(Closing(c.state));
    Run(ole::MakeComObject<TOVGM_ZeigeAttribute>());
    const std::vector<std::string> all = Outside();
    // Finds the first expected line; the slice ends at Callback.SetState(0), which the waiting
    // display always writes.
    auto from = std::find(all.begin(), all.end(), c.handedOver.front());
    ASSERT_NE(from, all.end());
    auto to = std::find(all.begin(), all.end(), "Callback.SetState(0)");
    std::vector<std::string> handed(from, to);
    // Lines over 60 characters become their first 40 plus the value count. An entry of 500 keys
    // holds 499 commas, so it ends in "...(500)".
    for (std::string& l : handed)
        if (l.size() > 60)
            l = l.substr(0, 40) + "...(" + std::to_string(std::count(l.begin(), l.end(), ',') + 1) + ")";
    EXPECT_EQ(handed, c.handedOver);
    // Whatever state the callback reports, nothing is marked uncommitted without a running edit.
    EXPECT_EQ(Store()->uncommited, false);
    EXPECT_TRUE(Boxes().empty());
}

// SetSingleForm(True) only for a single record without cOV_IMMER_FORM_A. 1200 keys go in entries
// of 500, 500 and 200. Transaction editing adds SetBindToken("") and a later SetReadOnly(True).
INSTANTIATE_TEST_SUITE_P(
    Settings, AttributeEditStateTest,
    ::testing::Values(
        EditStateCase{"OneRecord",
                      1,
                      false,
                      false,
                      1,
                      {"ZeigeAttribute.SetSingleForm(True)", "ZeigeAttribute.SetReadOnly(False)",
                       "ZeigeAttribute.AddKeyValues(\"1\")"}},
        EditStateCase{"OneRecordAlwaysFormA",
                      1,
                      true,
                      false,
                      1,
                      {"ZeigeAttribute.SetSingleForm(False)", "ZeigeAttribute.SetReadOnly(False)",
                       "ZeigeAttribute.AddKeyValues(\"1\")"}},
        EditStateCase{"TwelveHundredInThreeEntries",
                      1200,
                      false,
                      false,
                      2,
                      {"ZeigeAttribute.SetSingleForm(False)", "ZeigeAttribute.SetReadOnly(False)",
                       "ZeigeAttribute.AddKeyValues(\"1,2,3,4,5,6...(500)",
                       "ZeigeAttribute.AddKeyValues(\"501,502,503...(500)",
                       "ZeigeAttribute.AddKeyValues(\"1001,1002,1...(200)"}},
        EditStateCase{"TransactionEditIdleState1",
                      2,
                      false,
                      true,
                      1,
                      {"ZeigeAttribute.SetSingleForm(False)", "ZeigeAttribute.SetReadOnly(False)",
                       "ZeigeAttribute.SetBindToken(\"\")", "ZeigeAttribute.SetReadOnly(True)",
                       "ZeigeAttribute.AddKeyValues(\"1,2\")"}},
        EditStateCase{"TransactionEditIdleState2",
                      2,
                      false,
                      true,
                      2,
                      {"ZeigeAttribute.SetSingleForm(False)", "ZeigeAttribute.SetReadOnly(False)",
                       "ZeigeAttribute.SetBindToken(\"\")", "ZeigeAttribute.SetReadOnly(True)",
                       "ZeigeAttribute.AddKeyValues(\"1,2\")"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SelectionCommandTest, WithoutIdentifierRecordTheDialogNamesTheLink) {
    // No identifier record (empty third argument) and given key values 41 and 42, so the automatic
    // path fails and the dialog opens.
    AddTable("FREMD", 2, "", "", {"41", "42"});
    SelectFirst(Shown("Kataster", "FREMD"), 2);
    Install(Closing(1));
    vcl::UIResponder::Instance().QueueModalHandler(FillIn("TEXT", "Kataster", "PARZELLE", "ID"));
    Run(ole::MakeComObject<TOVGM_ZeigeAttribute>());
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    const auto& records = vcl::UIResponder::Instance().Records();
    const auto form = std::find_if(records.begin(), records.end(), [](const vcl::UIRecord& r) {
        return r.kind == vcl::UIRecord::Kind::ModalForm;
    });
    ASSERT_NE(form, records.end());
    EXPECT_EQ(form->text, "wähle Verknüpfungsparameter");
    EXPECT_EQ(form->answer, vcl::mrOk);
    // SetPrimKeyName comes twice, first with the chosen key field and then with "ZeigeAttribute
    // UserDefined".
    EXPECT_THAT(Lines("ZeigeAttribute.Set"),
                ElementsAre("ZeigeAttribute.SetCallback(<object>)",
                            "ZeigeAttribute.SetFeatureName(\"PARZELLE\")",
                            "ZeigeAttribute.SetPrimKeyName(\"ID\")",
                            "ZeigeAttribute.SetPrimKeyName(\"ZeigeAttribute UserDefined\")",
                            "ZeigeAttribute.SetSingleForm(False)", "ZeigeAttribute.SetReadOnly(False)",
                            "ZeigeAttribute.SetCallback(nil)"));
    EXPECT_THAT(Lines("ZeigeAttribute.AddKeyValues"), ElementsAre("ZeigeAttribute.AddKeyValues(\"41,42\")"));
}

// arrange changes the fixture or the script before it is installed; box is a substring of the
// expected information box's text.
struct FailureCase {
    const char* name;
    std::function<void(SelectionCommandTest&, host::OutsideScript&)> arrange;
    const char* box; // the text of the information box
    bool finished;   // Finish was called
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Re-exports protected helpers and adds App and DropIdentifier, so the arrange lambdas, which get
// a SelectionCommandTest&, can reach them after a static_cast.
class AttributeFailureTest : public SelectionCommandTest, public ::testing::WithParamInterface<FailureCase> {
public:
    using SelectionCommandTest::AddTable;
    using SelectionCommandTest::SelectFirst;
    using SelectionCommandTest::Shown;
    ole::ComPtr<host::TGMApplication>& App() { return app; }
    // Removes T's identifier record from the store, so the automatic link parameters cannot be
    // found.
    void DropIdentifier() { Store()->kennung.erase("T"); }
};

// Every failure ends in one information box, and the work ends with 31 after 29.
TEST_P(AttributeFailureTest, IsShownInAnInformationBoxAndTheWorkEnds) {
    const FailureCase& c = GetParam();
    AddTable("T", 2, "Table");
    SelectFirst(Shown("Kataster", "T"), 2);
    host::OutsideScript script = Closing(1);
    c.arrange(*this, script);
    Install(script);
    Run(ole::MakeComObject<TOVGM_ZeigeAttribute>());
    // Boxes() leaves out error boxes, so this counts the one non-error box; the journal is printed
    // on failure.
    ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Journal());
    EXPECT_THAT(Boxes()[0], HasSubstr(c.box));
    // The box matching that text must carry the information icon.
    for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages())
        if (r.text == Boxes()[0]) {
            EXPECT_EQ(r.icon, vcl::TMsgDlgType::mtInformation);
        }
    // Every listed case expects no Finish call.
    EXPECT_EQ(Lines("ZeigeAttribute.Finish").size(), c.finished ? 1u : 0u);
    EXPECT_EQ(activated.back(), "end work (31)");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AttributeFailureTest,
    ::testing::Values(
        FailureCase{"DialogCancelled",
                    [](SelectionCommandTest& fixture, host::OutsideScript&) {
                        // the automatic path fails, the dialog opens and is cancelled
                        static_cast<AttributeFailureTest&>(fixture).DropIdentifier();
                    },
                    "Keine Verknüpfungsparameter eingegeben", false},
        FailureCase{
            "ComponentsNotInstalled", [](SelectionCommandTest&, host::OutsideScript& s) { s.missing = true; },
            "Die Orvada-Komponente \"Attributanzeige\" ist nicht installiert (Fehler 0x80040154)!", false},
        FailureCase{
            "StateQueryFails",
            [](SelectionCommandTest&, host::OutsideScript& s) { s.failures["Callback.GetState"] = E_FAIL; },
            "Callback.GetState failed", false},
        FailureCase{"StartFails",
                    [](SelectionCommandTest&, host::OutsideScript& s) {
                        // failures maps "Component.Method" to the HRESULT the scripted component
                        // returns for that call.
                        s.failures["ZeigeAttribute.StartDialog"] = E_FAIL;
                    },
                    "ZeigeAttribute.StartDialog failed", false},
        FailureCase{"CallbackStaysOpenPastTheWaitLimit",
                    [](SelectionCommandTest& fixture, host::OutsideScript& s) {
                        // With no callback entry the state never closes, and a 30 ms wait limit
                        // makes the host give up.
                        s.callback.clear();
                        static_cast<AttributeFailureTest&>(fixture).App()->SetWaitLimit(
                            std::chrono::milliseconds(30));
                    },
                    "the host stopped waiting", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SelectionCommandTest, TheAutomaticTransferHandsOverAndReturnsAtOnce) {
    AddTable("V_PARZ", 2, "View/PARZ_HAUPT");
    SelectFirst(Shown("Kataster", "V_PARZ"), 2);
    // An empty script and no SetCallback: the transfer hands over and returns without polling.
    Install({});
    // Yes to the question takes the automatic path through the identifier record.
    vcl::UIResponder::Instance().QueueAnswer(vcl::mrYes);
    Run(ole::MakeComObject<TOVGM_UebertrageAuswahl>());
    EXPECT_THAT(Outside(),
                ElementsAre("UebertrageAuswahl.Reset()", "UebertrageAuswahl.SetFormFlag(False)",
                            "UebertrageAuswahl.UserName(\"amt\")", "UebertrageAuswahl.Password(***)",
                            "UebertrageAuswahl.Host(\"srv\")", "UebertrageAuswahl.Schema(\"dbo\")",
                            "UebertrageAuswahl.Database(\"kat\")",
                            "UebertrageAuswahl.SetFeatureName(\"V_PARZ\")",
                            "UebertrageAuswahl.SetPrimKeyName(\"ID\")",
                            "UebertrageAuswahl.SetTableName(\"PARZ_HAUPT\")",
                            "UebertrageAuswahl.AddKeyValues(\"1,2\")", "UebertrageAuswahl.SetReadOnly(False)",
                            "UebertrageAuswahl.StartDialog()"));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Sollen die Verknüpfungsparameter automatisch ermittelt werden?");
    // No idle call shows that the command did not wait.
    EXPECT_FALSE(JournalHolds("idle (30)"));
    EXPECT_FALSE(JournalHolds("geheim"));
}

// A selection in another store (a GeoPackage connection) linked to a feature class of the
// data server: keys joined by ',', OBJEKT and NUMMER values by '|', in entries of 500; a
// later automatic run of the same command joins its keys by ',' again.
TEST_F(SelectionCommandTest, AUserDefinedTransferSendsObjectAndNumberValuesJoinedByBar) {
    // A second store holding the selection; its keys and values go to the data server's PARZELLE.
    Connect("GP", "QZGDO.GeoPackage", "kataster?gp");
    AddTable("AUSWAHL", 600, "", "", {}, "ID", "kataster?gp");
    SelectFirst(Shown("GP", "AUSWAHL"), 600);
    Install({});
    // One command object, initialized once and activated twice, checks that the second run does
    // not keep the '|' joining.
    auto command = ole::MakeComObject<TOVGM_UebertrageAuswahl>();
    ASSERT_EQ(command->Initialize(static_cast<IDispatch*>(app.get()), nullptr), S_OK);
    vcl::UIResponder::Instance().QueueAnswer(vcl::mrNo);
    // The NUMMER field is the ID field, so the number values equal the keys.
    vcl::UIResponder::Instance().QueueModalHandler(FillIn("ID", "Kataster", "PARZELLE", "ID", "TEXT", "ID"));
    ASSERT_EQ(command->Activate(), S_OK);
    EXPECT_EQ(Boxes().size(), 1u);
    // Keeps 12 characters after prefix, then "~", then the last 6: the first key entry gives
    // ("1,2,3,4,5,~,500").
    const auto shortened = [&](const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& l : Lines(prefix))
            out.push_back(l.substr(prefix.size(), 12) + "~" + l.substr(l.size() - 6));
        return out;
    };
    EXPECT_THAT(shortened("UebertrageAuswahl.AddKeyValues"),
                ElementsAre("(\"1,2,3,4,5,~,500\")", "(\"501,502,50~,600\")"));
    EXPECT_THAT(shortened("UebertrageAuswahl.AddObjectValues"),
                ElementsAre("(\"t1|t2|t3|t~t500\")", "(\"t501|t502|~t600\")"));
    EXPECT_THAT(shortened("UebertrageAuswahl.AddNummerValues"),
                ElementsAre("(\"1|2|3|4|5|~|500\")", "(\"501|502|50~|600\")"));
    // SetTableName("") because a user-defined link has no table name.
    EXPECT_THAT(Lines("UebertrageAuswahl.Set"),
                ElementsAre("UebertrageAuswahl.SetFormFlag(False)", "UebertrageAuswahl.SetTableName(\"\")",
                            "UebertrageAuswahl.SetFeatureName(\"PARZELLE\")",
                            "UebertrageAuswahl.SetPrimKeyName(\"ID\")",
                            "UebertrageAuswahl.SetReadOnly(False)"));

    // then the automatic way on a data-server selection
    AddTable("T", 3);
    // Cleared so the second run sees only T's three records.
    doc->SelectSet()->raw_Clear();
    SelectFirst(Shown("Kataster", "T"), 3);
    // Cleared so Lines sees only the second run.
    app->Journal()->Clear();
    vcl::UIResponder::Instance().QueueAnswer(vcl::mrYes);
    ASSERT_EQ(command->Activate(), S_OK);
    EXPECT_THAT(Lines("UebertrageAuswahl.AddKeyValues"),
                ElementsAre("UebertrageAuswahl.AddKeyValues(\"1,2,3\")"));
    ASSERT_EQ(command->Terminate(), S_OK);
}

struct TransferFailureCase {
    const char* name;
    bool automatic;
    const char* box; // nullptr: ends without a box besides the question
};
void PrintTo(const TransferFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferFailureTest : public SelectionCommandTest,
                            public ::testing::WithParamInterface<TransferFailureCase> {};

TEST_P(TransferFailureTest, NothingIsHandedOver) {
    const TransferFailureCase& c = GetParam();
    const std::string name = c.name;
    // NoIdentifierRecord gets no identifier record. The second key value "b|c" holds the separator
    // that ObjectValueHoldsBar's TEXT values must not contain.
    AddTable("T", 3, name == "NoIdentifierRecord" ? "" : "Table", "ID", {"a", "b|c", "d"});
    if (name != "NoSelection")
        SelectFirst(Shown("Kataster", "T"), 3);
    else
        mapWindow = app->OpenMapWindow();
    Install({});
    // Yes leads the automatic cases past the question and No opens the dialog; DialogCancelled
    // queues no handler.
    vcl::UIResponder::Instance().QueueAnswer(c.automatic ? vcl::mrYes : vcl::mrNo);
    if (name == "ObjectValueHoldsBar")
        vcl::UIResponder::Instance().QueueModalHandler(FillIn("ID", "Kataster", "PARZELLE", "ID", "TEXT"));
    if (name == "ConnectionNotInTheDocument") {
        // while the dialog is open the connection is renamed in the host
        host::TGMConnection* kataster = doc->Connections().Find("Kataster");
        // The rename runs while the dialog is open, so by OK the chosen name "Kataster" no longer
        // names a connection of the document.
        vcl::UIResponder::Instance().QueueModalHandler(
            FillIn("ID", "Kataster", "PARZELLE", "ID", {}, {},
                   [=] { ole::OleCheck(kataster->put_ConnectionName(ole::Bstr("Umbenannt").get())); }));
    }
    Run(ole::MakeComObject<TOVGM_UebertrageAuswahl>());
    const std::vector<std::string> boxes = Boxes();
    // The question box alone, or the question followed by the failure box.
    ASSERT_EQ(boxes.size(), c.box ? 2u : 1u);
    if (c.box) {
        EXPECT_THAT(boxes[1], HasSubstr(c.box));
    }
    EXPECT_TRUE(Lines("UebertrageAuswahl.Add").empty());
    EXPECT_TRUE(Lines("UebertrageAuswahl.StartDialog").empty());
    // Not even the credentials are handed over, so each failure is found before the first call to
    // the component.
    EXPECT_TRUE(Lines("UebertrageAuswahl.UserName").empty());
    EXPECT_EQ(activated.back(), "end work (31)");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TransferFailureTest,
    ::testing::Values(TransferFailureCase{"NoSelection", true, "Es sind keine Objekte ausgewählt!"},
                      TransferFailureCase{"NoIdentifierRecord", true, "erweiterten Attribute"},
                      TransferFailureCase{"DialogCancelled", false, nullptr},
                      TransferFailureCase{"ObjectValueHoldsBar", false, "\"b|c\""},
                      TransferFailureCase{"ConnectionNotInTheDocument", false, "\"Kataster\""}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace qz::test
