// `gmhost` on GeoPackages that another program holds or that hold what the connection cannot
// describe. A file the sqlite3 shell holds EXCLUSIVE is reported as locked, never as a file
// that is no GeoPackage, and the wait for it ends within a second of Ctrl-C or --timeout. Views
// calling a function the connection lacks are named as not served, with SQLite's reason, and
// cost every other class nothing.
#include "tests/e2e/support/DataServerSuite.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Result = qz::test::RunResult;

class GmHostFileTroubles : public qz::test::DataServerSuite<GmHostFileTroubles> {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(MakeFolder("qzfiletroubles")); }

    static Result Host(std::vector<std::string> args, int signal = 0,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(0),
                       std::vector<std::string> environment = {}, std::string signalOnceOpen = {}) {
        args.insert(args.begin(), QZ_GMHOST);
        qz::test::ProcessOptions options;
        options.signal = signal;
        options.signalOnceCaught = true;
        options.signalAfter = delay;
        options.signalOnceOpen = std::move(signalOnceOpen);
        options.environment = std::move(environment);
        return qz::test::RunApart(args, options);
    }

    // Two points (layer "points") and a table without geometry ("plain") written by ogr2ogr,
    // then the SQL run on it.
    static std::string MakeFile(const std::string& name, const std::string& sql) {
        const std::string file = dir_ + "/" + name + ".gpkg";
        fs::remove(file);
        qz::test::WriteTwoPoints(file, dir_ + "/points.csv");
        if (!sql.empty()) qz::test::ExecSql(file, sql);
        return file;
    }
};

// The sqlite3 shell holding the file EXCLUSIVE until it is destroyed.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const std::string& file) {
        shell_ = ::popen(("sqlite3 " + qz::test::ShellQuote(file) + " > /dev/null").c_str(), "w");
        if (!shell_) throw std::runtime_error("sqlite3 not started");
        // The shell waits for the test's own look at the file to let go before it takes it.
        std::fputs(".timeout 10000\nBEGIN EXCLUSIVE;\n", shell_);
        std::fflush(shell_);
        // Held once a reader that does not wait is refused.
        for (int i = 0; i < 500 && !Held(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Held(file)) throw std::runtime_error("the shell did not take the lock");
    }
    ~ExclusiveHolder() {
        std::fputs("ROLLBACK;\n.quit\n", shell_);
        ::pclose(shell_);
    }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

private:
    static bool Held(const std::string& file) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return (rc & 0xFF) == SQLITE_BUSY;
    }
    FILE* shell_ = nullptr;
};

struct LockCase {
    const char* name;
    std::vector<std::string> args; // after the file
    int signal;                    // sent after three seconds, while the host waits; 0 for none
    int exitCode;                  // 130 for SIGINT as the shell has it, 1 for the time limit
    const char* stopMessage;       // on standard error besides the lock; empty for none
    double atLeast, atMost;        // seconds the run takes (a signal: after it)
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class GmHostLockedFile : public GmHostFileTroubles, public ::testing::WithParamInterface<LockCase> {};

TEST_P(GmHostLockedFile, IsReportedAsLockedAndTheWaitEndsOnRequest) {
    const LockCase& c = GetParam();
    const std::string file = MakeFile(std::string("locked_") + c.name, "");
    ExclusiveHolder holder(file);
    std::vector<std::string> args = {c.args[0], file};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    // Three seconds, and not before the host has the file open: a host slow to start on a busy
    // machine is to be found waiting on the lock, not still on its way to it.
    const Result r = Host(args, c.signal, std::chrono::seconds(3), {}, file);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find("von einem anderen Programm bearbeitet (gesperrt)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("fehlt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.stopMessage), std::string::npos) << r.err;
    const double took = c.signal ? r.afterSignal : r.seconds;
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.atMost * qz::test::kBuildSlowness);
}

const LockCase kLockCases[] = {
    {"read_on_sigint", {"read", "points"}, SIGINT, 130, "gmhost: stopped by SIGINT", 0.0, 1.0},
    {"info_on_sigint", {"info"}, SIGINT, 130, "gmhost: stopped by SIGINT", 0.0, 1.0},
    // The limit falls inside the data server's own wait of five seconds; the host's start on a
    // busy machine is part of the run's time.
    {"read_at_the_time_limit",
     {"read", "points", "--timeout", "2"},
     0,
     1,
     "gmhost: stopped: the time limit of 2 s (--timeout) was reached",
     2.0,
     4.0},
    {"info_at_the_time_limit",
     {"info", "--timeout", "2"},
     0,
     1,
     "gmhost: stopped: the time limit of 2 s (--timeout) was reached",
     2.0,
     4.0},
    // Without a stop the data server waits its busy timeout, then gives up.
    {"read_past_the_wait", {"read", "points"}, 0, 1, "", 5.0, 9.0},
};

INSTANTIATE_TEST_SUITE_P(Locks, GmHostLockedFile, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& p) {
                             return std::string(p.param.name);
                         });

// One view of each kind that spoils a connection's look at it: info names each as not served
// with SQLite's reason, and every other class is listed and read as in a file without them.
TEST_F(GmHostFileTroubles, ViewsTheConnectionCannotDescribeAreNotServedAndCostNothingElse) {
    std::string sql =
        "CREATE TABLE plain (fid INTEGER PRIMARY KEY, name TEXT); INSERT INTO plain (name) VALUES "
        "('x'), ('y'); INSERT INTO gpkg_contents (table_name, data_type, identifier) VALUES "
        "('plain', 'attributes', 'plain');";
    const struct {
        const char* view;
        const char* call;
        const char* reason;
    } views[] = {
        {"v_unknown", "no_such_function(name)", "no such function: no_such_function"},
        {"v_file", "BlobToFile(geom, 'written_by_a_view')", "no such function: BlobToFile"},
        {"v_sql", "SqlProc_Execute(SqlProc_FromText('SELECT 1;'))", "no such function: SqlProc_"},
    };
    for (const auto& v : views)
        sql += std::string("CREATE VIEW ") + v.view + " AS SELECT fid, geom, " + v.call +
               " AS n FROM points; INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
               "VALUES ('" +
               v.view + "', 'features', '" + v.view +
               "', 31256); INSERT INTO gpkg_geometry_columns VALUES ('" + v.view +
               "', 'geom', 'POINT', 31256, 0, 0);";
    const std::string file = MakeFile("spoiled", sql);

    const Result info = Host({"info", file});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Feature class: points\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Feature class: plain\n"), std::string::npos) << info.out;
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const std::string heading = std::string("Feature class: ") + v.view + "\nTable: not served (";
        const std::size_t at = info.out.find(heading);
        ASSERT_NE(at, std::string::npos) << info.out;
        const std::string line = info.out.substr(
            at + heading.size(), info.out.find('\n', at + heading.size()) - at - heading.size());
        EXPECT_NE(line.find(v.reason), std::string::npos) << line;
        EXPECT_NE(info.err.find(std::string("\"") + v.view + "\""), std::string::npos) << info.err;
    }
    for (const char* layer : {"points", "plain"}) {
        const Result read = Host({"read", file, layer});
        EXPECT_EQ(read.exitCode, 0) << layer << ": " << read.err;
    }
    EXPECT_FALSE(fs::exists(dir_ + "/written_by_a_view"));
}

// A view not served is named, and SQLite's reason given, as every other name is shown: a
// newline in either forges no line and an ESC does not reach the terminal, on standard output
// or in the warning on standard error.
TEST_F(GmHostFileTroubles, AViewNotServedIsNamedWithItsReasonEscaped) {
    const std::string view = "v\nFeature class: forged\x1b[31m";
    const std::string file = MakeFile(
        "escaped", "CREATE VIEW \"" + view +
                       "\" AS SELECT fid, geom, \"fn\x1b[2J\"(fid) AS n FROM points; "
                       "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('" +
                       view + "', 'features', 'v', 31256); INSERT INTO gpkg_geometry_columns VALUES ('" +
                       view + "', 'geom', 'POINT', 31256, 0, 0);");
    const Result info = Host({"info", file});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\nFeature class: v\\nFeature class: forged\\x1b[31m\nTable: not served ("),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("no such function: fn\\x1b[2J"), std::string::npos) << info.out;
    EXPECT_NE(info.err.find("v\\nFeature class: forged\\x1b[31m"), std::string::npos) << info.err;
    for (const std::string* text : {&info.out, &info.err}) {
        EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
        EXPECT_EQ(text->find("\nFeature class: forged"), std::string::npos) << *text;
    }
}

// An operator's condition calling a function that runs SQL text, reads or writes files or
// loads code is refused, also in a sub-query or a branch of CASE: the connection has no such
// function, whatever SPATIALITE_SECURITY would allow SpatiaLite. No file is written or read,
// the GeoPackage keeps every byte, and an endless loop never starts.
TEST_F(GmHostFileTroubles, AConditionCallingAFileFunctionIsRefused) {
    const std::string file = MakeFile("conditions", "");
    const std::string written = dir_ + "/written_by_a_condition";
    const std::string q = "'" + written + "'";
    const char* relaxedOrNot[] = {"SPATIALITE_SECURITY=relaxed", "SPATIALITE_SECURITY=strict"};
    const std::vector<std::string> conditions = {
        "BlobToFile(geom, " + q + ") = 1",
        "BlobFromFile(" + q + ") IS NULL",
        "ExportGeoJSON2('points', 'geom', " + q + ") > 0",
        "ExportSHP('points', 'geom', " + q + ", 'UTF-8') > 0",
        "ExportDXF(" + q + ", 'points', 'geom', NULL, NULL, NULL, 'fid', 0, 0) > 0",
        "ImportDXF(" + q + ") > 0",
        "ImportSHP(" + q + ", 'imported', 'UTF-8') > 0",
        "XB_StoreXML(x'00', " + q + ") = 1",
        "Zipfile_NumSHP(" + q + ") >= 0",
        "load_extension('libqz_nothing') IS NULL",
        "SqlProc_Execute(SqlProc_FromText('VACUUM INTO ''" + written + "'';')) IS NOT NULL",
        "SqlProc_ExecuteLoop(SqlProc_FromText('SELECT 1;')) IS NOT NULL",
        "fid IN (SELECT fid FROM points WHERE CASE WHEN fid < 0 THEN DropTable(NULL, 'points') END IS NULL)",
    };
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes(file);
    for (const char* environment : relaxedOrNot)
        for (const std::string& condition : conditions) {
            SCOPED_TRACE(std::string(environment) + ": " + condition);
            // The time limit only keeps a fault from hanging the suite.
            const Result r = Host({"read", file, "points", "--where", condition, "--timeout", "60"}, 0,
                                  std::chrono::milliseconds(0), {environment});
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_TRUE(r.err.find("no such function") != std::string::npos ||
                        r.err.find("load_extension is not authorized") != std::string::npos)
                << r.err;
            EXPECT_FALSE(fs::exists(written));
            EXPECT_FALSE(fs::exists(written + ".shp"));
            EXPECT_TRUE(bytes(file) == before) << "the GeoPackage changed";
        }
}

// Bytes made to crash a geometry parser, handed to every spatial function a condition may call
// (beside a stored point and beside themselves), and stored values of the same kind met by the
// natural condition: every run ends with its rows or a message, never by a signal, the file as
// it was. An expression that would make a value beyond the connection's limit fails at once.
TEST_F(GmHostFileTroubles, CraftedBytesInAConditionCrashNothing) {
    const std::vector<std::pair<const char*, std::string>> crafted = {
        // SpatiaLite's own blob layout (start, byte order, SRID, box, class): a polygon of 2^30 rings.
        {"spatialite_blob", "0001187A0000" + std::string(64, '0') + "7C0300000000000040FE"},
        // A polygon ring of 2^30 points in 21 bytes.
        {"ring_of_2_30_points", "47500001187A000001030000000100000000000040"},
        {"cut_off_header", "4750"},
        {"wrong_flags", "475000FF187A0000010100000000000000000000000000000000000000"},
        {"collection_counted_far_beyond", "47500001187A0000010700000000FFFFFF"},
    };
    // Every function on the value, beside a stored point and beside itself: a sum that asks each.
    const auto everyFunction = [](const std::string& v) {
        std::string sum = "0";
        for (const char* f : {"ST_Intersects", "ST_Within", "ST_Contains", "ST_Crosses", "ST_Disjoint",
                              "ST_Equals", "ST_Overlaps", "ST_Touches", "MbrIntersects"})
            sum += std::string(" + ") + f + "(" + v + ", " + v + ") + " + f + "(" + v + ", geom) + " + f +
                   "(geom, " + v + ")";
        sum += " + coalesce(length(GeomFromGPB(" + v + ")), 0) + ST_IsEmpty(" + v + ") + coalesce(ST_MinX(" +
               v + "), 0) + coalesce(ST_MaxY(" + v + "), 0) + coalesce(length(ST_GeometryType(" + v +
               ")), 0) + coalesce(ST_SRID(" + v + "), 0) + qz_gpkg_window(" + v + ", 3, 0, 0, 1, 1)";
        return sum + " > -1000";
    };
    std::string sql = "CREATE TABLE broken (fid INTEGER PRIMARY KEY, geom POINT, name TEXT); "
                      "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES "
                      "('broken', 'features', 'broken', 31256); "
                      "INSERT INTO gpkg_geometry_columns VALUES ('broken', 'geom', 'POINT', 31256, 0, 0); "
                      "INSERT INTO broken (geom, name) SELECT geom, 'good' FROM points WHERE fid = 1;";
    for (const auto& [name, hex] : crafted)
        sql += std::string(" INSERT INTO broken (geom, name) VALUES (x'") + hex + "', '" + name + "');";
    const std::string file = MakeFile("crafted", sql);
    const std::string before = qz::test::ReadAll(file);
    for (const auto& [name, hex] : crafted) {
        SCOPED_TRACE(name);
        const std::string condition = everyFunction("x'" + std::string(hex) + "'");
        const Result r = Host({"read", file, "points", "--where", condition, "--timeout", "60"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("POINT (1050 340075)"), std::string::npos) << r.out;
    }
    const Result natural =
        Host({"read", file, "broken", "--where", "ST_Intersects(GeomFromGPB(geom), GeomFromGPB(geom)) = 1"});
    EXPECT_EQ(natural.exitCode, 0) << natural.err;
    EXPECT_NE(natural.out.find("= good\n"), std::string::npos) << natural.out;
    for (const auto& [name, hex] : crafted)
        EXPECT_EQ(natural.out.find(name), std::string::npos) << natural.out;
    const Result tooBig = Host({"read", file, "points", "--where", "length(hex(zeroblob(499999999))) > 0"});
    EXPECT_EQ(tooBig.exitCode, 1) << tooBig.err;
    EXPECT_NE(tooBig.err.find("string or blob too big"), std::string::npos) << tooBig.err;
    EXPECT_LT(tooBig.seconds, 10.0 * qz::test::kBuildSlowness);
    EXPECT_TRUE(qz::test::ReadAll(file) == before) << "the GeoPackage changed";
}

} // namespace
