// GeoPackage classes named to be read as SQL, through gmhost as a user runs it: `read` (whole,
// with --where, with --bbox, with both), `info`, and `oracle-store` on both of its roads. Each
// class reads and copies its own rows or is refused with a message that says why; a table
// named as a class's statement never stands in for the class; and no statement the server
// stand-in receives holds a class's or a column's name but as a quoted identifier.
#include "tests/fixtures/hostile/HostileNames.h"
#include "core/base/SQLNames.h"
#include "platform/rtl/AnsiStrings.h"
#include "platform/server/ServerDirectory.h"
#include "tests/e2e/support/HostProcess.h"
#include "tests/platform/registry/RegistryTestSupport.h"
#include "tests/support/QuotedNames.h"
#include "tests/support/ServerStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qz::test {
namespace {

using ::testing::HasSubstr;

class HostileNames : public registry::test::TempRegistry, public ::testing::WithParamInterface<HostileClass> {
protected:
    void SetUp() override {
        TempRegistry::SetUp();
        ASSERT_EQ(RegisterLibraries({QZGDO_LIBRARY}), "");
    }
    void TearDown() override {
        unsetenv("QZ_SERVER_LOG");
        TempRegistry::TearDown();
    }

    // gmhost with the arguments, each quoted for the shell; the output and the exit status.
    std::string Host(const std::vector<std::string>& args, int& rc) {
        std::string line;
        for (const std::string& a : args) line += " " + ShellQuote(a);
        return RunHost(line, rc);
    }
    // The labels a `read` printed, each followed by "|", then the points.
    static std::string Rows(const std::string& out) {
        std::string labels, points;
        std::size_t at = 0;
        for (std::size_t next; (next = out.find('\n', at)) != std::string::npos; at = next + 1) {
            const std::string line = out.substr(at, next - at);
            if (line.rfind("  label (Memo) = ", 0) == 0) labels += line.substr(17) + "|";
            if (line.find(" = POINT") != std::string::npos) points += line.substr(line.find("POINT")) + "|";
        }
        return labels + points;
    }
    // The statements the stand-in received while the log file was set.
    std::vector<std::string> ServerLog() const {
        std::ifstream in(logFile_, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> statements;
        for (std::size_t at = 0, end; (end = all.find('\0', at)) != std::string::npos; at = end + 1)
            statements.push_back(all.substr(at, end - at));
        return statements;
    }
    // The first column of each row a statement answers on the store's user file.
    std::string Store(const std::string& host, const std::string& sql) const {
        const std::string file = server::ServerDirectory().DatabaseFile(host, "ORACLE") + ".DEMO";
        return RunCommand("sqlite3 " + ShellQuote(file) + " " + ShellQuote(sql)).output;
    }

    ServerStandIn servers_;
    const std::string logFile_ = servers_.Root() + "/statements.log";
};

std::size_t Position(const HostileClass& c) {
    for (std::size_t k = 0; k < HostileClasses().size(); ++k)
        if (HostileClasses()[k].name == c.name) return k + 1;
    return 0;
}

// `read` of the class, and `info` of the file, with every class in one file beside a table
// named as the first class's statement.
TEST_P(HostileNames, ReadAndInfoShowEachClassItsOwnRows) {
    const HostileClass& c = GetParam();
    const std::string gpkg = servers_.Root() + "/names.gpkg";
    WriteHostileGeoPackage(gpkg, HostileClasses());
    const std::size_t k = Position(c);
    const std::string own =
        c.name + "#1|" + c.name + "#2|" + HostilePoint(k, 1) + "|" + HostilePoint(k, 2) + "|";
    const std::string second = c.name + "#2|" + HostilePoint(k, 2) + "|";
    const std::string x0 = std::to_string(k - 1) + ".75", x1 = std::to_string(k) + ".75";
    const std::string far0 = std::to_string(k + 100), far1 = std::to_string(k + 101);
    // A name of any length keeps its geometry: the metadata's keys hold it whole.
    int rc = 0;
    std::string out = Host({"read", gpkg, c.name}, rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(Rows(out), own) << out;
    out = Host({"read", gpkg, c.name, "--where", "fid >= 2"}, rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(Rows(out), second) << out;
    for (const bool where : {false, true}) {
        std::vector<std::string> args = {"read", gpkg, c.name, "--bbox", x0, x0, x1, x1};
        if (where) args.insert(args.end(), {"--where", "fid >= 2"});
        out = Host(args, rc);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_EQ(Rows(out), where ? second : own) << out;
        args[4] = args[5] = far0;
        args[6] = args[7] = far1;
        out = Host(args, rc);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_EQ(Rows(out), "") << "a window far away holds nothing:\n" << out;
    }
    out = Host({"info", gpkg}, rc);
    EXPECT_EQ(rc, 0) << out;
    // info shows a name's backslashes doubled (and its control characters escaped).
    const auto shown = [](std::string name) {
        for (std::size_t at = 0; (at = name.find('\\', at)) != std::string::npos; at += 2)
            name.insert(at, 1, '\\');
        return name;
    };
    EXPECT_THAT(out, HasSubstr("\nFeature class: " + shown(c.name) + "\n")) << out;
    EXPECT_THAT(out, HasSubstr("Feature classes: " + std::to_string(HostileClasses().size()) + "\n"))
        << "the table named as a statement is no class:\n"
        << out;
    EXPECT_THAT(out, HasSubstr("Geometry: Point (field " + shown(c.geometryColumn) + ")")) << out;
}

// `oracle-store` of a file with the class beside a class OWNERS, on both roads: the class
// lands in a table of its own name and OWNERS keeps its own two rows; or the copy is refused
// with the reason. The stand-in's log shows the names only as quoted identifiers.
TEST_P(HostileNames, OracleStoreCopiesEachClassIntoItsOwnTableOrRefusesIt) {
    const HostileClass& c = GetParam();
    const HostileClass owners = HostileClasses().back();
    std::vector<HostileClass> classes = {owners};
    if (c.name != owners.name) classes.push_back(c);
    const std::string gpkg = servers_.Root() + "/one.gpkg";
    WriteHostileGeoPackage(gpkg, classes);
    const std::string table = rtl::AnsiUpperCase(c.name);
    for (const bool relational : {false, true}) {
        SCOPED_TRACE(relational ? "relational" : "object model");
        const std::string host = relational ? "rel" : "obj";
        std::remove(logFile_.c_str());
        setenv("QZ_SERVER_LOG", logFile_.c_str(), 1);
        std::vector<std::string> args = {"oracle-store", gpkg, host, "--srid", "31256"};
        if (relational) args.push_back("--relational");
        int rc = 0;
        const std::string out = Host(args, rc);
        unsetenv("QZ_SERVER_LOG");
        std::string refusal;
        // The refusal names the class as info shows names: its backslashes doubled.
        std::string shown = c.name;
        for (std::size_t at = 0; (at = shown.find('\\', at)) != std::string::npos; at += 2)
            shown.insert(at, 1, '\\');
        if (c.name.find('.') != std::string::npos)
            refusal = "the feature class '" + shown + "' cannot be copied";
        else if (c.name.size() > 30 || (relational && c.name.size() + 8 > 30))
            refusal = "ORA-00972: identifier is too long";
        if (!refusal.empty()) {
            EXPECT_EQ(rc, 1) << out;
            EXPECT_THAT(out, HasSubstr(refusal)) << out;
        } else {
            EXPECT_EQ(rc, 0) << out;
            EXPECT_THAT(out, HasSubstr("copied " + c.name + ": 2 record(s)\n")) << out;
            EXPECT_EQ(Store(host, "SELECT label FROM " + QuoteNamePart(table) + " ORDER BY label"),
                      c.name + "#1\n" + c.name + "#2\n");
        }
        if (refusal.empty()) {
            EXPECT_EQ(Store(host, "SELECT label FROM OWNERS ORDER BY label"), "OWNERS#1\nOWNERS#2\n")
                << "the class's rows went into OWNERS";
        } else {
            // A copy refused midway leaves the host as it was: without a store.
            EXPECT_THROW(server::ServerDirectory().DatabaseFile(host, "ORACLE"), std::exception);
        }
        const std::vector<std::string> log = ServerLog();
        EXPECT_TRUE(!refusal.empty() || !log.empty()) << "the data servers' statements are in the log";
        for (const std::string& s : log) {
            EXPECT_TRUE(IstEinfacherName(c.name) || NameOnlyQuoted(s, c.name)) << s;
            EXPECT_TRUE(IstEinfacherName(c.geometryColumn) || NameOnlyQuoted(s, c.geometryColumn)) << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, HostileNames, ::testing::ValuesIn(HostileClasses()),
                         [](const auto& c) { return std::string(c.param.caseName); });

} // namespace
} // namespace qz::test
