// The editing commands over the host with a journaling fake of the data server: which calls
// reach which connection in which order, and what the user is asked and shown.
#include <gtest/gtest.h>

#include "commands/orvada/editing/EditTransaction.h"
#include "commands/orvada/editing/SaveEdits.h"
#include "commands/orvada/editing/StartEdit.h"
#include "commands/orvada/editing/StopEdit.h"
#include "core/temporal/Orvada_Konstanten.h"
#include "platform/registry/Registry.h"
#include "platform/vcl/forms/UIResponder.h"
#include "tests/commands/orvada/JournalDataServer.h"
#include "tests/host/HostFixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using Lines = std::vector<std::string>;
using test::DataServerJournal;
using test::JournalStoreAt;

// The question the stop command and the fifth application event show when edits may be pending;
// the cases compare message texts and "text -> answer" lines against it.
constexpr const char* kFrage = "Datenänderungen speichern?";

// Names each instantiated case after its JournalCase name, so a failure reads as
// Steps/EditJournalTableTest.CallsMessagesAndState/StopNoRollsBackAndReloads; gtest needs these
// names to be unique and made of letters, digits and underscores.
struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& i) const {
        return i.param.name;
    }
};

class EditCommandsTest : public host::HostTest {
public:
    // Order matters: the journal and its locations are forgotten before the fake is registered
    // under the data server's ProgID, the transaction singleton and the answer queue are cleared,
    // and the TransactionEdit setting is written before ReadOrvadaSettings so the commands start
    // with it on.
    void SetUp() override {
        HostTest::SetUp();
        test::ResetJournalDataServer();
        test::RegisterJournalDataServer("QZGDO.SQLServer");
        ResetOrvadaSettings();
        TEditTransaktion::Instance().Vergiss();
        vcl::UIResponder::Instance().Reset();
        TransactionEdit(true);
        ReadOrvadaSettings();
    }
    void TearDown() override {
        // Every command made through Command is terminated first, the stop command included, so
        // none stays advised to the application's events while the host is torn down; only then is
        // stop_ released.
        for (auto& t : terminate_) t();
        terminate_.clear();
        stop_.Reset();
        vcl::UIResponder::Instance().Reset();
        ResetOrvadaSettings();
        TEditTransaktion::Instance().Vergiss();
        HostTest::TearDown();
    }

    // Writes the setting as the string "True" or "False"; the commands see a change only after
    // ResetOrvadaSettings and ReadOrvadaSettings, as the enabling test does.
    static void TransactionEdit(bool on) {
        registry::TRegistry reg(registry::HKey::CurrentUser);
        reg.OpenKey("\\SOFTWARE\\Brendholt\\Orvada\\Diverses", true);
        reg.WriteString("cOV_TRANSACTIONEDIT", on ? "True" : "False");
    }

    // a, b and c on the data server (each its own database), a closed one and a GeoPackage one.
    void ThreeConnections() {
        // Added as A, B, Zu, GP, C; the expected journals list only a, b and c, because the closed
        // connection and the GeoPackage one get no transaction calls.
        Connect("A", "QZGDO.SQLServer", "a");
        Connect("B", "QZGDO.SQLServer", "b");
        Connect("Zu", "QZGDO.SQLServer", "zu", gmapi::kConnectionClosed);
        Connect("GP", "QZGDO.GeoPackage", "kataster");
        Connect("C", "QZGDO.SQLServer", "c");
    }

    template <class T> ComPtr<T> Command() {
        // Each command is initialized against the host application with a null second argument,
        // and its Terminate is queued for TearDown; EXPECT is used rather than ASSERT because this
        // function returns a value.
        auto c = ole::MakeComObject<T>();
        EXPECT_EQ(c->Initialize(static_cast<gmapi::DGMApplication*>(app.get()), nullptr), S_OK);
        terminate_.push_back([c] { c->Terminate(); });
        return c;
    }
    void Start() { ASSERT_EQ(Command<TOV_StartEdit>()->Activate(), S_OK); }
    void Save() { ASSERT_EQ(Command<TOV_SaveEdits>()->Activate(), S_OK); }
    void Stop() { ASSERT_EQ(Stopper()->Activate(), S_OK); }
    // The stop command, which stays advised to the application's events until the test ends.
    ComPtr<TOV_StopEdit>& Stopper() {
        // Made once per test and kept in stop_, so Stop and the fired events reach the same
        // instance; calling Stopper alone is what puts a listener on the events.
        if (!stop_) stop_ = Command<TOV_StopEdit>();
        return stop_;
    }
    // Queued answers are taken in order by the message boxes that follow, so a case queues one
    // answer for each question it expects.
    static void Answer(vcl::TModalResult r) { vcl::UIResponder::Instance().QueueAnswer(r); }

    // The messages shown, "text -> answer".
    static Lines Shown() {
        Lines out;
        // The answer is rendered as the number of the modal result, which is why the cases build
        // kYes, kNo and kCancel with std::to_string.
        for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages())
            out.push_back(r.text + " -> " + std::to_string(r.answer));
        return out;
    }
    static Lines Texts() {
        Lines out;
        for (const vcl::UIRecord& r : vcl::UIResponder::Instance().Messages()) out.push_back(r.text);
        return out;
    }

    // CanEnable of start, save and stop, as "SSS" with 1 and 0.
    std::string Enabled() {
        std::string s;
        // Fresh, uninitialized instances are asked each time, so the string reflects only the
        // settings and the shared edit state; "100" means only start is enabled, "011" only save
        // and stop.
        auto ask = [&](auto command) {
            VARIANT_BOOL v = VARIANT_FALSE;
            EXPECT_EQ(command->CanEnable(&v), S_OK);
            s += v ? '1' : '0';
        };
        ask(ole::MakeComObject<TOV_StartEdit>());
        ask(ole::MakeComObject<TOV_SaveEdits>());
        ask(ole::MakeComObject<TOV_StopEdit>());
        return s;
    }

    // Fires application event 5 and answers the cancel flag it left (starting from `before`).
    bool Event5(bool before = false) {
        // The event gets one by-reference boolean pointing at the local cancel, so a handler can
        // set or clear it in place; starting it at true lets a test tell whether a handler leaves
        // it, clears it or sets it.
        VARIANT_BOOL cancel = before ? VARIANT_TRUE : VARIANT_FALSE;
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_BOOL | VT_BYREF;
        arg.pboolVal = &cancel;
        EXPECT_EQ(app->FireEvent(5, std::span<VARIANT>(&arg, 1)), S_OK);
        return cancel != VARIANT_FALSE;
    }
    void Event4() {
        VARIANT arg;
        VariantInit(&arg);
        // The fourth event gets a single empty VARIANT as its argument.
        EXPECT_EQ(app->FireEvent(4, std::span<VARIANT>(&arg, 1)), S_OK);
    }

    static Lines TakeJournal() {
        // Copies the journal, then clears it, so each expectation sees only the calls made since
        // the previous take.
        Lines l = DataServerJournal();
        DataServerJournal().clear();
        return l;
    }

    // One Terminate call per command made through Command, run in order at TearDown.
    std::vector<std::function<void()>> terminate_;
    ComPtr<TOV_StopEdit> stop_;
};

// --- the transaction steps, one connection after the other -------------------------------------

struct JournalCase {
    const char* name;
    // What happens after start (with edits on a and c); answers are queued first.
    std::vector<vcl::TModalResult> answers;
    // Runs the step under test against the fixture after the start, the two edits and the queued
    // answers.
    std::function<void(EditCommandsTest&)> act;
    Lines journal;  // what the data server saw after the start
    Lines messages; // "text -> modal result"
    // Enabled() afterwards, for example "011" when editing goes on after a cancel.
    std::string enabled;
    Lines committedA; // what a holds committed afterwards
};

// Lets gtest print a case by its name in failure output instead of its raw bytes.
void PrintTo(const JournalCase& c, std::ostream* os) {
    *os << c.name;
}

// Each open data-server connection gets its TransactionEdit assignment immediately before its
// BeginTrans, one connection after the other.
const Lines kStartJournal = {"a: TransactionEdit=True", "a: BeginTrans",           "b: TransactionEdit=True",
                             "b: BeginTrans",           "c: TransactionEdit=True", "c: BeginTrans"};

// The same pair for a, b and c in that order; Each("Rollback") gives six lines: "a:
// TransactionEdit=True", "a: Rollback", then the same for b and c.
Lines Each(const std::string& call) {
    Lines l;
    for (const char* loc : {"a", "b", "c"}) {
        l.push_back(std::string(loc) + ": TransactionEdit=True");
        l.push_back(std::string(loc) + ": " + call);
    }
    return l;
}

// The question step asks every location before any commit or rollback, in connection order.
Lines Uncommited() {
    return {"a: Uncommited", "b: Uncommited", "c: Uncommited"};
}

// Takes the left side by value and appends to it, so Uncommited() + Each("CommitTrans") yields
// nine lines with the three questions first.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(EditCommandsTest, StartBeginsEveryOpenDataServerConnectionRightAfterTransactionEdit) {
    ThreeConnections();
    // Before the start only the start command is enabled; after it, only save and stop.
    EXPECT_EQ(Enabled(), "100");
    Start();
    EXPECT_EQ(TakeJournal(), kStartJournal);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(EditTransactionRunning());
    EXPECT_EQ(Enabled(), "011");
}

class EditJournalTableTest : public EditCommandsTest, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(EditJournalTableTest, CallsMessagesAndState) {
    // Each case starts on a, b and c and edits a and c but not b, then discards the start's
    // journal before queuing answers, so the expected journal holds only what act caused.
    const JournalCase& c = GetParam();
    ThreeConnections();
    Start();
    test::EditAt("a", "a1");
    test::EditAt("c", "c1");
    TakeJournal();
    for (vcl::TModalResult r : c.answers) Answer(r);
    c.act(*this);
    EXPECT_EQ(TakeJournal(), c.journal);
    EXPECT_EQ(Shown(), c.messages);
    EXPECT_EQ(Enabled(), c.enabled);
    EXPECT_EQ(JournalStoreAt("a").committed, c.committedA);
}

// The string forms of the modal results, as Shown renders them.
const std::string kYes = std::to_string(vcl::mrYes), kNo = std::to_string(vcl::mrNo),
                  kCancel = std::to_string(vcl::mrCancel);

// Save commits and begins again without asking; stop and the fifth event ask once, then commit or
// roll back all three, or on cancel make no calls beyond the questions and leave editing on; only
// a's edit is checked for commit.
INSTANTIATE_TEST_SUITE_P(
    Steps, EditJournalTableTest,
    ::testing::Values(
        JournalCase{"SaveCommitsAndBeginsEach",
                    {},
                    [](EditCommandsTest& f) { f.Save(); },
                    Lines{"a: TransactionEdit=True", "a: CommitTrans", "a: TransactionEdit=True",
                          "a: BeginTrans", "b: TransactionEdit=True", "b: CommitTrans",
                          "b: TransactionEdit=True", "b: BeginTrans", "c: TransactionEdit=True",
                          "c: CommitTrans", "c: TransactionEdit=True", "c: BeginTrans"},
                    {},
                    "011",
                    {"a1"}},
        JournalCase{"StopYesCommits",
                    {vcl::mrYes},
                    [](EditCommandsTest& f) { f.Stop(); },
                    Uncommited() + Each("CommitTrans"),
                    {std::string(kFrage) + " -> " + kYes},
                    "100",
                    {"a1"}},
        JournalCase{"StopNoRollsBackAndReloads",
                    {vcl::mrNo},
                    [](EditCommandsTest& f) { f.Stop(); },
                    Uncommited() + Each("Rollback"),
                    {std::string(kFrage) + " -> " + kNo},
                    "100",
                    {}},
        JournalCase{"StopCancelKeepsEditing",
                    {vcl::mrCancel},
                    [](EditCommandsTest& f) { f.Stop(); },
                    Uncommited(),
                    {std::string(kFrage) + " -> " + kCancel},
                    "011",
                    {}},
        JournalCase{"Event4SavesWhileEditing",
                    {},
                    [](EditCommandsTest& f) {
                        // Without the stop command in place no command listens, so the fourth
                        // event would reach nobody.
                        f.Stopper();
                        f.Event4();
                    },
                    Lines{"a: TransactionEdit=True", "a: CommitTrans", "a: TransactionEdit=True",
                          "a: BeginTrans", "b: TransactionEdit=True", "b: CommitTrans",
                          "b: TransactionEdit=True", "b: BeginTrans", "c: TransactionEdit=True",
                          "c: CommitTrans", "c: TransactionEdit=True", "c: BeginTrans"},
                    {},
                    "011",
                    {"a1"}},
        JournalCase{"Event5YesCommitsAndLetsTheHostGoOn",
                    {vcl::mrYes},
                    [](EditCommandsTest& f) {
                        f.Stopper();
                        // Starts from a set cancel flag; a yes must clear it so the host goes on.
                        EXPECT_FALSE(f.Event5(true));
                    },
                    Uncommited() + Each("CommitTrans"),
                    {std::string(kFrage) + " -> " + kYes},
                    "100",
                    {"a1"}},
        JournalCase{"Event5NoRollsBackWithoutReload",
                    {vcl::mrNo},
                    [](EditCommandsTest& f) {
                        f.Stopper();
                        EXPECT_FALSE(f.Event5(true));
                    },
                    Uncommited() + Each("Rollback"),
                    {std::string(kFrage) + " -> " + kNo},
                    "100",
                    {}},
        JournalCase{"Event5CancelCancelsTheHost",
                    {vcl::mrCancel},
                    [](EditCommandsTest& f) {
                        f.Stopper();
                        // Starts from a clear flag; a cancel must set it so the host stops.
                        EXPECT_TRUE(f.Event5(false));
                    },
                    Uncommited(),
                    {std::string(kFrage) + " -> " + kCancel},
                    "011",
                    {}}),
    CaseName());

} // namespace
} // namespace qz

namespace qz {
namespace {

// --- what the state allows ------------------------------------------------------------------------

TEST_F(EditCommandsTest, EnablingFollowsTheSettingAndTheEditingState) {
    ThreeConnections();
    EXPECT_EQ(Enabled(), "100");
    Start();
    EXPECT_EQ(Enabled(), "011");
    Stop(); // no changes: rolled back without a question
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Enabled(), "100");

    // With the setting turned off and read again, none of the three commands can be enabled, not
    // even start.
    ResetOrvadaSettings();
    TransactionEdit(false);
    ReadOrvadaSettings();
    EXPECT_EQ(Enabled(), "000");
}

TEST_F(EditCommandsTest, WithoutADataServerConnectionNothingBegins) {
    // Only a GeoPackage connection and a closed data-server one exist, so start finds nothing to
    // begin and says so in an information box.
    Connect("GP", "QZGDO.GeoPackage", "kataster");
    Connect("Zu", "QZGDO.SQLServer", "zu", gmapi::kConnectionClosed);
    Start();
    EXPECT_EQ(Texts(), Lines{"Die Featureklasse entstammt keiner Orvada-Verbindung!"});
    EXPECT_EQ(vcl::UIResponder::Instance().Messages().front().icon, vcl::TMsgDlgType::mtInformation);
    EXPECT_TRUE(DataServerJournal().empty());
    EXPECT_EQ(Enabled(), "100");
}

TEST_F(EditCommandsTest, EventsWhileIdleDoNothingAndLeaveTheCancelFlag) {
    ThreeConnections();
    // While idle the stop command listens but no transaction runs, so the events change neither
    // the journal nor the cancel flag, whichever way it starts.
    Stopper();
    Event4();
    EXPECT_TRUE(Event5(true));
    EXPECT_FALSE(Event5(false));
    EXPECT_TRUE(DataServerJournal().empty());
    EXPECT_TRUE(Shown().empty());
    // After Terminate the command no longer listens.
    Start();
    test::EditAt("a", "a1");
    TakeJournal();
    // Terminate detaches the stop command from the events; TearDown calls it once more through
    // terminate_.
    ASSERT_EQ(Stopper()->Terminate(), S_OK);
    Event4();
    EXPECT_FALSE(Event5(false));
    EXPECT_TRUE(DataServerJournal().empty());
}

TEST_F(EditCommandsTest, NoReloadsTheConnectionsWithTheirStatusTexts) {
    ThreeConnections();
    Start();
    test::EditAt("b", "b1");
    Answer(vcl::mrNo);
    Stop();
    Lines status;
    // Only journal lines starting with "status" are kept: one per reloaded connection in
    // connection order (A, B, C, leaving out the closed and GeoPackage ones), then the clearing.
    for (const std::string& l : Journal())
        if (l.rfind("status", 0) == 0) status.push_back(l);
    EXPECT_EQ(status, (Lines{"status: lade Metadaten für A...", "status: lade Metadaten für B...",
                             "status: lade Metadaten für C...", "status cleared"}));
    EXPECT_TRUE(JournalStoreAt("b").committed.empty());
}

// --- failures: nothing lost, nothing left open, nothing done twice ---------------------------------

TEST_F(EditCommandsTest, AStartFailingOnOneConnectionEndsTheTransactionsItBegan) {
    ThreeConnections();
    // The failure count is one: b's first BeginTrans fails, a's begun transaction is rolled back,
    // c is never reached, and the second start succeeds everywhere.
    JournalStoreAt("b").fail["BeginTrans"] = 1;
    Start();
    EXPECT_EQ(TakeJournal(), (Lines{"a: TransactionEdit=True", "a: BeginTrans", "b: TransactionEdit=True",
                                    "b: BeginTrans failed", "a: TransactionEdit=True", "a: Rollback"}));
    ASSERT_EQ(Texts().size(), 1u);
    // The error text starts with the failing connection's name, "B: ".
    EXPECT_EQ(Texts()[0].rfind("B: ", 0), 0u) << Texts()[0];
    for (const char* loc : {"a", "b", "c"}) EXPECT_FALSE(JournalStoreAt(loc).inTrans) << loc;
    EXPECT_FALSE(EditTransactionRunning());
    EXPECT_EQ(Enabled(), "100");
    // A second start begins all three.
    Start();
    EXPECT_EQ(TakeJournal(), kStartJournal);
}

TEST_F(EditCommandsTest, ChangesThatCannotBeAskedForAreNeverDiscardedSilently) {
    ThreeConnections();
    Start();
    test::EditAt("a", "a1");
    // Even with no location reporting changes and one failing to answer, the stop asks, and a
    // cancel keeps a's edit pending.
    JournalStoreAt("a").uncommited = false;    // the edit is there, but no connection says so ...
    JournalStoreAt("b").failUncommited = true; // ... and one cannot say anything
    TakeJournal();
    Answer(vcl::mrCancel);
    Stop();
    EXPECT_EQ(Texts(), Lines{kFrage});
    EXPECT_EQ(TakeJournal(), Uncommited());
    EXPECT_EQ(JournalStoreAt("a").pending, Lines{"a1"});
    EXPECT_TRUE(EditTransactionRunning());

    // The fifth event asks too, and cancels the host while the question stands.
    vcl::UIResponder::Instance().Reset();
    Answer(vcl::mrCancel);
    // The event cancels the host while the question is cancelled.
    EXPECT_TRUE(Event5(false));
    EXPECT_EQ(Texts(), Lines{kFrage});

    vcl::UIResponder::Instance().Reset();
    Answer(vcl::mrYes);
    Stop();
    EXPECT_EQ(JournalStoreAt("a").committed, Lines{"a1"});
    EXPECT_FALSE(EditTransactionRunning());
}

TEST_F(EditCommandsTest, AFailedCommitCanBeRepeatedAndCommitsEachConnectionOnce) {
    ThreeConnections();
    Start();
    for (const char* loc : {"a", "b", "c"}) test::EditAt(loc, std::string(loc) + "1");
    // b's first commit fails after a has committed; editing stays on, and the repeated stop asks
    // again and commits only b and c, so "a1" is committed exactly once.
    JournalStoreAt("b").fail["CommitTrans"] = 1;
    TakeJournal();
    Answer(vcl::mrYes);
    Stop();
    EXPECT_EQ(TakeJournal(), (Uncommited() + Lines{"a: TransactionEdit=True", "a: CommitTrans",
                                                   "b: TransactionEdit=True", "b: CommitTrans failed"}));
    EXPECT_EQ(Texts().back().rfind("B: ", 0), 0u) << Texts().back();
    // A failed commit keeps the transaction running, with save and stop still enabled.
    EXPECT_TRUE(EditTransactionRunning());
    EXPECT_EQ(Enabled(), "011");

    // Still holding b's and c's edits: asked again, and finished without touching a.
    Answer(vcl::mrYes);
    Stop();
    EXPECT_EQ(TakeJournal(), (Lines{"b: TransactionEdit=True", "b: CommitTrans", "c: TransactionEdit=True",
                                    "c: CommitTrans"}));
    for (const char* loc : {"a", "b", "c"})
        EXPECT_EQ(JournalStoreAt(loc).committed, Lines{std::string(loc) + "1"}) << loc;
    EXPECT_FALSE(EditTransactionRunning());
    EXPECT_EQ(Enabled(), "100");
}

TEST_F(EditCommandsTest, AFailedSaveCanBeRepeatedWithoutCommittingTwice) {
    ThreeConnections();
    Start();
    // After a has committed, its fresh BeginTrans fails and save stops there; the second save only
    // begins a again, then commits and begins b and c.
    JournalStoreAt("a").fail["BeginTrans"] = 1; // a commits, then cannot begin again
    TakeJournal();
    Save();
    EXPECT_EQ(TakeJournal(), (Lines{"a: TransactionEdit=True", "a: CommitTrans", "a: TransactionEdit=True",
                                    "a: BeginTrans failed"}));
    Save();
    EXPECT_EQ(TakeJournal(),
              (Lines{"a: TransactionEdit=True", "a: BeginTrans", "b: TransactionEdit=True", "b: CommitTrans",
                     "b: TransactionEdit=True", "b: BeginTrans", "c: TransactionEdit=True", "c: CommitTrans",
                     "c: TransactionEdit=True", "c: BeginTrans"}));
}

TEST_F(EditCommandsTest, AConnectionOpenedAfterTheStartIsBegunBySaveNeverCommittedBefore) {
    // Only A is open at the first start, so neu is asked at the stop but holds no transaction to
    // roll back.
    Connect("A", "QZGDO.SQLServer", "a");
    Start();
    Connect("Neu", "QZGDO.SQLServer", "neu");
    TakeJournal();
    // A stop before any save leaves the new connection alone: it has no transaction.
    Stop();
    EXPECT_EQ(TakeJournal(),
              (Lines{"a: Uncommited", "neu: Uncommited", "a: TransactionEdit=True", "a: Rollback"}));

    Start();
    Connect("Neu2", "QZGDO.SQLServer", "neu2");
    TakeJournal();
    // At the second start neu was open and began with the rest; neu2 came later, so save only
    // begins it, and the stop then commits all three.
    Save();
    // neu was open at the second start; neu2 only begins.
    EXPECT_EQ(TakeJournal(),
              (Lines{"a: TransactionEdit=True", "a: CommitTrans", "a: TransactionEdit=True", "a: BeginTrans",
                     "neu: TransactionEdit=True", "neu: CommitTrans", "neu: TransactionEdit=True",
                     "neu: BeginTrans", "neu2: TransactionEdit=True", "neu2: BeginTrans"}));
    test::EditAt("neu2", "n1");
    Answer(vcl::mrYes);
    Stop();
    EXPECT_EQ(TakeJournal(), (Lines{"a: Uncommited", "neu: Uncommited", "neu2: Uncommited",
                                    "a: TransactionEdit=True", "a: CommitTrans", "neu: TransactionEdit=True",
                                    "neu: CommitTrans", "neu2: TransactionEdit=True", "neu2: CommitTrans"}));
    EXPECT_EQ(JournalStoreAt("neu2").committed, Lines{"n1"});
}

TEST_F(EditCommandsTest, AConnectionClosedWhileEditingIsDropped) {
    ThreeConnections();
    Start();
    // Disconnecting b while editing removes it from the stop's questions and rollbacks;
    // reconnected, the next start begins it like the others.
    ComPtr<host::TGMConnection> b(doc->Connections().Find("B"));
    ASSERT_TRUE(b);
    ASSERT_EQ(b->raw_Disconnect(), S_OK);
    TakeJournal();
    Stop();
    EXPECT_EQ(TakeJournal(), (Lines{"a: Uncommited", "c: Uncommited", "a: TransactionEdit=True",
                                    "a: Rollback", "c: TransactionEdit=True", "c: Rollback"}));
    EXPECT_FALSE(EditTransactionRunning());
    // Opened again it holds no transaction of ours: a new start begins it like the others.
    ASSERT_EQ(b->raw_Connect(), S_OK);
    Start();
    EXPECT_EQ(TakeJournal(), kStartJournal);
}

} // namespace
} // namespace qz
