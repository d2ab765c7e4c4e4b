// Datasets over a view that stream by position: rows named by their place in the statement's
// answer, read in place as the cursor moves and read again by running the statement again.
// Compared with the same statement kept whole: the same rows, order and values forwards,
// backwards, by bookmark, by key and counted; an endless view opens and is searched.
#include "platform/dac/Query.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/dac/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qz::dac {

namespace {

using test::TempFolder;

constexpr int kRows = 1500; // several batches of rows read again, more than the window holds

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
    SQLiteConnection conn;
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

} // namespace

} // namespace qz::dac
