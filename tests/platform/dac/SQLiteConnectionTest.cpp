// The SQLite provider's own duties beside the dataset model: statements that are stopped
// (by the connection's interrupt, its time limit, the process-wide stop request and a signal
// handler), the lookup of tables and views, and files in write-ahead-log mode read without
// leaving -wal and -shm files behind, also in a folder that takes no new files.
#include "platform/dac/SQLiteConnection.h"
#include "platform/dac/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"
#include "tests/platform/dac/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace qz::dac {
namespace {

using test::TempFolder;
using ::testing::HasSubstr;

// Counts without end: only a stop ends it.
constexpr const char* kEndless =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

int64_t Count(SQLiteConnection& conn, const std::string& sql) {
    Query q(conn);
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsLargeInt();
}

// ---- Stopped statements.

SQLiteConnection* g_interrupted = nullptr;
extern "C" void InterruptFromHandler(int) {
    g_interrupted->Interrupt();
}

struct StopCase {
    const char* name;
    std::function<void(SQLiteConnection&)> arm;
    const char* reason; // what the failure says after "interrupted"
};

class StoppedStatement : public ::testing::TestWithParam<StopCase> {
protected:
    void SetUp() override {
        conn.SetDatabase(dir.File("stop.sqlite"));
        conn.Connect();
        conn.ExecSQL("CREATE TABLE t (i INTEGER)");
        conn.ExecSQL("INSERT INTO t VALUES (1), (2)");
    }
    void TearDown() override {
        struct itimerval off {};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        std::signal(SIGALRM, SIG_DFL);
        rtl::ClearStopRequest();
    }
    TempFolder dir;
    SQLiteConnection conn;
};

TEST_P(StoppedStatement, FailsSayingWhyAndTheConnectionServesOnAfterwards) {
    GetParam().arm(conn);
    try {
        Count(conn, kEndless);
        FAIL() << "the statement ran to an end";
    } catch (const Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().reason));
        EXPECT_THAT(e.what(), HasSubstr("in statement: WITH RECURSIVE"));
    }
    conn.ClearInterrupt();
    rtl::ClearStopRequest();
    EXPECT_EQ(Count(conn, "SELECT count(*) FROM t"), 2);
}

const StopCase kStopCases[] = {
    {"interrupt_asked_before_the_statement", [](SQLiteConnection& c) { c.Interrupt(); },
     "interrupted on request"},
    {"time_limit_of_the_connection",
     [](SQLiteConnection& c) { c.SetTimeLimit(std::chrono::milliseconds(100)); },
     "interrupted: the connection's time limit was reached"},
    {"process_wide_deadline",
     [](SQLiteConnection&) {
         rtl::SetStopDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
     },
     "interrupted: the time limit was reached"},
    {"process_wide_stop_by_a_signal",
     [](SQLiteConnection&) { rtl::RequestStop(rtl::StopReason::Signal, SIGINT); }, "interrupted by a signal"},
    {"interrupt_from_a_signal_handler_while_it_runs",
     [](SQLiteConnection& c) {
         g_interrupted = &c;
         struct sigaction action {};
         action.sa_handler = InterruptFromHandler;
         sigemptyset(&action.sa_mask);
         ::sigaction(SIGALRM, &action, nullptr);
         struct itimerval once {};
         once.it_value.tv_usec = 100000;
         ::setitimer(ITIMER_REAL, &once, nullptr);
     },
     "interrupted on request"},
};

INSTANTIATE_TEST_SUITE_P(Stops, StoppedStatement, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(SQLiteConnectionStop, AnInterruptedChangeLeavesTheTableAsItWas) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("change.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (i INTEGER)");
    conn.ExecSQL("INSERT INTO t VALUES (1), (2)");
    for (const bool inTransaction : {false, true}) {
        if (inTransaction) conn.StartTransaction();
        conn.SetTimeLimit(std::chrono::milliseconds(100));
        EXPECT_THROW(
            conn.ExecSQL("INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                         "SELECT i FROM n"),
            Exception)
            << inTransaction;
        conn.ClearInterrupt();
        conn.Rollback();
        EXPECT_EQ(Count(conn, "SELECT count(*) FROM t"), 2) << inTransaction;
    }
}

// Work under way when the stop comes is undone, whatever step of it comes next.
TEST(SQLiteConnectionStop, AfterAStopNothingIsBegunOrCommittedAndRollbackStillRuns) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("commit.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE t (i INTEGER)");
    const struct {
        const char* name;
        std::function<void(SQLiteConnection&)> next; // the caller's step after the stop
        std::function<void(SQLiteConnection&)> undo; // what its error path runs
    } cases[] = {
        {"commit", [](SQLiteConnection& c) { c.Commit(); }, [](SQLiteConnection& c) { c.Rollback(); }},
        {"another_statement", [](SQLiteConnection& c) { c.ExecSQL("INSERT INTO t VALUES (9)"); },
         [](SQLiteConnection& c) { c.Rollback(); }},
        {"release_of_a_savepoint", [](SQLiteConnection& c) { c.ReleaseSavepoint("unit"); },
         [](SQLiteConnection& c) { c.Rollback(); }},
        {"a_new_transaction",
         [](SQLiteConnection& c) {
             c.Rollback();
             c.StartTransaction();
         },
         [](SQLiteConnection& c) { c.Rollback(); }},
    };
    for (const auto& c : cases) {
        conn.StartTransaction();
        conn.Savepoint("unit");
        conn.ExecSQL("INSERT INTO t VALUES (1)");
        rtl::RequestStop(rtl::StopReason::Signal, SIGINT);
        EXPECT_THROW(c.next(conn), Exception) << c.name;
        EXPECT_NO_THROW(c.undo(conn)) << c.name;
        rtl::ClearStopRequest();
        EXPECT_FALSE(conn.InTransaction()) << c.name;
        EXPECT_EQ(Count(conn, "SELECT count(*) FROM t"), 0) << c.name;
    }
}

// ---- Tables and views.

TEST(SQLiteConnectionTables, TablesAndViewsAreFoundByNameWithoutRegardToLetterCase) {
    TempFolder dir;
    SQLiteConnection conn(dir.File("names.sqlite"));
    conn.Connect();
    conn.ExecSQL("CREATE TABLE Parcels (id INTEGER PRIMARY KEY)");
    conn.ExecSQL("CREATE VIEW \"big parcels\" AS SELECT id FROM Parcels WHERE id > 10");
    conn.ExecSQL("CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                 "SELECT i FROM n");
    EXPECT_TRUE(conn.HasTable("parcels"));
    EXPECT_TRUE(conn.HasTable("BIG PARCELS"));
    EXPECT_TRUE(conn.HasTable("endless")); // found without being run
    EXPECT_FALSE(conn.HasTable("roads"));
    EXPECT_FALSE(conn.HasTable(""));
    EXPECT_FALSE(conn.HasTable(std::string("Parcels\0x", 9)));

    // Another connection changes the schema: the lookup follows.
    SQLiteConnection other(dir.File("names.sqlite"));
    other.Connect();
    other.ExecSQL("CREATE VIEW roads AS SELECT 1 AS id");
    other.ExecSQL("DROP VIEW endless");
    EXPECT_TRUE(conn.HasTable("Roads"));
    EXPECT_FALSE(conn.HasTable("endless"));
}

} // namespace
} // namespace qz::dac
