// Datasets over a view that stream by position: rows named by their place in the statement's
// answer, read in place as the cursor moves and read again from the rows passed, kept in a
// temporary file. Compared with the same statement kept whole: the same rows, order and values
// forwards, backwards, by bookmark, by key and counted; an endless view opens and is searched.
// However a walk goes, the statement is stepped through again a few times its rows at most;
// the store's lock is held no longer than the rows are read; without a temporary file the rows
// are read again by running the statement.
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qz::dac {

namespace {

using test::TempDirSetting;
using test::TempFolder;

constexpr int kRows = 1500; // several batches of rows read again, more than the window holds

// A cursor of the connection below, counting its steps.
class CountedCursor : public Cursor {
public:
    CountedCursor(std::unique_ptr<Cursor> inner, int64_t* steps) : inner_(std::move(inner)), steps_(steps) {}
    const std::vector<ColumnInfo>& Columns() override { return inner_->Columns(); }
    bool Next() override {
        if (steps_) ++*steps_;
        return inner_->Next();
    }
    void ReadRow(RowSink& sink) override { inner_->ReadRow(sink); }
    bool ViewsInPlace() const override { return inner_->ViewsInPlace(); }
    CellView View(std::size_t column) override { return inner_->View(column); }
    qz::ole::Variant Value(std::size_t column, FieldKind kind) override {
        return inner_->Value(column, kind);
    }
    bool ReadPlain(std::size_t column, const PlainCells& how, VARIANT& out) override {
        return inner_->ReadPlain(column, how, out);
    }
    void WhenAskedToLetGo(std::function<void()> letGo) override {
        inner_->WhenAskedToLetGo(std::move(letGo));
    }

private:
    std::unique_ptr<Cursor> inner_;
    int64_t* steps_;
};

// A connection that counts, from CountFromNow on, the statements it runs and the rows they are
// stepped through (not those of a cursor made before).
class CountingConnection : public SQLiteConnection {
public:
    std::unique_ptr<Cursor> Execute(std::string_view sql, const ParamList& params) override {
        std::unique_ptr<Cursor> cursor = SQLiteConnection::Execute(sql, params);
        if (!counting_) return cursor;
        ++runs;
        return std::make_unique<CountedCursor>(std::move(cursor), &steps);
    }
    void CountFromNow() {
        counting_ = true;
        runs = steps = 0;
    }
    int64_t runs = 0, steps = 0;

private:
    bool counting_ = false;
};

// One row as text: its fid, name and area, so that rows compare whole.
std::string RowText(const Query& q) {
    return q.FieldByName("fid").AsString() + "|" + q.FieldByName("name").AsString() + "|" +
           q.FieldByName("area").AsString();
}

class StreamedByPosition : public ::testing::Test {
protected:
    void SetUp() override {
        conn.SetDatabase(dir.File("views.sqlite"));
        conn.Connect();
        conn.ExecSQL("CREATE TABLE parcels (fid INTEGER PRIMARY KEY, name TEXT, area REAL)");
        conn.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(kRows) +
                     ") INSERT INTO parcels SELECT i, 'P' || i, CASE WHEN i % 9 = 0 THEN NULL ELSE i / 4.0 "
                     "END FROM n");
        // Not in key order, with a key that repeats: a view names no row of its own.
        conn.ExecSQL("CREATE VIEW odd_first AS SELECT fid, name, area FROM parcels ORDER BY fid % 2 DESC, "
                     "name");
        conn.ExecSQL("CREATE VIEW twice AS SELECT fid, name, area FROM parcels WHERE fid <= 3 UNION ALL "
                     "SELECT fid, name, area FROM parcels WHERE fid <= 3");
        conn.ExecSQL("CREATE VIEW endless AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                     "SELECT i AS fid, 'E' || i AS name, i / 2.0 AS area FROM n");
        conn.ExecSQL("CREATE TABLE notes (note TEXT)"); // written by others while the view is read
        conn.ExecSQL("PRAGMA journal_mode = DELETE");   // a reader's lock holds up every writer
    }

    // The statement as a recordset of a view opens it: read only, streaming by position.
    std::unique_ptr<Query> Streamed(const std::string& sql) {
        auto q = std::make_unique<Query>(conn);
        q->SQL().Add(sql);
        q->SetReadOnly(true);
        q->SetStreamsByPosition(true);
        q->SetKeyFields("fid");
        q->Open();
        return q;
    }

    // Every row of the statement, kept whole.
    std::vector<std::string> KeptRows(const std::string& sql) {
        Query q(conn);
        q.SQL().Add(sql);
        q.Open();
        EXPECT_FALSE(q.Streamed());
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) rows.push_back(RowText(q));
        return rows;
    }

    TempFolder dir;
    CountingConnection conn;
};

struct WhichCase {
    const char* name;
    const char* sql;
    std::function<void(Query&)> prepare;
    bool streamed, byPosition;
};

void PrintTo(const WhichCase& c, std::ostream* os) {
    *os << c.name;
}

class WhichStreamByPosition : public StreamedByPosition, public ::testing::WithParamInterface<WhichCase> {};

TEST_P(WhichStreamByPosition, OnlyReadOnlyStatementsAskedToThatNoKeyNames) {
    const WhichCase& c = GetParam();
    Query q(conn);
    q.SQL().Add(c.sql);
    c.prepare(q);
    q.Open();
    EXPECT_EQ(q.Streamed(), c.streamed);
    EXPECT_EQ(q.StreamedByPosition(), c.byPosition);
}

const auto kAsked = [](Query& q) {
    q.SetReadOnly(true);
    q.SetStreamsByPosition(true);
};

const WhichCase kWhichCases[] = {
    {"ViewAsked", "SELECT * FROM odd_first", kAsked, true, true},
    {"JoinAsked", "SELECT a.* FROM parcels a, parcels b WHERE a.fid = b.fid", kAsked, true, true},
    {"TableAskedStreamsByKey", "SELECT * FROM parcels", kAsked, true, false},
    {"ViewNotAsked", "SELECT * FROM odd_first", [](Query& q) { q.SetReadOnly(true); }, false, false},
    {"ViewWritable", "SELECT * FROM odd_first", [](Query& q) { q.SetStreamsByPosition(true); }, false, false},
    {"ViewFiltered", "SELECT * FROM odd_first",
     [](Query& q) {
         kAsked(q);
         q.SetFilter("fid < 10");
         q.SetFiltered(true);
     },
     false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WhichStreamByPosition, ::testing::ValuesIn(kWhichCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(StreamedByPosition, ForwardBackwardAndByBookmarkAsWhenKept) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kRows));
    auto q = Streamed("SELECT * FROM odd_first");
    ASSERT_TRUE(q->StreamedByPosition());
    std::vector<std::string> forward, marks;
    std::size_t mostHeld = 0;
    for (; !q->Eof(); q->Next()) {
        forward.push_back(RowText(*q));
        marks.push_back(q->GetBookmark());
        EXPECT_EQ(q->RecNo(), static_cast<int64_t>(forward.size()));
        mostHeld = std::max(mostHeld, q->HeldRowCount());
    }
    EXPECT_EQ(forward, kept);
    EXPECT_EQ(mostHeld, 0u) << "reading forward holds no row";
    EXPECT_LT(q->KeyBytes(), 64u) << "places are one run";
    EXPECT_EQ(RowText(*q), kept.back()) << "at Eof the last row is current, read again by its place";
    // Back to the start, beyond the window, row by row.
    std::vector<std::string> backward;
    for (; !q->Bof(); q->Prior()) {
        backward.insert(backward.begin(), RowText(*q));
        EXPECT_LE(q->HeldRowCount(), DataSet::kWindowRows);
    }
    EXPECT_EQ(backward, kept);
    for (std::size_t i : {std::size_t{900}, std::size_t{3}, kept.size() - 1, std::size_t{0}}) {
        q->GotoBookmark(marks[i]);
        EXPECT_EQ(RowText(*q), kept[i]) << i;
        EXPECT_EQ(q->RecNo(), static_cast<int64_t>(i + 1));
        q->Next();
        if (i + 1 < kept.size()) {
            EXPECT_EQ(RowText(*q), kept[i + 1]) << "on from " << i;
        }
    }
    q->Last();
    EXPECT_EQ(RowText(*q), kept.back());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), kRows);
}

TEST_F(StreamedByPosition, RecordCountAndLastOnlyWhenAsked) {
    auto q = Streamed("SELECT * FROM odd_first");
    EXPECT_EQ(q->RecordCount(), kRows) << "counted by the statement, before reading";
    for (int i = 0; i < 10; ++i) q->Next();
    EXPECT_EQ(q->RecordCount(), kRows);
    EXPECT_EQ(q->RowsAsOpened(), kRows);
    EXPECT_EQ(q->RecNo(), 11);
    q->Last();
    EXPECT_EQ(q->RecNo(), kRows);
    EXPECT_EQ(q->RecordCount(), kRows);
    EXPECT_TRUE(q->StreamedByPosition()) << "counting keeps no row";
}

TEST_F(StreamedByPosition, FindKeyLooksThroughTheRowsSeenThenReadsOn) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    auto q = Streamed("SELECT * FROM odd_first");
    const auto find = [&](int64_t fid) { return q->FindKey(std::vector<DbValue>{DbValue::Int(fid)}); };
    const auto placeOf = [&](int64_t fid) {
        const std::string prefix = std::to_string(fid) + "|";
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i].rfind(prefix, 0) == 0) return static_cast<int64_t>(i + 1);
        return int64_t{0};
    };
    ASSERT_TRUE(find(1200)); // even: in the second half, not seen yet
    EXPECT_EQ(q->FieldByName("fid").AsLargeInt(), 1200);
    EXPECT_EQ(q->RecNo(), placeOf(1200));
    q->Next();
    EXPECT_EQ(RowText(*q), kept[static_cast<std::size_t>(placeOf(1200))]) << "the cursor goes on from it";
    ASSERT_TRUE(find(7)); // among the rows seen: read again
    EXPECT_EQ(RowText(*q), kept[static_cast<std::size_t>(placeOf(7) - 1)]);
    EXPECT_EQ(q->RecNo(), placeOf(7));
    q->Next();
    EXPECT_EQ(RowText(*q), kept[static_cast<std::size_t>(placeOf(7))]);
    const int64_t at = q->RecNo();
    EXPECT_FALSE(find(kRows + 5));
    EXPECT_EQ(q->RecNo(), at) << "a miss leaves the current row current";
    EXPECT_EQ(RowText(*q), kept[static_cast<std::size_t>(at - 1)]);
    EXPECT_TRUE(q->StreamedByPosition()) << "searching keeps no row";
}

TEST_F(StreamedByPosition, ARepeatedKeyIsFoundAtItsFirstPlace) {
    auto q = Streamed("SELECT * FROM twice");
    for (int i = 0; i < 5; ++i) q->Next();
    ASSERT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(2)}));
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(RowText(*q), "2|P2|0.5");
}

TEST_F(StreamedByPosition, AnEndlessViewOpensAndIsReadAsFarAsAsked) {
    auto q = Streamed("SELECT * FROM endless");
    ASSERT_TRUE(q->StreamedByPosition());
    for (int i = 1; i <= 1000; ++i, q->Next()) ASSERT_EQ(q->FieldByName("fid").AsLargeInt(), i);
    ASSERT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(5000)}));
    EXPECT_EQ(q->RecNo(), 5000);
    ASSERT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(20)}));
    EXPECT_EQ(RowText(*q), "20|E20|10");
    q->Prior();
    EXPECT_EQ(RowText(*q), "19|E19|9.5");
    EXPECT_FALSE(q->Eof());
}

TEST_F(StreamedByPosition, RefusesEditsAndKeepsRowsInOneRunForAFilter) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    auto q = Streamed("SELECT * FROM odd_first");
    q->SetReadOnly(false); // even so: a place names no row to write
    EXPECT_THROW(q->Edit(), Exception);
    EXPECT_THROW(q->Append(), Exception);
    EXPECT_THROW(q->Delete(), Exception);
    for (int i = 0; i < 100; ++i) q->Next();
    const std::string mark = q->GetBookmark();
    q->SetFilter("fid > 100");
    q->SetFiltered(true);
    EXPECT_FALSE(q->Streamed());
    std::vector<std::string> shown;
    for (q->First(); !q->Eof(); q->Next()) shown.push_back(RowText(*q));
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(kRows - 100));
    q->SetFiltered(false);
    q->GotoBookmark(mark);
    EXPECT_EQ(RowText(*q), kept[100]) << "bookmarks stay valid once kept";
}

// ---- walks: the statement stepped through again a few times its rows at most, however the
// walk goes (run again for each batch read again, a walk back would step through it about
// kRows / 128 times its rows)

// Each row the walk stands on is the kept row at its place.
class Walker {
public:
    Walker(Query& q, const std::vector<std::string>& kept) : q_(q), kept_(kept) {}
    void Check() {
        ++checked_;
        ASSERT_GE(q_.RecNo(), 1);
        ASSERT_EQ(RowText(q_), kept_[static_cast<std::size_t>(q_.RecNo() - 1)]) << "at " << q_.RecNo();
    }
    void Forward(int steps) {
        for (int i = 0; i < steps && !q_.Eof(); ++i) {
            q_.Next();
            Check();
        }
    }
    void Back(int steps) {
        for (int i = 0; i < steps && !q_.Bof(); ++i) {
            q_.Prior();
            Check();
        }
    }
    void ToEof() { Forward(kRows + 1); }
    void ToBof() { Back(kRows + 1); }
    int checked() const { return checked_; }

private:
    Query& q_;
    const std::vector<std::string>& kept_;
    int checked_ = 0;
};

struct WalkCase {
    const char* name;
    std::function<void(Query&, Walker&)> walk;
    int64_t mostSteps; // of the statement run again, over the whole walk
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class Walks : public StreamedByPosition, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walks, TheStatementIsSteppedThroughAgainAFewTimesAtMost) {
    const WalkCase& c = GetParam();
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    auto q = Streamed("SELECT * FROM odd_first");
    conn.CountFromNow();
    Walker w(*q, kept);
    w.Check();
    c.walk(*q, w);
    EXPECT_TRUE(q->Bof()) << "every walk ends back on the first row";
    EXPECT_GT(w.checked(), kRows);
    EXPECT_LE(conn.steps, c.mostSteps) << "in " << conn.runs << " runs";
    EXPECT_LE(q->HeldRowCount(), DataSet::kWindowRows);
    EXPECT_TRUE(q->StreamedByPosition());
}

const WalkCase kWalkCases[] = {
    {"BackFromTheLastRowWhileTheCursorIsOpen",
     [](Query&, Walker& w) {
         w.Forward(kRows - 1);
         w.ToBof();
     },
     kRows},
    // Running off the end reads the last rows again from a run of their own; the walk back
    // then writes the rows before them in one more.
    {"BackFromEof",
     [](Query&, Walker& w) {
         w.ToEof();
         w.ToBof();
     },
     2 * kRows},
    {"ToAndFro",
     [](Query&, Walker& w) {
         w.Forward(700);
         w.Back(500);
         w.Forward(900);
         w.Back(800);
         w.Forward(300);
         w.ToEof();
         w.Back(1000);
         w.Forward(200);
         w.ToBof();
     },
     // While the cursor reads on, the run that spills stands where it stopped; once the
     // cursor is done it would hold the store, so the rows left to spill take a run anew.
     2 * kRows},
    {"BackFromLast",
     [](Query& q, Walker& w) {
         q.Last();
         w.Check();
         w.ToBof();
     },
     2 * kRows},
    // The cursor ends on a key search that reads every row without their values: the rows
    // behind it are passed again from the start, each run going twice as far as the last.
    {"OnOverRowsAKeySearchPassed",
     [](Query& q, Walker& w) {
         w.Forward(10);
         EXPECT_FALSE(q.FindKey(std::vector<DbValue>{DbValue::Int(kRows + 5)}));
         w.Check();
         q.First();
         w.Check();
         w.ToEof();
         w.ToBof();
     },
     3 * kRows},
};

INSTANTIATE_TEST_SUITE_P(Cases, Walks, ::testing::ValuesIn(kWalkCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(StreamedByPosition, AReadToTheEndWritesOnlyTheRowsReadAgain) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    auto q = Streamed("SELECT * FROM odd_first");
    Walker w(*q, kept);
    w.ToEof();
    EXPECT_LE(q->SpilledRows(), static_cast<int64_t>(DataSet::kReadAgainBatch))
        << "the last rows, read again as the cursor ran off them";
    q->Last();
    w.Check();
    w.Back(static_cast<int>(DataSet::kReadAgainBatch) - 1);
    EXPECT_LE(q->SpilledRows(), static_cast<int64_t>(DataSet::kReadAgainBatch))
        << "among the rows read again";
    w.ToBof();
    EXPECT_GE(q->SpilledRows(), kRows - static_cast<int64_t>(DataSet::kWindowRows)) << "the walk back";
}

TEST_F(StreamedByPosition, AWriterOfAnotherProgramWaitsOnlyWhileTheRowsAreRead) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.File("views.sqlite").c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(writer, 0);
    const auto write = [&] {
        return sqlite3_exec(writer, "INSERT INTO notes VALUES ('x')", nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    auto q = Streamed("SELECT * FROM odd_first");
    Walker w(*q, kept);
    w.Forward(700);
    w.Back(500);
    EXPECT_FALSE(write()) << "the rows are being read";
    w.ToEof();
    w.Back(600);
    EXPECT_TRUE(write()) << "every row is read: neither run of the statement holds the store";
    w.ToBof();
    EXPECT_TRUE(write());
    sqlite3_close(writer);
}

TEST_F(StreamedByPosition, AWriterOfThisProcessGetsBothRunsToLetGo) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    auto q = Streamed("SELECT * FROM odd_first");
    Walker w(*q, kept);
    w.Forward(700);
    w.Back(500); // the run that spills the rows stands on the row before the window
    SQLiteConnection other(dir.File("views.sqlite"));
    other.Connect();
    other.SetBusyTimeout(0);
    EXPECT_NO_THROW(other.ExecSQL("INSERT INTO notes VALUES ('x')"));
    w.ToEof();
    w.ToBof();
    EXPECT_EQ(q->RecordCount(), kRows);
}

TEST_F(StreamedByPosition, WithoutATemporaryFileRowsAreReadAgainByRunningTheStatement) {
    const std::vector<std::string> kept = KeptRows("SELECT * FROM odd_first");
    TempDirSetting missing(dir.File("no such folder"));
    auto q = Streamed("SELECT * FROM odd_first");
    conn.CountFromNow();
    Walker w(*q, kept);
    w.ToEof();
    w.ToBof();
    EXPECT_GT(conn.runs, kRows / static_cast<int>(DataSet::kReadAgainBatch)) << "a run for each batch";
    for (int i = 0; i < 3; ++i) q->Next();
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(RowText(*q), kept[3]);
}

} // namespace

} // namespace qz::dac
