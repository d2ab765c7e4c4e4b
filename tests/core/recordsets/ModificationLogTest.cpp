// The modification log written through the recordset base: entries of types 1, 2 and 3 for
// inserts, updates and deletes, the delete logged while its row is still current, the rows
// the log names read back, the data server's own transaction against the client's, and the
// rows the log cannot name.
#include "RecordSetFixture.h"

#include "core/recordsets/GRecordSetQZ.h"
#include "platform/dac/Query.h"

#include <memory>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ole::ComPtr;
using ole::Variant;

const std::vector<std::string> kStore = {"CREATE TABLE Parcels (ParcelID INTEGER PRIMARY KEY, name TEXT)",
                                         "INSERT INTO Parcels VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')",
                                         "CREATE TABLE codes (code TEXT PRIMARY KEY, v TEXT)",
                                         "INSERT INTO codes VALUES ('x', '1')"};

struct LogEntry {
    int64_t type;
    std::string key;
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

void PrintTo(const LogEntry& e, std::ostream* os) {
    *os << "{" << e.type << ", " << e.key << "}";
}

class ModificationLogTest : public RecordSetTest {
protected:
    TestFile file{kStore};
    ComPtr<TTestDatabase> db = OpenStore(file);

    std::vector<LogEntry> Log() {
        std::unique_ptr<dac::Query> q = db->CreateQuery(true);
        q->SQL().SetText("SELECT l.Type, l.KeyValue1 FROM ModificationLog l JOIN ModifiedTables t "
                         "ON t.ModifiedTableID = l.ModifiedTableID ORDER BY l.ModificationNumber");
        q->Open();
        std::vector<LogEntry> entries;
        for (; !q->Eof(); q->Next()) entries.push_back({q->Fields(0).AsLargeInt(), q->Fields(1).AsString()});
        return entries;
    }
    // The name of the row the log names, read again from the store; "gone" without one.
    std::string ReRead(const std::string& key) {
        std::unique_ptr<dac::Query> q = db->CreateQuery(true);
        q->SQL().SetText("SELECT name FROM Parcels WHERE ParcelID = :k");
        q->ParamByName("k").SetAsString(key);
        q->Open();
        return q->Eof() ? "gone" : q->Fields(0).AsString();
    }
    int64_t Count(const std::string& table) {
        std::unique_ptr<dac::Query> q = db->CreateQuery(true);
        q->SQL().SetText("SELECT count(*) FROM " + table);
        q->Open();
        return q->Fields(0).AsLargeInt();
    }
    // Insert id 10, rename id 2, delete id 3 (a row in the middle, so that the row after it
    // becomes current once it is gone).
    void ChangeThree(gdo::GRecordset& rs) {
        ASSERT_EQ(rs.raw_AddNew(), S_OK) << LastError().description;
        Put(rs, "parcelid", Variant::FromI4(10));
        Put(rs, "name", Variant::FromString("new"));
        ASSERT_EQ(rs.raw_Update(), S_OK) << LastError().description;
        ASSERT_EQ(rs.raw_MoveFirst(), S_OK);
        ASSERT_EQ(rs.raw_MoveNext(), S_OK);
        ASSERT_EQ(rs.raw_Edit(), S_OK) << LastError().description;
        Put(rs, "name", Variant::FromString("renamed"));
        ASSERT_EQ(rs.raw_Update(), S_OK) << LastError().description;
        ASSERT_EQ(rs.raw_MoveNext(), S_OK);
        ASSERT_EQ(Number(rs, "parcelid"), 3);
        ASSERT_EQ(rs.raw_Delete(), S_OK) << LastError().description;
    }
};

// The key column is found whatever its case in the select list.
TEST_F(ModificationLogTest, InsertUpdateAndDeleteAreLoggedAndTheirRowsReadBack) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT parcelid, name FROM Parcels ORDER BY ParcelID");
    ChangeThree(*rs);
    EXPECT_EQ(Log(), (std::vector<LogEntry>{{1, "10"}, {2, "2"}, {3, "3"}}));
    EXPECT_EQ(static_cast<TGRecordSetQZ&>(*rs).KeyFieldIndex(), 0);
    EXPECT_EQ(ReRead("10"), "new");
    EXPECT_EQ(ReRead("2"), "renamed");
    EXPECT_EQ(ReRead("3"), "gone");
    // Each change ran in a transaction of the data server's own, committed at once.
    EXPECT_EQ(db->journal,
              (std::vector<std::string>{"begin", "commit", "begin", "commit", "begin", "commit"}));
    EXPECT_FALSE(db->InternalTransOpen());
}

TEST_F(ModificationLogTest, AClientTransactionCarriesTheChangesAndTheirLogTogether) {
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT * FROM Parcels ORDER BY ParcelID");
    ASSERT_EQ(db->raw_BeginTrans(), S_OK);
    ChangeThree(*rs);
    EXPECT_EQ(Log().size(), 3u); // visible inside the transaction
    ASSERT_EQ(db->raw_Rollback(), S_OK);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ReRead("10"), "gone");
    EXPECT_EQ(ReRead("2"), "b");
    EXPECT_EQ(ReRead("3"), "c");
    EXPECT_EQ(db->journal, (std::vector<std::string>{"begin", "rollback"}));

    ComPtr<gdo::GRecordset> again = Open(*db, "SELECT * FROM Parcels ORDER BY ParcelID");
    ASSERT_EQ(db->raw_BeginTrans(), S_OK);
    ChangeThree(*again);
    ASSERT_EQ(db->raw_CommitTrans(Variant::Missing()), S_OK);
    EXPECT_EQ(Log(), (std::vector<LogEntry>{{1, "10"}, {2, "2"}, {3, "3"}}));
    EXPECT_EQ(db->journal, (std::vector<std::string>{"begin", "rollback", "begin", "commit"}));
}

TEST_F(ModificationLogTest, NothingIsLoggedWhileLoggingIsSwitchedOff) {
    db->SetDisableModificationLogging(true);
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT name FROM Parcels"); // no key column either
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    Put(*rs, "name", Variant::FromString("quiet"));
    ASSERT_EQ(rs->raw_Update(), S_OK) << LastError().description;
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(static_cast<TGRecordSetQZ&>(*rs).KeyFieldIndex(), -1); // not even looked up
}

TEST_F(ModificationLogTest, AChangeWhoseRowTheLogCannotNameFailsAndIsUndone) {
    // Without the key column the log could not name the row.
    ComPtr<gdo::GRecordset> rs = Open(*db, "SELECT name FROM Parcels ORDER BY ParcelID");
    ASSERT_EQ(rs->raw_Edit(), S_OK);
    Put(*rs, "name", Variant::FromString("lost"));
    EXPECT_NE(rs->raw_Update(), S_OK);
    EXPECT_EQ(LastError().description, std::string(cPrimaerschluesselNichtImRecordSet) + "Parcels");
    EXPECT_EQ(ReRead("1"), "a");

    // A row without a key value: nothing in the log could name it.
    ComPtr<gdo::GRecordset> codes = Open(*db, "codes");
    ASSERT_EQ(codes->raw_AddNew(), S_OK);
    Put(*codes, "v", Variant::FromString("2"));
    EXPECT_NE(codes->raw_Update(), S_OK);
    EXPECT_EQ(LastError().description, std::string(cPrimaerschluesselOhneWert) + "codes");
    EXPECT_EQ(Count("codes"), 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(db->InternalTransOpen());
}

TEST_F(ModificationLogTest, TheModificationLogItselfIsKnownAsSuch) {
    ComPtr<gdo::GRecordset> log = Open(*db, "SELECT * FROM ModificationLog");
    EXPECT_TRUE(static_cast<TGRecordSetQZ&>(*log).IsModLogSelect());
    ComPtr<gdo::GRecordset> rs = Open(*db, "Parcels");
    EXPECT_FALSE(static_cast<TGRecordSetQZ&>(*rs).IsModLogSelect());
}

} // namespace
} // namespace qz::test
