// Datasets whose rows stream from SQLite: which statements stream, what a streamed dataset
// keeps (keys, a bounded window), how it comes back to rows it passed (read again by key), its
// exact RecordCount, key search ahead of the cursor, edits, filters and copies, and what a
// reader sees while another connection changes the table.
#include "platform/dac/MemoryTable.h"
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/server/ServerConnection.h"
#include "tests/platform/dac/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace qz::dac {

using server::ServerConnection;
namespace {

using test::TempFolder;

constexpr int kRows = 2000; // several batches of rows read again, more than the window holds

std::string NameOf(int64_t fid) {
    return "P" + std::to_string(fid);
}

// parcels: fid 1 .. rows (times `step`), name "P<fid>", area fid / 2, since a date every
// seventh row.
void MakeParcels(SQLiteConnection& conn, int rows, int step = 1) {
    conn.ExecSQL("CREATE TABLE parcels (fid INTEGER PRIMARY KEY, name TEXT, area REAL, since DATE)");
    conn.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(rows) + ") INSERT INTO parcels SELECT i * " + std::to_string(step) +
                 ", 'P' || (i * " + std::to_string(step) + "), i * " + std::to_string(step) +
                 " / 2.0, CASE WHEN i % 7 = 0 THEN '2024-09-19' END FROM n");
}

// The row's fid after checking that its other values are the ones the table was made with.
int64_t CheckedFid(const Query& q) {
    const int64_t fid = q.FieldByName("fid").AsLargeInt();
    EXPECT_EQ(q.FieldByName("name").AsString(), NameOf(fid));
    EXPECT_DOUBLE_EQ(q.FieldByName("area").AsFloat(), static_cast<double>(fid) / 2.0);
    return fid;
}

class StreamedRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn.SetDatabase(dir.File("parcels.sqlite"));
        conn.Connect();
        MakeParcels(conn, kRows);
    }

    std::unique_ptr<Query> Open(const std::string& sql) {
        auto q = std::make_unique<Query>(conn);
        q->SQL().Add(sql);
        q->Open();
        return q;
    }

    TempFolder dir;
    SQLiteConnection conn;
};

// ---- which statements stream

struct StreamCase {
    const char* name;
    const char* sql;
    bool streams;
    std::function<void(Query&)> prepare = nullptr;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class WhichStatementsStream : public StreamedRowsTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(WhichStatementsStream, AsTheirKeyAndShapeAllow) {
    const StreamCase& c = GetParam();
    conn.ExecSQL("CREATE TABLE pairs (a INTEGER, b INTEGER, PRIMARY KEY (a, b))");
    conn.ExecSQL("CREATE TABLE coded (code TEXT PRIMARY KEY, n INTEGER)");
    conn.ExecSQL("CREATE TABLE bare (n INTEGER PRIMARY KEY, x TEXT) WITHOUT ROWID");
    conn.ExecSQL("CREATE VIEW parcel_view AS SELECT * FROM parcels");
    conn.ExecSQL("INSERT INTO pairs VALUES (1, 1), (1, 2)");
    Query q(conn);
    q.SQL().Add(c.sql);
    if (c.prepare) c.prepare(q);
    q.Open();
    EXPECT_EQ(q.Streamed(), c.streams);
    // Either way the rows are all there, each once.
    int64_t rows = 0;
    for (q.First(); !q.Eof(); q.Next()) ++rows;
    EXPECT_EQ(rows, q.RecordCount());
}

const StreamCase kStreamCases[] = {
    {"PlainTable", "SELECT * FROM parcels", true},
    {"ConditionAndOrder", "SELECT * FROM parcels WHERE area > 100 ORDER BY name DESC", true},
    {"Alias", "SELECT p.fid, p.name FROM parcels AS p WHERE p.fid < 50", true},
    {"QuotedSchemaAndTable", "SELECT * FROM main.\"parcels\" LIMIT 300", true},
    {"KeyUnderAnotherName", "SELECT fid AS id, name FROM parcels", true},
    {"CommaJoin", "SELECT a.* FROM parcels a, parcels b WHERE b.fid = a.fid", false},
    {"JoinKeyword", "SELECT a.* FROM parcels a JOIN parcels b ON b.fid = a.fid", false},
    {"DerivedTable", "SELECT * FROM (SELECT * FROM parcels)", false},
    {"Grouped", "SELECT fid, count(*) FROM parcels GROUP BY name", false},
    {"Compound", "SELECT * FROM parcels UNION ALL SELECT * FROM parcels", false},
    {"CommonTableExpression", "WITH p AS (SELECT * FROM parcels) SELECT * FROM p", false},
    {"CompositeKey", "SELECT * FROM pairs", false},
    {"TextKey", "SELECT * FROM coded", false},
    {"WithoutRowId", "SELECT * FROM bare", false},
    {"View", "SELECT * FROM parcel_view", false},
    {"KeyNotSelected", "SELECT name, area FROM parcels", false},
    {"KeyAsExpression", "SELECT fid + 0 AS fid, name FROM parcels", false},
    {"KeyFieldsElsewhere", "SELECT * FROM parcels", false, [](Query& q) { q.SetKeyFields("name"); }},
    {"Unidirectional", "SELECT * FROM parcels", false, [](Query& q) { q.Options().uniDirectional = true; }},
    {"FilteredBeforeOpen", "SELECT * FROM parcels", false,
     [](Query& q) {
         q.SetFilter("fid < 10");
         q.SetFiltered(true);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, WhichStatementsStream, ::testing::ValuesIn(kStreamCases),
                         [](const auto& fall) { return std::string(fall.param.name); });

TEST_F(StreamedRowsTest, TheServerStandInKeepsItsRows) {
    ServerConnection server(dir.File("server.sqlite"));
    server.Connect();
    MakeParcels(server, 10);
    Query q(server);
    q.SQL().Add("SELECT * FROM parcels");
    q.Open();
    EXPECT_FALSE(q.Streamed()) << "a narrowed statement would be one the client never sent";
    EXPECT_EQ(q.RecordCount(), 10);
}

// ---- what is kept

TEST_F(StreamedRowsTest, ReadingForwardKeepsKeysOnlyAndEndsOnTheLastRow) {
    auto q = Open("SELECT * FROM parcels");
    ASSERT_TRUE(q->Streamed());
    int64_t expected = 0;
    std::size_t mostHeld = 0;
    for (; !q->Eof(); q->Next()) {
        EXPECT_EQ(CheckedFid(*q), ++expected);
        EXPECT_EQ(q->RecNo(), expected);
        mostHeld = std::max(mostHeld, q->HeldRowCount());
    }
    EXPECT_EQ(expected, kRows);
    EXPECT_EQ(mostHeld, 0u) << "reading forward holds no row: each is read where the cursor stands";
    EXPECT_LT(q->KeyBytes(), 64u) << "consecutive keys are one run";
    EXPECT_EQ(CheckedFid(*q), kRows) << "at Eof the last row is still current, read again by its key";
    EXPECT_EQ(q->RecordCount(), kRows);
    EXPECT_FALSE(q->Bof());
}

TEST_F(StreamedRowsTest, KeysWithGapsCostEightBytesARow) {
    conn.ExecSQL("DROP TABLE parcels");
    MakeParcels(conn, 50000, 3);
    auto q = Open("SELECT * FROM parcels");
    ASSERT_TRUE(q->Streamed());
    for (; !q->Eof(); q->Next()) {
    }
    EXPECT_LE(q->KeyBytes(), 50000u * 8 * 3 / 2);
    q->First();
    EXPECT_EQ(CheckedFid(*q), 3);
}

TEST_F(StreamedRowsTest, RowsPassedAreReadAgainByKeyInBothDirections) {
    auto q = Open("SELECT * FROM parcels WHERE fid % 2 = 0 ORDER BY name");
    ASSERT_TRUE(q->Streamed());
    std::vector<int64_t> forward;
    std::vector<std::string> marks;
    for (; !q->Eof(); q->Next()) {
        forward.push_back(CheckedFid(*q));
        marks.push_back(q->GetBookmark());
    }
    ASSERT_EQ(forward.size(), static_cast<std::size_t>(kRows / 2));
    // Back to the start, row by row, well beyond the window.
    std::vector<int64_t> backward;
    for (; !q->Bof(); q->Prior()) {
        backward.insert(backward.begin(), CheckedFid(*q));
        EXPECT_LE(q->HeldRowCount(), DataSet::kWindowRows);
        EXPECT_EQ(q->RecNo(), static_cast<int64_t>(forward.size() - backward.size() + 1));
    }
    EXPECT_EQ(backward, forward);
    // Forward again from First, and jumps by bookmark far apart.
    std::vector<int64_t> again;
    for (q->First(); !q->Eof(); q->Next()) again.push_back(CheckedFid(*q));
    EXPECT_EQ(again, forward);
    for (std::size_t i : {std::size_t{7}, forward.size() - 1, std::size_t{500}, std::size_t{0}}) {
        q->GotoBookmark(marks[i]);
        EXPECT_EQ(CheckedFid(*q), forward[i]);
        EXPECT_EQ(q->RecNo(), static_cast<int64_t>(i + 1));
    }
    q->Last();
    EXPECT_EQ(CheckedFid(*q), forward.back());
    EXPECT_TRUE(q->Eof());
}

TEST_F(StreamedRowsTest, DatesAndNullsReadInPlaceAsWhenKept) {
    auto streamed = Open("SELECT fid, since FROM parcels");
    auto kept = Open("SELECT fid, since FROM parcels CROSS JOIN (SELECT 1)");
    ASSERT_FALSE(kept->Streamed());
    ASSERT_TRUE(streamed->Streamed());
    int checked = 0;
    for (; !streamed->Eof(); streamed->Next(), kept->Next(), ++checked) {
        const Field& a = streamed->FieldByName("since");
        const Field& b = kept->FieldByName("since");
        ASSERT_EQ(a.IsNull(), b.IsNull()) << checked;
        EXPECT_EQ(a.Value().vt, b.Value().vt);
        if (!a.IsNull()) {
            EXPECT_DOUBLE_EQ(a.AsDateTime(), 45554.0);
        }
    }
    EXPECT_EQ(checked, kRows);
}

// ---- RecordCount

TEST_F(StreamedRowsTest, RecordCountIsExactBeforeDuringAndAfterReading) {
    const struct {
        const char* sql;
        int64_t rows;
    } cases[] = {{"SELECT * FROM parcels", kRows},
                 {"SELECT * FROM parcels WHERE area >= 500 ORDER BY area DESC", kRows - 999},
                 {"SELECT * FROM parcels ORDER BY name LIMIT 77 OFFSET 1990", 10},
                 {"SELECT * FROM parcels WHERE fid < 0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = Open(c.sql);
        ASSERT_TRUE(q->Streamed());
        EXPECT_EQ(q->RecordCount(), c.rows);
        for (int i = 0; i < 5 && !q->Eof(); ++i) q->Next();
        EXPECT_EQ(q->RecordCount(), c.rows);
        EXPECT_EQ(q->RowsAsOpened(), c.rows);
        q->Last();
        EXPECT_EQ(q->RecordCount(), c.rows);
        EXPECT_EQ(q->RecNo(), c.rows);
        EXPECT_EQ(q->IsEmpty(), c.rows == 0);
    }
}

TEST_F(StreamedRowsTest, AChangeOfTheSameConnectionIsCountedByReadingTheRest) {
    auto q = Open("SELECT * FROM parcels");
    q->Next();
    conn.ExecSQL("DELETE FROM parcels WHERE fid BETWEEN 100 AND 199"); // ahead of the cursor
    std::set<int64_t> listed;
    const int64_t counted = q->RecordCount();
    for (q->First(); !q->Eof(); q->Next())
        EXPECT_TRUE(listed.insert(CheckedFid(*q)).second) << "listed twice";
    EXPECT_EQ(counted, static_cast<int64_t>(listed.size()));
    EXPECT_EQ(listed.count(150), 0u);
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(kRows - 100));
}

// ---- key search

TEST_F(StreamedRowsTest, FindKeyReadsOnToARowNotSeenYet) {
    auto q = Open("SELECT * FROM parcels");
    q->SetKeyFields("fid");
    q->Next();
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(1500)}));
    EXPECT_EQ(CheckedFid(*q), 1500);
    EXPECT_EQ(q->RecNo(), 1500);
    q->Next();
    EXPECT_EQ(CheckedFid(*q), 1501) << "the cursor goes on from the row found";
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Int(3)}));
    EXPECT_EQ(CheckedFid(*q), 3);
    q->Next();
    EXPECT_EQ(CheckedFid(*q), 4);
    EXPECT_FALSE(q->FindKey(std::vector<DbValue>{DbValue::Int(kRows + 5)}));
    EXPECT_EQ(CheckedFid(*q), 4) << "a miss leaves the current row current, its values readable";
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_TRUE(q->FindKey(std::vector<qz::ole::Variant>{qz::ole::Variant::FromI4(1999)}));
    q->Next();
    EXPECT_EQ(CheckedFid(*q), 2000);
    q->Next();
    EXPECT_TRUE(q->Eof());
}

TEST_F(StreamedRowsTest, FindKeyOnAnotherKeyMakesTheDatasetKeepItsRows) {
    auto q = Open("SELECT * FROM parcels");
    q->SetKeyFields("name");
    EXPECT_TRUE(q->FindKey(std::vector<DbValue>{DbValue::Text("P1234")}));
    EXPECT_FALSE(q->Streamed());
    EXPECT_EQ(CheckedFid(*q), 1234);
    EXPECT_EQ(q->RecordCount(), kRows);
}

// ---- editing

TEST_F(StreamedRowsTest, EditsReadTheRestFirstAndRowsStayAsWritten) {
    auto q = Open("SELECT * FROM parcels WHERE area < 900");
    ASSERT_TRUE(q->Streamed());
    for (int i = 0; i < 9; ++i) q->Next();
    const std::string tenth = q->GetBookmark();
    q->Edit();
    q->FieldByName("area").SetAsFloat(5000.0); // no longer what the condition selects
    q->Post();
    EXPECT_DOUBLE_EQ(q->FieldByName("area").AsFloat(), 5000.0);
    q->Append();
    q->FieldByName("name").SetAsString("new");
    q->FieldByName("area").SetAsFloat(1.0);
    q->Post();
    const int64_t added = q->FieldByName("fid").AsLargeInt();
    EXPECT_EQ(added, kRows + 1) << "the store's identity";
    q->GotoBookmark(tenth);
    EXPECT_EQ(q->FieldByName("fid").AsLargeInt(), 10);
    EXPECT_DOUBLE_EQ(q->FieldByName("area").AsFloat(), 5000.0) << "an updated row stays as written";
    q->Next();
    q->Delete();
    std::vector<int64_t> listed;
    for (q->First(); !q->Eof(); q->Next()) listed.push_back(q->FieldByName("fid").AsLargeInt());
    std::vector<int64_t> expected;
    for (int64_t fid = 1; fid < 1800; ++fid)
        if (fid != 11) expected.push_back(fid);
    expected.push_back(added);
    EXPECT_EQ(listed, expected) << "the row added comes once, after every row of the statement";
    EXPECT_EQ(q->RecordCount(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(q->RowsAsOpened(), 1799);
}

// Next from a row being edited or added settles the edit first, as every move does: a changed
// row is written, an unchanged one let go; a closed dataset refuses to move.
struct NextCase {
    const char* name;
    std::function<void(Query&)> before;
    const char* error;    // what Next fails with; null when it moves on
    int64_t fidAfter;     // the row current after Next
    const char* sqlCount; // counts 1 when the store holds what the case expects
};

void PrintTo(const NextCase& c, std::ostream* os) {
    *os << c.name;
}

class NextSettlesTheEdit : public StreamedRowsTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextSettlesTheEdit, BeforeItMoves) {
    const NextCase& c = GetParam();
    auto q = Open("SELECT * FROM parcels");
    ASSERT_TRUE(q->Streamed());
    c.before(*q);
    if (c.error) {
        try {
            q->Next();
            ADD_FAILURE() << "Next moved";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        return;
    }
    q->Next();
    EXPECT_EQ(q->State(), DataSetState::Browse);
    EXPECT_EQ(q->FieldByName("fid").AsLargeInt(), c.fidAfter);
    Query count(conn);
    count.SQL().Add(c.sqlCount);
    count.Open();
    EXPECT_EQ(count.Fields(0).AsLargeInt(), 1);
}

const NextCase kNextCases[] = {
    {"ChangedRowIsWritten",
     [](Query& q) {
         q.Edit();
         q.FieldByName("name").SetAsString("changed");
     },
     nullptr, 2, "SELECT count(*) FROM parcels WHERE fid = 1 AND name = 'changed'"},
    {"UnchangedRowIsLetGo", [](Query& q) { q.Edit(); }, nullptr, 2,
     "SELECT count(*) FROM parcels WHERE fid = 1 AND name = 'P1'"},
    {"AddedRowIsWritten",
     [](Query& q) {
         q.Append();
         q.FieldByName("name").SetAsString("new");
     },
     nullptr, kRows + 1, "SELECT count(*) FROM parcels WHERE name = 'new'"}, // the last row: Next stays
    {"ClosedDatasetRefuses", [](Query& q) { q.Close(); }, "closed dataset", 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, NextSettlesTheEdit, ::testing::ValuesIn(kNextCases),
                         [](const auto& fall) { return std::string(fall.param.name); });

// ---- filters and copies need the rows

TEST_F(StreamedRowsTest, AFilterMakesTheDatasetKeepItsRowsAndBookmarks) {
    auto q = Open("SELECT * FROM parcels");
    for (int i = 0; i < 1200; ++i) q->Next();
    const std::string mark = q->GetBookmark();
    q->SetFilter("fid >= 1000 AND fid < 1010");
    q->SetFiltered(true);
    EXPECT_FALSE(q->Streamed());
    EXPECT_EQ(q->RecordCount(), 10);
    EXPECT_EQ(CheckedFid(*q), 1000);
    EXPECT_FALSE(q->BookmarkValid(mark)) << "hidden by the filter";
    q->SetFiltered(false);
    EXPECT_EQ(q->RecordCount(), kRows);
    q->GotoBookmark(mark);
    EXPECT_EQ(CheckedFid(*q), 1201);
}

TEST_F(StreamedRowsTest, AMemoryTableCopiesEveryRowOfAStreamedDataset) {
    auto q = Open("SELECT fid, name FROM parcels WHERE fid <= 300");
    q->Next();
    const std::string mark = q->GetBookmark();
    MemoryTable copy;
    copy.CopyFrom(*q);
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 300);
    copy.GotoBookmark(mark);
    EXPECT_EQ(copy.FieldByName("name").AsString(), "P2") << "a copied row keeps its bookmark";
}

// ---- the connection goes first

// Its statement goes with the connection: closing or destroying the dataset afterwards must not
// reach into the freed connection (AddressSanitizer builds catch it).
TEST_F(StreamedRowsTest, ADatasetMayOutliveItsConnection) {
    for (const bool close : {true, false}) {
        auto other = std::make_unique<SQLiteConnection>(dir.File("parcels.sqlite"));
        other->Connect();
        auto q = std::make_unique<Query>(*other);
        q->SQL().Add("SELECT * FROM parcels");
        q->Open();
        ASSERT_TRUE(q->Streamed());
        q->Next();
        other.reset();
        if (close) q->Close();
        q.reset();
    }
}

// ---- a writer of this process waits for no reader

// A streamed dataset holds its statement, and with it the file's shared lock (a rollback
// journal), until its last row is read. A writer of another connection of this process does
// not wait for that: the reader reads the rest of its keys (as the table was) and lets go;
// the values of the rows it has not read yet it then reads as the table is after the write.
TEST_F(StreamedRowsTest, AReaderOfThisProcessLetsGoWhenAWriterNeedsTheFile) {
    SQLiteConnection reader(dir.File("parcels.sqlite"));
    reader.SetOpenReadOnly(true);
    reader.Connect();
    Query q(reader);
    q.SQL().Add("SELECT * FROM parcels");
    q.Open();
    ASSERT_TRUE(q.Streamed());
    for (int i = 0; i < 10; ++i) q.Next();
    conn.StartTransaction();
    conn.ExecSQL("UPDATE parcels SET name = 'changed' WHERE fid IN (5, 1500)");
    conn.ExecSQL("DELETE FROM parcels WHERE fid = 1600");
    EXPECT_NO_THROW(conn.Commit()) << "the reader's lock was given up";
    EXPECT_EQ(CheckedFid(q), 11) << "the current row stays";
    int64_t rows = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++rows;
        const int64_t fid = q.FieldByName("fid").AsLargeInt();
        EXPECT_EQ(q.FieldByName("name").AsString(), fid == 5 || fid == 1500 ? "changed" : NameOf(fid));
        EXPECT_NE(fid, 1600);
    }
    EXPECT_EQ(rows, kRows - 1);
    EXPECT_EQ(q.RecordCount(), kRows - 1);
}

// ---- another connection changes the table while the dataset reads it

// The dataset has read rows 1 to 3 of fid 1..1000 when another connection (no busy timeout)
// makes its change, or has read them all when `afterEnd`. The dataset counts its rows while
// some are unread, reads the rest (the first pass) and then all of them again from First
// (the second pass: rows read again by key, the window holding only the last rows read).
//   Write-ahead log: the reader's snapshot holds until its cursor is done, its count
//     included, so the first pass lists the table as it was. A row read again after that is
//     read as the table is now: deleted or given another key, it leaves the dataset; a row
//     added never joins it.
//   Rollback journal: the reader's shared lock holds until its cursor is done, so a write of
//     another connection fails as busy; once the rows are read the write goes through, and
//     rows read again see it as above.
constexpr int64_t kChanged = 1000;

std::vector<int64_t> Fids(std::initializer_list<int64_t> without = {}) {
    std::vector<int64_t> fids;
    for (int64_t fid = 1; fid <= kChanged; ++fid)
        if (std::find(without.begin(), without.end(), fid) == without.end()) fids.push_back(fid);
    return fids;
}

struct ChangeCase {
    const char* name;
    bool wal;
    bool afterEnd;
    const char* change;
    bool applied;
    std::vector<int64_t> firstPass;
    int64_t countAfterFirstPass;
    std::vector<int64_t> secondPass;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

const ChangeCase kChangeCases[] = {
    {"WalRowDeletedAhead", true, false, "DELETE FROM parcels WHERE fid = 8", true, Fids(), 1000, Fids({8})},
    {"WalRowDeletedBehind", true, false, "DELETE FROM parcels WHERE fid = 2", true, Fids(), 1000, Fids({2})},
    {"WalLastRowDeleted", true, false, "DELETE FROM parcels WHERE fid = 1000", true, Fids(), 999,
     Fids({1000})},
    {"WalRowAdded", true, false, "INSERT INTO parcels VALUES (1001, 'P1001', 500.5, NULL)", true, Fids(),
     1000, Fids()},
    {"WalKeyChanged", true, false, "UPDATE parcels SET fid = 8000 WHERE fid = 8", true, Fids(), 1000,
     Fids({8})},
    {"WalRowDeletedAfterTheEnd", true, true, "DELETE FROM parcels WHERE fid = 5", true, Fids(), 1000,
     Fids({5})},
    {"RollbackWriteWaitsForTheReader", false, false, "DELETE FROM parcels WHERE fid = 8", false, Fids(), 1000,
     Fids()},
    {"RollbackRowAddedWaits", false, false, "INSERT INTO parcels VALUES (1001, 'P1001', 500.5, NULL)", false,
     Fids(), 1000, Fids()},
    {"RollbackRowDeletedAfterTheEnd", false, true, "DELETE FROM parcels WHERE fid = 5", true, Fids(), 1000,
     Fids({5})},
    {"RollbackKeyChangedAfterTheEnd", false, true, "UPDATE parcels SET fid = 8000 WHERE fid = 8", true,
     Fids(), 1000, Fids({8})},
};

class ChangedMidRead : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedMidRead, TheReaderSeesItsSnapshotThenTheTableAsItIs) {
    const ChangeCase& c = GetParam();
    TempFolder dir;
    const std::string file = dir.File("changed.sqlite");
    {
        SQLiteConnection setup(file);
        setup.Connect();
        MakeParcels(setup, static_cast<int>(kChanged));
        setup.ExecSQL(c.wal ? "PRAGMA journal_mode = WAL" : "PRAGMA journal_mode = DELETE");
    }
    SQLiteConnection reader(file);
    reader.Connect();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(writer, 0);
    const auto change = [&] {
        return sqlite3_exec(writer, c.change, nullptr, nullptr, nullptr) == SQLITE_OK;
    };

    Query q(reader);
    q.SQL().Add("SELECT * FROM parcels");
    q.Open();
    ASSERT_TRUE(q.Streamed());
    std::vector<int64_t> first;
    for (int i = 0; i < 3; ++i, q.Next()) first.push_back(CheckedFid(q));
    bool applied = false;
    if (!c.afterEnd) {
        applied = change();
        EXPECT_EQ(q.RecordCount(), kChanged) << "counted in the cursor's snapshot";
    }
    for (; !q.Eof(); q.Next()) first.push_back(CheckedFid(q));
    if (c.afterEnd) applied = change();
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(first, c.firstPass);
    EXPECT_EQ(q.RecordCount(), c.countAfterFirstPass);
    std::vector<int64_t> second;
    for (q.First(); !q.Eof(); q.Next()) second.push_back(CheckedFid(q));
    EXPECT_EQ(second, c.secondPass);
    EXPECT_EQ(q.RecordCount(), static_cast<int64_t>(c.secondPass.size()));
    q.Close();
    sqlite3_close(writer);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedMidRead, ::testing::ValuesIn(kChangeCases),
                         [](const auto& fall) { return std::string(fall.param.name); });

} // namespace
} // namespace qz::dac
