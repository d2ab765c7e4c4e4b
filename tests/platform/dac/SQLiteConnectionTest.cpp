// The SQLite provider's own duties beside the dataset model: statements that are stopped
// (by the connection's interrupt, its time limit, the process-wide stop request and a signal
// handler), the lookup of tables and views, and files in write-ahead-log mode read without
// leaving -wal and -shm files behind, also in a folder that takes no new files.
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/dac/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StopRequest.h"
#include "tests/platform/dac/TempFolder.h"
#include "tests/support/Unprivileged.h"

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

    // Tables made and dropped by another connection, after this one asked of them: each
    // answer is the schema's as this connection's last statement found it.
    EXPECT_FALSE(conn.HasTable("lanes"));
    EXPECT_TRUE(conn.HasTable("parcels"));
    EXPECT_NE(conn.ColumnMetadata("main", "lanes", "width", nullptr, nullptr, nullptr), SQLITE_OK);
    other.ExecSQL("CREATE TABLE lanes (id INTEGER PRIMARY KEY, width REAL NOT NULL)");
    other.ExecSQL("DROP TABLE Parcels");
    // A statement that reads no table notices the change of the file, not yet of its schema.
    EXPECT_EQ(Count(conn, "PRAGMA schema_version"), 7);
    EXPECT_TRUE(conn.HasTable("LANES"));
    EXPECT_FALSE(conn.HasTable("parcels"));
    int notNull = 0, primaryKey = 1;
    EXPECT_EQ(conn.ColumnMetadata("main", "lanes", "WIDTH", &notNull, &primaryKey, nullptr), SQLITE_OK);
    EXPECT_EQ(notNull, 1);
    EXPECT_EQ(primaryKey, 0);

    // Inside a transaction its own changes count at once, and a rollback takes them back.
    conn.StartTransaction();
    conn.ExecSQL("CREATE TABLE kerbs (id INTEGER PRIMARY KEY)");
    conn.ExecSQL("DROP TABLE lanes");
    EXPECT_TRUE(conn.HasTable("kerbs"));
    EXPECT_FALSE(conn.HasTable("lanes"));
    conn.Rollback();
    EXPECT_FALSE(conn.HasTable("kerbs"));
    EXPECT_TRUE(conn.HasTable("lanes"));
}

// ---- Files in write-ahead-log mode.

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file in log mode with three rows in t, every change in the file itself.
std::string LogModeFile(const TempFolder& dir) {
    const std::string file = dir.File("log.sqlite");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; CREATE TABLE t (i INTEGER); "
                           "INSERT INTO t VALUES (1), (2), (3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(Exists(file + "-wal"));
    return file;
}

TEST(SQLiteConnectionLogMode, AReaderLeavesNoLogFilesAndNoChangedByteBehind) {
    TempFolder dir;
    const std::string file = LogModeFile(dir);
    const std::string before = Bytes(file);
    SQLiteConnection reader(file);
    reader.SetOpenReadOnly(true);
    reader.Connect();
    EXPECT_FALSE(reader.OpenedImmutable());
    EXPECT_EQ(Count(reader, "SELECT count(*) FROM t"), 3);
    EXPECT_THROW(Count(reader, "SELECT count(*) FROM no_such_table"), Exception);
    reader.Disconnect();
    EXPECT_FALSE(Exists(file + "-wal"));
    EXPECT_FALSE(Exists(file + "-shm"));
    EXPECT_EQ(Bytes(file), before);
}

TEST(SQLiteConnectionLogMode, TheLogFilesOfAnotherConnectionStayInItsService) {
    TempFolder dir;
    const std::string file = LogModeFile(dir);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (4)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(Exists(file + "-wal"));
    {
        SQLiteConnection reader(file);
        reader.SetOpenReadOnly(true);
        reader.Connect();
        EXPECT_EQ(Count(reader, "SELECT count(*) FROM t"), 4);
    }
    EXPECT_TRUE(Exists(file + "-wal"));
    EXPECT_TRUE(Exists(file + "-shm"));
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (5)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    EXPECT_FALSE(Exists(file + "-wal"));
}

// Runs Body in a child process that may not write into Folder (made read-only, and the child
// drops root's rights, which would ignore that, keeping only the right to reach the folder below
// a TMPDIR that is root's alone); the child's exit status.
int InReadOnlyFolder(const std::string& folder, const std::function<int()>& body) {
    ::chmod(folder.c_str(), 0555);
    const pid_t child = ::fork();
    if (child == 0) {
        if (!qz::test::BecomeUnprivilegedUser()) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(SQLiteConnectionLogMode, AFolderThatTakesNoNewFilesIsReadAsTheFileHoldsIt) {
    TempFolder dir;
    const std::string file = LogModeFile(dir);
    const std::string folder = std::filesystem::path(file).parent_path().string();
    ::chmod(folder.c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    const int status = InReadOnlyFolder(folder, [&] {
        try {
            SQLiteConnection reader(file);
            reader.SetOpenReadOnly(true);
            reader.Connect();
            if (!reader.OpenedImmutable()) return 2;
            return Count(reader, "SELECT count(*) FROM t") == 3 ? 0 : 3;
        } catch (const std::exception&) {
            return 4;
        }
    });
    EXPECT_EQ(status, 0) << "2: not immutable, 3: a wrong count, 4: not opened";
    EXPECT_FALSE(Exists(file + "-wal"));
    EXPECT_FALSE(Exists(file + "-shm"));
}

// Read immutable, the file would not show the changes its log holds: it is not read so.
TEST(SQLiteConnectionLogMode, ALogWithChangesInAReadOnlyFolderIsRefusedNotReadStale) {
    TempFolder dir;
    const std::string file = LogModeFile(dir);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint = 0; INSERT INTO t VALUES (4)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // The file and its log as a writer that ended without closing left them.
    const std::string copy = dir.File("left.sqlite");
    std::filesystem::copy_file(file, copy);
    std::filesystem::copy_file(file + "-wal", copy + "-wal");
    sqlite3_close(writer);
    const std::string folder = std::filesystem::path(file).parent_path().string();
    for (const std::string& f : {copy, copy + "-wal"}) ::chmod(f.c_str(), 0644);
    const int status = InReadOnlyFolder(folder, [&] {
        try {
            SQLiteConnection reader(copy);
            reader.SetOpenReadOnly(true);
            reader.Connect();
            return Count(reader, "SELECT count(*) FROM t") == 4 ? 0 : 5;
        } catch (const Exception& e) {
            return std::string(e.what()).find("holds changes") != std::string::npos ? 6 : 7;
        }
    });
    // SQLite may read the log with an index of its own (0); it never shows three rows (5).
    EXPECT_TRUE(status == 0 || status == 6) << status;
}

} // namespace
} // namespace qz::dac
