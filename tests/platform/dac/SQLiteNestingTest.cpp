// How deep a schema's views and triggers nest, as the connection reads it: a table of schemas
// against the statements a limit must refuse or let through, and the connection refusing a
// chain SQLite would otherwise expand on the stack until the process dies, on every road a name
// reaches SQLite by (the statement's text, a bound name of a pragma's table function,
// sqlite3_table_column_metadata, a view that describes tables by a column's value).
#include "platform/dac/sqlite/SQLiteNesting.h"
#include "platform/dac/sqlite/SQLiteConnection.h"
#include "tests/support/TempPattern.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

namespace qz::dac {
namespace {

using Schema = std::vector<SQLiteNesting::SchemaObject>;

SQLiteNesting::SchemaObject View(const std::string& name, const std::string& select) {
    return {"view", name, name, "CREATE VIEW " + name + " AS " + select};
}

SQLiteNesting::SchemaObject Trigger(const std::string& name, const std::string& table,
                                    const std::string& body) {
    return {"trigger", name, table,
            "CREATE TRIGGER " + name + " AFTER INSERT ON " + table + " BEGIN " + body + "; END"};
}

// A chain of views v1 .. vN, v1 reading the table t, each naming the one below `names` times.
Schema Chain(int n, int names = 1) {
    Schema s = {View("v1", "SELECT * FROM t")};
    for (int i = 2; i <= n; ++i) {
        std::string select = "SELECT * FROM v" + std::to_string(i - 1);
        for (int k = 1; k < names; ++k) select += " UNION ALL SELECT * FROM v" + std::to_string(i - 1);
        s.push_back(View("v" + std::to_string(i), select));
    }
    return s;
}

// Tables t1 .. tN+1, the trigger on each of the first N inserting into the next.
Schema TriggerChain(int n) {
    Schema s;
    for (int i = 1; i <= n; ++i)
        s.push_back(Trigger("r" + std::to_string(i), "t" + std::to_string(i),
                            "INSERT INTO t" + std::to_string(i + 1) + " VALUES (1)"));
    return s;
}

Schema With(Schema s, const std::vector<SQLiteNesting::SchemaObject>& more) {
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

struct Case {
    const char* name;
    Schema schema;
    std::string statement;
    std::string refusal; // what the refusal holds; empty: the statement may run
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Limits small enough to show each side of them.
constexpr SQLiteNesting::Limits kLimits{10, 100};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"chain_at_the_limit", Chain(10), "SELECT * FROM v10", ""},
        {"chain_past_the_limit", Chain(11), "SELECT * FROM v11",
         "\"v11\" reaches 11 levels, more than the 10"},
        {"chain_below_of_one_past", Chain(11), "SELECT * FROM v9", ""},
        {"quoted_and_cased_name", Chain(11), "SELECT * FROM \"V11\" WHERE 1", "\"v11\" reaches 11 levels"},
        {"name_as_a_literal", Chain(11), "SELECT * FROM 'v11'", "\"v11\" reaches 11"},
        {"name_in_a_subquery", Chain(11), "SELECT (SELECT count(*) FROM [v11])", "\"v11\" reaches 11"},
        {"wide_at_the_limit", Chain(6, 2), "SELECT * FROM v6", ""}, // 1 + 2 + ... + 32 = 63
        {"wide_past_the_limit", Chain(7, 2), "SELECT * FROM v7",
         "nested too widely: \"v7\" expands 127 views"},
        {"endless_fan_out_saturates", Chain(9, 100), "SELECT * FROM v9", "expands more than 10^15"},
        // A name used as a column counts as a use: the cycle it makes counts once.
        {"cycle_of_names",
         {View("a", "SELECT b FROM t"), View("b", "SELECT * FROM a")},
         "SELECT * FROM b",
         ""},
        // Triggers: a write compiles the chain, a read does not.
        {"trigger_chain_written", TriggerChain(11), "INSERT INTO t1 VALUES (2)", "\"t1\" reaches 11 levels"},
        {"trigger_chain_read", TriggerChain(11), "SELECT * FROM t1", ""},
        {"trigger_reading_a_deep_view", With(Chain(10), {Trigger("r", "t", "SELECT * FROM v10")}),
         "UPDATE t SET x = 1", "\"t\" reaches 11 levels"},
        // A pragma that describes tables by a value it does not spell out may describe any.
        {"pragma_of_a_column", Chain(11),
         "SELECT p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p",
         "describes tables it does not name, and \"v11\" reaches 11 levels"},
        {"pragma_table_list", Chain(11), "SELECT * FROM pragma_table_list",
         "describes tables it does not name"},
        {"pragma_statement_table_list", Chain(11), "PRAGMA main.table_list",
         "describes tables it does not name"},
        {"pragma_of_a_literal", Chain(11), "SELECT * FROM pragma_table_info('t')", ""},
        {"pragma_of_a_bound_name", Chain(11), "SELECT * FROM pragma_table_info(?1)", ""},
        {"pragma_statement_of_a_name", Chain(11), "PRAGMA table_info(v11)", "\"v11\" reaches 11"},
        {"view_describing_by_a_column",
         With(Chain(11), {View("d", "SELECT p.* FROM sqlite_master m, pragma_table_info(m.name) p")}),
         "SELECT * FROM d", "\"d\" reaches 12 levels"},
        {"harmless_pragmas_stay", Chain(11), "PRAGMA main.schema_version", ""},
    };
    return cases;
}

class Nesting : public ::testing::TestWithParam<Case> {};

TEST_P(Nesting, RefusesWhatReachesPastTheLimits) {
    const Case& c = GetParam();
    const SQLiteNesting nesting(c.schema, kLimits);
    const std::string refusal = nesting.Refusal(c.statement);
    if (c.refusal.empty())
        EXPECT_EQ(refusal, "");
    else
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
}

INSTANTIATE_TEST_SUITE_P(Schemas, Nesting, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- The connection.

class NestingConnection : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = test::TempPattern("qz_nesting_");
        const int fd = ::mkstemp(path_.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        // 1,000 views take SQLite seconds to describe, 16,000 overflow the stack of the main thread
        // (the end-to-end tests read such a file).
        std::string sql = "BEGIN; CREATE TABLE t (x); CREATE VIEW v1 AS SELECT * FROM t;";
        for (int i = 2; i <= 1000; ++i)
            sql += "CREATE VIEW v" + std::to_string(i) + " AS SELECT * FROM v" + std::to_string(i - 1) + ";";
        sql += "CREATE VIEW d AS SELECT m.name, p.name AS c FROM sqlite_master m, pragma_table_info(m.name) "
               "p; COMMIT;";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        c_.SetDatabase(path_);
        c_.Connect();
        c_.SetNestingLimits({});
    }
    void TearDown() override {
        c_.Disconnect();
        std::remove(path_.c_str());
    }

    // The statement's failure, empty when it ran.
    std::string Failure(const std::string& sql, const ParamList& params = {}) {
        try {
            auto cursor = c_.Execute(sql, params);
            while (cursor->Next()) {
            }
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    std::string path_;
    SQLiteConnection c_;
};

TEST_F(NestingConnection, RefusesEveryRoadToTheChainAndServesTheRest) {
    EXPECT_NE(Failure("SELECT * FROM v1000").find("\"v1000\" reaches 1000 levels"), std::string::npos);
    EXPECT_EQ(Failure("SELECT * FROM v150"), "");
    ParamList named;
    named.CreateParam("t").SetAsString("v1000");
    EXPECT_NE(Failure("SELECT name FROM pragma_table_info(:t)", named).find("\"v1000\" reaches"),
              std::string::npos);
    EXPECT_NE(Failure("SELECT * FROM d").find("\"d\" reaches"), std::string::npos);
    EXPECT_NE(
        Failure("SELECT p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p").find("does not name"),
        std::string::npos);
    EXPECT_THROW(c_.ColumnMetadata("main", "v1000", nullptr, nullptr, nullptr, nullptr), Exception);
    EXPECT_EQ(c_.ColumnMetadata("main", "t", "x", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(Failure("INSERT INTO t VALUES (1)"), "");
}

TEST_F(NestingConnection, ReadsTheSchemaAgainWhenAnotherWriterChangesIt) {
    EXPECT_EQ(Failure("SELECT * FROM t"), "");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE VIEW top AS SELECT * FROM v1000", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_NE(Failure("SELECT * FROM top").find("\"top\" reaches 1001 levels"), std::string::npos);
}

} // namespace
} // namespace qz::dac
