// The statements one edit step sends to SQLite, as SQLite itself reports them
// (sqlite3_trace_v2): a single-row Update, an insert and a delete in the data server's own
// transaction take one write transaction begun IMMEDIATE, one savepoint, the row's statement,
// its log row and the catalogue's row, on the same connection before and after.
#include "backends/geopackage/GRecordSetGP.h"

#include "backends/geopackage/GeoPackage.h"
#include "core/fields/GFieldQZ.h"
#include "core/fields/GFieldsQZ.h"
#include "tests/backends/geopackage/GPTestFiles.h"

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace qz {
namespace {

using ole::ComPtr;
using ole::Variant;

// Every statement SQLite starts on a connection, blanks collapsed; a trigger program as
// "-- TRIGGER name".
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* Db) : db_(Db) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementTrace::Callback, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;
    const std::vector<std::string>& Statements() const { return statements_; }
    // The statements sent, without the trigger programs they run and the PRAGMAs that read
    // the schema's version.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const std::string& s : statements_)
            if (s.rfind("--", 0) != 0 && s.rfind("PRAGMA", 0) != 0) out.push_back(s);
        return out;
    }

private:
    static int Callback(unsigned, void* self, void*, void* text) {
        std::string collapsed;
        for (const char* c = static_cast<const char*>(text); *c; ++c) {
            const bool blank = *c == ' ' || *c == '\n' || *c == '\t' || *c == '\r';
            if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
            collapsed += blank ? ' ' : *c;
        }
        while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
        static_cast<StatementTrace*>(self)->statements_.push_back(collapsed);
        return 0;
    }
    sqlite3* db_;
    std::vector<std::string> statements_;
};

TGFieldQZ& Field(TGRecordSetGP& rs, const char* name) {
    return *rs.Fields()->At(static_cast<std::size_t>(rs.Fields()->IndexOfName(name)));
}

class GPEditStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpkg_ = folder_.Dir() + "edit.gpkg";
        folder_.AddLayer(gpkg_, "parcels",
                         "WKT,name\n\"POLYGON((0 0,10 0,10 10,0 10,0 0))\",a\n"
                         "\"POLYGON((20 0,30 0,30 10,20 10,20 0))\",b\n"
                         "\"POLYGON((40 0,50 0,50 10,40 10,40 0))\",c\n",
                         "EPSG:31256", "-nlt POLYGON");
        db_ = ole::MakeComObject<TGeoPackage>();
        db_->OpenDatabase(gpkg_, Variant(), Variant::FromBool(false), Variant(), Variant());
        opened_ = db_->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
        rs_ = dynamic_cast<TGRecordSetGP*>(opened_.get());
        ASSERT_NE(rs_, nullptr);
        // The table's log registration is a first edit's once-only step.
        rs_->MoveFirst();
        rs_->Edit();
        Field(*rs_, "name").SetValue(Variant::FromString("first"));
        rs_->Update();
    }

    test::GPFolder folder_;
    std::string gpkg_;
    ComPtr<TGeoPackage> db_;
    ComPtr<gdo::GRecordset> opened_;
    TGRecordSetGP* rs_ = nullptr;
};

constexpr const char* kLog =
    "INSERT INTO \"GM_MODIFICATIONLOG\" (Type,ModifiedTableId,SESSIONID,ModifiedDate,"
    "KeyValue1) VALUES (:typ, :id, :session, :at, :key)";
// The catalogue's known extent widens in one statement (an unknown one takes another).
constexpr const char* kExtent =
    "UPDATE gpkg_contents SET last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), min_x = min(min_x, :x0), "
    "min_y = min(min_y, :y0), max_x = max(max_x, :x1), max_y = max(max_y, :y1) WHERE lower(table_name) = "
    "lower(:t) AND min_x IS NOT NULL AND min_y IS NOT NULL AND max_x IS NOT NULL AND max_y IS NOT NULL";

TEST_F(GPEditStatementsTest, SingleRowUpdate) {
    rs_->MoveFirst();
    sqlite3* const handle = db_->Connection().Handle();
    std::vector<std::string> sent;
    {
        StatementTrace trace(handle);
        rs_->Edit();
        Field(*rs_, "name").SetValue(Variant::FromString("edited"));
        rs_->Update();
        sent = trace.Sent();
    }
    EXPECT_THAT(sent, ::testing::ElementsAre("BEGIN IMMEDIATE", "SAVEPOINT \"qz_recordset_step\"",
                                             "UPDATE \"parcels\" SET \"name\" = :p1 WHERE \"fid\" = :k1",
                                             kLog, "RELEASE \"qz_recordset_step\"", kExtent, "COMMIT"));
    // The commit kept the connection: its statements and functions serve on.
    EXPECT_EQ(db_->Connection().Handle(), handle);
}

TEST_F(GPEditStatementsTest, SingleRowInsert) {
    const Variant square = Field(*rs_, "geom").GetValue();
    // The first insert reads the columns' defaults and the triggers' tables once.
    rs_->AddNew();
    Field(*rs_, "geom").SetValue(square);
    rs_->Update();
    std::vector<std::string> sent;
    {
        StatementTrace trace(db_->Connection().Handle());
        rs_->AddNew();
        Field(*rs_, "name").SetValue(Variant::FromString("new"));
        Field(*rs_, "geom").SetValue(square);
        rs_->Update();
        sent = trace.Sent();
    }
    // The store keeps the values as written: no read of the row follows.
    EXPECT_THAT(sent, ::testing::ElementsAre("BEGIN IMMEDIATE", "SAVEPOINT \"qz_recordset_step\"",
                                             "INSERT INTO \"parcels\" (\"geom\", \"name\") VALUES (:p1, :p2)",
                                             kLog, "RELEASE \"qz_recordset_step\"", kExtent, "COMMIT"));
}

TEST_F(GPEditStatementsTest, SingleRowDelete) {
    // The first delete reads once whether the file's triggers count it.
    ComPtr<gdo::GRecordset> other =
        db_->OpenRecordset("parcels", Variant(), Variant(), Variant(), Variant(), Variant());
    auto* otherRs = dynamic_cast<TGRecordSetGP*>(other.get());
    ASSERT_NE(otherRs, nullptr);
    otherRs->MoveLast();
    otherRs->Delete();
    rs_->MoveFirst();
    std::vector<std::string> sent;
    {
        StatementTrace trace(db_->Connection().Handle());
        rs_->Delete();
        sent = trace.Sent();
    }
    // The dataset reads the rows about its new position again by key.
    EXPECT_THAT(sent,
                ::testing::ElementsAre(
                    "BEGIN IMMEDIATE", "SAVEPOINT \"qz_recordset_step\"", kLog,
                    "DELETE FROM \"parcels\" WHERE \"fid\" = :k1",
                    ::testing::StartsWith("SELECT * FROM (SELECT * FROM parcels) WHERE \"fid\" IN ("),
                    "RELEASE \"qz_recordset_step\"",
                    "UPDATE gpkg_contents SET last_change = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
                    "WHERE lower(table_name) = lower(:t) AND min_x IS NOT NULL AND min_y IS NOT NULL AND "
                    "max_x IS NOT NULL AND max_y IS NOT NULL",
                    "COMMIT"));
}

} // namespace
} // namespace qz
