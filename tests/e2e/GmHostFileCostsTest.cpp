// What a GeoPackage from outside may cost, a table of hostile files each made here from the
// demo's file with SQLite or Python: views and triggers nested at, below and far past the limit,
// a modification log that drops rows, memory bombs of three kinds, a trigger that never ends and
// column defaults that take long, a trigger on an R-tree's shadow table, an R-tree whose inner
// nodes name one child many times, and a journal an interrupted edit left behind. Each goes the roads a user
// takes (gmhost info and read, the demo's edit through the client library), and each case asserts the
// message, the bound on memory or time, and that the file keeps its bytes where nothing may be written.
#include "tests/backends/geopackage/GPValues.h"
#include "tests/e2e/support/ClientEdit.h"
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/e2e/support/HostileGeoPackage.h"
#include "tests/support/Hex.h"
#include "tests/support/Ogr2OgrFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// The time bound of one call the edits of this file run with, and the memory bound its reads
// run with, small so that the bombs go off early.
constexpr const char* kCallSeconds = "1";
constexpr int kMemoryMiB = 256;

class FileCosts : public DataServerSuite<FileCosts> {
public:
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("qz_file_costs"));
        base_ = dir_ + "/base.gpkg";
        ASSERT_EQ(WriteDemoEditLayers(base_), "");
        // The log tables, as a first edit makes them: an edit refused later changes no byte.
        const std::string value = ClientValue(base_, "parcels", "parcel_no", "101/2", "land_use");
        ASSERT_EQ(value.find("refused"), std::string::npos) << value;
    }

protected:
    // A copy of the demo's file under a name of the case's, the statements run on it.
    static std::string Spoiled(const std::string& name, const std::string& sql) {
        const std::string file = dir_ + "/" + name + ".gpkg";
        fs::remove(file);
        fs::remove(file + "-journal");
        fs::copy_file(base_, file);
        if (!sql.empty()) RunOnFile(file, sql);
        return file;
    }

    // gmhost, or the demo's edit, with these variables set; the run's peak memory in MiB from
    // GNU time when asked for.
    static RunResult Run(std::vector<std::string> args, const std::vector<std::string>& environment = {},
                         int* peakMiB = nullptr) {
        if (peakMiB) args.insert(args.begin(), {"/usr/bin/time", "-f", "qz-peak-kib=%M"});
        ProcessOptions options;
        options.environment = environment;
        options.timeLimit = std::chrono::minutes(2);
        RunResult r = RunApart(args, options);
        if (peakMiB) {
            const std::size_t at = r.err.rfind("qz-peak-kib=");
            *peakMiB = at == std::string::npos ? -1 : std::stoi(r.err.substr(at + 12)) / 1024;
        }
        return r;
    }

    static RunResult Edit(const std::string& file, const std::string& callSeconds = kCallSeconds) {
        return Run({QZ_DEMO_EDIT, file}, {"QZ_GPKG_CALL_TIME_LIMIT=" + callSeconds});
    }

    static inline std::string base_;
};

// ---- Nesting.

struct Nesting {
    const char* name;
    std::string sql; // makes the chain; the class "top" stands on it
    bool served;
    const char* refusal; // what the reason of a class not served holds
};

// A chain of `depth` views, each reading the one below, the lowest the parcels; "top" is listed.
std::string ViewChain(int depth, int namesEach = 1) {
    std::string sql = "BEGIN; CREATE VIEW v1 AS SELECT * FROM parcels;";
    for (int i = 2; i <= depth; ++i) {
        sql += "CREATE VIEW v" + std::to_string(i) + " AS SELECT * FROM v" + std::to_string(i - 1);
        for (int n = 1; n < namesEach; ++n) sql += " UNION ALL SELECT * FROM v" + std::to_string(i - 1);
        sql += ";";
    }
    return sql + "CREATE VIEW top AS SELECT * FROM v" + std::to_string(depth) +
           "; INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('top', "
           "'features', "
           "'top', 31256); INSERT INTO gpkg_geometry_columns VALUES ('top', 'geom', 'POLYGON', 31256, 0, 0); "
           "COMMIT;";
}

std::ostream& operator<<(std::ostream& os, const Nesting& n) {
    return os << n.name;
}

class NestedViews : public FileCosts, public ::testing::WithParamInterface<Nesting> {};

// The limit is 200 levels a statement reaches: "top" over 199 views stands 200 deep.
INSTANTIATE_TEST_SUITE_P(
    Depths, NestedViews,
    ::testing::Values(Nesting{"below", ViewChain(20), true, ""}, Nesting{"at", ViewChain(199), true, ""},
                      Nesting{"past", ViewChain(200), false, "nested too deeply: \"top\" reaches 201 levels"},
                      Nesting{"far_past", ViewChain(16000), false,
                              "nested too deeply: \"top\" reaches 16001 levels"},
                      Nesting{"wide", ViewChain(40, 2), false, "nested too widely: \"top\" expands"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(NestedViews, AreServedOrRefusedByNameAndTheRestReads) {
    const Nesting& n = GetParam();
    const std::string file = Spoiled(std::string("nested_") + n.name, n.sql);
    const RunResult info = Run({QZ_GMHOST, "info", file});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_LT(info.seconds, 20 * kBuildSlowness);
    const std::size_t top = info.out.find("Feature class: top");
    ASSERT_NE(top, std::string::npos) << info.out;
    const std::string entry = info.out.substr(top, info.out.find("Feature class:", top + 1) - top);
    if (n.served) {
        EXPECT_EQ(entry.find("not served"), std::string::npos) << entry;
        const RunResult read = Run({QZ_GMHOST, "read", file, "top", "--limit", "1"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_NE(read.out.find("1 record(s)"), std::string::npos) << read.out;
    } else {
        EXPECT_NE(entry.find("not served"), std::string::npos) << entry;
        EXPECT_NE(entry.find(n.refusal), std::string::npos) << entry;
        const RunResult read = Run({QZ_GMHOST, "read", file, "top"});
        EXPECT_EQ(read.exitCode, 1) << read.out;
        EXPECT_NE(read.err.find(n.refusal), std::string::npos) << read.err;
    }
    const RunResult parcels = Run({QZ_GMHOST, "read", file, "parcels"});
    EXPECT_EQ(parcels.exitCode, 0) << parcels.err;
    // A client's open and edit of the other classes go on as ever.
    EXPECT_EQ(ClientEdit(file, "parcels", {{"parcel_no", "101/2", {{"land_use", "Gewerbegebiet"}}}}), "");
    EXPECT_EQ(ClientValue(file, "parcels", "parcel_no", "101/2", "land_use"), "Gewerbegebiet");
}

// Triggers that write a table whose trigger writes the next, 1,000 deep: a write of the parcels
// would compile them all on the stack. It is refused naming the table; reads go on.
TEST_F(FileCosts, TriggersNestedPastTheLimitRefuseTheWriteNotTheRead) {
    std::string sql = "BEGIN; CREATE TABLE t1000 (x);";
    for (int i = 999; i >= 1; --i)
        sql += "CREATE TABLE t" + std::to_string(i) + " (x); CREATE TRIGGER tr" + std::to_string(i) +
               " AFTER INSERT ON t" + std::to_string(i) + " BEGIN INSERT INTO t" + std::to_string(i + 1) +
               " VALUES (new.x); END;";
    sql += "CREATE TRIGGER tr0 AFTER UPDATE ON parcels BEGIN INSERT INTO t1 VALUES (1); END; COMMIT;";
    const std::string file = Spoiled("trigger_chain", sql);
    const std::string before = ReadAll(file);
    const RunResult edit = Edit(file);
    EXPECT_EQ(edit.exitCode, 1) << edit.out << edit.err;
    EXPECT_NE(edit.err.find("nested too deeply: \"parcels\" reaches 1000 levels"), std::string::npos)
        << edit.err;
    EXPECT_EQ(ReadAll(file), before);
    const RunResult read = Run({QZ_GMHOST, "read", file, "parcels"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
}

// ---- The modification log and the shadow tables.

struct EditRefusal {
    const char* name;
    std::string sql;
    std::string message; // what the edit's error holds
};

std::ostream& operator<<(std::ostream& os, const EditRefusal& e) {
    return os << e.name;
}

class RefusedEdits : public FileCosts, public ::testing::WithParamInterface<EditRefusal> {};

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedEdits,
    ::testing::Values(
        EditRefusal{
            "log_trigger_ignores",
            "CREATE TRIGGER drop_log BEFORE INSERT ON GM_MODIFICATIONLOG BEGIN SELECT RAISE(IGNORE); END;",
            "Datenbank ist Read-Only geöffnet! (ihr Trigger \"drop_log\" auf der Tabelle "
            "\"GM_MODIFICATIONLOG\" liefe bei Änderungen mit"},
        EditRefusal{"log_trigger_endless",
                    "CREATE TRIGGER loop_log AFTER INSERT ON GM_MODIFICATIONLOG BEGIN SELECT count(*) FROM "
                    "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
                    "ihr Trigger \"loop_log\" auf der Tabelle \"GM_MODIFICATIONLOG\" liefe"},
        EditRefusal{
            "log_ignores_conflicts",
            "DROP TABLE GM_MODIFICATIONLOG; CREATE TABLE GM_MODIFICATIONLOG (ModificationNumber INTEGER "
            "PRIMARY KEY AUTOINCREMENT, Type INTEGER, ModifiedTableId INTEGER, SESSIONID INTEGER, "
            "ModifiedDate date, KeyValue1 TEXT, UNIQUE (SESSIONID) ON CONFLICT IGNORE);",
            "Das Änderungsprotokoll GM_MODIFICATIONLOG nahm von"},
        EditRefusal{
            "shadow_table_trigger",
            "CREATE TRIGGER spoil AFTER INSERT ON rtree_survey_points_geom_node BEGIN UPDATE "
            "rtree_parcels_geom_node SET data = zeroblob(length(data)); END;",
            "ihr Trigger \"spoil\" auf der Tabelle \"rtree_survey_points_geom_node\" liefe bei Änderungen "
            "mit (die Tabelle gehört zu einem räumlichen Index"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(RefusedEdits, FailWholeNamingTheCauseAndLeaveTheFileAsItWas) {
    const EditRefusal& e = GetParam();
    const std::string file = Spoiled(e.name, e.sql);
    const std::string before = ReadAll(file);
    const RunResult edit = Edit(file);
    EXPECT_EQ(edit.exitCode, 1) << edit.out << edit.err;
    EXPECT_NE(edit.err.find(e.message), std::string::npos) << edit.err;
    EXPECT_LT(edit.seconds, 10 * kBuildSlowness);
    EXPECT_EQ(ReadAll(file), before) << "the file changed";
    // Reads stay as they are, through the index too.
    const RunResult read =
        Run({QZ_GMHOST, "read", file, "parcels", "--bbox", "1000", "340000", "1200", "340100"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find("101/2"), std::string::npos) << read.out;
}

// ---- Memory.

struct Bomb {
    const char* name;
    std::string sql;
    const char* readClass;
};

std::ostream& operator<<(std::ostream& os, const Bomb& b) {
    return os << b.name;
}

// A view listed as a class of attributes.
std::string ListedView(const std::string& name, const std::string& select) {
    return "CREATE VIEW " + name + " AS " + select +
           "; INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES ('" + name +
           "', 'attributes', '" + name + "');";
}

// 60 million array elements in 120 MB of text.
const std::string kBigJsonArray = "'[' || replace(printf('%.*c', 60000000, 'x'), 'x', '1,') || '1]'";

std::string GeneratedColumns() {
    std::string sql;
    for (int i = 1; i <= 12; ++i)
        sql += AppendToTableSql("parcels",
                                "bomb" + std::to_string(i) +
                                    " TEXT GENERATED ALWAYS AS (printf('%.*c', 200000000, 'x')) VIRTUAL");
    return sql;
}

class MemoryBombs : public FileCosts, public ::testing::WithParamInterface<Bomb> {};

INSTANTIATE_TEST_SUITE_P(
    Kinds, MemoryBombs,
    ::testing::Values(
        Bomb{"generated_printf_columns", GeneratedColumns(), "parcels"},
        Bomb{"json_each_of_a_long_value",
             ListedView("bomb", "SELECT key, value FROM json_each(" + kBigJsonArray + ")"), "bomb"},
        Bomb{"json_extract_four_times",
             ListedView("bomb", "SELECT json_extract(v, '$[0]') AS a, json_extract(v || ' ', '$[1]') AS "
                                "b, json_extract(v || '  ', '$[2]') AS c, json_extract(v || '   ', "
                                "'$[3]') AS d FROM (SELECT " +
                                    kBigJsonArray + " AS v)"),
             "bomb"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(MemoryBombs, EndAtTheBoundNamingItAndTheClass) {
    const Bomb& b = GetParam();
    const std::string file = Spoiled(b.name, b.sql);
    const std::string before = ReadAll(file);
    int peak = 0;
    const RunResult read = Run({QZ_GMHOST, "read", file, b.readClass},
                               {"QZ_GPKG_MEMORY_LIMIT=" + std::to_string(kMemoryMiB)}, &peak);
    EXPECT_EQ(read.exitCode, 1) << read.err;
    EXPECT_NE(read.err.find(std::string("Klasse ") + b.readClass + ": out of memory"), std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find(std::to_string(kMemoryMiB) + " MiB (QZ_GPKG_MEMORY_LIMIT)"), std::string::npos)
        << read.err;
    // SQLite's bound and what the process holds besides (a sanitizer's shadow memory more).
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMemoryMiB + 400 * kBuildSlowness) << "MiB at the peak";
    EXPECT_EQ(ReadAll(file), before);
    const RunResult other = Run({QZ_GMHOST, "read", file, "survey_points"},
                                {"QZ_GPKG_MEMORY_LIMIT=" + std::to_string(kMemoryMiB)});
    EXPECT_EQ(other.exitCode, 0) << other.err;
}

// ---- The time of one call, through the client library (the demo's edit).

struct SlowPart {
    const char* name;
    std::string sql;
    bool edits; // the part ends well within the bound once it runs linear: the edit goes through
};

std::ostream& operator<<(std::ostream& os, const SlowPart& s) {
    return os << s.name;
}

class SlowParts : public FileCosts, public ::testing::WithParamInterface<SlowPart> {};

INSTANTIATE_TEST_SUITE_P(
    Parts, SlowParts,
    ::testing::Values(
        SlowPart{
            "endless_trigger",
            "CREATE TRIGGER loop AFTER UPDATE ON parcels BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
            "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
            false},
        SlowPart{
            "like_over_20_mb",
            "CREATE TRIGGER slow AFTER UPDATE ON parcels BEGIN SELECT printf('%.*c', 20000000, 'a') LIKE '%' "
            "|| printf('%.*c', 40000, 'a') || 'b'; END;",
            false},
        SlowPart{
            "instr_over_20_mb",
            "CREATE TRIGGER slow AFTER UPDATE ON parcels BEGIN SELECT instr(printf('%.*c', 20000000, 'a'), "
            "printf('%.*c', 10000000, 'a') || 'b'); END;",
            true},
        SlowPart{"slow_default",
                 AppendToTableSql("survey_points", "note TEXT DEFAULT (printf('%.*c', 2000000000, 'x'))"),
                 true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_P(SlowParts, EndWithinTheBoundOfOneCall) {
    const SlowPart& s = GetParam();
    const std::string file = Spoiled(s.name, s.sql);
    const std::string before = ReadAll(file);
    if (s.edits) {
        // Linear work ends well within a bound that a quadratic search or a text made character
        // by character would pass by minutes; a loaded machine may take some seconds for it.
        const double seconds = 10 * kBuildSlowness;
        const RunResult edit = Edit(file, std::to_string(static_cast<int>(seconds)));
        EXPECT_EQ(edit.exitCode, 0) << edit.err;
        EXPECT_LT(edit.seconds, seconds);
        return;
    }
    const RunResult edit = Edit(file);
    EXPECT_LT(edit.seconds, (std::stod(kCallSeconds) + 2) * kBuildSlowness) << edit.err;
    EXPECT_EQ(edit.exitCode, 1) << edit.out;
    EXPECT_NE(edit.err.find("interrupted: the call took longer than 1 s, the time limit of one call "
                            "(QZ_GPKG_CALL_TIME_LIMIT)"),
              std::string::npos)
        << edit.err;
    EXPECT_EQ(ReadAll(file), before) << "the file changed";
}

// The bound as the connection's own setting, the Connect argument of the open.
TEST_F(FileCosts, TheConnectionsCallTimeLimitIsItsConnectSetting) {
    const std::string file =
        Spoiled("connect_setting",
                "CREATE TRIGGER loop AFTER UPDATE ON parcels BEGIN SELECT count(*) FROM (WITH "
                "RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;");
    ole::ComPtr<gdo::GDatabase> db;
    ASSERT_TRUE(SUCCEEDED(ole::CreateObject("QZGDO.GeoPackage", db)));
    const ole::Variant missing = ole::Variant::Missing();
    const auto open = [&](const std::string& connect) {
        return db->raw_OpenDatabase(ole::Bstr(file).get(), missing, ole::Variant::FromBool(false), missing,
                                    ole::Variant::FromString(connect));
    };
    // A setting it does not know, or a value that is no time, fails the open naming it.
    for (const char* wrong : {"CallTimeLimt=1", "CallTimeLimit=1,5", "CallTimeLimit=-1", "1"}) {
        EXPECT_TRUE(FAILED(open(wrong))) << wrong;
        ole::ErrorText text;
        ASSERT_TRUE(ole::TakeErrorText(text));
        EXPECT_NE(text.description.find(wrong), std::string::npos) << text.description;
    }
    ASSERT_TRUE(SUCCEEDED(open("CallTimeLimit=0.5")));
    ASSERT_TRUE(SUCCEEDED(db->raw_BeginTrans()));
    ole::ComPtr<gdo::GRecordset> rs = client_detail::Open(*db, "parcels");
    ASSERT_TRUE(client_detail::MoveTo(*rs, "parcel_no", "101/2"));
    ASSERT_TRUE(SUCCEEDED(rs->raw_Edit()));
    ASSERT_TRUE(SUCCEEDED(client_detail::Field(*rs, "land_use")->put_Value(ole::Variant::FromString("x"))));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(FAILED(rs->raw_Update()));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              2.5 * kBuildSlowness);
    ole::ErrorText text;
    ASSERT_TRUE(ole::TakeErrorText(text));
    EXPECT_NE(text.description.find("took longer than 0.5 s, the time limit of one call (the connection's "
                                    "CallTimeLimit)"),
              std::string::npos)
        << text.description;
    db->raw_Rollback();
    db->raw_Close();
}

// ---- The R-tree.

std::string BigEndian(uint64_t value, int bytes) {
    std::string out(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value);
    return out;
}

std::string FloatBytes(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return BigEndian(bits, 4);
}

// The R-tree of the survey points rebuilt so that each of its `depth` inner levels names the
// level below `cells` times: SQLite's rtree module walks to the leaf cells^depth times. Depth 0
// leaves the one leaf and names its first row in it twice.
void CycleRTree(const std::string& file, int depth, int cells) {
    const std::string node = "rtree_survey_points_geom_node";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string leaf;
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT data FROM " + node + " WHERE nodeno = 1").c_str(), -1, &st,
                                     nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        leaf.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
    }
    ASSERT_EQ(leaf.substr(0, 2), std::string(2, '\0')) << "the root is no leaf";
    if (depth == 0) {
        // No inner level: the leaf names its first row once more, in a cell of its own.
        const auto count =
            static_cast<std::size_t>(static_cast<uint8_t>(leaf[2]) << 8 | static_cast<uint8_t>(leaf[3]));
        ASSERT_GE(leaf.size(), 4 + 24 * (count + 1));
        leaf.replace(4 + 24 * count, 24, leaf.substr(4, 24));
        leaf.replace(2, 2, BigEndian(count + 1, 2));
    }
    ASSERT_GE(leaf.size(), 4u + 24u * static_cast<std::size_t>(cells));
    constexpr int64_t kLeaf = 1000;
    const auto put = [&](int64_t number, const std::string& data) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT OR REPLACE INTO " + node + " VALUES (?, ?)").c_str(), -1,
                                     &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(st, 1, number);
        sqlite3_bind_blob(st, 2, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    };
    put(depth == 0 ? 1 : kLeaf, leaf);
    for (int level = 0; level < depth; ++level) {
        const int64_t number = level == 0 ? 1 : 100 + level;
        const int64_t child = level == depth - 1 ? kLeaf : 100 + level + 1;
        std::string data = BigEndian(level == 0 ? static_cast<uint64_t>(depth) : 0, 2) +
                           BigEndian(static_cast<uint64_t>(cells), 2);
        for (int c = 0; c < cells; ++c)
            data += BigEndian(static_cast<uint64_t>(child), 8) + FloatBytes(-1e30F) + FloatBytes(1e30F) +
                    FloatBytes(-1e30F) + FloatBytes(1e30F);
        data.resize(leaf.size(), '\0');
        put(number, data);
    }
    const char* moveRows = depth > 0 ? "UPDATE rtree_survey_points_geom_rowid SET nodeno = 1000" : "";
    EXPECT_EQ(sqlite3_exec(db, moveRows, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The rows of a CSV read, its header left out.
int CsvRows(const std::string& csv) {
    const auto lines = static_cast<int>(std::count(csv.begin(), csv.end(), '\n'));
    return lines > 0 ? lines - 1 : 0;
}

// A rectangle as a GeoPackage value (SRS 31256) in an SQL hex literal, for a condition.
std::string Rectangle(double xmin, double ymin, double xmax, double ymax) {
    const Geo square = Polygon({{{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}, {xmin, ymin}}});
    return "x'" + Hex(Gpb(square.wkb)) + "'";
}

// A polygon around everything.
std::string Everywhere() {
    return Rectangle(-1e9, -1e9, 1e9, 1e9);
}

struct RTreeCycle {
    const char* name;
    int depth, cells;
};

std::ostream& operator<<(std::ostream& os, const RTreeCycle& c) {
    return os << c.name;
}

class RTreeCycles : public FileCosts, public ::testing::WithParamInterface<RTreeCycle> {};

INSTANTIATE_TEST_SUITE_P(Sizes, RTreeCycles,
                         ::testing::Values(RTreeCycle{"a_row_twice_in_a_leaf", 0, 1},
                                           RTreeCycle{"depth_3_of_2_cells", 3, 2},
                                           RTreeCycle{"depth_12_of_40_cells", 12, 40}),
                         [](const auto& param) { return std::string(param.param.name); });

// An index whose inner nodes name one child many times is not walked: a window and a condition
// on the geometry give each row once, at once, in little memory, and the file keeps its bytes.
TEST_P(RTreeCycles, GiveEachRowOnceInBoundedTimeAndMemory) {
    const RTreeCycle& c = GetParam();
    const std::string file = Spoiled(c.name, "");
    const RunResult whole = Run({QZ_GMHOST, "read", file, "survey_points", "--format", "csv"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const int rows = CsvRows(whole.out);
    ASSERT_GT(rows, 1);
    ASSERT_NO_FATAL_FAILURE(CycleRTree(file, c.depth, c.cells));
    const std::string before = ReadAll(file);
    const std::vector<std::pair<const char*, std::vector<std::string>>> roads = {
        {"window", {"--bbox", "-1e9", "-1e9", "1e9", "1e9"}},
        {"condition", {"--where", "ST_Intersects(geom, " + Everywhere() + ") = 1"}},
        {"condition_through_geom_from_gpb",
         {"--where", "MbrIntersects(GeomFromGPB(geom), GeomFromGPB(" + Everywhere() + ")) = 1"}}};
    for (const auto& [road, filter] : roads) {
        std::vector<std::string> args = {QZ_GMHOST, "read", file, "survey_points", "--format", "csv"};
        args.insert(args.end(), filter.begin(), filter.end());
        int peak = 0;
        const RunResult read = Run(args, {}, &peak);
        EXPECT_EQ(read.exitCode, 0) << road << ": " << read.err;
        EXPECT_EQ(read.out, whole.out) << road;
        EXPECT_LT(read.seconds, 10 * kBuildSlowness) << road;
        EXPECT_LT(peak, 200 * kBuildSlowness) << road << ": MiB at the peak";
        args.insert(args.end(), {"--limit", "1"});
        const RunResult limited = Run(args);
        EXPECT_EQ(limited.exitCode, 0) << road << ": " << limited.err;
        EXPECT_EQ(CsvRows(limited.out), 1) << road;
    }
    EXPECT_EQ(ReadAll(file), before) << "the file changed";
}

// Points on and about the edges of a window, 1 % of a grid: a condition that relates the
// geometry to the window keeps the same rows whether the R-tree narrows it or, with an OR at
// its top, every row is decided on its own.
TEST_F(FileCosts, AConditionNarrowedByTheRTreeKeepsItsRows) {
    const std::string csv = dir_ + "/edges.csv";
    const std::string file = dir_ + "/edges.gpkg";
    {
        std::ofstream out(csv);
        out << std::setprecision(17) << "WKT,n\n";
        int n = 0;
        const auto point = [&](double x, double y) {
            out << "\"POINT (" << x << ' ' << y << ")\"," << n++ << '\n';
        };
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 30; ++j) point(1000 + i * 0.1, 340000 + j * 0.1);
        // The window below is 1000.5..1001.5 x 340000.5..340001.5; these lie on it, a float's
        // rounding from it, and a double's step outside it.
        for (const double x : {1000.5, 1001.5, std::nextafter(1000.5, 0.0), std::nextafter(1001.5, 2000.0),
                               1000.5000001, 1001.4999999})
            for (const double y : {340000.5, 340001.5, std::nextafter(340000.5, 0.0), 340001.0}) point(x, y);
    }
    fs::remove(file);
    ASSERT_EQ(WriteWithOgr2Ogr(file,
                               {"-f", "GPKG", file, csv, "-nln", "points", "-a_srs", "EPSG:31256", "-oo",
                                "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-lco",
                                "GEOMETRY_NAME=geom"},
                               {csv})
                  .exitCode,
              0);
    const std::string hex = Rectangle(1000.5, 340000.5, 1001.5, 340001.5);
    for (const std::string& condition : {"ST_Intersects(geom, " + hex + ") = 1",
                                         "ST_Within(GeomFromGPB(geom), GeomFromGPB(" + hex + ")) = 1",
                                         "MbrIntersects(GeomFromGPB(geom), GeomFromGPB(" + hex + ")) = 1",
                                         "ST_Touches(" + hex + ", geom) = 1 AND n > 0"}) {
        const RunResult narrowed =
            Run({QZ_GMHOST, "read", file, "points", "--format", "csv", "--where", condition});
        const RunResult decided = Run(
            {QZ_GMHOST, "read", file, "points", "--format", "csv", "--where", "(" + condition + ") OR 0"});
        EXPECT_EQ(narrowed.exitCode, 0) << narrowed.err;
        EXPECT_GT(CsvRows(narrowed.out), 0) << condition;
        EXPECT_EQ(narrowed.out, decided.out) << condition;
    }
}

// ---- An interrupted edit.

// A writer killed in the middle of a transaction whose cache spilled into the file: the journal
// beside it holds what the file held before.
std::string Interrupted(const std::string& file) {
    const ProcessResult r =
        RunProcess({"python3", "-c",
                    "import sqlite3, os, sys\n"
                    "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                    "c.execute('PRAGMA cache_size = 1')\n"
                    "c.execute('BEGIN')\n"
                    "c.execute('CREATE TABLE junk (x)')\n"
                    "for i in range(2000): c.execute('INSERT INTO junk VALUES (randomblob(1000))')\n"
                    "c.execute('DELETE FROM GM_MODIFIEDTABLES')\n"
                    "os._exit(9)\n",
                    file});
    return r.output;
}

TEST_F(FileCosts, AnInterruptedEditIsUndoneWhereTheFileMayBeWritten) {
    const std::string file = Spoiled("interrupted", "");
    const std::string before = ReadAll(file);
    Interrupted(file);
    ASSERT_TRUE(fs::exists(file + "-journal"));
    ASSERT_NE(ReadAll(file), before);
    const RunResult info = Run({QZ_GMHOST, "info", file});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Feature class: parcels"), std::string::npos) << info.out;
    const RunResult read = Run({QZ_GMHOST, "read", file, "parcels"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_FALSE(fs::exists(file + "-journal"));
    // What the file held before the unfinished edit, byte for byte.
    EXPECT_EQ(ReadAll(file), before);
    const RunResult junk =
        RunApart({"sqlite3", file, "SELECT count(*) FROM sqlite_master WHERE name = 'junk'"});
    EXPECT_EQ(junk.out, "0\n");
}

TEST_F(FileCosts, AnInterruptedEditWhereNothingMayBeWrittenIsNamedSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes where the modes forbid it";
    const std::string folder = dir_ + "/readonly_folder";
    fs::create_directories(folder);
    const std::string file = folder + "/interrupted.gpkg";
    fs::copy_file(base_, file, fs::copy_options::overwrite_existing);
    Interrupted(file);
    ASSERT_TRUE(fs::exists(file + "-journal"));
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult info = Run({QZ_GMHOST, "info", file});
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_NE(info.err.find("holds an unfinished edit (its journal \"" + file + "-journal\")"),
              std::string::npos)
        << info.err;
}

} // namespace
} // namespace qz::test
